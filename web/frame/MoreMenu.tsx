import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { DialogRequest } from "../core/dialogs";
import { appStore } from "../core/store";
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
 * From the keyboard: Enter or the arrows open it, the arrows walk its items,
 * Enter chooses, Escape closes it and Tab leaves it.
 */
export function MoreMenu({ floorId }: { floorId?: string }) {
  const [open, setOpen] = useState(false);
  // Which item takes the focus when the list appears: the first, or the last when opened with the up arrow.
  const [focusFrom, setFocusFrom] = useState<"first" | "last">("first");
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);

  const items = () => [...(list.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
  const focusItem = (index: number) => {
    const all = items();
    if (all.length > 0) all[(index + all.length) % all.length]!.focus();
  };
  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) button.current?.focus();
  };

  useEffect(() => {
    if (open) focusItem(focusFrom === "first" ? 0 : -1);
  }, [open, focusFrom]);

  const onButtonKey = (event: KeyboardEvent) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    setFocusFrom(event.key === "ArrowDown" ? "first" : "last");
    if (open) focusItem(event.key === "ArrowDown" ? 0 : -1);
    else setOpen(true);
  };

  const onListKey = (event: KeyboardEvent) => {
    const at = items().indexOf(document.activeElement as HTMLElement);
    const moves: Record<string, number> = { ArrowDown: at + 1, ArrowUp: at < 0 ? -1 : at - 1, Home: 0, End: -1 };
    if (Object.hasOwn(moves, event.key)) {
      event.preventDefault();
      focusItem(moves[event.key]!);
    } else if (event.key === "Escape") {
      // The menu takes this Escape: it must not also clear the selection or the camera.
      event.preventDefault();
      event.stopPropagation();
      close(true);
    } else if (event.key === "Tab") {
      close(false);
    }
  };

  return (
    <div className="dropdown">
      <button
        ref={button}
        type="button"
        className="btn"
        aria-haspopup="menu"
        aria-expanded={open}
        onKeyDown={onButtonKey}
        onClick={() => {
          setFocusFrom("first");
          setOpen(!open);
        }}
      >
        Más ▾
      </button>
      {open && (
        <div
          ref={list}
          className="dropdown-list dropdown-right"
          role="menu"
          aria-label="Más"
          onMouseLeave={() => close(false)}
          onKeyDown={onListKey}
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
                close(true);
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
