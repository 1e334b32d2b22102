// tolven_generate_pair: writes two GEDCOM files of one made-up family database, an older copy
// and a newer one, for measuring and exercising TOLVEN on files of any size.
//
// The database is made of "clans": a founder, the founder's descendants over many generations
// and the spouses who married into them. A clan is built in memory from its own seed, written,
// and forgotten, so memory stays small however large the files are. Almost every clan holds the
// forebears of someone who married into the clan before it, which joins the clans into one deep
// tree. Some clans also hold a small group linked to nothing else, or a few people without any
// family.
//
// Both files come from the same clans. Every record and every line carries a mask telling which
// file it belongs to, so one walk over the clans writes both files at once: the older file
// leaves some numbers unused, the newer one deletes a few records, changes some, fills some of
// the unused numbers and adds records above the older file's highest numbers.
//
// GEDCOM wants all individuals before all families, so the clans are walked three times with
// the same seeds: once to count the numbers the older file uses, once to write individuals and
// once to write families. Everything is drawn from a fixed generator (splitmix64) with integer
// arithmetic only, so a seed gives the same bytes on every machine.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Random numbers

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
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  // lo .. hi, both included.
  int Range(int lo, int hi) {
    return lo + static_cast<int>(Below(static_cast<uint32_t>(hi - lo + 1)));
  }
  // True in `n` cases of 10000.
  bool Chance(uint32_t n) { return Below(10000) < n; }

 private:
  uint64_t state_;
};

uint64_t Mix(uint64_t a, uint64_t b) {
  return Rng(a ^ (b * 0xD1B54A32D192ED03ULL)).Next();
}

// The seed of one record or clan: every thing drawn has its own stream, so a change in how one
// record is written never shifts the records after it.
uint64_t Key(uint64_t seed, uint64_t kind, uint64_t a, uint64_t b = 0) {
  return Mix(Mix(Mix(seed, kind), a), b);
}

template <typename T, size_t N>
const T& Pick(Rng& r, const std::array<T, N>& list) {
  return list[r.Below(static_cast<uint32_t>(N))];
}

// ---------------------------------------------------------------------------------------------
// Word lists (ASCII only: the files say CHAR ASCII)

constexpr std::array<std::string_view, 72> kMaleNames = {
    "John",     "William",   "James",   "George",    "Charles", "Thomas",   "Joseph",  "Henry",
    "Robert",   "Edward",    "Samuel",  "David",     "Frank",   "Richard",  "Peter",   "Daniel",
    "Walter",   "Albert",    "Arthur",  "Frederick", "Harry",   "Benjamin", "Isaac",   "Jacob",
    "Nathan",   "Elijah",    "Josiah",  "Ezra",      "Amos",    "Levi",     "Silas",   "Hiram",
    "Abraham",  "Andrew",    "Matthew", "Michael",   "Patrick", "Hugh",     "Owen",    "Lewis",
    "Carl",     "Johan",     "Nils",    "Lars",      "Olof",    "Anders",   "Erik",    "Gustav",
    "Hans",     "Friedrich", "Wilhelm", "Heinrich",  "Pierre",  "Louis",    "Antoine", "Giovanni",
    "Giuseppe", "Jan",       "Pieter",  "Cornelius", "Ralph",   "Roger",    "Stephen", "Paul",
    "Philip",   "Simon",     "Timothy", "Ernest",    "Howard",  "Clarence", "Leonard", "Raymond"};

constexpr std::array<std::string_view, 72> kFemaleNames = {
    "Mary",    "Elizabeth",  "Sarah",     "Margaret", "Anna",     "Catherine", "Jane",    "Ellen",
    "Martha",  "Susan",      "Emma",      "Alice",    "Clara",    "Harriet",   "Lucy",    "Rebecca",
    "Rachel",  "Hannah",     "Abigail",   "Esther",   "Ruth",     "Lydia",     "Phoebe",  "Sophia",
    "Louisa",  "Caroline",   "Charlotte", "Emily",    "Florence", "Edith",     "Ida",     "Bertha",
    "Minnie",  "Nellie",     "Grace",     "Rose",     "Julia",    "Amelia",    "Eliza",   "Frances",
    "Brita",   "Maja",       "Ingrid",    "Kerstin",  "Karin",    "Greta",     "Sigrid",  "Astrid",
    "Johanna", "Wilhelmina", "Gertrud",   "Marie",    "Jeanne",   "Louise",    "Maria",   "Giulia",
    "Teresa",  "Geertje",    "Neeltje",   "Bridget",  "Nora",     "Agnes",     "Dorothy", "Helen",
    "Alma",    "Mildred",    "Irene",     "Hazel",    "Evelyn",   "Lillian",   "Mabel",   "Ethel"};

constexpr std::array<std::string_view, 167> kSurnames = {
    "Smith",     "Johnson",  "Williams",   "Brown",     "Jones",      "Miller",    "Davis",
    "Wilson",    "Anderson", "Taylor",     "Thomas",    "Moore",      "Martin",    "Jackson",
    "Thompson",  "White",    "Harris",     "Clark",     "Lewis",      "Robinson",  "Walker",
    "Young",     "Allen",    "King",       "Wright",    "Scott",      "Hill",      "Green",
    "Adams",     "Baker",    "Nelson",     "Carter",    "Mitchell",   "Roberts",   "Turner",
    "Phillips",  "Campbell", "Parker",     "Evans",     "Edwards",    "Collins",   "Stewart",
    "Morris",    "Rogers",   "Reed",       "Cook",      "Morgan",     "Bell",      "Murphy",
    "Bailey",    "Cooper",   "Richardson", "Cox",       "Howard",     "Ward",      "Peterson",
    "Gray",      "James",    "Watson",     "Brooks",    "Kelly",      "Sanders",   "Price",
    "Bennett",   "Wood",     "Barnes",     "Ross",      "Henderson",  "Coleman",   "Jenkins",
    "Perry",     "Powell",   "Long",       "Patterson", "Hughes",     "Butler",    "Simmons",
    "Foster",    "Bryant",   "Alexander",  "Russell",   "Griffin",    "Hayes",     "Myers",
    "Ford",      "Hamilton", "Graham",     "Sullivan",  "Wallace",    "Woods",     "Cole",
    "West",      "Jordan",   "Owens",      "Reynolds",  "Fisher",     "Ellis",     "Harrison",
    "Gibson",    "McDonald", "Marshall",   "Wells",     "Webb",       "Tucker",    "Porter",
    "Hunter",    "Hicks",    "Crawford",   "Boyd",      "Mason",      "Warren",    "Dixon",
    "Burns",     "Gordon",   "Shaw",       "Holmes",    "Rice",       "Hunt",      "Black",
    "Palmer",    "Mills",    "Nichols",    "Grant",     "Knight",     "Ferguson",  "Stone",
    "Hawkins",   "Dunn",     "Perkins",    "Hudson",    "Spencer",    "Stephens",  "Pierce",
    "Willis",    "Horton",   "Pemberton",  "Lindqvist", "Nilsdotter", "Berg",      "Lundgren",
    "Johansson", "Karlsson", "Olsson",     "Svensson",  "Schmidt",    "Schneider", "Fischer",
    "Weber",     "Wagner",   "Becker",     "Hoffmann",  "Dubois",     "Moreau",    "Rossi",
    "Esposito",  "Bianchi",  "de Vries",   "van Dijk",  "Bakker",     "Visser",    "O'Brien",
    "O'Connor",  "Byrne",    "Doyle",      "Quinn",     "Walsh",      "Flanagan"};

// US places end with the state code; the others name their country.
constexpr std::array<std::string_view, 64> kUsPlaces = {"Boston, Suffolk, MA",
                                                        "Salem, Essex, MA",
                                                        "Springfield, Hampden, MA",
                                                        "Worcester, Worcester, MA",
                                                        "Hartford, Hartford, CT",
                                                        "New Haven, New Haven, CT",
                                                        "Providence, Providence, RI",
                                                        "Portland, Cumberland, ME",
                                                        "Concord, Merrimack, NH",
                                                        "Burlington, Chittenden, VT",
                                                        "Albany, Albany, NY",
                                                        "Rochester, Monroe, NY",
                                                        "Buffalo, Erie, NY",
                                                        "Brooklyn, Kings, NY",
                                                        "Philadelphia, Philadelphia, PA",
                                                        "Lancaster, Lancaster, PA",
                                                        "Pittsburgh, Allegheny, PA",
                                                        "Trenton, Mercer, NJ",
                                                        "Newark, Essex, NJ",
                                                        "Baltimore, Baltimore, MD",
                                                        "Frederick, Frederick, MD",
                                                        "Dover, Kent, DE",
                                                        "Richmond, Henrico, VA",
                                                        "Alexandria, Fairfax, VA",
                                                        "Wheeling, Ohio, WV",
                                                        "Raleigh, Wake, NC",
                                                        "Charleston, Charleston, SC",
                                                        "Savannah, Chatham, GA",
                                                        "Atlanta, Fulton, GA",
                                                        "Mobile, Mobile, AL",
                                                        "Nashville, Davidson, TN",
                                                        "Knoxville, Knox, TN",
                                                        "Lexington, Fayette, KY",
                                                        "Louisville, Jefferson, KY",
                                                        "Columbus, Franklin, OH",
                                                        "Cincinnati, Hamilton, OH",
                                                        "Jackson, Jackson, OH",
                                                        "Ironton, Lawrence, OH",
                                                        "Indianapolis, Marion, IN",
                                                        "Fort Wayne, Allen, IN",
                                                        "Chicago, Cook, IL",
                                                        "Springfield, Sangamon, IL",
                                                        "Detroit, Wayne, MI",
                                                        "Grand Rapids, Kent, MI",
                                                        "Milwaukee, Milwaukee, WI",
                                                        "Madison, Dane, WI",
                                                        "Minneapolis, Hennepin, MN",
                                                        "Saint Paul, Ramsey, MN",
                                                        "Des Moines, Polk, IA",
                                                        "Dubuque, Dubuque, IA",
                                                        "Saint Louis, St Louis, MO",
                                                        "Kansas City, Jackson, MO",
                                                        "Omaha, Douglas, NE",
                                                        "Topeka, Shawnee, KS",
                                                        "Fargo, Cass, ND",
                                                        "Sioux Falls, Minnehaha, SD",
                                                        "Denver, Denver, CO",
                                                        "Salt Lake City, Salt Lake, UT",
                                                        "Provo, Utah, UT",
                                                        "Boise, Ada, ID",
                                                        "Portland, Multnomah, OR",
                                                        "Seattle, King, WA",
                                                        "San Francisco, San Francisco, CA",
                                                        "Los Angeles, Los Angeles, CA"};

constexpr std::array<std::string_view, 32> kForeignPlaces = {
    "Vaxjo, Kronoberg, Sweden",
    "Goteborg, Vastra Gotaland, Sweden",
    "Uppsala, Uppsala, Sweden",
    "Oslo, Oslo, Norway",
    "Bergen, Hordaland, Norway",
    "Odense, Fyn, Denmark",
    "Aarhus, Aarhus, Denmark",
    "Turku, Varsinais-Suomi, Finland",
    "Hamburg, Hamburg, Germany",
    "Bremen, Bremen, Germany",
    "Stuttgart, Wurttemberg, Germany",
    "Munich, Bavaria, Germany",
    "Amsterdam, Noord-Holland, Netherlands",
    "Groningen, Groningen, Netherlands",
    "Cork, Cork, Ireland",
    "Galway, Galway, Ireland",
    "Dublin, Dublin, Ireland",
    "Liverpool, Lancashire, England",
    "York, Yorkshire, England",
    "Bristol, Gloucestershire, England",
    "Glasgow, Lanarkshire, Scotland",
    "Aberdeen, Aberdeenshire, Scotland",
    "Cardiff, Glamorgan, Wales",
    "Lyon, Rhone, France",
    "Rouen, Seine-Maritime, France",
    "Genova, Liguria, Italy",
    "Napoli, Campania, Italy",
    "Zurich, Zurich, Switzerland",
    "Toronto, York, Ontario, Canada",
    "Halifax, Halifax, Nova Scotia, Canada",
    "Quebec, Quebec, Canada",
    "Sydney, New South Wales, Australia"};

constexpr std::array<std::string_view, 12> kCemeteries = {
    "Mount Hope Cemetery",  "Oak Grove Cemetery",     "Evergreen Cemetery",
    "Riverside Cemetery",   "Old Town Burial Ground", "Saint Mary's Churchyard",
    "Union Cemetery",       "Greenwood Cemetery",     "Maple Hill Cemetery",
    "Forest Lawn Cemetery", "Pine Grove Cemetery",    "Fairview Cemetery"};

constexpr std::array<std::string_view, 40> kOccupations = {
    "Farmer",     "Laborer",         "Blacksmith", "Carpenter",   "Shoemaker",      "Merchant",
    "Teacher",    "Miner",           "Sailor",     "Fisherman",   "Weaver",         "Tailor",
    "Miller",     "Cooper",          "Mason",      "Clerk",       "Physician",      "Minister",
    "Lawyer",     "Railroad worker", "Machinist",  "Engineer",    "Carriage maker", "Harness maker",
    "Innkeeper",  "Baker",           "Butcher",    "Grocer",      "Printer",        "Housekeeper",
    "Seamstress", "Dressmaker",      "Nurse",      "Servant",     "Domestic",       "Farm laborer",
    "Soldier",    "Sea captain",     "Postmaster", "Schoolmaster"};

constexpr std::array<std::string_view, 6> kMaleTitles = {"Rev", "Dr",     "Capt",
                                                         "Col", "Deacon", "Sir"};
constexpr std::array<std::string_view, 2> kFemaleTitles = {"Dr", "Lady"};

constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

constexpr std::array<std::string_view, 10> kTextSources = {"Family Bible",
                                                           "Letter from a cousin, 1962",
                                                           "Obituary in the local newspaper",
                                                           "Gravestone",
                                                           "Parish register",
                                                           "Death certificate",
                                                           "Marriage license",
                                                           "Recollections of a daughter",
                                                           "Town history, 1885",
                                                           "Passenger list"};

constexpr std::array<std::string_view, 12> kPages = {
    "p. 12",   "p. 47",         "p. 103",  "Vol. 2, p. 8", "Roll 408, p. 620", "Entry 17",
    "folio 3", "Book A, p. 55", "Sheet 9", "Line 24",      "Image 519",        "p. 231"};

// Sentences of notes: '#' stands for a year of the person's life, '@' for a place and '%' for
// an occupation.
constexpr std::array<std::string_view, 24> kNoteSentences = {
    "Emigrated to America in #.",
    "Came over from @ in # with two brothers.",
    "Worked as a % for many years.",
    "Lived at @ in #.",
    "Family tradition tells of service in the militia.",
    "Buried beside the church; the stone can no longer be read.",
    "Information from a letter written in #.",
    "Baptised in the parish church, sponsors not recorded.",
    "Moved the family to @ about #.",
    "Owned a farm of forty acres near @.",
    "Listed as a % in the city directory of #.",
    "The maiden name is spelled differently in some records.",
    "Not found on the tax list of #.",
    "The date comes from the family Bible.",
    "Some records give the year as #.",
    "Married by a justice of the peace.",
    "Appears on the tax list of #.",
    "Joined the Methodist church in #.",
    "Sold the house at @ in # and moved west.",
    "A cousin remembered the family living near @.",
    "Probate of the estate was granted in #.",
    "Naturalized at @ in #.",
    "Served on the town council from #.",
    "Is said to have been a % before the war."};

struct SourceRecord {
  std::string_view title;
  std::string_view author;
  std::string_view publication;
};

constexpr std::array<SourceRecord, 6> kSourceRecords = {{
    {"1880 United States Federal Census", "United States Census Office",
     "Washington, D.C.: National Archives"},
    {"Parish registers of Vaxjo", "Church of Sweden", "Microfilm, Landsarkivet Vadstena"},
    {"Massachusetts vital records to 1850", "New England Historic Genealogical Society",
     "Boston, 1905"},
    {"Social Security Death Index", "Social Security Administration", "Master file, 1962-2014"},
    {"Family Bible of John Smith", "", "Held by the family"},
    {"Passenger lists, port of New York", "Customs Service", "Microfilm M237"},
}};

// ---------------------------------------------------------------------------------------------
// Output

constexpr unsigned kOld = 1;
constexpr unsigned kNew = 2;
constexpr unsigned kBoth = kOld | kNew;

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }

  bool Open(const char* path) {
    path_ = path;
    file_ = std::fopen(path, "wb");
    buffer_.reserve(kFlushSize + 4096);
    return file_ != nullptr;
  }
  void Add(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushSize) Flush();
  }
  void Flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      failed_ = true;
    written_ += buffer_.size();
    buffer_.clear();
  }
  // Flushes and closes; false when a write failed.
  bool Close() {
    Flush();
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
  }
  const std::string& path() const { return path_; }
  uint64_t written() const { return written_; }

 private:
  static constexpr size_t kFlushSize = 1 << 20;
  std::string path_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
  uint64_t written_ = 0;
  bool failed_ = false;
};

// Builds one line at a time and sends it to the older file, the newer one or both.
class PairWriter {
 public:
  PairWriter(OutputFile& old_file, OutputFile& new_file) : old_(old_file), new_(new_file) {}

  PairWriter& T(std::string_view text) {
    line_.append(text);
    return *this;
  }
  PairWriter& N(uint64_t value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    line_.append(digits, result.ptr);
    return *this;
  }
  // Ends the line and writes it to the files named in `mask` (none when it is 0).
  void To(unsigned mask) {
    line_ += '\n';
    if (mask & kOld) old_.Add(line_);
    if (mask & kNew) new_.Add(line_);
    line_.clear();
  }

 private:
  OutputFile& old_;
  OutputFile& new_;
  std::string line_;
};

// ---------------------------------------------------------------------------------------------
// The database

// A link from a record to a record of another clan or of the additions after the clans.
struct Link {
  uint64_t number = 0;
  unsigned mask = 0;
};

// Children codes in Family::kids besides the index of a person of the clan.
constexpr int kLinkedChild = -1;    // the person of the clan before whose forebears these are
constexpr int kLateChildBase = -2;  // -2 - k: the k-th record added after the clans

struct Person {
  int birth = 0;  // year
  int death = 0;  // year, 0 while living or not known
  int min_death = 0;
  int max_death = 9999;
  bool must_die = false;
  int surname = 0;
  unsigned sex = 0;  // 0 male, 1 female
  unsigned mask = kBoth;
  int slot = 0;
  int famc = -1;
  std::array<int, 3> fams = {-1, -1, -1};
  int nfams = 0;
  int late_family = -1;  // a family added after the clans in the newer file
};

struct Family {
  int husband = -1;
  int wife = -1;
  int marriage = 0;
  unsigned mask = kBoth;
  int slot = 0;
  int last_child_birth = 0;
  std::vector<int> kids;
};

// How a clan hangs on to the one before it. A person who married into the clan before is a child
// of this clan's family number `generations` - 1: this clan holds that person's forebears, the
// founder and then one line of descent down to the person's parents, with all their other
// descendants. So the tree grows back in time from clan to clan and stays one tree.
struct Chain {
  bool attached = false;
  uint64_t child = 0;  // the number of the person of the clan before
  unsigned mask = kBoth;
  int child_birth = 0;
  int surname = 0;
  int generations = 0;
};

// A record of the newer file numbered above everything the older file uses: a new child of an
// old family or a new spouse of an old individual.
struct LatePerson {
  bool spouse = false;
  uint64_t family = 0;  // the old family of a child; for a spouse, the index of its late family
  int birth = 0;
  int surname = 0;
  unsigned sex = 0;
  std::array<uint16_t, 3> home = {0, 0, 0};
};

struct LateFamily {
  uint64_t partner = 0;  // the old individual
  unsigned partner_sex = 0;
  size_t spouse = 0;  // index into the late persons
  int marriage = 0;
  std::array<uint16_t, 3> home = {0, 0, 0};
};

// Everything one individual record is written from.
struct PersonView {
  uint64_t number = 0;
  unsigned mask = kBoth;
  unsigned sex = 0;
  int surname = 0;
  int birth = 0;
  int death = 0;
  uint64_t key = 0;
  bool refn_letter = false;
  std::array<uint16_t, 3> home = {0, 0, 0};
  std::array<Link, 1> famc;
  int nfamc = 0;
  std::array<Link, 4> fams;
  int nfams = 0;
};

struct FamilyView {
  uint64_t number = 0;
  unsigned mask = kBoth;
  Link husband;
  Link wife;
  int marriage = 0;
  uint64_t key = 0;
  std::array<uint16_t, 3> home = {0, 0, 0};
  std::vector<Link> kids;
};

struct Options {
  uint64_t persons = 0;
  uint64_t seed = 1;
  bool big_numbers = false;
  const char* old_path = nullptr;
  const char* new_path = nullptr;
};

enum class Pass { kCount, kIndividuals, kFamilies };

// Clans from this index on are those that only the newer file has.
constexpr uint64_t kFirstAddedClan = uint64_t{1} << 40;

class Generator {
 public:
  explicit Generator(const Options& options) : options_(options), writer_(old_file_, new_file_) {}

  int Run();

 private:
  void Walk(Pass pass);
  int ClanTarget(uint64_t index, uint64_t remaining) const;
  void BuildClan(uint64_t index, uint64_t remaining, bool new_only);
  void SetNewDeath(Rng& r, Person& p);
  void BuildTree(Rng& r, int target, bool singleton);
  void Grow(Rng& r, int target);
  void BuildAncestry(Rng& r, int target);
  int AddFamily(int husband, int wife, int marriage);
  void AddChildren(Rng& r, int family, int count, int mother_birth, int surname, int target);
  void FinishFamily(int family);
  void SetDeaths(Rng& r);
  void AssignSlots(Rng& r, bool new_only);
  void LinkNextClan(Rng& r, int next_target, uint64_t next_family_base, unsigned mask);
  void ChangeForNewFile(Rng& r);
  bool CanHaveChild(const Family& family, int birth) const;
  int NewPerson(int birth, int surname, unsigned sex, unsigned mask);
  int RandomSurname(Rng& r, int avoid);
  void WriteClanIndividuals();
  void WriteClanFamilies();
  void WriteLateIndividuals();
  void WriteLateFamilies();
  void WriteHeader(std::string_view date, unsigned mask);
  void WriteSources();
  void WritePerson(const PersonView& v);
  void WriteFamily(const FamilyView& v);
  void WriteEvent(Rng& r, std::string_view tag, const std::string& date, std::string_view place,
                  unsigned mask);
  void WriteNote(Rng& r, unsigned mask, bool long_note, const PersonView& v);
  void WriteResidences(Rng& r, unsigned mask, const PersonView& v);
  std::string_view Place(Rng& r, const std::array<uint16_t, 3>& home);
  static std::string Date(Rng& r, int year);
  static std::string ChangedDate(Rng& r, const std::string& date, int year);

  const Options options_;
  OutputFile old_file_;
  OutputFile new_file_;
  PairWriter writer_;

  // Numbering.
  uint64_t first_individual_ = 1;
  uint64_t first_family_ = 1;
  uint64_t late_individual_base_ = 0;  // the first number above the older file's individuals
  uint64_t late_family_base_ = 0;
  uint64_t added_persons_target_ = 0;

  // The clan being built.
  uint64_t clan_index_ = 0;
  uint64_t individual_base_ = 0;
  uint64_t family_base_ = 0;
  int individual_slots_ = 0;
  int family_slots_ = 0;
  int old_persons_ = 0;
  bool refn_letter_ = false;
  std::array<uint16_t, 3> home_ = {0, 0, 0};
  Chain chain_in_;
  Chain chain_out_;
  int forced_families_ = 0;  // the line down to the person of the clan before
  int link_person_ = -1;     // the person whose forebears the next clan holds
  int linkable_ = 0;         // the people of the clan's main tree come first
  Link link_family_;
  uint64_t first_added_individual_ = 0;  // the first number of the clans that only the newer
  uint64_t first_added_family_ = 0;      // file has
  std::vector<Person> persons_;
  std::vector<Family> families_;
  std::vector<int> person_by_slot_;
  std::vector<int> family_by_slot_;
  std::vector<int> person_gaps_;
  std::vector<int> family_gaps_;
  std::vector<int> stack_;
  std::vector<int> candidates_;

  // Records added after the clans.
  std::vector<LatePerson> late_persons_;
  std::vector<LateFamily> late_families_;

  FamilyView family_view_;
  std::string note_;
};

// ---------------------------------------------------------------------------------------------
// Building a clan

int Generator::NewPerson(int birth, int surname, unsigned sex, unsigned mask) {
  Person p;
  p.birth = birth;
  p.surname = surname;
  p.sex = sex;
  p.mask = mask;
  p.min_death = birth;
  persons_.push_back(p);
  return static_cast<int>(persons_.size()) - 1;
}

int Generator::RandomSurname(Rng& r, int avoid) {
  int s = static_cast<int>(r.Below(kSurnames.size()));
  if (s == avoid) s = (s + 1) % static_cast<int>(kSurnames.size());
  return s;
}

bool Generator::CanHaveChild(const Family& f, int birth) const {
  if (birth > 2023 || birth <= f.marriage) return false;
  if (f.wife >= 0) {
    const Person& w = persons_[f.wife];
    if (birth > w.birth + 45 || (w.death != 0 && birth > w.death)) return false;
  }
  if (f.husband >= 0) {
    const Person& h = persons_[f.husband];
    if (h.death != 0 && birth > h.death + 1) return false;
  }
  return true;
}

int Generator::AddFamily(int husband, int wife, int marriage) {
  Family f;
  f.husband = husband;
  f.wife = wife;
  f.marriage = marriage;
  f.last_child_birth = marriage;
  families_.push_back(f);
  int fi = static_cast<int>(families_.size()) - 1;
  for (int who : {husband, wife})
    if (who >= 0) {
      Person& p = persons_[who];
      p.fams[p.nfams++] = fi;
    }
  return fi;
}

// Children a year or a few apart while the mother is young enough; each may marry later.
void Generator::AddChildren(Rng& r, int fi, int count, int mother_birth, int surname, int target) {
  const int marriage = families_[fi].marriage;
  int birth = marriage + r.Range(1, 2);
  for (int k = 0; k < count && static_cast<int>(persons_.size()) < target; ++k) {
    if (k > 0) birth += r.Range(1, 4);
    if (birth <= marriage) birth = marriage + 1;
    if (birth > mother_birth + 45 || birth > 2020) break;
    int c = NewPerson(birth, surname, r.Below(2), kBoth);
    persons_[c].famc = fi;
    families_[fi].kids.push_back(c);
    families_[fi].last_child_birth = std::max(families_[fi].last_child_birth, birth);
    stack_.push_back(c);
  }
}

// Parents live to see their children (a father at least to the year before).
void Generator::FinishFamily(int fi) {
  const Family& f = families_[fi];
  for (int who : {f.husband, f.wife}) {
    if (who < 0) continue;
    Person& p = persons_[who];
    int last = f.kids.empty() ? f.marriage : f.last_child_birth - (who == f.husband);
    p.min_death = std::max(p.min_death, std::max(last, f.marriage));
  }
}

// The forebears of the linked person of the clan before: a line of fathers and sons from the
// founder down to the linked person's parents, each with a wife and more children.
void Generator::BuildAncestry(Rng& r, int target) {
  const int generations = chain_in_.generations;
  const int surname = chain_in_.surname;
  std::array<int, 8> births;
  births[generations] = chain_in_.child_birth;
  for (int g = generations - 1; g >= 0; --g) births[g] = births[g + 1] - r.Range(24, 38);

  NewPerson(births[0], surname, 0, kBoth);
  int line = 0;
  for (int g = 0; g < generations; ++g) {
    int wife = NewPerson(births[g] + r.Range(-3, 2), RandomSurname(r, surname), 1, kBoth);
    int fi = AddFamily(line, wife, births[g + 1] - r.Range(1, 4));
    if (g + 1 < generations) {
      line = NewPerson(births[g + 1], surname, 0, kBoth);
      persons_[line].famc = fi;
      families_[fi].kids.push_back(line);
    } else {
      families_[fi].kids.push_back(kLinkedChild);
    }
    families_[fi].last_child_birth = births[g + 1];
    AddChildren(r, fi, r.Range(0, 6), persons_[wife].birth, surname, target);
    auto birth_of = [&](int kid) { return kid >= 0 ? persons_[kid].birth : chain_in_.child_birth; };
    std::vector<int>& kids = families_[fi].kids;
    std::stable_sort(kids.begin(), kids.end(),
                     [&](int a, int b) { return birth_of(a) < birth_of(b); });
    FinishFamily(fi);
  }
  forced_families_ = generations;
}

// The founder, then depth first down the generations: the youngest unexpanded person is most
// often the next one to marry, which makes long lines of descent.
void Generator::BuildTree(Rng& r, int target, bool singleton) {
  stack_.clear();
  forced_families_ = 0;
  linkable_ = 0;
  if (chain_in_.attached) {
    BuildAncestry(r, target);
  } else {
    int founder_birth = r.Chance(1500) ? r.Range(1860, 1960) : r.Range(1480, 1860);
    NewPerson(founder_birth, RandomSurname(r, -1), r.Chance(7500) ? 0 : 1, kBoth);
    if (singleton) return;
    stack_.push_back(0);
  }
  // Room for a few people that nobody has placed in the tree yet, and now and then for a
  // small group of relatives that nobody has joined to the rest.
  int unplaced = r.Chance(2000) ? r.Range(1, 2) : 0;
  int group = r.Chance(600) ? r.Range(3, 30) : 0;
  if (target < 2 * (unplaced + group) + 10) unplaced = group = 0;
  Grow(r, target - unplaced - group);
  linkable_ = static_cast<int>(persons_.size());
  if (group > 0) {
    int founder = NewPerson(r.Range(1700, 1950), RandomSurname(r, -1), 0, kBoth);
    stack_.assign(1, founder);
    Grow(r, static_cast<int>(persons_.size()) - 1 + group);
  }
  for (int i = 0; i < unplaced; ++i)
    NewPerson(r.Range(1780, 1980), RandomSurname(r, -1), r.Below(2), kBoth);
}

// Depth first down the generations from the people on the stack.
void Generator::Grow(Rng& r, int target) {
  while (!stack_.empty() && static_cast<int>(persons_.size()) < target) {
    if (stack_.size() > 1 && r.Chance(2500))
      std::swap(stack_.back(), stack_[r.Below(static_cast<uint32_t>(stack_.size()))]);
    int x = stack_.back();
    stack_.pop_back();
    int birth = persons_[x].birth;
    if (birth > 1990) continue;
    // The founder of a clan of its own marries: a clan is a family.
    bool founder = x == 0 && !chain_in_.attached;
    if (!r.Chance(birth < 1900 ? 8500 : 7000) && !founder) continue;

    int marriages = r.Chance(800) ? 2 : 1;
    int earliest = 0;  // a second marriage comes after the children of the first
    int first_family = -1;
    for (int m = 0; m < marriages; ++m) {
      bool lone_parent = r.Chance(400) && !founder;
      if (!lone_parent && static_cast<int>(persons_.size()) + 1 > target) break;
      unsigned sex = persons_[x].sex;
      int spouse = -1;
      int spouse_birth = sex == 0 ? birth + r.Range(-3, 9) : birth - r.Range(-3, 9);
      int marriage = std::max(birth, spouse_birth) + r.Range(18, 30);
      if (m == 1) marriage = std::max(marriage, earliest + r.Range(1, 6));
      if (marriage > 2018 || marriage > birth + 70) break;
      if (!lone_parent)
        spouse = NewPerson(spouse_birth, RandomSurname(r, persons_[x].surname), 1 - sex, kBoth);
      int fi = sex == 0 ? AddFamily(x, spouse, marriage) : AddFamily(spouse, x, marriage);
      int mother_birth = sex == 0 ? spouse_birth : birth;
      int husband = families_[fi].husband;
      int surname = husband >= 0 ? persons_[husband].surname : persons_[x].surname;
      int kids = marriage < 1900 ? r.Range(0, 10) : r.Range(0, 5);
      if (kids > 6 && r.Chance(5000)) kids -= 4;
      AddChildren(r, fi, kids, mother_birth, surname, target);
      FinishFamily(fi);
      if (m == 0) first_family = fi;
      earliest = families_[fi].last_child_birth;
    }
    // Remarried: the first spouse died before the second marriage.
    if (first_family >= 0 && persons_[x].nfams == 2) {
      const Family& first = families_[first_family];
      int other = first.husband == x ? first.wife : first.husband;
      if (other >= 0) {
        persons_[other].must_die = true;
        persons_[other].max_death = families_[persons_[x].fams[1]].marriage;
      }
    }
  }
}

void Generator::SetDeaths(Rng& r) {
  for (Person& p : persons_) {
    bool dead = p.must_die || r.Chance(p.birth >= 1940 ? 2000 : 9300);
    if (!dead) continue;
    int death;
    if (p.nfams == 0 && !p.must_die && r.Chance(700))
      death = p.birth + r.Range(0, 4);
    else
      death = p.birth + r.Range(20, 95);
    death = std::max(death, p.min_death);
    death = std::min(death, p.max_death);
    if (death > 2023) {
      if (!p.must_die) continue;
      death = 2023;
    }
    p.death = death;
  }
}

// Someone the newer copy added: the long dead have a death year.
void Generator::SetNewDeath(Rng& r, Person& p) {
  if (p.birth >= 1930) return;
  p.death = std::min(2023, std::max(p.min_death, p.birth + r.Range(1, 85)));
}

// Numbers the records in the order they were made, leaving some numbers unused as any old
// database does where records were deleted. The founder takes the clan's first number, which
// the clan before has already linked to.
void Generator::AssignSlots(Rng& r, bool new_only) {
  person_gaps_.clear();
  family_gaps_.clear();
  int slot = 0;
  for (size_t i = 0; i < persons_.size(); ++i) {
    if (i > 0 && !new_only && r.Chance(250)) {
      int gap = r.Range(1, 3);
      for (int g = 0; g < gap; ++g) person_gaps_.push_back(slot++);
    }
    persons_[i].slot = slot++;
  }
  individual_slots_ = slot;
  slot = 0;
  for (size_t i = 0; i < families_.size(); ++i) {
    if (i > 0 && static_cast<int>(i) >= forced_families_ && !new_only && r.Chance(300))
      family_gaps_.push_back(slot++);
    families_[i].slot = slot++;
  }
  family_slots_ = slot;
}

// Most clans hand one of the people who married into them on to the next clan, which holds
// that person's forebears; the others leave the next clan floating free.
void Generator::LinkNextClan(Rng& r, int next_target, uint64_t next_family_base, unsigned mask) {
  if (next_target < 2 || !r.Chance(9990)) return;
  candidates_.clear();
  for (size_t i = 0; i < static_cast<size_t>(linkable_); ++i) {
    const Person& p = persons_[i];
    if (p.famc < 0 && p.nfams > 0 && p.mask == kBoth && p.birth >= 1450 + 31 &&
        (i > 0 || !chain_in_.attached))
      candidates_.push_back(static_cast<int>(i));
  }
  if (candidates_.empty()) return;
  // The earlier of two, which makes the forebears go far back, unless the clan already starts
  // early: then the later one, so that the clans after it still find room before 1450.
  int x = candidates_[r.Below(static_cast<uint32_t>(candidates_.size()))];
  int y = candidates_[r.Below(static_cast<uint32_t>(candidates_.size()))];
  bool early = persons_[0].birth < 1650;
  if ((persons_[y].birth > persons_[x].birth) == early) x = y;
  const Person& p = persons_[x];
  int most = std::min({7, (p.birth - 1450) / 31, next_target / 2});
  if (most < 1) return;
  chain_out_.attached = true;
  chain_out_.child = individual_base_ + static_cast<uint64_t>(p.slot);
  chain_out_.mask = mask;
  chain_out_.child_birth = p.birth;
  chain_out_.surname = p.surname;
  chain_out_.generations = r.Range(1, most);
  link_person_ = x;
  link_family_ =
      Link{next_family_base + static_cast<uint64_t>(chain_out_.generations - 1), mask & p.mask};
}

// What happened to the clan between the two copies: deletions, records in numbers the older
// file left unused, and additions above its highest numbers.
void Generator::ChangeForNewFile(Rng& r) {
  // Deletions: people without a family of their own, and childless couples.
  for (size_t i = 1; i < persons_.size(); ++i)
    if (persons_[i].nfams == 0 && r.Chance(100)) persons_[i].mask = kOld;
  for (Family& f : families_)
    if (f.kids.empty() && f.husband != link_person_ && f.wife != link_person_ && r.Chance(800))
      f.mask = kOld;

  auto unmarried_adult = [&](int tries) -> int {
    for (int t = 0; t < tries; ++t) {
      int i = static_cast<int>(r.Below(static_cast<uint32_t>(persons_.size())));
      const Person& p = persons_[i];
      if (p.mask == kBoth && p.nfams == 0 && p.late_family < 0 && p.birth >= 1700 &&
          p.birth <= 1990 && (p.death == 0 || p.death >= p.birth + 20))
        return i;
    }
    return -1;
  };
  auto open_family = [&](int tries) -> int {
    for (int t = 0; t < tries && !families_.empty(); ++t) {
      int i = static_cast<int>(r.Below(static_cast<uint32_t>(families_.size())));
      if (families_[i].mask == kBoth && families_[i].marriage <= 2010) return i;
    }
    return -1;
  };

  // A spouse for someone who had none: the year of birth and of the marriage, at which both are
  // at least 19 and the person still lives. False when there is no such year.
  auto new_spouse = [&](const Person& p, int& spouse_birth, int& marriage) {
    spouse_birth = p.birth + (p.sex == 0 ? r.Range(-2, 8) : -r.Range(-2, 8));
    marriage = std::max(p.birth, spouse_birth) + r.Range(19, 30);
    return marriage <= 2023 && (p.death == 0 || marriage <= p.death);
  };

  // Unused numbers filled in the newer file.
  for (int slot : person_gaps_) {
    if (!r.Chance(5000)) continue;
    unsigned kind = r.Below(10);
    int x = kind < 3 && !family_gaps_.empty() ? unmarried_adult(8) : -1;
    if (x >= 0) {
      // A spouse for someone who had none, in a family number left unused as well.
      const Person p = persons_[x];  // a copy: the new spouse is added to persons_
      int spouse_birth = 0;
      int marriage = 0;
      if (new_spouse(p, spouse_birth, marriage)) {
        int s = NewPerson(spouse_birth, RandomSurname(r, p.surname), 1 - p.sex, kNew);
        persons_[s].slot = slot;
        persons_[s].min_death = marriage;
        SetNewDeath(r, persons_[s]);
        Family f;
        f.husband = persons_[x].sex == 0 ? x : s;
        f.wife = persons_[x].sex == 0 ? s : x;
        f.marriage = marriage;
        f.last_child_birth = marriage;
        f.mask = kNew;
        f.slot = family_gaps_.back();
        family_gaps_.pop_back();
        families_.push_back(std::move(f));
        int fi = static_cast<int>(families_.size()) - 1;
        persons_[x].fams[persons_[x].nfams++] = fi;
        persons_[s].fams[persons_[s].nfams++] = fi;
        continue;
      }
    }
    bool placed = false;
    for (int attempt = 0; attempt < 4 && kind < 9 && !placed; ++attempt) {
      // A child that the older copy had not heard of.
      int fi = open_family(8);
      if (fi < 0) break;
      int birth = families_[fi].marriage + r.Range(1, 16);
      if (CanHaveChild(families_[fi], birth)) {
        const Family& f = families_[fi];
        int surname = f.husband >= 0 ? persons_[f.husband].surname : persons_[f.wife].surname;
        int c = NewPerson(birth, surname, r.Below(2), kNew);
        persons_[c].slot = slot;
        persons_[c].famc = fi;
        SetNewDeath(r, persons_[c]);
        families_[fi].kids.push_back(c);
        placed = true;
      }
    }
    if (placed) continue;
    // Someone not yet linked to anybody.
    int birth = r.Range(1750, 1990);
    int c = NewPerson(birth, RandomSurname(r, -1), r.Below(2), kNew);
    persons_[c].slot = slot;
    SetNewDeath(r, persons_[c]);
  }

  // Additions above the older file's highest numbers.
  if (r.Chance(1200)) {
    int fi = open_family(8);
    if (fi >= 0) {
      Family& f = families_[fi];
      int birth = std::max(f.last_child_birth, f.marriage) + r.Range(1, 3);
      if (CanHaveChild(f, birth)) {
        LatePerson lp;
        lp.family = family_base_ + static_cast<uint64_t>(f.slot);
        lp.birth = birth;
        lp.surname = f.husband >= 0 ? persons_[f.husband].surname : persons_[f.wife].surname;
        lp.sex = r.Below(2);
        lp.home = home_;
        f.kids.push_back(kLateChildBase - static_cast<int>(late_persons_.size()));
        late_persons_.push_back(lp);
      }
    }
  }
  if (r.Chance(600)) {
    int x = unmarried_adult(8);
    if (x >= 0) {
      Person& p = persons_[x];
      int spouse_birth = 0;
      int marriage = 0;
      if (new_spouse(p, spouse_birth, marriage)) {
        LatePerson spouse;
        spouse.spouse = true;
        spouse.family = late_families_.size();
        spouse.birth = spouse_birth;
        spouse.surname = RandomSurname(r, p.surname);
        spouse.sex = 1 - p.sex;
        spouse.home = home_;
        LateFamily lf;
        lf.partner = individual_base_ + static_cast<uint64_t>(p.slot);
        lf.partner_sex = p.sex;
        lf.spouse = late_persons_.size();
        lf.marriage = marriage;
        lf.home = home_;
        p.late_family = static_cast<int>(late_families_.size());
        late_persons_.push_back(spouse);
        late_families_.push_back(lf);
      }
    }
  }
}

// How many people a clan is to have: mostly some dozens, now and then a couple of thousand.
int Generator::ClanTarget(uint64_t index, uint64_t remaining) const {
  Rng r(Key(options_.seed, 'Z', index));
  int target = index >= kFirstAddedClan ? 4 + static_cast<int>(r.Below(8u << r.Below(6)))
                                        : 8 + static_cast<int>(r.Below(16u << r.Below(8)));
  return static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(target), remaining));
}

void Generator::BuildClan(uint64_t index, uint64_t remaining, bool new_only) {
  const int target = ClanTarget(index, remaining);
  Rng r(Key(options_.seed, 'C', index));
  clan_index_ = index;
  persons_.clear();
  families_.clear();

  // Where the clan lives: three neighbouring places of the United States, or two abroad and
  // one where they emigrated to. Codes from 1000 on stand for the places abroad.
  if (r.Chance(2000)) {
    home_[0] = static_cast<uint16_t>(1000 + r.Below(kForeignPlaces.size()));
    home_[1] = static_cast<uint16_t>(1000 + r.Below(kForeignPlaces.size()));
    home_[2] = static_cast<uint16_t>(r.Below(kUsPlaces.size()));
  } else {
    unsigned region = r.Below(kUsPlaces.size() - 2);
    for (unsigned i = 0; i < 3; ++i) home_[i] = static_cast<uint16_t>(region + i);
  }
  refn_letter_ = r.Chance(1000);

  bool singleton = !chain_in_.attached && r.Chance(2000);
  BuildTree(r, target, singleton);
  old_persons_ = static_cast<int>(persons_.size());
  SetDeaths(r);
  AssignSlots(r, new_only);
  // The next clan: the next one of the same file, or after the older file's last clan the first
  // of those only the newer file has. The last of those has none.
  chain_out_ = Chain{};
  link_person_ = -1;
  if (static_cast<uint64_t>(old_persons_) < remaining)
    LinkNextClan(r, ClanTarget(index + 1, remaining - static_cast<uint64_t>(old_persons_)),
                 family_base_ + static_cast<uint64_t>(family_slots_), new_only ? kNew : kBoth);
  else if (!new_only)
    LinkNextClan(r, ClanTarget(kFirstAddedClan, added_persons_target_), first_added_family_, kNew);
  if (new_only) {
    for (Person& p : persons_) p.mask = kNew;
    for (Family& f : families_) f.mask = kNew;
  } else {
    ChangeForNewFile(r);
  }

  person_by_slot_.assign(static_cast<size_t>(individual_slots_), -1);
  for (size_t i = 0; i < persons_.size(); ++i)
    person_by_slot_[persons_[i].slot] = static_cast<int>(i);
  family_by_slot_.assign(static_cast<size_t>(family_slots_), -1);
  for (size_t i = 0; i < families_.size(); ++i)
    family_by_slot_[families_[i].slot] = static_cast<int>(i);
}

// ---------------------------------------------------------------------------------------------
// Walking the clans

void Generator::Walk(Pass pass) {
  late_persons_.clear();
  late_families_.clear();

  // The clans of the older database, with the changes the newer one made to them.
  chain_in_ = Chain{};
  individual_base_ = first_individual_;
  family_base_ = first_family_;
  uint64_t done = 0;
  for (uint64_t index = 0; done < options_.persons; ++index) {
    BuildClan(index, options_.persons - done, false);
    if (pass == Pass::kIndividuals) WriteClanIndividuals();
    if (pass == Pass::kFamilies) WriteClanFamilies();
    individual_base_ += static_cast<uint64_t>(individual_slots_);
    family_base_ += static_cast<uint64_t>(family_slots_);
    done += static_cast<uint64_t>(old_persons_);
    chain_in_ = chain_out_;
  }
  if (pass == Pass::kCount) {
    late_individual_base_ = individual_base_;
    late_family_base_ = family_base_;
    first_added_individual_ = late_individual_base_ + late_persons_.size();
    first_added_family_ = late_family_base_ + late_families_.size();
    return;
  }

  // Then the newer file's additions: single records joined to old ones, then whole clans, the
  // first of them holding the forebears of someone of the older file's last clan.
  if (pass == Pass::kIndividuals) WriteLateIndividuals();
  if (pass == Pass::kFamilies) WriteLateFamilies();
  individual_base_ = first_added_individual_;
  family_base_ = first_added_family_;
  done = 0;
  for (uint64_t index = kFirstAddedClan; done < added_persons_target_; ++index) {
    BuildClan(index, added_persons_target_ - done, true);
    if (pass == Pass::kIndividuals) WriteClanIndividuals();
    if (pass == Pass::kFamilies) WriteClanFamilies();
    individual_base_ += static_cast<uint64_t>(individual_slots_);
    family_base_ += static_cast<uint64_t>(family_slots_);
    done += persons_.size();
    chain_in_ = chain_out_;
  }
}

void Generator::WriteClanIndividuals() {
  PersonView v;
  for (int i : person_by_slot_) {
    if (i < 0) continue;
    const Person& p = persons_[i];
    v.number = individual_base_ + static_cast<uint64_t>(p.slot);
    v.mask = p.mask;
    v.sex = p.sex;
    v.surname = p.surname;
    v.birth = p.birth;
    v.death = p.death;
    v.key = Key(options_.seed, 'P', clan_index_, static_cast<uint64_t>(i));
    v.refn_letter = refn_letter_;
    v.home = home_;
    v.nfamc = 0;
    if (i == link_person_) {
      v.famc[v.nfamc++] = link_family_;
    } else if (p.famc >= 0) {
      const Family& f = families_[p.famc];
      v.famc[v.nfamc++] = Link{family_base_ + static_cast<uint64_t>(f.slot), p.mask & f.mask};
    }
    v.nfams = 0;
    for (int k = 0; k < p.nfams; ++k) {
      const Family& f = families_[p.fams[k]];
      v.fams[v.nfams++] = Link{family_base_ + static_cast<uint64_t>(f.slot), p.mask & f.mask};
    }
    if (p.late_family >= 0)
      v.fams[v.nfams++] = Link{late_family_base_ + static_cast<uint64_t>(p.late_family), kNew};
    WritePerson(v);
  }
}

void Generator::WriteClanFamilies() {
  FamilyView& v = family_view_;
  for (int i : family_by_slot_) {
    if (i < 0) continue;
    const Family& f = families_[i];
    v.number = family_base_ + static_cast<uint64_t>(f.slot);
    v.mask = f.mask;
    v.husband = v.wife = Link{};
    if (f.husband >= 0) {
      const Person& p = persons_[f.husband];
      v.husband = Link{individual_base_ + static_cast<uint64_t>(p.slot), p.mask & f.mask};
    }
    if (f.wife >= 0) {
      const Person& p = persons_[f.wife];
      v.wife = Link{individual_base_ + static_cast<uint64_t>(p.slot), p.mask & f.mask};
    }
    v.marriage = f.marriage;
    v.key = Key(options_.seed, 'F', clan_index_, static_cast<uint64_t>(i));
    v.home = home_;
    v.kids.clear();
    for (int k : f.kids) {
      if (k >= 0) {
        const Person& c = persons_[k];
        v.kids.push_back(Link{individual_base_ + static_cast<uint64_t>(c.slot), c.mask & f.mask});
      } else if (k == kLinkedChild) {
        v.kids.push_back(Link{chain_in_.child, chain_in_.mask & f.mask});
      } else {
        uint64_t late = static_cast<uint64_t>(kLateChildBase - k);
        v.kids.push_back(Link{late_individual_base_ + late, kNew & f.mask});
      }
    }
    WriteFamily(v);
  }
}

void Generator::WriteLateIndividuals() {
  PersonView v;
  for (size_t k = 0; k < late_persons_.size(); ++k) {
    const LatePerson& lp = late_persons_[k];
    v.number = late_individual_base_ + k;
    v.mask = kNew;
    v.sex = lp.sex;
    v.surname = lp.surname;
    v.birth = lp.birth;
    v.death = 0;
    v.key = Key(options_.seed, 'L', k);
    v.refn_letter = false;
    v.home = lp.home;
    v.nfamc = v.nfams = 0;
    if (lp.spouse)
      v.fams[v.nfams++] = Link{late_family_base_ + lp.family, kNew};
    else
      v.famc[v.nfamc++] = Link{lp.family, kNew};
    WritePerson(v);
  }
}

void Generator::WriteLateFamilies() {
  FamilyView& v = family_view_;
  for (size_t j = 0; j < late_families_.size(); ++j) {
    const LateFamily& lf = late_families_[j];
    v.number = late_family_base_ + j;
    v.mask = kNew;
    Link partner{lf.partner, kNew};
    Link spouse{late_individual_base_ + lf.spouse, kNew};
    v.husband = lf.partner_sex == 0 ? partner : spouse;
    v.wife = lf.partner_sex == 0 ? spouse : partner;
    v.marriage = lf.marriage;
    v.key = Key(options_.seed, 'M', j);
    v.home = lf.home;
    v.kids.clear();
    WriteFamily(v);
  }
}

// ---------------------------------------------------------------------------------------------
// Writing records

std::string Generator::Date(Rng& r, int year) {
  std::string d;
  unsigned style = r.Below(100);
  char digits[8];
  auto end = std::to_chars(digits, digits + sizeof digits, year).ptr;
  std::string_view y(digits, static_cast<size_t>(end - digits));
  if (style < 72) {
    d += std::to_string(r.Range(1, 28));
    d += ' ';
    d += Pick(r, kMonths);
    d += ' ';
  } else if (style < 80) {
    d += Pick(r, kMonths);
    d += ' ';
  } else if (style < 92) {
    d += "ABT ";
  } else if (style < 95) {
    d += r.Below(2) ? "BEF " : "AFT ";
  }
  d += y;
  return d;
}

// The same date as someone corrected it: another day, a year off by one, or a guess made exact.
std::string Generator::ChangedDate(Rng& r, const std::string& date, int year) {
  std::string d;
  unsigned how = r.Below(3);
  if (how == 0 || date.size() <= 5) {
    d = std::to_string(r.Range(1, 28));
    d += ' ';
    d += Pick(r, kMonths);
    d += ' ';
    d += std::to_string(year);
  } else if (how == 1) {
    d = date.substr(0, date.size() - 4) + std::to_string(year + (r.Below(2) ? 1 : -1));
  } else {
    d = "ABT " + std::to_string(year);
  }
  if (d == date) d = "ABT " + std::to_string(year + 1);
  return d;
}

std::string_view Generator::Place(Rng& r, const std::array<uint16_t, 3>& home) {
  unsigned code;
  if (r.Chance(8500)) {
    code = home[r.Below(3)];
  } else if (r.Chance(8500)) {
    code = r.Below(kUsPlaces.size());
  } else {
    code = 1000 + r.Below(kForeignPlaces.size());
  }
  return code >= 1000 ? kForeignPlaces[code - 1000] : kUsPlaces[code];
}

void Generator::WriteEvent(Rng& r, std::string_view tag, const std::string& date,
                           std::string_view place, unsigned mask) {
  PairWriter& w = writer_;
  w.T("1 ").T(tag).To(mask);
  if (!date.empty()) w.T("2 DATE ").T(date).To(mask);
  if (!place.empty()) w.T("2 PLAC ").T(place).To(mask);
  unsigned source = r.Below(100);
  if (source < 22) {
    w.T("2 SOUR @S").N(1 + r.Below(kSourceRecords.size())).T("@").To(mask);
    if (r.Chance(5000)) w.T("3 PAGE ").T(Pick(r, kPages)).To(mask);
  } else if (source < 28) {
    w.T("2 SOUR ").T(Pick(r, kTextSources)).To(mask);
  }
}

// A note of one paragraph of a few sentences, now and then a long one of several paragraphs.
// Lines are wrapped at a word near 75 characters; rarely a paragraph stays on one long line.
void Generator::WriteNote(Rng& r, unsigned mask, bool long_note, const PersonView& v) {
  PairWriter& w = writer_;
  int paragraphs = long_note ? r.Range(3, 9) : 1;
  bool first_line = true;
  std::string& text = note_;
  for (int p = 0; p < paragraphs; ++p) {
    text.clear();
    int sentences = long_note ? r.Range(2, 7) : r.Range(1, 4);
    for (int k = 0; k < sentences; ++k) {
      std::string_view sentence = Pick(r, kNoteSentences);
      if (k > 0) text += ' ';
      for (char c : sentence) {
        if (c == '#')
          text += std::to_string(v.birth + r.Range(15, 55));
        else if (c == '@')
          text += Place(r, v.home);
        else if (c == '%')
          text += Pick(r, kOccupations);
        else
          text += c;
      }
    }
    if (p > 0) w.T("2 CONT").To(mask);  // an empty line between paragraphs
    size_t width = r.Chance(100) ? text.size() : static_cast<size_t>(r.Range(70, 78));
    std::string_view rest = text;
    while (!rest.empty()) {
      size_t cut = rest.size();
      if (cut > width) {
        cut = rest.rfind(' ', width);
        if (cut == std::string_view::npos || cut == 0) cut = width;
      }
      w.T(first_line ? "1 NOTE " : "2 CONT ").T(rest.substr(0, cut)).To(mask);
      first_line = false;
      rest.remove_prefix(cut);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
  }
}

// Census entries for the census years of the person's life, as exports from online trees
// have them.
void Generator::WriteResidences(Rng& r, unsigned mask, const PersonView& v) {
  PairWriter& w = writer_;
  int last = v.death != 0 ? v.death : std::min(v.birth + 90, 1950);
  for (int year = 1790; year <= last && year <= 1950; year += 10) {
    if (year <= v.birth || !r.Chance(1800)) continue;
    w.T("1 RESI").To(mask);
    w.T("2 DATE ").N(static_cast<uint64_t>(year)).To(mask);
    w.T("2 PLAC ").T(Place(r, v.home)).To(mask);
    w.T("2 SOUR @S1@").To(mask);
    w.T("3 PAGE Year: ").N(static_cast<uint64_t>(year)).T("; Roll: ").N(r.Below(900) + 100);
    w.T("; Page: ").N(r.Below(800) + 1).T("; Enumeration District: ").N(r.Below(300) + 1);
    w.To(mask);
  }
}

void Generator::WritePerson(const PersonView& v) {
  PairWriter& w = writer_;
  Rng r(v.key);
  const unsigned m = v.mask;
  const bool both = m == kBoth;

  // How the newer copy differs, for a person that both copies have.
  enum Change {
    kNone,
    kSpelling,
    kCapitals,
    kOtherPerson,
    kDate,
    kAddedEvent,
    kRefnRemoved,
    kRefnAdded,
    kNoteAdded,
    kOccupationRemoved
  };
  Change change = kNone;
  unsigned roll = r.Below(10000);
  if (both) {
    if (roll < 45)
      change = kSpelling;
    else if (roll < 65)
      change = kCapitals;
    else if (roll < 75)
      change = kOtherPerson;
    else if (roll < 200)
      change = kDate;
    else if (roll < 320)
      change = kAddedEvent;
    else if (roll < 370)
      change = kRefnRemoved;
    else if (roll < 420)
      change = kRefnAdded;
    else if (roll < 460)
      change = kNoteAdded;
    else if (roll < 480)
      change = kOccupationRemoved;
  }
  // Deliberate mistakes for a verifier to find.
  unsigned bad = r.Chance(30) ? 1 + r.Below(3) : 0;
  if (bad != 0 && change == kDate) change = kNone;

  // Name.
  const auto& givens = v.sex == 0 ? kMaleNames : kFemaleNames;
  std::string_view given = Pick(r, givens);
  std::string_view middle = r.Chance(3000) ? Pick(r, givens) : std::string_view();
  if (middle == given) middle = std::string_view();
  std::string surname(kSurnames[v.surname]);
  std::string_view suffix = v.sex == 0 && r.Chance(150) ? " Jr." : "";
  bool no_given = r.Chance(80);

  auto name_line = [&](std::string_view g, std::string_view mid, std::string_view s,
                       unsigned mask) {
    w.T("1 NAME ");
    if (!no_given) {
      w.T(g);
      if (!mid.empty()) w.T(" ").T(mid);
      w.T(" ");
    }
    w.T("/").T(s).T("/").T(suffix).To(mask);
  };

  w.T("0 @I").N(v.number).T("@ INDI").To(m);
  if (change == kSpelling) {
    std::string g(given);
    std::string s = surname;
    std::string& target = (r.Below(2) || no_given) ? s : g;
    size_t pos = 1 + r.Below(static_cast<uint32_t>(target.size() - 1));
    while (pos + 1 < target.size() && !(target[pos] >= 'a' && target[pos] <= 'z')) ++pos;
    if (r.Below(2) && target.size() > 4)
      target.erase(pos, 1);
    else
      target.insert(pos, 1, target[pos]);
    name_line(given, middle, surname, kOld);
    name_line(g, middle, s, kNew);
  } else if (change == kCapitals) {
    std::string upper = surname;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    bool upper_first = r.Below(2);
    name_line(given, middle, upper_first ? upper : surname, kOld);
    name_line(given, middle, upper_first ? surname : upper, kNew);
  } else if (change == kOtherPerson) {
    std::string_view other = Pick(r, givens);
    if (other == given) other = givens[(r.Below(givens.size() - 1) + 1) % givens.size()];
    name_line(given, middle, surname, kOld);
    name_line(other, std::string_view(), surname, kNew);
  } else {
    name_line(given, middle, surname, m);
  }
  w.T("1 SEX ").T(v.sex == 0 ? "M" : "F").To(m);
  if (r.Chance(150) && v.birth < 1950)
    w.T("1 TITL ").T(v.sex == 0 ? Pick(r, kMaleTitles) : Pick(r, kFemaleTitles)).To(m);

  // Birth.
  const bool has_birth = r.Chance(9000);
  const bool has_death = v.death != 0;
  std::string birth_date;
  if (has_birth) {
    birth_date = r.Chance(9300) ? Date(r, v.birth) : std::string();
    if (bad == 2) birth_date = "ABT " + std::to_string(v.birth) + "?";
    if (bad == 3) {
      // A digit left out of the year.
      std::string year = std::to_string(v.birth);
      year.erase(1 + r.Below(3), 1);
      birth_date =
          std::to_string(r.Range(1, 28)) + " " + std::string(Pick(r, kMonths)) + " " + year;
    }
    std::string_view place = r.Chance(8500) ? Place(r, v.home) : std::string_view();
    bool moved_date = change == kDate || change == kOtherPerson;
    if (moved_date && !birth_date.empty()) {
      std::string changed =
          ChangedDate(r, birth_date, change == kOtherPerson ? v.birth + r.Range(3, 9) : v.birth);
      w.T("1 BIRT").To(m);
      w.T("2 DATE ").T(birth_date).To(kOld);
      w.T("2 DATE ").T(changed).To(kNew);
      if (!place.empty()) w.T("2 PLAC ").T(place).To(m);
      change = change == kDate ? kNone : change;
    } else if (change == kAddedEvent && place.empty() && r.Below(2)) {
      w.T("1 BIRT").To(m);
      if (!birth_date.empty()) w.T("2 DATE ").T(birth_date).To(m);
      w.T("2 PLAC ").T(Place(r, v.home)).To(kNew);
      change = kNone;
    } else {
      WriteEvent(r, "BIRT", birth_date, place, m);
    }
  }
  if (r.Chance(1500) && v.birth < 1900) {
    std::string date = r.Chance(9000) ? Date(r, v.birth) : std::string();
    WriteEvent(r, "CHR", date, Place(r, v.home), m);
  }

  // Occupation.
  bool adult = v.birth <= 2005 && (v.death == 0 || v.death >= v.birth + 16);
  if (adult && r.Chance(v.sex == 0 ? 3500 : 1200)) {
    std::string_view job = Pick(r, kOccupations);
    w.T("1 OCCU ").T(job).To(change == kOccupationRemoved ? kOld : m);
    if (r.Chance(800))
      w.T("2 DATE ")
          .N(static_cast<uint64_t>(v.birth + r.Range(20, 50)))
          .To(change == kOccupationRemoved ? kOld : m);
  }

  WriteResidences(r, m, v);

  // Death and burial.
  if (has_death) {
    if (r.Chance(200)) {
      w.T("1 DEAT Y").To(m);
    } else {
      int year = v.death;
      if (bad == 1 && has_birth) year = v.birth - r.Range(1, 30);
      std::string date = r.Chance(9200) ? Date(r, year) : std::string();
      std::string_view place = r.Chance(7000) ? Place(r, v.home) : std::string_view();
      if (change == kDate && !date.empty()) {
        w.T("1 DEAT").To(m);
        w.T("2 DATE ").T(date).To(kOld);
        w.T("2 DATE ").T(ChangedDate(r, date, year)).To(kNew);
        if (!place.empty()) w.T("2 PLAC ").T(place).To(m);
        change = kNone;
      } else {
        WriteEvent(r, "DEAT", date, place, m);
      }
    }
    if (r.Chance(3000)) {
      w.T("1 BURI").To(m);
      if (r.Chance(5000)) w.T("2 DATE ").T(Date(r, v.death)).To(m);
      std::string place(Pick(r, kCemeteries));
      place += ", ";
      place += Place(r, v.home);
      w.T("2 PLAC ").T(place).To(m);
    }
  } else if (change == kAddedEvent && v.birth < 1940) {
    // News of a death reached the newer copy.
    int year = v.birth + r.Range(50, 90);
    WriteEvent(r, "DEAT", Date(r, std::min(year, 2023)), Place(r, v.home), kNew);
    change = kNone;
  }
  if (change == kAddedEvent) {
    w.T("1 OCCU ").T(Pick(r, kOccupations)).To(kNew);
    change = kNone;
  }

  // Notes.
  if (r.Chance(2000)) WriteNote(r, m, r.Chance(300), v);
  if (change == kNoteAdded) WriteNote(r, kNew, false, v);

  // Reference number.
  bool has_refn = r.Chance(9000);
  unsigned refn_mask = m;
  if (change == kRefnRemoved && has_refn) refn_mask = kOld;
  if (change == kRefnAdded && !has_refn) {
    has_refn = true;
    refn_mask = kNew;
  }
  if (has_refn) {
    w.T("1 REFN ");
    if (v.refn_letter) w.T("R");
    w.N(100000 + v.number).To(refn_mask);
  }

  // Family links.
  for (int k = 0; k < v.nfamc; ++k) w.T("1 FAMC @F").N(v.famc[k].number).T("@").To(v.famc[k].mask);
  for (int k = 0; k < v.nfams; ++k) w.T("1 FAMS @F").N(v.fams[k].number).T("@").To(v.fams[k].mask);
}

void Generator::WriteFamily(const FamilyView& v) {
  PairWriter& w = writer_;
  Rng r(v.key);
  const unsigned m = v.mask;
  const bool both = m == kBoth;
  unsigned roll = r.Below(10000);
  bool date_changed = both && roll < 150;
  bool place_added = both && roll >= 150 && roll < 200;
  bool marriage_added = both && roll >= 200 && roll < 250;

  w.T("0 @F").N(v.number).T("@ FAM").To(m);
  if (v.husband.mask != 0) w.T("1 HUSB @I").N(v.husband.number).T("@").To(v.husband.mask);
  if (v.wife.mask != 0) w.T("1 WIFE @I").N(v.wife.number).T("@").To(v.wife.mask);
  bool has_marriage = r.Chance(8500) && v.marriage != 0;
  if (has_marriage || marriage_added) {
    unsigned mm = has_marriage ? m : kNew;
    std::string date = r.Chance(8000) || !has_marriage ? Date(r, v.marriage) : std::string();
    std::string_view place = r.Chance(7000) ? Place(r, v.home) : std::string_view();
    if (date_changed && !date.empty()) {
      w.T("1 MARR").To(mm);
      w.T("2 DATE ").T(date).To(kOld);
      w.T("2 DATE ").T(ChangedDate(r, date, v.marriage)).To(kNew);
      if (!place.empty()) w.T("2 PLAC ").T(place).To(mm);
    } else if (place_added && place.empty()) {
      w.T("1 MARR").To(mm);
      if (!date.empty()) w.T("2 DATE ").T(date).To(mm);
      w.T("2 PLAC ").T(Place(r, v.home)).To(kNew);
    } else {
      WriteEvent(r, "MARR", date, place, mm);
    }
  }
  if (r.Chance(150)) w.T("1 DIV Y").To(m);
  for (const Link& kid : v.kids)
    if (kid.mask != 0) w.T("1 CHIL @I").N(kid.number).T("@").To(kid.mask);
}

void Generator::WriteHeader(std::string_view date, unsigned mask) {
  PairWriter& w = writer_;
  w.T("0 HEAD").To(mask);
  w.T("1 SOUR GENPAIR").To(mask);
  w.T("2 VERS 1.0").To(mask);
  w.T("2 NAME Family database pair generator").To(mask);
  w.T("1 DATE ").T(date).To(mask);
  w.T("1 GEDC").To(mask);
  w.T("2 VERS 5.5").To(mask);
  w.T("2 FORM LINEAGE-LINKED").To(mask);
  w.T("1 CHAR ASCII").To(mask);
}

void Generator::WriteSources() {
  PairWriter& w = writer_;
  for (size_t i = 0; i < kSourceRecords.size(); ++i) {
    const SourceRecord& s = kSourceRecords[i];
    w.T("0 @S").N(i + 1).T("@ SOUR").To(kBoth);
    w.T("1 TITL ").T(s.title).To(kBoth);
    if (!s.author.empty()) w.T("1 AUTH ").T(s.author).To(kBoth);
    w.T("1 PUBL ").T(s.publication).To(kBoth);
  }
}

int Generator::Run() {
  if (options_.big_numbers) {
    first_individual_ = 70001;
    first_family_ = 90001;
  }
  added_persons_target_ = options_.persons / 60 + 1;
  if (!old_file_.Open(options_.old_path)) {
    std::fprintf(stderr, "tolven_generate_pair: cannot create %s: %s\n", options_.old_path,
                 std::strerror(errno));
    return 1;
  }
  if (!new_file_.Open(options_.new_path)) {
    std::fprintf(stderr, "tolven_generate_pair: cannot create %s: %s\n", options_.new_path,
                 std::strerror(errno));
    return 1;
  }
  Walk(Pass::kCount);
  WriteHeader("14 MAR 2021", kOld);
  WriteHeader("2 SEP 2024", kNew);
  Walk(Pass::kIndividuals);
  Walk(Pass::kFamilies);
  WriteSources();
  writer_.T("0 TRLR").To(kBoth);
  bool ok_old = old_file_.Close();
  bool ok_new = new_file_.Close();
  if (!ok_old || !ok_new) {
    std::fprintf(stderr, "tolven_generate_pair: error writing %s\n",
                 (!ok_old ? old_file_ : new_file_).path().c_str());
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Command line

// About how many bytes one person adds to the newer file, with its share of the families.
constexpr uint64_t kBytesPerPerson = 320;

void Usage() {
  std::fprintf(stderr,
               "usage: tolven_generate_pair (--persons N | --size 1M|10M|100M|1G) [--seed S]\n"
               "                            [--big-numbers] --old OLD.ged --new NEW.ged\n");
}

bool ParseNumber(std::string_view text, uint64_t& value) {
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// "10M" and the like: a number with an optional K, M or G (powers of 1024).
bool ParseSize(std::string_view text, uint64_t& bytes) {
  uint64_t unit = 1;
  if (!text.empty()) {
    char last = text.back();
    if (last == 'K' || last == 'k') unit = uint64_t{1} << 10;
    if (last == 'M' || last == 'm') unit = uint64_t{1} << 20;
    if (last == 'G' || last == 'g') unit = uint64_t{1} << 30;
    if (unit != 1) text.remove_suffix(1);
  }
  uint64_t count = 0;
  if (!ParseNumber(text, count) || count == 0 || count > (uint64_t{1} << 40) / unit) return false;
  bytes = count * unit;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool have_persons = false;
  bool have_size = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--big-numbers") {
      options.big_numbers = true;
      continue;
    }
    const char* v = value();
    if (v == nullptr) {
      Usage();
      return 2;
    }
    bool ok = true;
    if (arg == "--persons") {
      ok = ParseNumber(v, options.persons) && options.persons > 0 &&
           options.persons < (uint64_t{1} << 36);
      have_persons = true;
    } else if (arg == "--size") {
      uint64_t bytes = 0;
      ok = ParseSize(v, bytes);
      options.persons = bytes / kBytesPerPerson + 1;
      have_size = true;
    } else if (arg == "--seed") {
      ok = ParseNumber(v, options.seed);
    } else if (arg == "--old") {
      options.old_path = v;
    } else if (arg == "--new") {
      options.new_path = v;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "tolven_generate_pair: bad argument %s %s\n", argv[i - 1], v);
      Usage();
      return 2;
    }
  }
  if (have_persons == have_size || options.old_path == nullptr || options.new_path == nullptr) {
    Usage();
    return 2;
  }
  if (std::string_view(options.old_path) == options.new_path) {
    std::fprintf(stderr, "tolven_generate_pair: --old and --new name the same file\n");
    return 2;
  }
  Generator generator(options);
  return generator.Run();
}
