// A form, dialog or row that sends a command and must not let go of what the
// user did until the backend took it: it waits for the outcome, keeps what
// was typed, and says why, in place, when the command was not delivered, was
// refused or got no answer.

import { useEffect, useRef, useState } from "react";
import { noticeIfFailed } from "../core/commandNotice";
import { failureSentence, type CommandOutcome, type SentCommand } from "../core/link";
import "./delivery.css";

export interface Delivery {
  /** True while a command it was handed waits for its outcome. */
  sending: boolean;
  /** Why the last command did not go through, as the user reads it, or null. */
  failure: string | null;
  /**
   * Follows a sent command to its outcome: `onAccepted` runs once the backend
   * took it, `onFailed` with the reason when it did not (the failure line says
   * it too). Neither runs once the view has gone: a late failure is then told
   * in the notice, and a late success never acts on what the user opened since.
   */
  deliver(sent: SentCommand, onAccepted?: () => void, onFailed?: (reason: string) => void): void;
}

export function useDelivery(): Delivery {
  // Commands still on their way: a row may send several at once.
  const [pending, setPending] = useState(0);
  const [failure, setFailure] = useState<string | null>(null);
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  const deliver = (sent: SentCommand, onAccepted?: () => void, onFailed?: (reason: string) => void) => {
    const settle = (outcome: CommandOutcome) => {
      if (!shown.current) {
        // The dialog was closed meanwhile: whatever came after it is not this command's to close.
        noticeIfFailed(sent);
        return;
      }
      setPending((count) => count - 1);
      const sentence = failureSentence(sent.name, outcome);
      setFailure(sentence);
      if (sentence === null) onAccepted?.();
      else onFailed?.(sentence);
    };
    const reply = sent.reply;
    setPending((count) => count + 1);
    if (reply instanceof Promise) {
      setFailure(null);
      void reply.then(settle);
    } else {
      settle(reply);
    }
  };

  return { sending: pending > 0, failure, deliver };
}

/** The line that says why a command did not go through. */
export function DeliveryFailure({ failure }: { failure: string | null }) {
  if (failure === null) return null;
  return (
    <p className="delivery-failure" role="alert">
      {failure}
    </p>
  );
}
