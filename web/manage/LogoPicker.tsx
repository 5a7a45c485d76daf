import { useRef, type ChangeEvent } from "react";
import { noticeIfFailed } from "../core/commandNotice";
import { sendCommand } from "../core/link";
import { floorLogo } from "../core/logo";
import type { Floor } from "../core/records";
import { imageToLogo } from "./imageToLogo";
import "./floors.css";

interface LogoPickerProps {
  floor: Floor;
  className?: string;
  /** Called after a logo was set or removed. */
  onPicked?: () => void;
  /** Drawn as an item of a menu: named so and reached by the menu's arrows rather than by Tab. */
  menuItem?: boolean;
}

/**
 * "Poner logo" / "Cambiar logo": puts an image on the floor's wall, or takes
 * it off. The menu that holds it has closed by the time the backend answers,
 * so a failure is told in the notice.
 */
export function LogoPicker({ floor, className = "btn btn-ghost", onPicked, menuItem = false }: LogoPickerProps) {
  const input = useRef<HTMLInputElement>(null);
  const hasLogo = floorLogo(floor) !== null;
  const { id, name } = floor;

  const click = () => {
    if (hasLogo && window.confirm(`¿Quitar el logo de ${name}? (Cancelar para elegir otro)`)) {
      noticeIfFailed(sendCommand("setFloorLogo", id, null));
      onPicked?.();
      return;
    }
    input.current?.click();
  };

  const chosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    // Cleared so that choosing the same file again reports a change.
    event.target.value = "";
    if (!file) return;
    imageToLogo(file).then(
      (logo) => {
        noticeIfFailed(sendCommand("setFloorLogo", id, logo));
        onPicked?.();
      },
      () => window.alert("No se pudo leer esa imagen."),
    );
  };

  return (
    <>
      <button
        type="button"
        className={className}
        {...(menuItem ? { role: "menuitem", tabIndex: -1 } : {})}
        title={hasLogo ? `Cambiar o quitar el logo de ${name}` : `Poner un logo en la pared de ${name}`}
        onClick={click}
      >
        {hasLogo ? "Cambiar logo" : "Poner logo"}
      </button>
      <input
        ref={input}
        type="file"
        className="logo-input"
        accept="image/png,image/jpeg,image/webp,image/svg+xml"
        tabIndex={-1}
        aria-hidden="true"
        onChange={chosen}
      />
    </>
  );
}
