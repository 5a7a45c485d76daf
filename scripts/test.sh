#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test suite:
# the page's unit tests, the browser end-to-end tests in Chromium, the page
# in the program's own window driven through the engine's WebDriver (under
# Xvfb) and the shell's CTest suite (its desktop tests run under Xvfb). Ends
# with one summary line and a non-zero exit when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh || { echo "set-up failed"; echo "tests: 0 passed, 1 failed"; exit 1; }
if [ -f CMakeLists.txt ]; then
  bash scripts/build-shell.sh || { echo "shell build failed"; echo "tests: 0 passed, 1 failed"; exit 1; }
fi

out="$root/test-output"
rm -rf "$out"; mkdir -p "$out"
total_passed=0
total_failed=0
failed_suites=()

# Counts of a Vitest JSON report: "passed failed".
vitest_counts() {
  node -e '
    const fs = require("fs");
    try {
      const r = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
      console.log(r.numPassedTests, r.numFailedTests + (r.numRuntimeErrorTests ?? 0));
    } catch { console.log("0 1"); }' "$1"
}

# run_vitest NAME CONFIG [WRAPPER…]: the wrapper (a virtual display, say) runs vitest.
run_vitest() {
  local name=$1 config=$2
  shift 2
  echo "=== $name ==="
  "$@" npx vitest run --config "$config" --reporter=default --reporter=json \
    --outputFile.json="$out/$name.json"
  local status=$?
  read -r passed failed < <(vitest_counts "$out/$name.json")
  if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  record "$name" "$passed" "$failed"
}

record() {
  total_passed=$((total_passed + $2))
  total_failed=$((total_failed + $3))
  [ "$3" -eq 0 ] || failed_suites+=("$1")
  echo "--- $1: $2 passed, $3 failed"
}

run_vitest unit vitest.config.ts
if [ -f tests/e2e/vitest.config.ts ]; then
  run_vitest e2e tests/e2e/vitest.config.ts
fi
if [ -f tests/engine/vitest.config.ts ] && [ -x build/shell/niral ]; then
  run_vitest engine tests/engine/vitest.config.ts tests/desktop/run-under-xvfb.sh 1500
fi

if [ -f build/CTestTestfile.cmake ]; then
  echo "=== shell ==="
  # Every test counts the first time: a test that fails now and then is a
  # fault to find, not one to run again.
  ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)" | tee "$out/ctest.log"
  status=${PIPESTATUS[0]}
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$out/ctest.log" | tail -1)
  failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  all=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  failed=${failed:-1}; all=${all:-1}
  if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  record shell $((all - failed)) "$failed"
fi

echo
if ((${#failed_suites[@]})); then
  echo "FAILED suites: ${failed_suites[*]} (details above; screenshots in test-output/)"
else
  echo "all suites passed"
fi
echo "tests: $total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
