// The branch finding on generated family trees, against a plain model of its passes: every
// pass walks every family in file order, and the pass lines and the labels must come out the
// same, with the individuals' first entries read by the branch finding itself (date checks
// passed over) and taken over from the date checks.
#include "verify/branches.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/fields.h"
#include "engine/slot.h"
#include "testutil/scripted_console.h"
#include "testutil/temp_dir.h"
#include "verify/verify.h"

namespace tolven {
namespace {

struct Person {
  std::uint64_t number = 0;
  bool male = false;
  std::vector<std::uint64_t> familyLinks;  // its FAMS and FAMC numbers
};

struct Family {
  std::uint64_t number = 0;
  std::vector<std::uint64_t> members;  // HUSB, WIFE, CHIL numbers, in their order
};

struct Tree {
  std::vector<Person> people;
  std::vector<Family> families;
};

std::string gedcomOf(const Tree& tree) {
  std::string ged = "0 HEAD\n";
  for (const Person& person : tree.people) {
    ged += "0 @I" + std::to_string(person.number) + "@ INDI\n1 NAME Ann /Berg/\n";
    if (person.male) ged += "1 SEX M\n";
    for (std::uint64_t f : person.familyLinks) ged += "1 FAMS @F" + std::to_string(f) + "@\n";
  }
  for (const Family& family : tree.families) {
    ged += "0 @F" + std::to_string(family.number) + "@ FAM\n";
    for (std::size_t k = 0; k < family.members.size(); ++k) {
      const char* tag = k == 0 ? "HUSB" : k == 1 ? "WIFE" : "CHIL";
      ged += std::string("1 ") + tag + " @I" + std::to_string(family.members[k]) + "@\n";
    }
  }
  return ged + "0 TRLR\n";
}

// The pass lines and the label lines that the plain passes give.
std::string modelOf(const Tree& tree) {
  std::map<std::uint64_t, std::uint64_t> rank;  // by individual number; 0 for no record
  std::map<std::uint64_t, std::uint64_t> mark;
  for (const Person& person : tree.people) {
    const bool hasFamily = !person.familyLinks.empty();
    rank[person.number] =
        hasFamily ? *std::min_element(person.familyLinks.begin(), person.familyLinks.end()) + 1 : 2;
    mark[person.number] = !hasFamily ? 0 : person.male ? 30000 : 20000;
  }
  auto rankOf = [&](std::uint64_t number) -> std::uint64_t& {
    static std::uint64_t missing;
    missing = 0;
    const auto it = rank.find(number);
    return it == rank.end() ? missing : it->second;
  };
  std::string text;
  for (int pass = 1;; ++pass) {
    std::uint64_t adjustments = 0;
    for (const Family& family : tree.families) {
      std::uint64_t lowest = family.number + 1;
      for (std::uint64_t m : family.members) {
        if (pass == 1) mark[m] = 0;
        lowest = std::min(lowest, rankOf(m));
      }
      for (std::uint64_t m : family.members) {
        std::uint64_t& r = rankOf(m);
        if (r > lowest) {
          r = lowest;
          ++adjustments;
        }
      }
    }
    text += "Pass " + std::to_string(pass) + " - adjustments " + std::to_string(adjustments) + "\n";
    if (adjustments == 0) break;
  }
  text += "\nFamily branches in this file:\n";
  std::set<std::uint64_t> seen;
  for (const auto& [number, r] : rank) {
    if (r == 0 || !seen.insert(r - 1 + mark[number]).second) continue;
    std::string label = "F" + std::to_string(r - 1 + mark[number]);
    label.resize(std::max<std::size_t>(label.size(), 6), ' ');
    text += label + "\n";
  }
  return text;
}

// The same lines from the screen of V on the tree.
std::string branchesOf(const Tree& tree, const std::string& dateAnswer) {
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

  const std::string& screen = console.output();
  std::string text;
  for (std::size_t at = screen.find("Pass "); at != std::string::npos;
       at = screen.find("Pass ", at + 1)) {
    text += screen.substr(at, screen.find('\n', at) + 1 - at);
  }
  const std::size_t from = screen.find("\nFamily branches in this file:\n");
  const std::size_t to = screen.find("\nScreen information is saved");
  if (from != std::string::npos && to != std::string::npos) text += screen.substr(from, to - from);
  return text;
}

// A tree of random families, some of whose members are named twice in one family, belong to
// many families or have no record. In a deep tree the husband of most families is a child of
// the next family in the file, and the families are numbered downwards, so that the lowest
// numbers are carried up one family per pass.
Tree randomTree(std::uint32_t seed, int peopleCount, int familyCount, bool deep) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Tree tree;
  std::vector<std::uint64_t> numbers(static_cast<std::size_t>(familyCount));
  for (int f = 0; f < familyCount; ++f) numbers[static_cast<std::size_t>(f)] = f + 1;
  if (deep) {
    std::reverse(numbers.begin(), numbers.end());
  } else {
    std::shuffle(numbers.begin(), numbers.end(), random);
  }
  for (int p = 1; p <= peopleCount; ++p) {
    Person person{static_cast<std::uint64_t>(p), pick(2) == 0, {}};
    if (pick(deep ? 20 : 4) == 0) {
      person.familyLinks.push_back(static_cast<std::uint64_t>(1 + pick(familyCount + 3)));
    }
    tree.people.push_back(person);
  }
  // In a deep tree most members are named by no family before.
  int fresh = 0;
  auto someone = [&]() -> std::uint64_t {
    if (pick(40) == 0) return static_cast<std::uint64_t>(peopleCount + 1 + pick(3));  // no record
    if (deep && pick(60) != 0) return static_cast<std::uint64_t>(1 + fresh++ % peopleCount);
    return static_cast<std::uint64_t>(1 + pick(peopleCount));
  };
  for (int f = 0; f < familyCount; ++f) {
    Family family{numbers[static_cast<std::size_t>(f)], {}};
    const int size = pick(12) == 0 ? 0 : deep ? 3 + pick(4) : 1 + pick(6);
    for (int k = 0; k < size; ++k) family.members.push_back(someone());
    if (size > 2 && pick(8) == 0) family.members.push_back(family.members[0]);  // twice
    tree.families.push_back(family);
  }
  for (std::size_t f = 0; deep && f + 1 < tree.families.size(); ++f) {
    std::vector<std::uint64_t>& members = tree.families[f].members;
    const std::vector<std::uint64_t>& next = tree.families[f + 1].members;
    if (!members.empty() && next.size() > 2 && pick(30) != 0) members[0] = next[2];
  }
  // An individual's links name the families that name it, and now and then another one.
  for (const Family& family : tree.families) {
    for (std::uint64_t m : family.members) {
      if (m <= static_cast<std::uint64_t>(peopleCount) && pick(3) != 0) {
        tree.people[m - 1].familyLinks.push_back(family.number);
      }
    }
  }
  return tree;
}

TEST(BranchPassesTest, MatchThePlainPassesOnGeneratedTrees) {
  struct Case {
    std::uint32_t seed;
    int people;
    int families;
    bool deep;
  };
  const Case cases[] = {
      {1, 5, 3, false},       {2, 30, 10, false}, {3, 200, 60, false},  {4, 200, 150, false},
      {5, 3000, 1200, false}, {6, 40, 20, true},  {7, 2000, 300, true}, {8, 8000, 1500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    const Tree tree = randomTree(c.seed, c.people, c.families, c.deep);
    const std::string expected = modelOf(tree);

    EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 3);
    EXPECT_EQ(branchesOf(tree, "n"), expected);
    EXPECT_EQ(branchesOf(tree, "y"), expected);
  }
}

}  // namespace
}  // namespace tolven
