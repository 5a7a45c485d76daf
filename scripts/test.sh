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

echo "--- set-up and builds: $SECONDS s"

out="$root/test-output"
rm -rf "$out"; mkdir -p "$out"
total_passed=0
total_failed=0
total_skipped=0
failed_suites=()
skipping_suites=()

# record NAME PASSED FAILED SKIPPED SECONDS
record() {
  total_passed=$((total_passed + $2))
  total_failed=$((total_failed + $3))
  total_skipped=$((total_skipped + $4))
  [ "$3" -eq 0 ] || failed_suites+=("$1")
  [ "$4" -eq 0 ] || skipping_suites+=("$1")
  echo "--- $1: $2 passed, $3 failed, $4 skipped (${5:-0} s)"
}

# A suite that cannot run because its build product is missing has failed.
missing() {
  echo "=== $1 ==="
  echo "$1: cannot run, $2 is missing"
  record "$1" 0 1 0 0
}

# run_vitest NAME CONFIG [WRAPPER…] [-- OPTION…]: the wrapper (a virtual
# display, a network of its own) runs vitest with the options; its exit
# status and duration go to NAME.status.
run_vitest() {
  local name=$1 config=$2 started=$SECONDS wrapper=() options=()
  shift 2
  while (($#)); do
    if [ "$1" = -- ]; then
      shift
      options=("$@")
      break
    fi
    wrapper+=("$1")
    shift
  done
  echo "=== $name ==="
  "${wrapper[@]}" npx vitest run --config "$config" "${options[@]}" --reporter=default \
    --reporter=json --outputFile.json="$out/$name.json"
  echo "$? $((SECONDS - started))" >"$out/$name.status"
}

# count_vitest NAME [PART…]: records a finished vitest suite from the JSON
# reports of the parts it ran in (by default one, under its own name).
count_vitest() {
  local name=$1 passed=0 failed=0 skipped=0 seconds=0 part status took p f s
  shift
  (($#)) || set -- "$name"
  for part in "$@"; do
    status=1 took=0
    [ -f "$out/$part.status" ] && read -r status took <"$out/$part.status"
    read -r p f s < <(node scripts/suite-counts.mjs vitest "$out/$part.json")
    if [ "$status" -ne 0 ] && [ "$f" -eq 0 ]; then f=1; fi
    passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
    ((took > seconds)) && seconds=$took
  done
  record "$name" "$passed" "$failed" "$skipped" "$seconds"
}

run_vitest unit vitest.config.ts
count_vitest unit

# The browser suite's files run one at a time, each test backend on 4000.
# Where the machine grants a private network (a namespace with its own
# loopback), the suite runs in two parts, each in a network of its own,
# beside the window suites, and their output follows theirs: it is the
# longest suite. Elsewhere the suites run one after another.
e2e_parts=()
e2e_pids=()
if [ -f tests/e2e/vitest.config.ts ]; then
  if unshare -n ip link set lo up 2>/dev/null; then
    parts=2
    echo "=== e2e: runs in $parts parts, each in a network of its own, beside the window suites; their output follows ==="
    for part in $(seq "$parts"); do
      run_vitest "e2e-$part" tests/e2e/vitest.config.ts tests/private-network.sh \
        -- --shard="$part/$parts" >"$out/e2e-$part.log" 2>&1 &
      e2e_pids+=($!)
      e2e_parts+=("e2e-$part")
    done
  else
    run_vitest e2e tests/e2e/vitest.config.ts
    count_vitest e2e
  fi
fi

if [ -f tests/engine/vitest.config.ts ] && [ "$shell_expected" = true ]; then
  if [ -x build/shell/niral ]; then
    run_vitest engine tests/engine/vitest.config.ts tests/desktop/run-under-xvfb.sh 1500
    count_vitest engine
  else
    missing engine build/shell/niral
  fi
fi

if [ "$shell_expected" = true ]; then
  if [ -f build/CTestTestfile.cmake ]; then
    echo "=== shell ==="
    started=$SECONDS
    # Every test counts the first time: a test that fails now and then is a
    # fault to find, not one to run again.
    ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)" \
      --output-junit "$out/ctest.xml" | tee "$out/ctest.log"
    status=${PIPESTATUS[0]}
    read -r passed failed skipped < <(node scripts/suite-counts.mjs junit "$out/ctest.xml")
    if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
    record shell "$passed" "$failed" "$skipped" "$((SECONDS - started))"
  else
    missing shell build/CTestTestfile.cmake
  fi
fi

if ((${#e2e_parts[@]})); then
  wait "${e2e_pids[@]}"
  for part in "${e2e_parts[@]}"; do cat "$out/$part.log"; done
  count_vitest e2e "${e2e_parts[@]}"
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
echo "the whole command took $SECONDS s"
echo "tests: $total_passed passed, $total_failed failed, $total_skipped skipped"
exit "$verdict"
