// The tags of the GEDCOM 5.5 standard, in one place: the reader cuts a longer tag to its first
// four characters only where those four are one of them ("1 BIRTH" reads "1 BIRT", "1
// OCCUPATION" reads "1 OCCU"), so that every other tag ("1 _MARNM", "1 EMAIL", "2 SDATE")
// keeps its whole text.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace tolven {

/// The standard tags, upper case, in ascending order.
inline constexpr auto kStandardTags = std::to_array<std::string_view>({
    "ABBR", "ADDR", "ADOP", "ADR1", "ADR2", "AFN",  "AGE",  "AGNC", "ALIA", "ANCE", "ANCI", "ANUL",
    "ASSO", "AUTH", "BAPL", "BAPM", "BARM", "BASM", "BIRT", "BLES", "BLOB", "BURI", "CALN", "CAST",
    "CAUS", "CENS", "CHAN", "CHAR", "CHIL", "CHR",  "CHRA", "CITY", "CONC", "CONF", "CONL", "CONT",
    "COPR", "CORP", "CREM", "CTRY", "DATA", "DATE", "DEAT", "DESC", "DESI", "DEST", "DIV",  "DIVF",
    "DSCR", "EDUC", "EMIG", "ENDL", "ENGA", "EVEN", "FAM",  "FAMC", "FAMF", "FAMS", "FCOM", "FILE",
    "FORM", "GEDC", "GIVN", "GRAD", "HEAD", "HUSB", "IDNO", "IMMI", "INDI", "LANG", "LEGA", "MARB",
    "MARC", "MARL", "MARR", "MARS", "MEDI", "NAME", "NATI", "NATU", "NCHI", "NICK", "NMR",  "NOTE",
    "NPFX", "NSFX", "OBJE", "OCCU", "ORDI", "ORDN", "PAGE", "PEDI", "PHON", "PLAC", "POST", "PROB",
    "PROP", "PUBL", "QUAY", "REFN", "RELA", "RELI", "REPO", "RESI", "RESN", "RETI", "RFN",  "RIN",
    "ROLE", "SEX",  "SLGC", "SLGS", "SOUR", "SPFX", "SSN",  "STAE", "STAT", "SUBM", "SUBN", "SURN",
    "TEMP", "TEXT", "TIME", "TITL", "TRLR", "TYPE", "VERS", "WIFE", "WILL",
});
static_assert(std::ranges::is_sorted(kStandardTags));
static_assert(std::ranges::adjacent_find(kStandardTags) == kStandardTags.end());

/// True when `tag`, as it stands (upper case), is a standard tag.
constexpr bool isStandardTag(std::string_view tag) {
  return std::ranges::binary_search(kStandardTags, tag);
}

}  // namespace tolven
