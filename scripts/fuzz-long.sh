#!/bin/sh
# The long fuzz run: builds the libFuzzer targets (structure-aware mutator, ASan and UBSan)
# with clang in build-fuzz and fuzzes each in turn for its share of FUZZ_SECONDS (default
# 1800; the targets and their shares are listed in scripts/fuzz-options.sh) on one core,
# starting from its seed corpus and whatever corpus the last long run left it. Each
# target's growing corpus stays in build-fuzz/long-corpus/TARGET (reused by the next long
# run), findings land in build-fuzz/long-findings/ named after their target, the logs in
# build-fuzz/long-TARGET.log; the last lines printed per target are its totals:
# executions, exec/s, cov/ft, corpus size and the share of inputs past depacking.
#
#   nohup scripts/fuzz-long.sh > /dev/null 2>&1 &      # then: tail -f build-fuzz/long-*.log
#   FUZZ_SECONDS=600 scripts/fuzz-long.sh
#   FUZZ_TARGET=fuzz_crunch scripts/fuzz-long.sh       # one target alone
#
# A finding is a file in long-findings/: reproduce it with build-fuzz/fuzz/TARGET FILE, fix
# it, and copy it into fuzz/corpus/ under a name that says what it found, so that every
# ctest run replays it through the checks of both targets.
set -eu
cd "$(dirname "$0")/.."
. scripts/fuzz-options.sh
seconds="${FUZZ_SECONDS:-1800}"

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZSPACK_FUZZ=ON -DZSPACK_TESTS=OFF >/dev/null
# shellcheck disable=SC2046  # one word per target
cmake --build build-fuzz -j 2 --target $(fuzz_names) >/dev/null

mkdir -p build-fuzz/long-findings
failed=0
# Fuzzes target $1 for $2 seconds from its long corpus and seed corpus $3.
long() {
  [ -d "$3" ] || { echo "fuzz-long: no corpus '$3' for target '$1'" >&2; exit 1; }
  mkdir -p "build-fuzz/long-corpus/$1"
  cp "$3"/* "build-fuzz/long-corpus/$1/"
  log="build-fuzz/long-$1.log"
  status=0
  # One process: the second core is left to the rest of the machine.
  "build-fuzz/fuzz/$1" "build-fuzz/long-corpus/$1" $fuzz_options -max_total_time="$2" \
    -artifact_prefix="build-fuzz/long-findings/$1-" -print_final_stats=1 > "$log" 2>&1 || status=$?
  grep -E "^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec)|^$1: " "$log" ||
    tail -n 20 "$log"
  echo "fuzz-long: $1: corpus of $(ls "build-fuzz/long-corpus/$1" | wc -l) files"
  if [ "$status" -ne 0 ] || fuzz_found build-fuzz/long-findings "$1"; then
    tail -n 40 "$log" >&2
    echo "fuzz-long: $1: findings in build-fuzz/long-findings/" >&2
    failed=1
  fi
}
plan=$(fuzz_plan "$seconds")
while read -r target share corpus; do
  long "$target" "$share" "$corpus"
done <<PLAN
$plan
PLAN
[ "$failed" -eq 0 ] || exit 1
echo "fuzz-long: no findings in ${seconds}s"
