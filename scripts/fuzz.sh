#!/usr/bin/env bash
# Runs the fuzz target build-fuzz/tolven_fuzz for a given time, from a seed corpus made of the
# project's seeds (fuzz/seeds) and, when present, the shared corpus of real GEDCOM files.
#   scripts/fuzz.sh SECONDS [JOBS]
# New inputs that reach new code are kept in build-fuzz/corpus between runs; an input that
# crashes the program, hangs it or leaks is written to build-fuzz/artifacts/ and the script
# fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
max_len=${FUZZ_MAX_LEN:-16384}
fuzzer="$(pwd)/build-fuzz/tolven_fuzz"  # absolute: the target changes its directory
corpus_dir=${TOLVEN_CORPUS:-../shared/corpus}

# The seed inputs: every seed file once for each row of the command table (the first byte
# picks the row); the pairs newer/older as one input whose file 2 starts after the newer
# file's line ends (flag 1, cut in byte 4).
rows=$(TOLVEN_FUZZ_LIST_ROWS=1 "$fuzzer" | wc -l)
seeds=build-fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds" build-fuzz/corpus build-fuzz/artifacts
header() {  # row flags cut
  printf "\\$(printf %03o "$1")\\$(printf %03o "$2")\\000\\000\\$(printf %03o "$3")"
}
for file in fuzz/seeds/*.ged; do
  name=$(basename "$file" .ged)
  case "$name" in
    *.old) continue ;;
    *.new)
      older="fuzz/seeds/${name%.new}.old.ged"
      ends=$(tr -cd '\r\n' <"$file" | wc -c)
      [ "$ends" -gt 255 ] && ends=255
      for ((row = 0; row < rows; row++)); do
        { header "$row" 1 "$ends"; cat "$file" "$older"; } >"$seeds/$name-$row"
      done ;;
    *)
      for ((row = 0; row < rows; row++)); do
        { header "$row" 0 0; cat "$file"; } >"$seeds/$name-$row"
      done ;;
  esac
done
if [ -d "$corpus_dir" ]; then
  count=0
  while IFS= read -r -d '' file; do
    { header $((count % rows)) 0 0; head -c "$max_len" "$file"; } >"$seeds/corpus-$count"
    count=$((count + 1))
  done < <(find "$corpus_dir" -type f ! -name MANIFEST.md -print0 | sort -z)
  echo "Seeds: $(ls "$seeds" | wc -l) inputs from fuzz/seeds and $count corpus files, $rows rows"
else
  echo "Seeds: $(ls "$seeds" | wc -l) inputs from fuzz/seeds, $rows rows (no corpus at $corpus_dir)"
fi

here=$(pwd)
options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048
  -dict="$here/fuzz/gedcom.dict" -artifact_prefix="$here/build-fuzz/artifacts/"
  -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then options+=(-fork="$jobs"); fi
echo "Fuzzing for $seconds s with $jobs job(s)"
exec "$fuzzer" "${options[@]}" "$here/build-fuzz/corpus" "$here/$seeds"
