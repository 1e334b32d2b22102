#!/bin/bash
# Checks tolven_generate_pair: the same seed gives the same bytes, both files have the shape
# the program expects (header, individuals then families in ascending order, sources, trailer;
# LF line ends, ASCII, no empty line, the name on the second line of each individual, no record
# over 350 lines), every link points to a record that exists and is returned by that record,
# and the newer file differs from the older one in all the expected ways.
#
#   check_pair.sh GENERATOR SCRATCH_DIR [PERSONS]
set -eu
gen=$1
dir=$2
persons=${3:-2000}
mkdir -p "$dir"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for numbers in "" "--big-numbers"; do
  "$gen" --persons "$persons" --seed 11 $numbers --old "$dir/old.ged" --new "$dir/new.ged"
  "$gen" --persons "$persons" --seed 11 $numbers --old "$dir/old2.ged" --new "$dir/new2.ged"
  cmp -s "$dir/old.ged" "$dir/old2.ged" || fail "old file differs between two runs $numbers"
  cmp -s "$dir/new.ged" "$dir/new2.ged" || fail "new file differs between two runs $numbers"
  "$gen" --persons "$persons" --seed 12 $numbers --old "$dir/old2.ged" --new "$dir/new2.ged"
  cmp -s "$dir/new.ged" "$dir/new2.ged" && fail "another seed gives the same file $numbers"

  for f in "$dir/old.ged" "$dir/new.ged"; do
    LC_ALL=C grep -q $'\r' "$f" && fail "$f has a CR"
    LC_ALL=C grep -q '[^ -~]' "$f" && fail "$f has a byte that is not printable ASCII"
    LC_ALL=C awk -v file="$f" -v persons="$persons" '
      function bad(msg) { print "FAIL: " file ":" NR ": " msg > "/dev/stderr"; failed = 1; exit 1 }
      function close_record() { if (lines > 350) bad("record " id " has " lines " lines") }
      NR == 1 && $0 != "0 HEAD" { bad("first line is not 0 HEAD") }
      $0 == "" { bad("empty line") }
      /^0 / {
        close_record(); lines = 0; id = ""
        if ($0 ~ /^0 @I[0-9]+@ INDI$/) {
          kind = "I"; if (stage > 1) bad("individual after families")
          stage = 1; n = substr($2, 3, length($2) - 3) + 0
          if (n <= last_i) bad("individual " n " after " last_i)
          last_i = n; indi[n] = 1; id = "I" n; count_i++
        } else if ($0 ~ /^0 @F[0-9]+@ FAM$/) {
          kind = "F"; if (stage > 2) bad("family after sources")
          stage = 2; n = substr($2, 3, length($2) - 3) + 0
          if (n <= last_f) bad("family " n " after " last_f)
          last_f = n; fam[n] = 1; id = "F" n; count_f++
        } else if ($0 ~ /^0 @S[0-9]+@ SOUR$/) {
          kind = "S"; if (stage < 2) bad("source before families")
          stage = 3; sour[$2] = 1
        } else if ($0 == "0 TRLR") {
          trailer = NR
        } else if ($0 == "0 HEAD") {
          kind = "H"
        } else bad("unexpected record " $0)
      }
      { lines++ }
      lines == 2 && kind == "I" && $0 !~ /^1 NAME ([^\/]* )?\/[^\/]*\/( Jr\.)?$/ { bad("second line of " id " is not a name: " $0) }
      kind == "I" && /^1 FAMS @F[0-9]+@$/ { fams[++nfams] = n " " substr($3, 3, length($3) - 3) + 0 }
      kind == "I" && /^1 FAMC @F[0-9]+@$/ { famc[++nfamc] = n " " substr($3, 3, length($3) - 3) + 0 }
      kind == "F" && /^1 (HUSB|WIFE) @I[0-9]+@$/ { spouse[n " " substr($3, 3, length($3) - 3) + 0] = 1; nspouse++ }
      kind == "F" && /^1 CHIL @I[0-9]+@$/ { child[n " " substr($3, 3, length($3) - 3) + 0] = 1; nchild++ }
      / SOUR @S[0-9]+@$/ && $1 > 0 { cited[$3] = NR }
      END {
        if (failed) exit 1
        close_record()
        if (trailer != NR) bad("last line is not 0 TRLR")
        if (count_i < persons || count_f == 0) bad("only " count_i " individuals and " count_f " families")
        links = 0
        for (k = 1; k <= nfams; k++) {
          split(fams[k], p, " ")
          if (!(p[2] in fam)) bad("I" p[1] " FAMS F" p[2] " does not exist")
          if (!((p[2] " " p[1]) in spouse)) bad("F" p[2] " has no HUSB/WIFE I" p[1])
          links++
        }
        for (k = 1; k <= nfamc; k++) {
          split(famc[k], p, " ")
          if (!(p[2] in fam)) bad("I" p[1] " FAMC F" p[2] " does not exist")
          if (!((p[2] " " p[1]) in child)) bad("F" p[2] " has no CHIL I" p[1])
          links++
        }
        # Each HUSB, WIFE and CHIL line is returned by a FAMS or FAMC line checked above.
        if (links != nspouse + nchild) bad(links " links of individuals against " nspouse + nchild " of families")
        for (s in cited) if (!(s in sour)) bad("source " s " does not exist")
      }' "$f"
  done

  # The newer file against the older one, record by record.
  LC_ALL=C awk '
    function bad(msg) { print "FAIL: " msg > "/dev/stderr"; failed = 1; exit 1 }
    FNR == 1 { file++ }
    /^0 @[IF][0-9]+@/ { id = substr($2, 2, length($2) - 2); if (file == 1) old[id] = ""; else new[id] = "" }
    /^0 / && !/^0 @[IF][0-9]+@/ { id = "" }
    id != "" { if (file == 1) old[id] = old[id] $0 "\n"; else new[id] = new[id] $0 "\n" }
    END {
      if (failed) exit 1
      for (id in old) {
        t = substr(id, 1, 1); n = substr(id, 2) + 0
        if (n > max[t]) max[t] = n
        if (min[t] == "" || n < min[t]) min[t] = n
      }
      for (id in new) {
        t = substr(id, 1, 1); n = substr(id, 2) + 0
        if (id in old) { if (new[id] != old[id]) changed[t]++; else same[t]++ }
        else if (n > max[t]) above[t]++
        else if (n > min[t]) filled[t]++
      }
      for (id in old) if (!(id in new)) deleted[substr(id, 1, 1)]++
      for (t in max) for (n = min[t]; n < max[t]; n++) if (!((t n) in old)) gaps[t]++
      printf "individuals: %d same, %d changed, %d deleted, %d in old gaps (of %d), %d above old max\n",
        same["I"], changed["I"], deleted["I"], filled["I"], gaps["I"], above["I"]
      printf "families:    %d same, %d changed, %d deleted, %d in old gaps (of %d), %d above old max\n",
        same["F"], changed["F"], deleted["F"], filled["F"], gaps["F"], above["F"]
      if (!changed["I"] || !deleted["I"] || !filled["I"] || !above["I"] || !gaps["I"]) bad("individuals lack a kind of difference")
      if (!changed["F"] || !deleted["F"] || !filled["F"] || !above["F"] || !gaps["F"]) bad("families lack a kind of difference")
    }' "$dir/old.ged" "$dir/new.ged"

  if [ -n "$numbers" ]; then
    first=$(grep -m1 '^0 @I' "$dir/old.ged")
    [ "$first" = "0 @I70001@ INDI" ] || fail "big numbers start at $first"
  fi
done
echo "check_pair: all checks passed"
