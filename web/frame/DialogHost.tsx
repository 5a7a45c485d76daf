import { useEffect, useRef, type ReactNode } from "react";
import type { DialogRequest } from "../core/dialogs";
import { appStore, useAppStore } from "../core/store";
import { useDialogFocus } from "./dialogFocus";
import { useSteadySize } from "./steadyDialog";
import { DialogView, dialogInfo, dialogViewKey } from "./dialogTable";
import { ViewBoundary } from "./ViewBoundary";

const close = () => appStore.getState().openDialog(null);

/** The one place where dialogs appear: a dimmed backdrop with one box, at a fixed height from the top. */
export function DialogHost() {
  const request = useAppStore((s) => s.dialog);
  if (!request) return null;
  return <OpenDialog request={request} />;
}

function OpenDialog({ request }: { request: DialogRequest }) {
  const info = dialogInfo(request.kind);
  const title = info?.title ?? "";
  // Held while one dialog replaces another, so closing the last returns the focus to what opened the first.
  const boxRef = useRef<HTMLDivElement>(null);
  useDialogFocus(boxRef, dialogViewKey(request));
  useSteadySize(boxRef, dialogViewKey(request));
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  let body: ReactNode = null;
  if (info) {
    body = (
      <ViewBoundary key={dialogViewKey(request)} name={request.kind}>
        <DialogView request={request} onClose={info.closes ? close : undefined} />
      </ViewBoundary>
    );
  }

  return (
    <div
      className="dialog-backdrop"
      // A press on the backdrop itself closes; one that starts in the box and ends out here does not.
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) close();
      }}
    >
      <div
        ref={boxRef}
        tabIndex={-1}
        className={`dialog-box${info?.wide ? " dialog-wide" : ""}`}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        data-kind={request.kind}
      >
        <header className="dialog-header">
          <h2>{title}</h2>
          <button type="button" className="dialog-close" aria-label="Cerrar" onClick={close}>
            ×
          </button>
        </header>
        {body}
      </div>
    </div>
  );
}
