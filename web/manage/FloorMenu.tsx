import type { Floor } from "../core/records";
import { appStore } from "../core/store";
import { useBarTooltip } from "../controls/useBarPopup";
import { useDropdownMenu } from "../controls/useDropdownMenu";
import { LogoPicker } from "./LogoPicker";
import "./floors.css";

/**
 * "Piso ▾": name, colour and folder, the logo, and archiving, for the floor on
 * display. It behaves as every menu of the bar does (see useDropdownMenu).
 */
export function FloorMenu({ floor }: { floor: Floor }) {
  const menu = useDropdownMenu();
  const tooltip = useBarTooltip(`Opciones de ${floor.name}`);
  const openDialog = (kind: "floorSettings" | "archiveFloor") => {
    // The button takes the focus back first, so the dialog returns it there on closing.
    menu.close(true);
    appStore.getState().openDialog({ kind, floorId: floor.id });
  };
  return (
    <div className="dropdown">
      <button
        ref={menu.button}
        type="button"
        className="btn btn-ghost"
        title={tooltip}
        aria-haspopup="menu"
        aria-expanded={menu.open}
        onKeyDown={menu.onButtonKey}
        onClick={menu.toggle}
      >
        Piso ▾
      </button>
      {/* Hidden rather than removed when closed: the logo picker's file chooser may still report a file. */}
      <div
        ref={menu.list}
        className="dropdown-list dropdown-left"
        role="menu"
        aria-label="Piso"
        hidden={!menu.open}
        onMouseLeave={() => menu.close(false)}
        onKeyDown={menu.onListKey}
      >
        <button type="button" role="menuitem" tabIndex={-1} className="dropdown-item" onClick={() => openDialog("floorSettings")}>
          Nombre, color y carpeta
        </button>
        <LogoPicker floor={floor} className="dropdown-item" menuItem onPicked={() => menu.close(true)} />
        <button type="button" role="menuitem" tabIndex={-1} className="dropdown-item" onClick={() => openDialog("archiveFloor")}>
          Archivar el piso
        </button>
      </div>
    </div>
  );
}
