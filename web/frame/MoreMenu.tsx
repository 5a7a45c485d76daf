import type { DialogRequest } from "../core/dialogs";
import { appStore } from "../core/store";
import { useDropdownMenu } from "../controls/useDropdownMenu";
import { insideDesktopShell } from "../bridge/shell";
import { checkForUpdatesEvent } from "../desktop/updates";
import { openCompactWindow } from "./openCompactWindow";

interface MenuItem {
  label: string;
  hint: string;
  run(): void;
}

function menuItems(floorId: string | undefined): MenuItem[] {
  const open = (request: DialogRequest) => () => appStore.getState().openDialog(request);
  const items: (MenuItem | null)[] = [
    { label: "Historial", hint: "H", run: open({ kind: "history", floorId }) },
    { label: "Reporte diario", hint: "R", run: open({ kind: "report" }) },
    { label: "Economía", hint: "E", run: open({ kind: "economy", floorId }) },
    { label: "Plantilla", hint: "", run: open({ kind: "roster", floorId }) },
    { label: "Importar proyecto", hint: "", run: open({ kind: "import" }) },
    { label: "Roles", hint: "", run: open({ kind: "roles" }) },
    { label: "Avisos", hint: "", run: open({ kind: "notifications" }) },
    { label: "Copias de seguridad", hint: "", run: open({ kind: "backups" }) },
    { label: "Papelera", hint: "", run: open({ kind: "trash" }) },
    { label: "Configuración inicial", hint: "", run: open({ kind: "setup" }) },
    insideDesktopShell()
      ? { label: "Buscar actualizaciones", hint: "", run: () => window.dispatchEvent(new Event(checkForUpdatesEvent)) }
      : null,
    { label: "+ Nuevo piso", hint: "", run: open({ kind: "createFloor" }) },
    { label: "Modo compacto", hint: "M", run: openCompactWindow },
    { label: "Atajos de teclado", hint: "?", run: open({ kind: "shortcuts" }) },
  ];
  return items.filter((item): item is MenuItem => item !== null);
}

/**
 * "Más ▾": the less frequent places and tools, with their keyboard hints.
 * It behaves as every menu of the bar does (see useDropdownMenu).
 */
export function MoreMenu({ floorId }: { floorId?: string }) {
  const menu = useDropdownMenu();
  return (
    <div className="dropdown">
      <button
        ref={menu.button}
        type="button"
        className="btn"
        aria-haspopup="menu"
        aria-expanded={menu.open}
        onKeyDown={menu.onButtonKey}
        onClick={menu.toggle}
      >
        Más ▾
      </button>
      {menu.open && (
        <div
          ref={menu.list}
          className="dropdown-list dropdown-right"
          role="menu"
          aria-label="Más"
          onMouseLeave={() => menu.close(false)}
          onKeyDown={menu.onListKey}
        >
          {menuItems(floorId).map((item) => (
            <button
              key={item.label}
              type="button"
              role="menuitem"
              tabIndex={-1}
              className="dropdown-item"
              onClick={() => {
                // The button takes the focus back first, so a dialog opened here returns it there on closing.
                menu.close(true);
                item.run();
              }}
            >
              <span>{item.label}</span>
              {item.hint && <kbd>{item.hint}</kbd>}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
