import type { BackupList, HistoryFilter, LedgerFilter, QuerySet } from "../link/contract";
import { dayKey } from "../format";
import type { SimulatorCore } from "./core";
import { historyLimit } from "./history";

export const importNeedsBackend = "El importador necesita el backend (server/).";

const emptyBackups = (): BackupList => ({ list: [], dir: "", pendingRestore: false });

/** The simulator's answers: what it keeps itself, and empty answers for what needs the real backend. */
export function simulatorQueries(core: SimulatorCore): QuerySet {
  return {
    history: (filter: HistoryFilter) =>
      Promise.resolve(core.history.find(typeof filter === "object" && filter !== null ? filter : { limit: historyLimit })),
    // Costs come only from "agent.cost" events, which simulated agents never report.
    costs: () => Promise.resolve({}),
    ledger: (filter: LedgerFilter) => {
      const month = filter?.month;
      if (typeof month !== "string") return Promise.resolve([]);
      return Promise.resolve(core.page.ledger.filter((entry) => dayKey(entry.ts).startsWith(month)));
    },
    notebook: (agentId: string) => Promise.resolve(core.notebooks.get(agentId) ?? ""),
    searchMessages: () => Promise.resolve([]),
    environment: () => Promise.resolve([]),
    scanProjects: () => Promise.resolve([]),
    checkpointDiff: () => Promise.resolve(null),
    backups: () => Promise.resolve(emptyBackups()),
    importPreview: () => Promise.resolve({ error: importNeedsBackend }),
  };
}
