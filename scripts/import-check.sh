#!/usr/bin/env bash
# Imports what TOLVEN writes for a pair of GEDCOM files into Gramps, as a user of a modern
# genealogy program would, and prints for each file what Gramps made of it: the counts of
# people, families and sources, and the warnings of Gramps' import report, by kind.
#
#   scripts/import-check.sh [PROGRAM [NEW.GED [OLD.GED]]]
#
# PROGRAM is the program's build (build/tolven by default); NEW.GED and OLD.GED are the newest
# and the oldest file (the bundled examples by default). Given NEW.GED alone, the script makes
# the older copy itself: NEW.GED without the 10th, 20th, ... record of each kind (individuals,
# families, others; the submitter stays) and without the last five individuals and families.
#
# It imports file 1 itself first (what Gramps says about the original), then the tlv.ged of
# C in style none (any answer but 1 or 2 at the destination menu), in style 1 (PAF) and in
# style 2 (Brother's Keeper), and the tlv.ged of T in style none. Gramps runs with HOME set to
# a scratch folder, so that the user's own family trees are never touched; the folder is
# removed at the end (IMPORT_CHECK_KEEP=1 keeps it and says where it is).
#
# Gramps is looked for on the PATH (Debian's package "gramps"); without it the script says so
# and does nothing. It is not part of `make test`.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/tolven}
newest=${2:-$here/examples/new.ged}
oldest=${3:-}
if [[ $# -lt 2 ]]; then oldest=$here/examples/old.ged; fi

if ! command -v gramps >/dev/null 2>&1; then
  echo "Gramps is not installed (no gramps on the PATH): no import check."
  exit 0
fi
for file in "$program" "$newest" ${oldest:+"$oldest"}; do
  if [[ ! -f $file ]]; then
    echo "import-check: no file $file" >&2
    exit 2
  fi
done
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolven-import.XXXXXX")
if [[ ${IMPORT_CHECK_KEEP:-} == 1 ]]; then
  trap 'echo "(the scratch folder is kept: $scratch)"' EXIT
else
  trap 'rm -rf "$scratch"' EXIT
fi
work=$scratch/work
mkdir -p "$work" "$scratch/home" "$scratch/gramps"
cp "$newest" "$work/new.ged"
if [[ -n $oldest ]]; then
  cp "$oldest" "$work/old.ged"
else
  # The older copy: a record runs from a level-0 line with an identifier to the next level-0
  # line; the lines before the first record and the trailer stay.
  LC_ALL=C awk '
    function kindOf(tag) { return tag == "INDI" || tag == "FAM" ? tag : "other" }
    {
      line0 = $0; sub(/\r$/, "", line0)
      if (FNR == 1 && substr(line0, 1, 3) == "\357\273\277") line0 = substr(line0, 4)
      delete f; split(line0, f, " ")
    }
    f[1] == "0" && f[2] ~ /^@.*@$/ { kind = kindOf(f[3]); submitter = f[3] == "SUBM" }
    f[1] == "0" && f[2] !~ /^@.*@$/ { kind = "" }
    NR == FNR { if (f[1] == "0" && kind != "") count[kind]++; next }
    f[1] == "0" && kind != "" {
      index_ = seen[kind]++
      drop = !submitter && (index_ % 10 == 9 || (kind != "other" && index_ + 5 >= count[kind]))
    }
    f[1] == "0" && kind == "" { drop = 0 }
    !drop { print }
  ' "$newest" "$newest" > "$work/old.ged"
fi

bom=$'\xEF\xBB\xBF'
individualsIn() { LC_ALL=C grep -c -a -E "^($bom)?0 @[^@]+@ INDI" "$1" || true; }

# Runs the program in the work folder with the typed answers $2 and keeps its tlv.ged as $1.
runTolven() {
  local name=$1 typed=$2
  rm -f "$work/tlv.ged"
  (cd "$work" && printf '%b' "$typed" | "$program" >"$scratch/$name.screen" 2>&1) || true
  if [[ -f $work/tlv.ged ]]; then
    mv "$work/tlv.ged" "$scratch/$name.ged"
  else
    echo "  (the program wrote no tlv.ged for $name; its screen is in $scratch/$name.screen)"
  fi
}

# The warnings of Gramps' import of $1, by kind: each kind of problem once, with how often it
# came and its first line. Other messages of Gramps (a file it refuses) come as they are.
warningsOf() {
  { grep -v -a -E "ICU not loaded|Gtk-(WARNING|CRITICAL)|Locale not supported|fallback 'C' locale|^Opened successfully|^Importing: file|^Cleaning up|^$" "$1" || true; } |
    sed -E -e 's/^GEDCOM import report: ([0-9]+) errors detected /GEDCOM import report: \1 errors detected\n/' \
      -e 's/ +$//' |
    awk '
      /^GEDCOM import report:/ { print "    " $0; next }
      /^                                        / { next }  # the further lines of a warning
      /   Line +[0-9]+: / {
        problem = $0; sub(/ *   Line +[0-9]+: .*/, "", problem)
        sub(/^Could not import .*/, "Could not import (a media file)", problem)
        where = $0; sub(/.*   Line +/, "line ", where)
        if (!(problem in count)) { order[++kinds] = problem; first[problem] = where }
        count[problem]++
        next
      }
      /^Error: [A-Z]+ .* not in input GEDCOM/ {
        # A record that a pointer names and the file lacks: Gramps makes an empty one.
        kind = $0; sub(/^Error: /, "", kind); sub(/ .*/, "", kind)
        problem = "Error: " kind " not in input GEDCOM, an empty record made for it"
        where = $0; sub(/^Error: [A-Z]+ /, "", where); sub(/ not in input GEDCOM.*/, "", where)
        if (!(problem in count)) { order[++kinds] = problem; first[problem] = where }
        count[problem]++
        next
      }
      { other[++others] = $0 }
      END {
        for (k = 1; k <= kinds; k++) {
          printf "    %6d x %s (first: %s)\n", count[order[k]], order[k], first[order[k]]
        }
        for (k = 1; k <= others; k++) print "    " other[k]
      }' | sed "s|$scratch/||g"
}

pairs=0
# Imports $2 into a new family tree and prints the counts and the warnings under the title $1.
importInto() {
  local title=$1 file=$2
  pairs=$((pairs + 1))
  local tree=t$pairs log=$scratch/gramps/t$pairs.log export=$scratch/gramps/t$pairs.gramps
  HOME=$scratch/home LC_ALL=C.UTF-8 gramps -y -q -C "$tree" -i "$file" >"$log" 2>&1 || true
  HOME=$scratch/home LC_ALL=C.UTF-8 gramps -y -q -O "$tree" -e "$export" >/dev/null 2>&1 || true
  local people=0 families=0 sources=0 pointerSources=0 notImported=0
  if [[ -f $export ]]; then
    local xml=$scratch/gramps/t$pairs.xml
    gzip -dc "$export" >"$xml"
    people=$(grep -c '<person ' "$xml" || true)
    families=$(grep -c '<family ' "$xml" || true)
    sources=$(grep -c '<source ' "$xml" || true)
    pointerSources=$(grep -c -E '<stitle>@[^@#][^@]*@</stitle>' "$xml" || true)
    notImported=$(grep -c '<text>Records not imported into' "$xml" || true)
  fi
  printf '%s\n' "$title"
  printf '    %s people (%s individuals in the file), %s families, %s sources\n' \
    "$people" "$(individualsIn "$file")" "$families" "$sources"
  if ((pointerSources > 0)); then
    printf '    %s sources titled as a pointer (made for a link to no record of the file)\n' \
      "$pointerSources"
  fi
  if ((notImported > 0)); then
    printf '    %s notes "Records not imported"\n' "$notImported"
  fi
  local warnings
  warnings=$(warningsOf "$log")
  if [[ -n $warnings ]]; then printf '%s\n' "$warnings"; else echo "    no warnings"; fi
}

# The answers: the two files (y when the oldest file is the larger one), the command, the
# destination style, N for the REFN question; T takes file 1 alone (Enter at file 2).
sizeAnswer=
if (($(wc -c <"$work/old.ged") > $(wc -c <"$work/new.ged"))); then sizeAnswer='y\n'; fi
compareInput() { printf 'new.ged\\nold.ged\\n%sC\\n%s\\nN\\nq\\n' "$sizeAnswer" "$1"; }

echo "Gramps import check of $program"
echo "  file 1: $newest"
echo "  file 2: ${oldest:-an older copy of file 1 made by leaving records out}"
runTolven c-none "$(compareInput 3)"
runTolven c-paf "$(compareInput 1)"
runTolven c-bk "$(compareInput 2)"
runTolven t-none 'new.ged\n\nT\n3\nN\nq\n'

importInto "file 1 as it is:" "$work/new.ged"
for run in "c-none:C, style none" "c-paf:C, style 1 (PAF)" "c-bk:C, style 2 (Brother's Keeper)" \
  "t-none:T, style none"; do
  name=${run%%:*}
  if [[ -f $scratch/$name.ged ]]; then importInto "tlv.ged of ${run#*:}:" "$scratch/$name.ged"; fi
done
