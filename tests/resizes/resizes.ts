// The browser tests resize the page only through `resizeViewport`, which waits
// until the page has heard of the new size. A bare `setViewportSize` answers
// before the page's resize listeners have run, so a check right after it reads
// the page as it was on a loaded machine and passes on a quiet one.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";

/** Where a source resizes the page directly, as "file:line". */
export function directResizes(source: string, file: string): string[] {
  return source.split("\n").flatMap((line, index) => (/\.setViewportSize\s*\(/.test(line) ? [`${file}:${index + 1}`] : []));
}

/** Every direct resize in the browser tests but the helper's own. */
export function directResizesIn(repository: string): string[] {
  const folder = path.join(repository, "tests", "e2e");
  const helper = path.join("support", "browser.ts");
  return readdirSync(folder, { recursive: true, encoding: "utf8" })
    .filter((file) => file.endsWith(".ts") && file !== helper)
    .sort()
    .flatMap((file) => directResizes(readFileSync(path.join(folder, file), "utf8"), `tests/e2e/${file}`));
}
