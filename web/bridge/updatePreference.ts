export const updateChecksKey = "niral.buscarActualizaciones";

/** Update checks are on unless the stored value is exactly "no" (and on when storage fails). */
export function updateChecksEnabled(): boolean {
  try {
    return globalThis.localStorage?.getItem(updateChecksKey) !== "no";
  } catch {
    return true;
  }
}

export function setUpdateChecks(on: boolean): void {
  try {
    globalThis.localStorage?.setItem(updateChecksKey, on ? "si" : "no");
  } catch {
    // Storage may be disabled; the next check then asks again.
  }
}
