// An action with no field or dialog of its own (pausing an agent, approving
// from a list) tells its failure in the notice: that is where the user looks.
import { failureSentence, outcomeOf, type SentCommand } from "./link";
import { appStore } from "./store";

/** Shows the command's failure, when it fails, as the notice; an accepted command shows nothing. */
export function noticeIfFailed(sent: SentCommand): void {
  void outcomeOf(sent).then((outcome) => {
    const sentence = failureSentence(sent.name, outcome);
    if (sentence !== null) appStore.getState().setNotice(sentence);
  });
}
