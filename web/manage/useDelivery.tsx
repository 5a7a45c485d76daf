// A dialog that sends one command and must not close on a failure: it waits
// for the outcome, keeps what was typed, and says why when the command was
// not delivered, was refused or got no answer.

import { useEffect, useRef, useState } from "react";
import type { CommandOutcome } from "../core/link";

export interface Delivery {
  /** True while a sent command waits for its acknowledgement. */
  sending: boolean;
  /** Why the last command did not go through, or null. */
  failure: string | null;
  /** Hands on a sent command's outcome; `onDone` runs only on success and only while the dialog is still open. */
  deliver(outcome: CommandOutcome | Promise<CommandOutcome>, onDone: () => void): void;
}

export function useDelivery(): Delivery {
  const [sending, setSending] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const open = useRef(true);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  const settle = (outcome: CommandOutcome, onDone: () => void) => {
    // A dialog closed meanwhile must not close whatever dialog came after it.
    if (!open.current) return;
    setSending(false);
    if (outcome.done) {
      setFailure(null);
      onDone();
    } else {
      setFailure(outcome.reason);
    }
  };

  const deliver = (outcome: CommandOutcome | Promise<CommandOutcome>, onDone: () => void) => {
    if (outcome instanceof Promise) {
      setSending(true);
      setFailure(null);
      void outcome.then((settled) => settle(settled, onDone));
    } else {
      settle(outcome, onDone);
    }
  };

  return { sending, failure, deliver };
}

/** The line under a form that says why its command did not go through. */
export function DeliveryFailure({ failure }: { failure: string | null }) {
  if (failure === null) return null;
  return (
    <p className="delivery-failure" role="alert">
      {failure}
    </p>
  );
}
