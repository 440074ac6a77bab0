#!/bin/sh
# Fuzz smoke run, part of scripts/test.sh: builds the libFuzzer targets (clang++, ASan and
# UBSan, structure-aware mutator) in build-fuzz and fuzzes each for its share of
# FUZZ_SMOKE_SECONDS (default 60; the targets and their shares are listed in
# scripts/fuzz-options.sh) on a fresh copy of its seed corpus. Any crash, sanitizer
# report, broken invariant, timeout or memory blow-up fails it; the input is left in
# build-fuzz/smoke-findings/, named after its target. For each target it prints the
# speed (executions per second of wall time, and per second of the fuzzer's own CPU time,
# which is what an idle machine would give), the coverage reached and the share of inputs
# past depacking.
#
#   scripts/fuzz-smoke.sh                           # from any directory
#   FUZZ_SMOKE_SECONDS=10 scripts/fuzz-smoke.sh
#   FUZZ_TARGET=fuzz_pack_bytes scripts/fuzz-smoke.sh  # one target alone, here byte-level mutations only
#   build-fuzz/fuzz/fuzz_pack FILE                  # replay one input (fuzz_crunch alike)
#
# For the long run see scripts/fuzz-long.sh.
set -eu
cd "$(dirname "$0")/.."
. scripts/fuzz-options.sh
seconds="${FUZZ_SMOKE_SECONDS:-60}"

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZSPACK_FUZZ=ON -DZSPACK_TESTS=OFF >/dev/null
# shellcheck disable=SC2046  # one word per target
cmake --build build-fuzz -j 2 --target $(fuzz_names) >/dev/null

rm -rf build-fuzz/smoke-corpus build-fuzz/smoke-findings
mkdir -p build-fuzz/smoke-findings
failed=0
# Fuzzes target $1 for $2 seconds from a copy of corpus $3; prints its figures, or its log's
# end when it found something.
smoke() {
  [ -d "$3" ] || { echo "fuzz-smoke: no corpus '$3' for target '$1'" >&2; exit 1; }
  mkdir -p "build-fuzz/smoke-corpus/$1"
  cp "$3"/* "build-fuzz/smoke-corpus/$1/"
  log="build-fuzz/smoke-$1.log"
  status=0
  start=$(cut -d' ' -f1 /proc/uptime)
  /usr/bin/time -f "cpu %U %S" -o "build-fuzz/smoke-$1.time" "build-fuzz/fuzz/$1" "build-fuzz/smoke-corpus/$1" \
    $fuzz_options -max_total_time="$2" -artifact_prefix="build-fuzz/smoke-findings/$1-" -print_final_stats=1 \
    >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || fuzz_found build-fuzz/smoke-findings "$1"; then
    tail -n 60 "$log" >&2
    echo "fuzz-smoke: $1: finding in build-fuzz/smoke-findings/ (exit $status)" >&2
    failed=1
    return
  fi
  grep -E "^#[0-9]+[[:space:]]+DONE" "$log" || tail -n 3 "$log"
  grep -E "^$1: " "$log" || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  awk -v name="$1" -v runs="$runs" -v start="$start" -v load="$(cut -d' ' -f1 /proc/loadavg)" '
    /^cpu / { cpu = $2 + $3 }
    END {
      getline now < "/proc/uptime"; split(now, t, " ")
      printf "fuzz-smoke: %s: %d executions, %.0f exec/s wall, %.0f exec/s of CPU time (load average %s)\n",
             name, runs, runs / (t[1] - start), runs / cpu, load
    }' "build-fuzz/smoke-$1.time"
}
plan=$(fuzz_plan "$seconds")
while read -r target share corpus; do
  smoke "$target" "$share" "$corpus"
done <<PLAN
$plan
PLAN
[ "$failed" -eq 0 ] || exit 1
echo "fuzz-smoke: no findings in ${seconds}s"
