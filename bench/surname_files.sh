#!/bin/bash
# Writes the two files on which the surname table of R once went quadratic, and a third to
# measure the second against:
#
#   slashes.ged    four persons named "A /x/x/.../y1" (to y4), 32,000 slashes each (256 kB)
#   contained.ged  40,000 distinct surnames, each after a person named "Ann /", whose key "/"
#                  is contained in every other key (5.5 MB)
#   distinct.ged   the 40,000 distinct surnames alone (2.9 MB)
#
# Every person has a birth year and a state, so that every surname makes an entry.
#
#   surname_files.sh DIR
set -eu
dir=$1
mkdir -p "$dir"


{
  echo "0 HEAD"
  awk 'BEGIN {
    x = ""
    for (k = 1; k < 32000; ++k) x = x "x/"
    for (n = 1; n <= 4; ++n)
      printf "0 @I%d@ INDI\n1 NAME A /%sy%d\n1 BIRT\n2 DATE 1850\n2 PLAC Salem, MA\n", n, x, n
  }'
  echo "0 @F1@ FAM"
  echo "0 TRLR"
} >"$dir/slashes.ged"

for ann in 1 0; do
  {
    echo "0 HEAD"
    awk -v ann=$ann 'BEGIN {
      for (n = 1; n <= 40000; ++n) {
        if (ann) printf "0 @I%d@ INDI\n1 NAME Ann /\n1 BIRT\n2 DATE 1850\n2 PLAC Salem, MA\n", 2 * n
        printf "0 @I%d@ INDI\n1 NAME Bo /Sur%d/\n1 BIRT\n2 DATE 1850\n2 PLAC Salem, MA\n", 2 * n + 1, n
      }
    }'
    echo "0 @F1@ FAM"
    echo "0 TRLR"
  } >"$dir/$([ $ann = 1 ] && echo contained || echo distinct).ged"
done
ls -l "$dir"
