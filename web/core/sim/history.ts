import type { BackendEvent } from "../events";
import type { HistoryFilter, HistoryRecord } from "../link/contract";
import { dayKey } from "../format";

export const historyLimit = 3000;

/** Which agent and floor a history record is filed under. */
export interface HistoryFiling {
  agentId: string | null;
  floorId: string | null;
}

/** The events a simulator emitted, newest last, at most `historyLimit` of them. */
export class EventHistory {
  private readonly records: HistoryRecord[] = [];
  private lastId = 0;

  add(event: BackendEvent, filing: HistoryFiling): void {
    this.lastId += 1;
    this.records.push({ id: this.lastId, ts: event.ts, type: event.type, ...filing, payload: event });
    if (this.records.length > historyLimit) this.records.shift();
  }

  /** The last `limit` records that match, newest first. */
  find(filter: HistoryFilter): HistoryRecord[] {
    const limit = Number.isFinite(filter.limit) ? Math.max(0, Math.floor(filter.limit)) : historyLimit;
    const matches: HistoryRecord[] = [];
    for (let i = this.records.length - 1; i >= 0 && matches.length < limit; i--) {
      const record = this.records[i];
      if (filter.agentId && record.agentId !== filter.agentId) continue;
      if (filter.floorId && record.floorId !== filter.floorId) continue;
      if (filter.day && dayKey(record.ts) !== filter.day) continue;
      matches.push(record);
    }
    return matches;
  }
}
