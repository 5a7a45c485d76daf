// Test-only: evaluated into a page of the shell by the desktop tests (never
// part of the product). Makes each call through the page's bridge object
// and reports what came back, so the test can check results and messages.
async (calls) => {
  const results = [];
  const shell = window.niralShell;
  for (const [command, args] of calls) {
    if (!shell) {
      results.push({ command, ok: false, error: "no niralShell in this page" });
      continue;
    }
    try {
      const value = await shell.invoke(command, args);
      results.push({ command, ok: true, value: value === undefined ? null : value });
    } catch (error) {
      results.push({ command, ok: false, error: typeof error === "string" ? error : String(error) });
    }
  }
  return results;
}
