import { Fragment } from "react";
import { shortcutTable } from "./shortcuts";
import "./shortcuts.css";

/** The keyboard help: every shortcut with its key caps, in the table's order. */
export function ShortcutsHelp() {
  return (
    <div className="dialog-body">
      <dl className="shortcut-list">
        {shortcutTable.map((entry) => (
          <Fragment key={entry.label}>
            <dt>
              {entry.keys.map((name, index) =>
                name === "…" ? <span key={index}> … </span> : <kbd key={index} className="keycap">{name}</kbd>,
              )}
            </dt>
            <dd>{entry.label}</dd>
          </Fragment>
        ))}
      </dl>
      <p className="shortcut-note">Los atajos no actúan mientras escribes en un campo.</p>
    </div>
  );
}
