import { useState } from "react";
import { appStore, useAppStore } from "../core/store";
import type { SoundSettings } from "../bridge/soundSettings";
import { toggleSound } from "./soundToggle";
import "./desktop.css";

const change = (fields: Partial<SoundSettings>) => {
  const { sound, setSound } = appStore.getState();
  setSound({ ...sound, ...fields });
};

/** The top bar's sound switch with its volume and office-ambience menu. */
export function SoundControl() {
  const sound = useAppStore((s) => s.sound);
  const [open, setOpen] = useState(false);
  return (
    <div className="dropdown sound-control">
      <div className="segmented" role="group">
        <button
          type="button"
          className={sound.enabled ? "on" : undefined}
          aria-label="Sonido"
          aria-pressed={sound.enabled}
          title={sound.enabled ? "Silenciar (S)" : "Activar sonido (S)"}
          onClick={() => toggleSound()}
        >
          {sound.enabled ? "🔊" : "🔇"}
        </button>
        <button
          type="button"
          aria-label="Ajustes de sonido"
          title="Ajustes de sonido"
          aria-haspopup="menu"
          aria-expanded={open}
          onClick={() => setOpen(!open)}
        >
          ▾
        </button>
      </div>
      {open && (
        <div className="dropdown-list dropdown-right sound-menu" onMouseLeave={() => setOpen(false)}>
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
