import { useId } from "react";
import { appStore, useAppStore } from "../core/store";
import { useBarPopup, useBarTooltip } from "../controls/useBarPopup";
import type { SoundSettings } from "../bridge/soundSettings";
import { toggleSound } from "./soundToggle";
import "./desktop.css";

const change = (fields: Partial<SoundSettings>) => {
  const { sound, setSound } = appStore.getState();
  setSound({ ...sound, ...fields });
};

/**
 * The top bar's sound switch with its volume and office-ambience settings,
 * which open and close as every popup of the bar does (see useBarPopup).
 */
export function SoundControl() {
  const sound = useAppStore((s) => s.sound);
  const settings = useBarPopup();
  const settingsId = useId();
  const switchTooltip = useBarTooltip(sound.enabled ? "Silenciar (S)" : "Activar sonido (S)");
  const settingsTooltip = useBarTooltip("Ajustes de sonido");
  return (
    <div className="dropdown sound-control">
      <div className="segmented" role="group">
        <button
          type="button"
          className={sound.enabled ? "on" : undefined}
          aria-label="Sonido"
          aria-pressed={sound.enabled}
          title={switchTooltip}
          onClick={() => toggleSound()}
        >
          {sound.enabled ? "🔊" : "🔇"}
        </button>
        <button
          ref={settings.button}
          type="button"
          aria-label="Ajustes de sonido"
          title={settingsTooltip}
          aria-expanded={settings.open}
          aria-controls={settings.open ? settingsId : undefined}
          onClick={settings.toggle}
        >
          ▾
        </button>
      </div>
      {settings.open && (
        <div
          ref={settings.popup}
          id={settingsId}
          className="dropdown-list dropdown-right sound-menu"
          role="group"
          aria-label="Ajustes de sonido"
          onMouseLeave={() => settings.close(false)}
        >
          <label className="sound-row">
            <span>Volumen</span>
            <input
              type="range"
              min={0}
              max={1}
              step={0.05}
              value={sound.volume}
              onChange={(event) => change({ volume: Number(event.target.value) })}
            />
          </label>
          <label className="sound-row">
            <input type="checkbox" checked={sound.ambient} onChange={(event) => change({ ambient: event.target.checked })} />
            <span>Ambiente de oficina</span>
          </label>
        </div>
      )}
    </div>
  );
}
