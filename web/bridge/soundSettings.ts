export interface SoundSettings {
  enabled: boolean;
  volume: number;
  ambient: boolean;
}

export const soundSettingsKey = "calvorna.sonido.v1";

export const defaultSoundSettings: SoundSettings = { enabled: false, volume: 0.5, ambient: true };

const clampVolume = (volume: number) => Math.min(1, Math.max(0, volume));

/** Reads the stored sound settings, taking each field only when it has the right type. */
export function loadSoundSettings(): SoundSettings {
  try {
    const text = globalThis.localStorage?.getItem(soundSettingsKey);
    if (!text) return { ...defaultSoundSettings };
    const stored: unknown = JSON.parse(text);
    const record = typeof stored === "object" && stored !== null ? (stored as Record<string, unknown>) : {};
    return {
      enabled: typeof record.enabled === "boolean" ? record.enabled : defaultSoundSettings.enabled,
      volume:
        typeof record.volume === "number" && Number.isFinite(record.volume)
          ? clampVolume(record.volume)
          : defaultSoundSettings.volume,
      ambient: typeof record.ambient === "boolean" ? record.ambient : defaultSoundSettings.ambient,
    };
  } catch {
    return { ...defaultSoundSettings };
  }
}

export function saveSoundSettings(settings: SoundSettings): void {
  try {
    const { enabled, ambient } = settings;
    globalThis.localStorage?.setItem(
      soundSettingsKey,
      JSON.stringify({ enabled, volume: clampVolume(settings.volume), ambient }),
    );
  } catch {
    // Storage may be full or disabled; the settings still apply for this session.
  }
}
