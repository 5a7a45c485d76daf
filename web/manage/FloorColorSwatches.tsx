import { floorColors } from "../core/floorColor";

interface FloorColorSwatchesProps {
  value: string;
  onChange(color: string): void;
  /**
   * "radio": a radio group named "Color del piso" whose swatches are named by
   * their hex text; "toggle": pressed buttons named "Color " and the hex text.
   */
  mode: "radio" | "toggle";
}

/** The eight floor colours as round swatches; the chosen one is ringed. */
export function FloorColorSwatches({ value, onChange, mode }: FloorColorSwatchesProps) {
  const radio = mode === "radio";
  return (
    <div className="floor-swatches" role={radio ? "radiogroup" : "group"} aria-label={radio ? "Color del piso" : "Color"}>
      {floorColors.map((color) => {
        const chosen = color === value;
        return (
          <button
            key={color}
            type="button"
            className="floor-swatch"
            style={{ background: color }}
            aria-label={radio ? color : `Color ${color}`}
            title={color}
            {...(radio ? { role: "radio", "aria-checked": chosen } : { "aria-pressed": chosen })}
            onClick={() => onChange(color)}
          />
        );
      })}
    </div>
  );
}
