import type { Snapshot } from "../../../web/core/events";
import { makeAgent, makeFloor } from "../../../web/core/testFixtures";

/** A small linked building: two floors with an agent each, set-up done. */
export const building: Snapshot = {
  floors: [
    makeFloor({ id: "f1", name: "Tienda online", level: 1, color: "#1D9E75", rootPath: "C:\\dev\\tienda" }),
    makeFloor({ id: "f2", name: "App móvil", level: 2, color: "#7F77DD", rootPath: "C:\\dev\\app" }),
  ],
  agents: [
    makeAgent({ id: "a1", floorId: "f1", name: "Lucía", allowedPaths: ["C:\\dev\\tienda"] }),
    makeAgent({ id: "a2", floorId: "f2", name: "Tomás", allowedPaths: ["C:\\dev\\app"] }),
  ],
  messages: [],
  approvals: [],
  setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop Labs" },
};
