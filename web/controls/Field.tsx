import { useId, type ReactNode } from "react";
import "./fields.css";

/** What a field's control takes so that its error describes it and marks it invalid. */
export interface DescribedControl {
  "aria-invalid"?: true;
  "aria-describedby"?: string;
}

/** What a field's control takes so that, in addition, its label names it. */
export interface FieldControl extends DescribedControl {
  id: string;
}

/**
 * A field's error as markup: the line to show (none without an error) and
 * what the control takes to be described by it. For a control named some
 * other way than by a `Field`'s label.
 */
export function useFieldError(error: string | false | null | undefined, className = "field-error"): {
  control: DescribedControl;
  line: ReactNode;
} {
  const id = useId();
  if (!error) return { control: {}, line: null };
  return {
    control: { "aria-invalid": true, "aria-describedby": id },
    line: (
      <span id={id} className={className}>
        {error}
      </span>
    ),
  };
}

interface FieldProps {
  label: ReactNode;
  /** Shown under the control while there is one. */
  error?: string | false | null;
  className?: string;
  labelClassName?: string;
  children: (control: FieldControl) => ReactNode;
}

/**
 * One form field: its label, the control the label names, and the field's
 * error under it. The error stays outside the label, so the control's name is
 * the label alone, whatever the error says; the error is the control's
 * description and marks it invalid.
 */
export function Field({ label, error, className = "field", labelClassName = "field-label", children }: FieldProps) {
  const id = useId();
  const { control, line } = useFieldError(error);
  return (
    <div className={className}>
      <label className={labelClassName} htmlFor={id}>
        {label}
      </label>
      {children({ id, ...control })}
      {line}
    </div>
  );
}
