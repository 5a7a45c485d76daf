interface SwatchFieldProps {
  label: string;
  colors: readonly string[];
  value: string;
  onChange(color: string): void;
}

/** A labelled row of small round colour swatches that work as a radio group. */
export function SwatchField({ label, colors, value, onChange }: SwatchFieldProps) {
  return (
    <div className="field">
      <span className="field-label">{label}</span>
      <div className="swatch-row" role="radiogroup" aria-label={label}>
        {colors.map((color) => (
          <button
            key={color}
            type="button"
            role="radio"
            aria-checked={color === value}
            aria-label={color}
            title={color}
            className="look-swatch"
            style={{ background: color }}
            onClick={() => onChange(color)}
          />
        ))}
      </div>
    </div>
  );
}
