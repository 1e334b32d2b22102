// The branch finding on generated family trees, against a plain model of its passes: every
// pass walks every family in the order of their numbers (those of one number in file order),
// and the sex-role findings, the pass lines and the labels must come out the same on the
// screen and in "tlv.err", with the individuals' first entries read by the branch finding
// itself (date checks passed over) and taken over from the date checks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/slot.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"
#include "verify/verify.h"

namespace tolven {
namespace {

// Numbers are kept as the digits written in the file, which may have leading zeros and may be
// more than 64 bits hold.
struct Person {
  std::string number;
  bool male = false;
  std::vector<std::string> familyLinks;  // its FAMS numbers
  bool amongFamilies = false;            // its record stands after the first family record
};

struct Member {
  char role = 'C';  // 'H' (HUSB), 'W' (WIFE) or 'C' (CHIL)
  std::string number;
};

struct Family {
  std::string number;
  std::vector<Member> members;  // in their order
};

struct Tree {
  std::vector<Person> people;
  std::vector<Family> families;
};

std::string personRecord(const Person& person) {
  std::string record = "0 @I" + person.number + "@ INDI\n1 NAME Ann /Berg/\n";
  record += person.male ? "1 SEX M\n" : "1 SEX F\n";
  for (const std::string& f : person.familyLinks) record += "1 FAMS @F" + f + "@\n";
  return record;
}

// The individuals among the families stand after the first family record, one after each of
// the first families.
std::string gedcomOf(const Tree& tree) {
  std::string ged = "0 HEAD\n";
  std::vector<const Person*> among;
  for (const Person& person : tree.people) {
    if (person.amongFamilies) {
      among.push_back(&person);
    } else {
      ged += personRecord(person);
    }
  }
  for (std::size_t k = 0; k < tree.families.size(); ++k) {
    const Family& family = tree.families[k];
    ged += "0 @F" + family.number + "@ FAM\n";
    for (const Member& member : family.members) {
      const char* tag = member.role == 'H' ? "HUSB" : member.role == 'W' ? "WIFE" : "CHIL";
      ged += std::string("1 ") + tag + " @I" + member.number + "@\n";
    }
    if (k < among.size()) ged += personRecord(*among[k]);
  }
  for (std::size_t k = tree.families.size(); k < among.size(); ++k) {
    ged += personRecord(*among[k]);
  }
  return ged + "0 TRLR\n";
}

// The plain model, on numbers as digits without leading zeros.
std::string digitsOf(const std::string& number) {
  const std::size_t first = number.find_first_not_of('0');
  return first == std::string::npos ? "0" : number.substr(first);
}

bool valueLess(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Individuals are known by their identifiers as written (a link names its record by them),
// and listed in the order of their numbers' values, then of their texts.
struct ByValueThenText {
  bool operator()(const std::string& a, const std::string& b) const {
    const std::string x = digitsOf(a);
    const std::string y = digitsOf(b);
    if (x != y) return valueLess(x, y);
    return a < b;
  }
};

std::string withAdded(const std::string& digits, int n) {
  std::string sum;
  int carry = n;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    carry += *it - '0';
    sum.insert(sum.begin(), static_cast<char>('0' + carry % 10));
    carry /= 10;
  }
  for (; carry != 0; carry /= 10) sum.insert(sum.begin(), static_cast<char>('0' + carry % 10));
  return sum;
}

// What the branch finding shows after its heading (the sex-role findings, the pass lines and
// the labels) and what it writes at the end of "tlv.err" (the findings and the labels).
struct Branches {
  std::string screen;
  std::string errors;
};

// A label is its digits; an individual without a record has the empty label, below every
// other one, and a branch with it is not listed. The individuals are taken in the order of
// their records, those among the families last.
Branches modelOf(const Tree& tree) {
  struct Individual {
    std::string label;
    int mark = 0;  // 20000 for a woman, 30000 for a man, until a family first names them
  };
  std::map<std::string, Individual, ByValueThenText> individuals;  // by written number
  std::vector<const Person*> inFileOrder;
  for (const Person& person : tree.people) {
    if (!person.amongFamilies) inFileOrder.push_back(&person);
  }
  for (const Person& person : tree.people) {
    if (person.amongFamilies) inFileOrder.push_back(&person);
  }
  for (const Person* record : inFileOrder) {
    const Person& person = *record;
    Individual individual{"1", 0};
    if (!person.familyLinks.empty()) {
      individual.label = digitsOf(person.familyLinks[0]);
      for (const std::string& f : person.familyLinks) {
        if (valueLess(digitsOf(f), individual.label)) individual.label = digitsOf(f);
      }
      individual.mark = person.male ? 30000 : 20000;
    }
    individuals[person.number] = individual;  // a second record takes the place
  }
  std::string missing;  // the label of every individual without a record
  auto lower = [](const std::string& a, const std::string& b) {
    return a.empty() ? !b.empty() : !b.empty() && valueLess(a, b);
  };
  Branches expected;
  std::vector<Family> families = tree.families;
  std::stable_sort(families.begin(), families.end(), [](const Family& a, const Family& b) {
    return valueLess(digitsOf(a.number), digitsOf(b.number));
  });
  for (int pass = 1;; ++pass) {
    std::uint64_t adjustments = 0;
    for (const Family& family : families) {
      std::string lowest = digitsOf(family.number);
      std::vector<std::string*> labels;
      for (const Member& member : family.members) {
        const auto it = individuals.find(member.number);
        labels.push_back(it == individuals.end() ? &missing : &it->second.label);
        if (lower(*labels.back(), lowest)) lowest = *labels.back();
        if (pass > 1 || it == individuals.end() || it->second.mark == 0) continue;
        const int mark = std::exchange(it->second.mark, 0);
        const std::string who = "I" + digitsOf(member.number);
        const std::string where = " in family F" + digitsOf(family.number);
        std::string finding;
        if (member.role == 'H' && mark == 20000)
          finding = who + " is a female" + where + " as Husband";
        if (member.role == 'W' && mark == 30000) finding = who + " is a male" + where + " as Wife";
        if (!finding.empty()) expected.errors += finding + "\n\n";
      }
      for (std::string* label : labels) {
        if (label != &missing && lower(lowest, *label)) {
          *label = lowest;
          ++adjustments;
        }
      }
    }
    if (pass == 1) expected.screen = expected.errors;
    expected.screen +=
        "Pass " + std::to_string(pass) + " - adjustments " + std::to_string(adjustments) + "\n";
    if (pass == 1) expected.screen += "When adjustments reach zero the check will be complete.\n";
    if (adjustments == 0) break;
  }
  std::string listing = "\nFamily branches in this file:\n";
  std::set<std::string> seen;
  for (const auto& [key, individual] : individuals) {
    if (individual.label.empty()) continue;
    std::string label = withAdded(individual.label, individual.mark);
    if (!seen.insert(label).second) continue;
    label = "F" + label;
    label.resize(std::max<std::size_t>(label.size(), 6), ' ');
    listing += label + "\n";
  }
  expected.errors += listing;
  expected.screen += listing + "\nScreen information is saved in file TLV.ERR\n";
  if (seen.size() > 1) expected.screen += "Use the 'nFxxx' command to display the families\n";
  return expected;
}

// What the screen shows after the heading of the branch finding.
std::string afterBranchHeading(const std::string& screen) {
  const std::string heading = "Patience please - this takes several passes to complete.\r\n\r\n";
  const std::size_t at = screen.find(heading);
  return at == std::string::npos ? "(no branch finding) " + screen
                                 : screen.substr(at + heading.size());
}

// What V shows after the heading of the branch finding, and the whole of "tlv.err".
Branches verifyOn(const Tree& tree, const std::string& dateAnswer) {
  testutil::TempDir dir;
  char* previous = ::getcwd(nullptr, 0);
  EXPECT_EQ(::chdir(dir.path().c_str()), 0);
  ScriptedConsole console;
  GedFileSlot slot;
  EXPECT_TRUE(slot.open(dir.write("tree.ged", gedcomOf(tree))));
  slot.displayName = "TREE.GED";
  rewindSlot(console, slot);
  console.typeLine(dateAnswer);
  EXPECT_EQ(verifyCommand(console, slot, true, "Tue Oct 17 09:30:12 2023\n"), 0);
  EXPECT_EQ(::chdir(previous), 0);
  std::free(previous);
  return {afterBranchHeading(console.output()), dir.read("tlv.err")};
}

// How a tree is made. In a deep tree the husband of most families is a child of the next
// family in the file, and the families are numbered downwards; the husband of the highest
// one names a family 0 that the file lacks, so that its label 0 is carried down one family per
// pass. An odd tree has numbers with leading zeros and numbers
// beyond 64 bits, individuals whose records stand among the families, records with the same
// number, and more members without records and families without members. In a tree of wide
// families every family number is near 2^64 or beyond, so that such labels meet in every pass.
// A tree in order has its families in ascending order of their numbers (and, unless it is odd,
// no individual among them); the others have theirs in no order or in descending order.
struct Shape {
  std::uint32_t seed;
  int people;
  int families;
  bool deep;
  bool odd;
  bool wideFamilies = false;
  bool inOrder = false;
};

// Family numbers are from 1 to `families`, individual numbers from 1 to `people`; an odd tree
// moves some of them up to the edges of 64 bits and beyond, a tree of wide families all
// family numbers.
Tree randomTree(const Shape& shape) {
  std::mt19937 random(shape.seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::vector<std::string> edges = {
      "9223372036854775806",  "9223372036854775807",  "9223372036854775808",
      "18446744073709551614", "18446744073709551615", "18446744073709551616",
      "18446744073709551617", "99999999999999999999", "123456789012345678901234567890"};
  // The written form of number n: an odd tree gives some numbers leading zeros, and moves
  // others to or beyond the edges of 64 bits (by n, so each stays one number).
  std::map<int, std::string> written[2];
  auto numberText = [&](int kind, int n) {
    auto [at, added] = written[kind].try_emplace(n, std::to_string(n));
    if (added && shape.odd) {
      if (pick(10) == 0)
        at->second = std::string(static_cast<std::size_t>(1 + pick(3)), '0') + at->second;
      if (pick(12) == 0) at->second = withAdded(edges[static_cast<std::size_t>(pick(9))], n % 3);
    }
    return at->second;
  };
  auto familyNumber = [&](int f) {
    return shape.wideFamilies ? withAdded("18446744073709550000", 3 * f) : numberText(0, f);
  };
  auto personNumber = [&](int p) { return numberText(1, p); };

  Tree tree;
  std::vector<int> numbers(static_cast<std::size_t>(shape.families));
  for (int f = 0; f < shape.families; ++f) numbers[static_cast<std::size_t>(f)] = f + 1;
  if (shape.deep && !shape.inOrder) {
    std::reverse(numbers.begin(), numbers.end());
  } else if (!shape.inOrder) {
    std::shuffle(numbers.begin(), numbers.end(), random);
  }
  for (int p = 1; p <= shape.people; ++p) {
    Person person{personNumber(p), pick(2) == 0, {}, shape.odd && pick(15) == 0};
    if (pick(shape.deep ? 20 : 4) == 0) {
      person.familyLinks.push_back(familyNumber(1 + pick(shape.families + 3)));
    }
    tree.people.push_back(person);
    if (shape.odd && pick(30) == 0) tree.people.push_back(person);  // the same number again
  }
  // In a deep tree most members are named by no family before.
  int fresh = 0;
  const int missingOneIn = shape.odd ? 20 : 40;
  auto someone = [&]() -> int {
    if (pick(missingOneIn) == 0) return shape.people + 1 + pick(3);  // no record
    if (shape.deep && pick(60) != 0) return 1 + fresh++ % shape.people;
    return 1 + pick(shape.people);
  };
  const int emptyOneIn = shape.odd ? 6 : 12;
  for (int f = 0; f < shape.families; ++f) {
    Family family{familyNumber(numbers[static_cast<std::size_t>(f)]), {}};
    const int size = pick(emptyOneIn) == 0 ? 0 : shape.deep ? 3 + pick(4) : 1 + pick(6);
    for (int k = 0; k < size; ++k) {
      const char role = k == 0 ? 'H' : k == 1 ? 'W' : 'C';
      family.members.push_back(
          {shape.odd && pick(8) == 0 ? "HWC"[pick(3)] : role, personNumber(someone())});
    }
    if (size > 2 && pick(8) == 0) family.members.push_back(family.members[0]);  // twice
    tree.families.push_back(family);
  }
  for (std::size_t f = 0; shape.deep && f + 1 < tree.families.size(); ++f) {
    std::vector<Member>& members = tree.families[f].members;
    const std::vector<Member>& next = tree.families[f + 1].members;
    if (!members.empty() && next.size() > 2 && pick(30) != 0) members[0].number = next[2].number;
  }
  // An individual's links name the families that name it, and now and then another one.
  std::map<std::string, std::size_t> indexOf;
  for (std::size_t p = 0; p < tree.people.size(); ++p) indexOf[tree.people[p].number] = p;
  for (const Family& family : tree.families) {
    for (const Member& member : family.members) {
      const auto it = indexOf.find(member.number);
      if (it != indexOf.end() && pick(3) != 0) {
        tree.people[it->second].familyLinks.push_back(family.number);
      }
    }
  }
  if (shape.deep && !tree.families.empty() && !tree.families[0].members.empty()) {
    const auto it = indexOf.find(tree.families[0].members[0].number);
    if (it != indexOf.end()) tree.people[it->second].familyLinks.push_back("0");
  }
  // Among wide families every individual has a link, so that no label 1 takes over.
  for (Person& person : tree.people) {
    if (shape.wideFamilies && person.familyLinks.empty()) {
      person.familyLinks.push_back(familyNumber(1 + pick(shape.families)));
    }
  }
  return tree;
}

TEST(BranchPassesTest, MatchThePlainPassesOnGeneratedTrees) {
  std::vector<Shape> shapes = {
      {1, 5, 3, false, false},
      {2, 30, 10, false, false},
      {3, 200, 60, false, false},
      {4, 200, 150, false, false},
      {5, 3000, 1200, false, false},
      {6, 40, 20, true, false},
      {7, 2000, 300, true, false},
      {8, 8000, 1500, true, false},
      {9, 3000, 1200, false, true},
      {10, 2000, 300, true, true},
      {11, 2000, 1200, false, false, true},
      {12, 2000, 700, true, true, true},
      {13, 8000, 1500, true, true},
      {14, 200, 60, false, false, false, true},
      {15, 3000, 1200, false, false, true, true},
      {16, 2000, 300, true, false, false, true},
      {17, 3000, 1200, false, true, false, true},
  };
  for (std::uint32_t seed = 100; seed < 360; ++seed) {
    shapes.push_back({seed, 5 + static_cast<int>(seed % 11) * 20,
                      2 + static_cast<int>(seed % 9) * 10, seed % 4 == 0, seed % 2 == 0,
                      seed % 5 == 0});
  }
  for (const Shape& shape : shapes) {
    SCOPED_TRACE("seed " + std::to_string(shape.seed));
    const Tree tree = randomTree(shape);
    const Branches expected = modelOf(tree);
    const std::string head = "Tue Oct 17 09:30:12 2023\n   Error check of TREE.GED\n\n";

    EXPECT_GT(std::count(expected.screen.begin(), expected.screen.end(), '\n'), 3);
    const Branches bypassed = verifyOn(tree, "n");
    EXPECT_EQ(bypassed.screen, expected.screen);
    EXPECT_EQ(bypassed.errors, head + expected.errors);
    // The date checks' findings come first in "tlv.err".
    const Branches checked = verifyOn(tree, "y");
    EXPECT_EQ(checked.screen, expected.screen);
    EXPECT_TRUE(checked.errors.starts_with(head) && checked.errors.ends_with(expected.errors))
        << checked.errors;
  }
}

}  // namespace
}  // namespace tolven
