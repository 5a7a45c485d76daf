import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { droppedOutcomes, pageDroppedOutcomes } from "./outcomes";

const repository = fileURLToPath(new URL("../..", import.meta.url));

describe("every command a view sends is followed to its outcome", () => {
  it("holds for the whole page", () => {
    expect(pageDroppedOutcomes(repository)).toEqual([]);
  });
});

describe("the dropped-outcome check", () => {
  const view = (body: string) => `import { sendCommand, outcomeOf, type SentCommand } from "../core/link";\n${body}\n`;

  it.each<[string, string, string[]]>([
    ["a command sent as a statement", `export const pause = (id: string) => { sendCommand("pauseAgent", id); };`, ["a command is sent"]],
    ["a command sent from an arrow whose result nobody reads", `<button onClick={() => sendCommand("pauseAgent", id)} />;`, ["a command is sent"]],
    ["a command sent and voided", `void sendCommand("pauseAgent", id);`, ["a command is sent"]],
    ["a command kept in a variable", `const sent = sendCommand("pauseAgent", id);\ndelivery.deliver(sent);`, ["a command is sent"]],
    ["a command handed to a function that does not take one", `console.log(sendCommand("pauseAgent", id));`, ["a command is sent"]],
    ["sendCommand passed around", `const send = sendCommand;\nnoticeIfFailed(send("pauseAgent", id));`, ["sendCommand is passed around"]],
    ["a SentCommand made by hand", `noticeIfFailed(new SentCommand("pauseAgent", { kind: "accepted" }));`, ["a SentCommand is made outside the link"]],
    ["an outcome asked for and dropped", `void outcomeOf(sendCommand("backupNow", "a-mano"));`, ["the outcome a command came to is asked for and then dropped"]],
    [
      "delivered, told in the notice, read by a flow, relayed, or chosen in a conditional",
      `delivery.deliver(sendCommand("moveAgent", a, f), onClose);
      noticeIfFailed(sendCommand("pauseAgent", id));
      const ok = (await outcomeOf(sendCommand("backupNow", "antes-de-actualizar"))).kind === "accepted";
      const tell = (sent: SentCommand) => delivery.deliver(sent);
      function relay(sent: SentCommand) { noticeIfFailed(sent); }
      tell(sendCommand("resolveApproval", id, true));
      relay(sendCommand("resolveApproval", id, false));
      delivery.deliver(start ? sendCommand("startTask", id) : (sendCommand("updateTask", id, { status }) as SentCommand));`,
      [],
    ],
  ])("%s", (_, body, faults) => {
    const found = droppedOutcomes("web/work/Planted.tsx", view(body));
    expect(found).toEqual(faults.map((start) => expect.stringMatching(new RegExp(`^web/work/Planted\\.tsx:\\d+: ${start}`))));
  });

  it("says where the fault is", () => {
    expect(droppedOutcomes("web/work/Planted.tsx", view(`\n\nsendCommand("pauseAgent", id);`))).toEqual([
      "web/work/Planted.tsx:4: a command is sent and what became of it is dropped: hand it to a delivery or the notice",
    ]);
  });
});
