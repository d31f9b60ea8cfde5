#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time over its committed corpus, several
# at once (KESTRUNE_FUZZ_JOBS of them; by default one per processor, within the free memory). Prints
# each target's result (runs, coverage) and fails on any crash, leak or sanitizer report.
#   scripts/run-fuzzers.sh [build folder] [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-15}
cpus=$(nproc)
# A target that runs the whole client holds about half a gigabyte: one a gigabyte of free memory.
mem_gb=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo 2>/dev/null || echo "$cpus")
limit=$cpus
[ "${mem_gb:-0}" -ge 1 ] && [ "$mem_gb" -lt "$limit" ] && limit=$mem_gb
jobs=${KESTRUNE_FUZZ_JOBS:-$limit}
[ "$jobs" -ge 1 ] && [ "$jobs" -le "$cpus" ] || jobs=$limit

# The targets that run the whole client or a network stack: libFuzzer's leak check after each
# input would scan their whole heap (most of the run's time). Their leaks are still found, by the
# check at exit.
leaks_at_exit=" board_state boosters draft_screen lobby sealed_chat social_lists tournament update_manifest "
export leaks_at_exit

# One target: its corpus copied into a scratch folder (the run adds to it), its log and a one-line
# result beside the binary.
run_one() {
  local target=$1 seconds=$2
  local name corpus work log status
  name=$(basename "$target")
  corpus=fuzz/corpus/${name#fuzz_}
  log=$(dirname "$target")/$name.log
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  local extra=()
  [[ $leaks_at_exit == *" ${name#fuzz_} "* ]] && extra+=(-detect_leaks=0)
  status=0
  "$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=0 "${extra[@]}" \
    -artifact_prefix="$(dirname "$target")/$name-" "$work" >"$log" 2>&1 || status=$?
  rm -rf "$work"
  # libFuzzer's last status line: "#<runs> DONE cov: <n> ft: <n> ...".
  local stats
  stats=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -1 |
    sed -E 's/^#([0-9]+)[[:space:]]+[A-Z]+[[:space:]]+cov: ([0-9]+) ft: ([0-9]+).*/runs \1, cov \2, ft \3/')
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $name ok (${stats:-no stats})" >"$log.result"
  else
    echo "fuzz: $name FAILED (exit $status; ${stats:-no stats}; log $log)" >"$log.result"
  fi
}
export -f run_one

targets=()
for target in "$build"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  targets+=("$target")
  rm -f "$target.log.result"
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets in $build/fuzz"; exit 1; }
echo "fuzz: ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$seconds"

status=0
for target in "${targets[@]}"; do
  result="$target.log.result"
  if [ ! -f "$result" ]; then
    echo "fuzz: $(basename "$target") FAILED (no result)"; status=1; continue
  fi
  cat "$result"
  if grep -q FAILED "$result"; then
    tail -40 "$target.log"; status=1
  fi
done
exit $status
