// Reads one suite's machine report and prints "passed failed skipped".
//   node scripts/suite-counts.mjs vitest <report.json>
//   node scripts/suite-counts.mjs junit <report.xml>
// A report that is missing or unreadable counts as one failure: a suite that
// did not say how it went has not passed.
import { readFileSync } from "node:fs";

function vitestCounts(text) {
  const report = JSON.parse(text);
  return [
    report.numPassedTests,
    report.numFailedTests + (report.numRuntimeErrorTests ?? 0),
    report.numPendingTests + (report.numTodoTests ?? 0),
  ];
}

// CTest's JUnit report: one <testcase> per test, its status "run", "fail",
// "disabled" or "notrun". A test that said it skipped (its output matched
// the skip pattern, or it exited with its skip code) is "notrun" with that
// reason; one that could not start (its program or a required file missing)
// is "notrun" too, and counts as failed, as CTest itself counts it.
function junitCounts(text) {
  let passed = 0;
  let failed = 0;
  let skipped = 0;
  for (const [, attributes, body] of text.matchAll(/<testcase\b([^>]*?)(?:\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const status = /\bstatus="([^"]*)"/.exec(attributes)?.[1];
    const saidSkipped = /<skipped\b[^>]*\bmessage="(SKIP_REGULAR_EXPRESSION_MATCHED|SKIP_RETURN_CODE=\d+)"/.test(body ?? "");
    if (status === "run") passed += 1;
    else if (status === "disabled" || (status === "notrun" && saidSkipped)) skipped += 1;
    else failed += 1;
  }
  if (passed + failed + skipped === 0) throw new Error("no test cases in the report");
  return [passed, failed, skipped];
}

const [kind, path] = process.argv.slice(2);
try {
  const text = readFileSync(path, "utf8");
  const counts = kind === "vitest" ? vitestCounts(text) : kind === "junit" ? junitCounts(text) : null;
  if (counts === null) throw new Error(`unknown report kind ${kind}`);
  console.log(counts.join(" "));
} catch (error) {
  console.error(`test: could not read ${path}: ${error.message}`);
  console.log("0 1 0");
}
