import { Fragment } from "react";

/**
 * An amount as written by `formatMoney`, allowed to go on to a new line after
 * any of its digit groups, so the largest amounts fit a narrow box whole.
 */
export function BreakableAmount({ text }: { text: string }) {
  const groups = text.split(".");
  return (
    <>
      {groups.map((group, index) => (
        <Fragment key={index}>
          {group}
          {index < groups.length - 1 && (
            <>
              .<wbr />
            </>
          )}
        </Fragment>
      ))}
    </>
  );
}
