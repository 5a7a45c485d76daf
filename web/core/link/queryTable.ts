import { wellFormed } from "../eventCheck";
import type { BackupList, ImportPreview, QueryName, QuerySet } from "./contract";

export type QueryAnswer<K extends QueryName> = Awaited<ReturnType<QuerySet[K]>>;

export interface QueryRule<K extends QueryName> {
  /** How long the socket waits for the answer. */
  timeoutMs: number;
  /** Whether the query sends an argument; the others send null. */
  takesArgument: boolean;
  /** When the timeout passes or the link drops. */
  onFailure: () => QueryAnswer<K>;
  /** When the backend answers null or nothing (for `backups`, any false value). */
  onEmpty: () => QueryAnswer<K>;
  /** While no backend is linked. */
  withoutBackend: () => QueryAnswer<K>;
  /** Shown to the user when the query fails. */
  failureNotice?: string;
  /** Whether the backend's answer has the outer shape the dialogs rely on. */
  fits: (answer: unknown) => boolean;
  /** For a list answer whose items the views read field by field: whether one item is well formed. */
  itemFits?: (item: unknown) => boolean;
}

export const historyFailureNotice = "El backend no respondió al historial.";

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const emptyBackupList = (): BackupList => ({ list: [], dir: "", pendingRestore: false });

function listRule<K extends QueryName>(timeoutMs: number, extra: Partial<QueryRule<K>> = {}): QueryRule<K> {
  const empty = () => [] as unknown as QueryAnswer<K>;
  return {
    timeoutMs,
    takesArgument: true,
    onFailure: empty,
    onEmpty: empty,
    withoutBackend: empty,
    fits: Array.isArray,
    ...extra,
  };
}

function sameAnswerRule<K extends QueryName>(
  timeoutMs: number,
  answer: () => QueryAnswer<K>,
  fits: (value: unknown) => boolean,
): QueryRule<K> {
  return { timeoutMs, takesArgument: true, onFailure: answer, onEmpty: answer, withoutBackend: answer, fits };
}

const importError = (error: string) => (): ImportPreview => ({ error });

export const queryRules: { readonly [K in QueryName]: QueryRule<K> } = {
  history: listRule(10_000, { failureNotice: historyFailureNotice }),
  costs: sameAnswerRule(10_000, () => ({}), isObject),
  ledger: listRule(10_000),
  notebook: sameAnswerRule(10_000, () => "", (value) => typeof value === "string"),
  searchMessages: listRule(10_000, { itemFits: wellFormed.message }),
  environment: listRule(15_000, { takesArgument: false }),
  scanProjects: listRule(15_000),
  checkpointDiff: sameAnswerRule(60_000, () => null, (value) => isObject(value) && Array.isArray(value.changes)),
  backups: {
    ...sameAnswerRule(10_000, emptyBackupList, (value) => isObject(value) && Array.isArray(value.list)),
    takesArgument: false,
  },
  importPreview: {
    timeoutMs: 20_000,
    takesArgument: true,
    onFailure: importError("El backend no respondió."),
    onEmpty: importError("Sin respuesta."),
    withoutBackend: importError("Sin conexión con el backend."),
    fits: (value) => isObject(value) && (typeof value.error === "string" || Array.isArray(value.agents)),
  },
};

export const queryNames = Object.keys(queryRules) as QueryName[];

/** Whether an answer counts as no answer: null or absent, and for `backups` any false value. */
export function isEmptyAnswer(name: QueryName, answer: unknown): boolean {
  return name === "backups" ? !answer : answer === null || answer === undefined;
}
