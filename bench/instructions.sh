#!/bin/sh
# Instructions per in-process pack, counted by callgrind (independent of the machine's
# load): the demo tune and the worst case, each plain and with --crunch, as
# (11 packs - 1 pack) / 10 of `pack_loop` built as Release (hardened) in build-bench.
#
#   bench/instructions.sh        (from anywhere; builds pack_loop when missing; needs valgrind)
set -eu
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null || { echo "missing: valgrind (apt-get install valgrind)" >&2; exit 1; }
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZSPACK_BENCH=ON -DZSPACK_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target pack_loop >/dev/null

# Instructions of `pack_loop TUNE COUNT [crunch]`, the whole process.
collected() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null build-bench/bench/pack_loop "$@" 2>&1 |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
per_pack() {
  echo $(( ($(collected "$1" 11 $2) - $(collected "$1" 1 $2)) / 10 ))
}

echo "instructions per pack (callgrind, Release build, commit $(git rev-parse --short HEAD 2>/dev/null || echo '?'))"
printf "%-12s %14s %14s %8s\n" tune plain --crunch ratio
for tune in demo worst; do
  plain=$(per_pack "$tune" "")
  crunch=$(per_pack "$tune" crunch)
  awk -v t="$tune" -v p="$plain" -v c="$crunch" '
    function grouped(n,   s) { s = ""; while (n >= 1000) { s = sprintf(",%03d", n % 1000) s; n = int(n / 1000) } return n s }
    BEGIN { printf "%-12s %14s %14s %7.2fx\n", (t == "worst" ? "worst case" : t), grouped(p), grouped(c), c / p }'
done
