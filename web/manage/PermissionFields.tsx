import type { Permissions, PermissionValue } from "../core/records";
import { permissionChoices, permissionRows, permissionValueLabels } from "./agentOptions";

interface PermissionFieldsProps {
  legend: string;
  className: string;
  rowClassName: string;
  value: Permissions;
  /** The permissions of the record being edited, kept on offer whatever the user chooses. */
  held?: Permissions;
  onChange: (permissions: Permissions) => void;
}

/** The five permission rows of the agent and role editors, each a select of the values its key allows. */
export function PermissionFields({ legend, className, rowClassName, value, held, onChange }: PermissionFieldsProps) {
  return (
    <fieldset className={className}>
      <legend>{legend}</legend>
      {permissionRows.map((row) => (
        <label key={row.key} className={rowClassName}>
          <span>{row.label}</span>
          <select
            value={value[row.key]}
            onChange={(event) => onChange({ ...value, [row.key]: event.target.value as PermissionValue })}
          >
            {permissionChoices(row.key, value[row.key], ...(held ? [held[row.key]] : [])).map((choice) => (
              <option key={choice} value={choice}>
                {permissionValueLabels[choice]}
              </option>
            ))}
          </select>
        </label>
      ))}
    </fieldset>
  );
}
