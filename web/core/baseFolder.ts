// Where the user's project folders live unless the setup says otherwise.
// Inside the desktop shell that is the user's home folder + "dev", written
// as this desktop writes paths; in a plain browser, which cannot know the
// home folder, the original default stays.

import { desktopShell } from "../bridge/shell";
import { joinFolder } from "./format";

export const browserBaseDir = "C:\\dev";

export function defaultBaseDir(): string {
  const home = desktopShell()?.home;
  return typeof home === "string" && home.trim() !== "" ? joinFolder(home, "dev") : browserBaseDir;
}

/** A folder under the default base folder, for examples in placeholders. */
export function exampleFolder(name: string): string {
  return joinFolder(defaultBaseDir(), name);
}

/**
 * Where an exported building may lie, for the placeholder of the import field:
 * under the user's home, written as "~" when the page does not know it.
 */
export function exampleExportPath(): string {
  const home = desktopShell()?.home;
  const start = typeof home === "string" && home.trim() !== "" ? home : "~/";
  return ["…", "NIRAL", "exportaciones", "niral-…"].reduce(joinFolder, start);
}
