#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test suite:
# the page's unit tests, the browser end-to-end tests in Chromium, the page
# in the program's own window driven through the engine's WebDriver (under
# Xvfb) and the shell's CTest suite (its desktop tests run under Xvfb). Ends
# with one summary line and a non-zero exit when anything failed. A skipped
# test is counted apart; under CI=true any skip fails the run, since CI
# must run every test.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# The tests drive the window through WebDriver: only their build has the switch.
export NIRAL_AUTOMATION=ON
bash scripts/setup.sh || { echo "set-up failed"; echo "tests: 0 passed, 1 failed, 0 skipped"; exit 1; }
shell_expected=false
if [ -f CMakeLists.txt ]; then
  shell_expected=true
  bash scripts/build-shell.sh || { echo "shell build failed"; echo "tests: 0 passed, 1 failed, 0 skipped"; exit 1; }
fi

out="$root/test-output"
rm -rf "$out"; mkdir -p "$out"
total_passed=0
total_failed=0
total_skipped=0
failed_suites=()
skipping_suites=()

# record NAME PASSED FAILED SKIPPED
record() {
  total_passed=$((total_passed + $2))
  total_failed=$((total_failed + $3))
  total_skipped=$((total_skipped + $4))
  [ "$3" -eq 0 ] || failed_suites+=("$1")
  [ "$4" -eq 0 ] || skipping_suites+=("$1")
  echo "--- $1: $2 passed, $3 failed, $4 skipped"
}

# A suite that cannot run because its build product is missing has failed.
missing() {
  echo "=== $1 ==="
  echo "$1: cannot run, $2 is missing"
  record "$1" 0 1 0
}

# run_vitest NAME CONFIG [WRAPPER…]: the wrapper (a virtual display, say) runs vitest.
run_vitest() {
  local name=$1 config=$2
  shift 2
  echo "=== $name ==="
  "$@" npx vitest run --config "$config" --reporter=default --reporter=json \
    --outputFile.json="$out/$name.json"
  local status=$?
  read -r passed failed skipped < <(node scripts/suite-counts.mjs vitest "$out/$name.json")
  if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  record "$name" "$passed" "$failed" "$skipped"
}

run_vitest unit vitest.config.ts
if [ -f tests/e2e/vitest.config.ts ]; then
  run_vitest e2e tests/e2e/vitest.config.ts
fi
if [ -f tests/engine/vitest.config.ts ] && [ "$shell_expected" = true ]; then
  if [ -x build/shell/niral ]; then
    run_vitest engine tests/engine/vitest.config.ts tests/desktop/run-under-xvfb.sh 1500
  else
    missing engine build/shell/niral
  fi
fi

if [ "$shell_expected" = true ]; then
  if [ -f build/CTestTestfile.cmake ]; then
    echo "=== shell ==="
    # Every test counts the first time: a test that fails now and then is a
    # fault to find, not one to run again.
    ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)" \
      --output-junit "$out/ctest.xml" | tee "$out/ctest.log"
    status=${PIPESTATUS[0]}
    read -r passed failed skipped < <(node scripts/suite-counts.mjs junit "$out/ctest.xml")
    if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
    record shell "$passed" "$failed" "$skipped"
  else
    missing shell build/CTestTestfile.cmake
  fi
fi

echo
verdict=0
if ((${#failed_suites[@]})); then
  echo "FAILED suites: ${failed_suites[*]} (details above; screenshots in test-output/)"
  verdict=1
fi
if ((${#skipping_suites[@]})); then
  echo "suites with skipped tests: ${skipping_suites[*]} (each skip says why above)"
  if [ "${CI:-}" = "true" ]; then
    echo "CI runs every test: a skipped test fails the run"
    verdict=1
  fi
fi
[ "$verdict" -eq 0 ] && echo "all suites passed"
echo "tests: $total_passed passed, $total_failed failed, $total_skipped skipped"
exit "$verdict"
