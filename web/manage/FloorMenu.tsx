import { useState } from "react";
import type { Floor } from "../core/records";
import { appStore } from "../core/store";
import { LogoPicker } from "./LogoPicker";
import "./floors.css";

/** "Piso ▾": name, colour and folder, the logo, and archiving, for the floor on display. */
export function FloorMenu({ floor }: { floor: Floor }) {
  const [open, setOpen] = useState(false);
  const openDialog = (kind: "floorSettings" | "archiveFloor") => {
    setOpen(false);
    appStore.getState().openDialog({ kind, floorId: floor.id });
  };
  return (
    <div className="dropdown">
      <button
        type="button"
        className="btn btn-ghost"
        title={`Opciones de ${floor.name}`}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        Piso ▾
      </button>
      {/* Hidden rather than removed when closed: the logo picker's file chooser may still report a file. */}
      <div className="dropdown-list dropdown-left" role="menu" hidden={!open} onMouseLeave={() => setOpen(false)}>
        <button type="button" role="menuitem" className="dropdown-item" onClick={() => openDialog("floorSettings")}>
          Nombre, color y carpeta
        </button>
        <LogoPicker floor={floor} className="dropdown-item" onPicked={() => setOpen(false)} />
        <button type="button" role="menuitem" className="dropdown-item" onClick={() => openDialog("archiveFloor")}>
          Archivar el piso
        </button>
      </div>
    </div>
  );
}
