# The fuzz targets and the sanitizer and libFuzzer options of the fuzz runs, sourced by
# fuzz-smoke.sh and fuzz-long.sh (run from the repository root).

# One target a line: its name, its share of a run's time (in seconds of the 60-second
# smoke run; the long run and FUZZ_SMOKE_SECONDS scale the shares alike) and the seed
# corpus it starts from. A new target is one more line.
fuzz_targets="
fuzz_pack   25 fuzz/corpus
fuzz_crunch 25 fuzz/corpus
fuzz_disk   10 fuzz/disk-corpus
"

# A small quarantine and no fill of new blocks: the packer allocates its generated texts
# afresh on every input, and the defaults cost a third of the speed and hundreds of MiB.
# No stack recorded per allocation: the crunch and its check allocate many small blocks,
# and recording cost a tenth of fuzz_crunch's time. A report still shows where the bad
# access was; replaying the input without these options adds where its block was
# allocated and freed.
ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16:max_malloc_fill_size=0:malloc_context_size=0}"
export ASAN_OPTIONS
fuzz_options="-dict=fuzz/zspack.dict -max_len=16384 -timeout=10 -rss_limit_mb=2048"

# The targets to build, and each one's seconds of a run of $1 seconds in all (at least 1):
# lines of "target seconds corpus". FUZZ_TARGET=name runs that target alone on fuzz/corpus.
fuzz_names() {
  if [ -n "${FUZZ_TARGET:-}" ]; then echo "$FUZZ_TARGET"; else echo "$fuzz_targets" | awk 'NF { print $1 }'; fi
}
fuzz_plan() {
  if [ -n "${FUZZ_TARGET:-}" ]; then
    echo "$FUZZ_TARGET $1 fuzz/corpus"
  else
    echo "$fuzz_targets" | awk -v total="$1" 'BEGIN { n = 0 } NF { name[n] = $1; share[n] = $2; corpus[n] = $3; sum += $2; ++n }
      END { for (i = 0; i < n; ++i) { s = int(total * share[i] / sum + 0.5); print name[i], (s < 1 ? 1 : s), corpus[i] } }'
  fi
}

# Whether folder $1 holds a finding of target $2.
fuzz_found() {
  for finding in "$1/$2"-*; do
    [ -e "$finding" ] && return 0
  done
  return 1
}
