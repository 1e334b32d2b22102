// tolven_generate_triple: from one GEDCOM file, taken as the copy that was sent out to another
// researcher, makes what a three-way merge starts from: the user's newest copy ("mine") and the
// copy that came back ("theirs"), each with known edits, and the list of every edit made.
//
//   tolven_generate_triple BASE.GED OUTDIR SEED [RATE]
//
// writes OUTDIR/base.ged (a copy of BASE, byte for byte), OUTDIR/mine.ged, OUTDIR/theirs.ged
// and OUTDIR/edits.txt. About one record of BASE in RATE (200 unless given) is edited, and
// about as many groups of records are added; the same seed always gives the same bytes.
//
// edits.txt has one line per edit, "<class>\t<identifier>" (the identifier without its "@"
// signs), in the order the edits were made. The classes a merge reports are
//   Added by them, Added in both copies, Changed by them, Changed in both copies,
//   Deleted by them, Changed by them, deleted by me, Deleted by them, changed by me;
// the edits that a merge leaves out of its report are listed under classes of their own:
//   Added by me, Same addition in both, Changed by me, Same change in both, Deleted by me,
//   Deleted in both.
//
// Every edit touches its own record only, so that each record falls in exactly one class:
// - a change is a real difference line for line: an extra given name in the first NAME line,
//   or a NOTE line (a CONT line in a NOTE record) added at the record's end; the two copies'
//   texts come from separate lists, so two changes of one record always differ;
// - the added records are numbered above every number of BASE (its records' and its links'),
//   individuals after BASE's last individual, families after its last family. They link to
//   each other and, one way only, to records of BASE (a child's FAMC to an old family, a
//   husband who is an old individual): the old records stay as they are;
// - records added to both copies carry no links to families, so that two additions that are
//   the same line for line are the same addition for any numbering of new families.
// BASE is read twice, one record at a time (first for its numbers, then to write), so memory
// stays small for a file of any size and records of any length. Lines may end in LF or CR LF.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Random numbers (splitmix64, integer arithmetic only: a seed gives the same bytes anywhere)

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 .. n-1 (n > 0).
  uint64_t Below(uint64_t n) { return Next() % n; }

 private:
  uint64_t state_;
};

// The seed of one thing drawn: every record and every added group has a stream of its own.
uint64_t Key(uint64_t seed, uint64_t kind, uint64_t a, uint64_t b = 0) {
  uint64_t k = Rng(seed ^ (kind * 0xD1B54A32D192ED03ULL)).Next();
  k = Rng(k ^ (a * 0xD1B54A32D192ED03ULL)).Next();
  return Rng(k ^ (b * 0xD1B54A32D192ED03ULL)).Next();
}

template <typename T, size_t N>
const T& Pick(Rng& r, const std::array<T, N>& list) {
  return list[r.Below(N)];
}

// Given names, a woman's and a man's in turn.
constexpr std::array<std::string_view, 12> kTheirGivens = {"Maria", "Johan", "Elin",   "Per",
                                                           "Ida",   "Karl",  "Hedvig", "Gustaf",
                                                           "Selma", "Oskar", "Tekla",  "Axel"};
constexpr std::array<std::string_view, 12> kMyGivens = {"Louise", "Henry",  "Alice", "Thomas",
                                                        "Grace",  "Walter", "Edith", "Frank",
                                                        "Mabel",  "Arthur", "Ruth",  "Samuel"};
constexpr std::array<std::string_view, 10> kSurnames = {"Lindqvist", "Berg",   "Holm",   "Sandberg",
                                                        "Ekman",     "Carter", "Murphy", "Quinn",
                                                        "Palmer",    "Hudson"};
constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<std::string_view, 6> kTheirNotes = {
    "Seen in the household examination roll of the parish",
    "The cousin found the baptism in the church book",
    "Emigration record in the port register",
    "Named in the estate inventory after the father's death",
    "Listed with the family in the 1880 census",
    "Confirmed by a letter kept in the family"};
constexpr std::array<std::string_view, 6> kMyNotes = {
    "Checked again against the parish register",
    "Marriage banns read three times in the home parish",
    "Buried in the old churchyard, stone still standing",
    "Passenger list gives the age as twenty",
    "Land deed names the wife as well",
    "Obituary in the county newspaper"};

// ---------------------------------------------------------------------------------------------
// Reading BASE one record at a time

bool IsLevelZero(std::string_view line) {
  return line.size() >= 2 && line[0] == '0' && (line[1] == ' ' || line[1] == '\r');
}

// A line without its line end.
std::string_view Bare(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// The first run of digits of a text, 0 when it has none.
uint64_t FirstDigits(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && !(text[at] >= '0' && text[at] <= '9')) ++at;
  uint64_t n = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    n = n > (UINT64_MAX - 9) / 10 ? UINT64_MAX : n * 10 + static_cast<uint64_t>(text[at] - '0');
  }
  return n;
}

enum class Kind { kNone, kIndividual, kFamily, kOther };

// What the first line of a block tells: "0 @I12@ INDI" is an individual with the identifier
// "I12" and the number 12. A block without an identifier (the header, the trailer) has kNone.
struct Head {
  Kind kind = Kind::kNone;
  std::string id;
  std::string tag;
  uint64_t number = 0;
};

Head ReadHead(std::string_view line) {
  Head head;
  line = Bare(line);
  if (line.size() < 3 || line[2] != '@') return head;
  const size_t end = line.find('@', 3);
  if (end == std::string_view::npos) return head;
  head.id = std::string(line.substr(3, end - 3));
  std::string_view rest = line.substr(end + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  head.tag = std::string(rest.substr(0, rest.find(' ')));
  std::string upper = head.tag;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  head.kind = upper == "INDI" ? Kind::kIndividual : upper == "FAM" ? Kind::kFamily : Kind::kOther;
  head.number = FirstDigits(head.id);
  return head;
}

// The blocks of a file: a block runs from a level-0 line up to the next one; the lines before
// the first level-0 line make a block of their own. Each line keeps its line end.
class BlockReader {
 public:
  bool Open(const std::string& path) {
    in_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    in_.open(path, std::ios::binary);
    return in_.is_open();
  }
  bool Next(std::vector<std::string>& lines) {
    lines.clear();
    if (have_pending_) {
      lines.push_back(std::move(pending_));
      have_pending_ = false;
    }
    std::string line;
    while (std::getline(in_, line)) {
      if (!in_.eof()) line += '\n';
      std::string_view look = line;
      if (first_line_) {
        first_line_ = false;
        if (look.starts_with("\xEF\xBB\xBF")) look.remove_prefix(3);
      }
      if (IsLevelZero(look) && !lines.empty()) {
        pending_ = std::move(line);
        have_pending_ = true;
        return true;
      }
      lines.push_back(std::move(line));
      if (in_.eof()) break;
    }
    return !lines.empty();
  }
  bool Failed() const { return in_.bad(); }

 private:
  std::vector<char> buffer_ = std::vector<char>(1 << 20);
  std::ifstream in_;
  std::string pending_;
  bool have_pending_ = false;
  bool first_line_ = true;
};

// The first line of a block as ReadHead wants it (without a byte order mark).
std::string_view HeadLine(const std::vector<std::string>& lines) {
  std::string_view line = lines.front();
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  return line;
}

// ---------------------------------------------------------------------------------------------
// Output

class OutFile {
 public:
  bool Open(const std::string& path) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    return file_ != nullptr;
  }
  void Write(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) ok_ = false;
  }
  void Write(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Write(line);
  }
  bool Close() {
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok_ && closed;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  bool ok_ = true;
};

// ---------------------------------------------------------------------------------------------
// The edits

// What happens to one record of BASE that is edited.
enum class RecordEdit {
  kChangedByThem,
  kChangedInBoth,
  kSameChange,
  kChangedByMe,
  kDeletedByThem,
  kDeletedByMe,
  kDeletedInBoth,
  kChangedByThemDeletedByMe,
  kDeletedByThemChangedByMe,
  kCount
};

// The groups of records added.
enum class Addition {
  kTheirFamily,   // a new family with new spouses and children, in theirs
  kTheirChild,    // a new individual, a child of an old family, in theirs
  kBothPerson,    // one number, an individual in each copy, different
  kBothFamily,    // one number, a family in each copy, different
  kSameAddition,  // one number, the same individual or family in each copy
  kMyAddition,    // a new individual in mine
  kCount
};

// Which copies a written record goes to.
constexpr unsigned kMine = 1;
constexpr unsigned kTheirs = 2;
constexpr unsigned kBoth = kMine | kTheirs;

struct Options {
  std::string base_path, out_dir;
  uint64_t seed = 0;
  uint64_t rate = 200;
};

// What the first reading of BASE finds.
struct Survey {
  uint64_t highest_individual = 0;  // of the individuals and of every link to one
  uint64_t highest_family = 0;      // of the families and of every link to one
  int64_t last_individual = -1;     // the block of the last individual, -1 for none
  int64_t last_family = -1;
  uint64_t records = 0;  // the blocks with an identifier
  // A sample of the identifiers of individuals and families, for the added records' links.
  std::vector<std::string> individuals, families;
};

constexpr size_t kSample = 64;

// One added record: its text in each copy it goes to (mine's and theirs' differ only for the
// additions under one number that differ).
struct Added {
  Kind kind;
  std::string id;
  unsigned copies;
  std::string theirs_text;  // also the text in mine when `mine_text` is empty
  std::string mine_text;
  const char* edit;  // its line in edits.txt
};

class Generator {
 public:
  explicit Generator(const Options& options) : o_(options) {}
  int Run();

 private:
  bool SurveyBase();
  void WriteEdited(const std::vector<std::string>& lines, const Head& head, uint64_t block);
  void WriteAdditions(Kind kind);
  std::vector<Added> AdditionGroup(uint64_t group, uint64_t& next_individual,
                                   uint64_t& next_family);
  std::vector<std::string> Changed(const std::vector<std::string>& lines, const Head& head,
                                   uint64_t block, unsigned side);
  void Edit(const char* what, const std::string& id) {
    edits_.Write(what);
    edits_.Write("\t");
    edits_.Write(id);
    edits_.Write("\n");
  }

  Options o_;
  Survey s_;
  OutFile base_, mine_, theirs_, edits_;
  std::string eol_ = "\n";
  uint64_t edited_ = 0;  // records of BASE edited so far
  uint64_t groups_ = 0;  // groups of records added
  bool individuals_added_ = false;
  bool families_added_ = false;
};

bool Generator::SurveyBase() {
  BlockReader in;
  if (!in.Open(o_.base_path)) return false;
  Rng sample(Key(o_.seed, 1, 0));
  uint64_t seen_individuals = 0, seen_families = 0;
  auto keep = [&](std::vector<std::string>& kept, uint64_t& seen, const std::string& id) {
    ++seen;
    if (kept.size() < kSample) {
      kept.push_back(id);
    } else if (uint64_t at = sample.Below(seen); at < kSample) {
      kept[at] = id;
    }
  };
  std::vector<std::string> lines;
  for (int64_t block = 0; in.Next(lines); ++block) {
    if (block == 0 && !lines.front().empty() && lines.front().ends_with("\r\n")) eol_ = "\r\n";
    const Head head = ReadHead(HeadLine(lines));
    if (head.kind == Kind::kNone) continue;
    ++s_.records;
    if (head.kind == Kind::kIndividual) {
      s_.highest_individual = std::max(s_.highest_individual, head.number);
      s_.last_individual = block;
      keep(s_.individuals, seen_individuals, head.id);
    } else if (head.kind == Kind::kFamily) {
      s_.highest_family = std::max(s_.highest_family, head.number);
      s_.last_family = block;
      keep(s_.families, seen_families, head.id);
    }
    for (size_t k = 1; k < lines.size(); ++k) {
      const std::string_view line = lines[k];
      if (line.size() < 7 || line[0] != '1' || line[1] != ' ') continue;
      const std::string_view tag = line.substr(2, 5);
      const std::string_view pointer =
          line.substr(line.find('@') == std::string_view::npos ? line.size() : line.find('@'));
      if (tag == "FAMS " || tag == "FAMC ") {
        s_.highest_family = std::max(s_.highest_family, FirstDigits(pointer));
      } else if (tag == "HUSB " || tag == "WIFE " || tag == "CHIL ") {
        s_.highest_individual = std::max(s_.highest_individual, FirstDigits(pointer));
      }
    }
  }
  return !in.Failed();
}

// A copy of a record's lines with one change of a copy's own (`side`: kMine or kTheirs).
std::vector<std::string> Generator::Changed(const std::vector<std::string>& lines, const Head& head,
                                            uint64_t block, unsigned side) {
  Rng r(Key(o_.seed, 2, block, side));
  std::vector<std::string> out = lines;
  const auto& givens = side == kTheirs ? kTheirGivens : kMyGivens;
  if (r.Below(2) == 0) {
    for (std::string& line : out) {
      if (!line.starts_with("1 NAME ")) continue;
      line.insert(7, std::string(Pick(r, givens)) + " ");
      return out;
    }
  }
  // A line at the end, before any blank lines there.
  size_t at = out.size();
  while (at > 1 && Bare(out[at - 1]).empty()) --at;
  if (!out[at - 1].ends_with('\n')) out[at - 1] += eol_;
  const bool note = head.tag == "NOTE";
  std::string line = std::string(note ? "1 CONT " : "1 NOTE ") +
                     std::string(Pick(r, side == kTheirs ? kTheirNotes : kMyNotes)) + eol_;
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  return out;
}

void Generator::WriteEdited(const std::vector<std::string>& lines, const Head& head,
                            uint64_t block) {
  Rng r(Key(o_.seed, 3, block));
  if (r.Below(o_.rate) != 0) {
    mine_.Write(lines);
    theirs_.Write(lines);
    return;
  }
  // The edits of records take their kinds in turn, from a place the seed chooses, so that a
  // few edits already hold every kind.
  const uint64_t count = static_cast<uint64_t>(RecordEdit::kCount);
  const auto edit = static_cast<RecordEdit>((edited_++ + o_.seed) % count);
  const std::string& id = head.id;
  switch (edit) {
    case RecordEdit::kChangedByThem:
      mine_.Write(lines);
      theirs_.Write(Changed(lines, head, block, kTheirs));
      Edit("Changed by them", id);
      break;
    case RecordEdit::kChangedInBoth:
      mine_.Write(Changed(lines, head, block, kMine));
      theirs_.Write(Changed(lines, head, block, kTheirs));
      Edit("Changed in both copies", id);
      break;
    case RecordEdit::kSameChange: {
      const std::vector<std::string> changed = Changed(lines, head, block, kTheirs);
      mine_.Write(changed);
      theirs_.Write(changed);
      Edit("Same change in both", id);
      break;
    }
    case RecordEdit::kChangedByMe:
      mine_.Write(Changed(lines, head, block, kMine));
      theirs_.Write(lines);
      Edit("Changed by me", id);
      break;
    case RecordEdit::kDeletedByThem:
      mine_.Write(lines);
      Edit("Deleted by them", id);
      break;
    case RecordEdit::kDeletedByMe:
      theirs_.Write(lines);
      Edit("Deleted by me", id);
      break;
    case RecordEdit::kDeletedInBoth:
      Edit("Deleted in both", id);
      break;
    case RecordEdit::kChangedByThemDeletedByMe:
      theirs_.Write(Changed(lines, head, block, kTheirs));
      Edit("Changed by them, deleted by me", id);
      break;
    case RecordEdit::kDeletedByThemChangedByMe:
      mine_.Write(Changed(lines, head, block, kMine));
      Edit("Deleted by them, changed by me", id);
      break;
    case RecordEdit::kCount:
      break;
  }
}

// The records of one added group, numbered from the next free numbers on.
std::vector<Added> Generator::AdditionGroup(uint64_t group, uint64_t& next_individual,
                                            uint64_t& next_family) {
  Rng r(Key(o_.seed, 4, group));
  const uint64_t count = static_cast<uint64_t>(Addition::kCount);
  const auto kind = static_cast<Addition>((group + o_.seed / 3) % count);
  const std::string& e = eol_;
  // Every draw stands in a statement of its own, so that the order of the draws is fixed.
  auto person = [&](const std::string& id, bool male, std::string_view given,
                    std::string_view surname, uint64_t year) {
    const uint64_t day = 1 + r.Below(28);
    const std::string_view month = Pick(r, kMonths);
    return "0 @" + id + "@ INDI" + e + "1 NAME " + std::string(given) + " /" +
           std::string(surname) + "/" + e + "1 SEX " + (male ? "M" : "F") + e + "1 BIRT" + e +
           "2 DATE " + std::to_string(day) + " " + std::string(month) + " " + std::to_string(year) +
           e;
  };
  auto coin = [&] { return r.Below(2) == 0; };
  auto given = [&](const auto& list, bool male) {
    return list[2 * r.Below(list.size() / 2) + (male ? 1 : 0)];
  };
  auto newIndividual = [&] { return "I" + std::to_string(next_individual++); };
  auto newFamily = [&] { return "F" + std::to_string(next_family++); };
  auto oldOne = [&](const std::vector<std::string>& ids) {
    return ids.empty() ? std::string() : ids[r.Below(ids.size())];
  };
  std::string_view surname = Pick(r, kSurnames);
  const uint64_t year = 1850 + r.Below(100);
  std::vector<Added> out;
  switch (kind) {
    case Addition::kTheirFamily: {
      const std::string family = newFamily();
      // Now and then the husband is an individual of BASE, who is left as he is.
      std::string husband = r.Below(4) == 0 ? oldOne(s_.individuals) : std::string();
      std::string text = "0 @" + family + "@ FAM" + e;
      if (husband.empty()) {
        husband = newIndividual();
        const std::string_view name = given(kTheirGivens, true);
        out.push_back({Kind::kIndividual, husband, kTheirs,
                       person(husband, true, name, surname, year) + "1 FAMS @" + family + "@" + e,
                       "", "Added by them"});
      }
      text += "1 HUSB @" + husband + "@" + e;
      const std::string wife = newIndividual();
      const std::string_view wife_name = given(kTheirGivens, false);
      const std::string_view maiden_name = Pick(r, kSurnames);
      out.push_back(
          {Kind::kIndividual, wife, kTheirs,
           person(wife, false, wife_name, maiden_name, year + 2) + "1 FAMS @" + family + "@" + e,
           "", "Added by them"});
      text += "1 WIFE @" + wife + "@" + e;
      text += "1 MARR" + e + "2 DATE " + std::to_string(year + 24) + e;
      const uint64_t children = r.Below(3);
      for (uint64_t k = 0; k < children; ++k) {
        const std::string child = newIndividual();
        const bool male = coin();
        const std::string_view name = given(kTheirGivens, male);
        out.push_back(
            {Kind::kIndividual, child, kTheirs,
             person(child, male, name, surname, year + 25 + 2 * k) + "1 FAMC @" + family + "@" + e,
             "", "Added by them"});
        text += "1 CHIL @" + child + "@" + e;
      }
      out.push_back({Kind::kFamily, family, kTheirs, text, "", "Added by them"});
      break;
    }
    case Addition::kTheirChild: {
      const std::string child = newIndividual();
      const std::string parents = oldOne(s_.families);
      const bool male = coin();
      const std::string_view name = given(kTheirGivens, male);
      std::string text = person(child, male, name, surname, year);
      if (!parents.empty()) text += "1 FAMC @" + parents + "@" + e;
      out.push_back({Kind::kIndividual, child, kTheirs, text, "", "Added by them"});
      break;
    }
    case Addition::kBothPerson: {
      const std::string id = newIndividual();
      const bool male = coin();
      const std::string_view theirs_given = given(kTheirGivens, male);
      const std::string_view my_given = given(kMyGivens, male);
      Rng again = r;  // the same birth in both: only the given names differ
      std::string theirs_text = person(id, male, theirs_given, surname, year);
      r = again;
      std::string mine_text = person(id, male, my_given, surname, year);
      out.push_back({Kind::kIndividual, id, kBoth, theirs_text, mine_text, "Added in both copies"});
      break;
    }
    case Addition::kBothFamily: {
      const std::string id = newFamily();
      const std::string husband = oldOne(s_.individuals);
      std::string text = "0 @" + id + "@ FAM" + e;
      if (!husband.empty()) text += "1 HUSB @" + husband + "@" + e;
      out.push_back(
          {Kind::kFamily, id, kBoth, text + "1 MARR" + e + "2 DATE " + std::to_string(year) + e,
           text + "1 MARR" + e + "2 DATE " + std::to_string(year + 1) + e, "Added in both copies"});
      break;
    }
    case Addition::kSameAddition: {
      if (coin()) {
        const std::string id = newIndividual();
        const bool male = coin();
        const std::string_view name = given(kMyGivens, male);
        out.push_back({Kind::kIndividual, id, kBoth, person(id, male, name, surname, year), "",
                       "Same addition in both"});
      } else {
        const std::string id = newFamily();
        const std::string husband = oldOne(s_.individuals);
        std::string text = "0 @" + id + "@ FAM" + e;
        if (!husband.empty()) text += "1 HUSB @" + husband + "@" + e;
        text += "1 MARR" + e + "2 DATE " + std::to_string(year) + e;
        out.push_back({Kind::kFamily, id, kBoth, text, "", "Same addition in both"});
      }
      break;
    }
    case Addition::kMyAddition: {
      const std::string id = newIndividual();
      const bool male = coin();
      const std::string_view name = given(kMyGivens, male);
      out.push_back(
          {Kind::kIndividual, id, kMine, person(id, male, name, surname, year), "", "Added by me"});
      break;
    }
    case Addition::kCount:
      break;
  }
  return out;
}

// The added records of one kind (every group is drawn again, so that nothing is kept).
void Generator::WriteAdditions(Kind kind) {
  uint64_t next_individual = s_.highest_individual + 1;
  uint64_t next_family = s_.highest_family + 1;
  for (uint64_t group = 0; group < groups_; ++group) {
    for (const Added& a : AdditionGroup(group, next_individual, next_family)) {
      if (a.kind != kind) continue;
      if (a.copies & kTheirs) theirs_.Write(a.theirs_text);
      if (a.copies & kMine) mine_.Write(a.mine_text.empty() ? a.theirs_text : a.mine_text);
      Edit(a.edit, a.id);
    }
  }
}

int Generator::Run() {
  std::error_code error;
  fs::create_directories(o_.out_dir, error);
  const std::string base_copy = o_.out_dir + "/base.ged";
  if (fs::exists(base_copy) && fs::equivalent(o_.base_path, base_copy, error)) {
    std::fprintf(stderr, "tolven_generate_triple: %s is the output base.ged itself\n",
                 o_.base_path.c_str());
    return 2;
  }
  if (!SurveyBase()) {
    std::fprintf(stderr, "tolven_generate_triple: cannot read %s: %s\n", o_.base_path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  // About as many groups added as records edited, and at least one of every kind.
  groups_ = std::max<uint64_t>(static_cast<uint64_t>(Addition::kCount), s_.records / o_.rate);
  for (auto [file, name] : {std::pair{&base_, "base.ged"}, std::pair{&mine_, "mine.ged"},
                            std::pair{&theirs_, "theirs.ged"}, std::pair{&edits_, "edits.txt"}}) {
    if (!file->Open(o_.out_dir + "/" + name)) {
      std::fprintf(stderr, "tolven_generate_triple: cannot create %s/%s: %s\n", o_.out_dir.c_str(),
                   name, std::strerror(errno));
      return 1;
    }
  }
  BlockReader in;
  if (!in.Open(o_.base_path)) return 1;
  auto addIndividuals = [&] {
    if (!individuals_added_) WriteAdditions(Kind::kIndividual);
    individuals_added_ = true;
  };
  auto addFamilies = [&] {
    addIndividuals();
    if (!families_added_) WriteAdditions(Kind::kFamily);
    families_added_ = true;
  };
  std::vector<std::string> lines;
  for (int64_t block = 0; in.Next(lines); ++block) {
    base_.Write(lines);
    const Head head = ReadHead(HeadLine(lines));
    // A file without individuals or families gets the added records before its trailer.
    if (head.kind == Kind::kNone && Bare(HeadLine(lines)).starts_with("0 TRLR")) addFamilies();
    if (head.kind == Kind::kNone) {
      mine_.Write(lines);
      theirs_.Write(lines);
    } else {
      WriteEdited(lines, head, static_cast<uint64_t>(block));
    }
    if (block == s_.last_individual) addIndividuals();
    if (block == s_.last_family || (block == s_.last_individual && s_.last_family < 0)) {
      addFamilies();
    }
  }
  addFamilies();
  bool ok = !in.Failed();
  for (OutFile* file : {&base_, &mine_, &theirs_, &edits_}) {
    if (!file->Close()) {
      std::fprintf(stderr, "tolven_generate_triple: error writing %s\n", file->path().c_str());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}

bool ParseNumber(std::string_view text, uint64_t& value) {
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (argc < 4 || argc > 5 || !ParseNumber(argv[3], options.seed) ||
      (argc == 5 && (!ParseNumber(argv[4], options.rate) || options.rate == 0))) {
    std::fprintf(stderr, "usage: tolven_generate_triple BASE.GED OUTDIR SEED [RATE]\n");
    return 2;
  }
  options.base_path = argv[1];
  options.out_dir = argv[2];
  return Generator(options).Run();
}
