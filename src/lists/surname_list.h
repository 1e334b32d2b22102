// The R command: a submission file for the Roots Surname List, "tlv.rsl": the submitter's
// address and one line per surname with the years and the US states it covers.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolven {

class Console;
class GedFileSlot;

/// The persons counted under one surname.
struct SurnameEntry {
  std::uint64_t count = 0;
  std::string key;  ///< "/Smith/", with any suffix that follows the surname
  int firstYear = 0;
  int lastYear = 0;
  std::string stateCodes;  ///< ">VA>OH"
};

/// The surname key of a name: its text from the first "/" to its end, without trailing blanks,
/// lower-cased and with the surname's first letter upper-cased ("John /SMITH/ Jr." gives
/// "/Smith/ jr."). Empty when the name holds no "/".
std::string surnameKey(std::string_view personName);

/// True when every character of a key is printable ASCII and none of "?,;:!@#$%^&*+=|{}[]~<>\`".
bool isSubmittableKey(std::string_view key);

/// The surnames gathered so far, in the order in which they were first entered.
class SurnameTable {
 public:
  SurnameTable();

  /// Counts a person with the key (which begins with "/"), the years of their life and the
  /// states of their places. The person goes into the first entry whose key contains `key` (so
  /// "/Smith/" joins an entry "/Smith/ jr.", which then takes the shorter key) and widens its
  /// years and states; a person whose key no entry contains makes a new entry, but only when
  /// the person has a state.
  void add(const std::string& key, int firstYear, int lastYear, std::string_view stateCodes);

  const std::vector<SurnameEntry>& entries() const { return entries_; }

 private:
  // A node of the index, a compressed trie of the "/"-tails of every entry's key (see
  // surname_list.cc).
  struct Node {
    std::uint32_t text;  ///< the node's path is the `depth` bytes of texts_[text] before `end`
    std::uint32_t end;
    std::uint32_t depth;
    std::uint32_t parent;
    std::uint32_t child;    ///< the first child
    std::uint32_t sibling;  ///< the parent's next child
    std::uint32_t link;     ///< the node of the path without its first "/" and word, when the
                            ///< path holds a second "/"
    std::uint32_t least;    ///< the lowest entry whose key contains the path, or UINT32_MAX
    char first;             ///< the first byte below the parent
  };

  const char* pathOf(std::uint32_t node) const;
  std::uint32_t lookUp(std::string_view key) const;
  std::uint32_t childAt(std::uint32_t node, char c) const;
  std::uint32_t addNode(const Node& node);
  std::uint32_t split(std::uint32_t node, std::uint32_t depth);
  std::uint32_t rescan(std::uint32_t node, const char* path, std::uint32_t depth);
  void enterTails(std::uint32_t entry);
  void leave(std::uint32_t node, std::uint32_t entry);
  void changeKey(std::uint32_t entry, std::uint32_t found, const std::string& key);
  void rebuild();

  std::vector<SurnameEntry> entries_;
  // For each entry: the text its key lies in (the key it was made with, or had when the trie was
  // last built), where the key begins in it, and the nodes where the key's tails end.
  std::vector<std::string> texts_;
  std::vector<std::uint32_t> keyStarts_;
  std::vector<std::vector<std::uint32_t>> tailEnds_;
  std::vector<Node> nodes_;
  // The node and entry of each tail's end, in this order.
  std::multiset<std::pair<std::uint32_t, std::uint32_t>> marks_;
  // The tails of the keys, the bytes of the keys and those of the texts, against which the
  // nodes and texts are weighed for a rebuild.
  std::size_t tailCount_ = 0;
  std::size_t keyBytes_ = 0;
  std::size_t textBytes_ = 0;
};

/// The entries to submit, those of at least 10 persons, the most frequent first (equal counts
/// in the order of their keys).
std::vector<SurnameEntry> entriesToSubmit(const SurnameTable& table);

/// The line of "tlv.rsl" for an entry: the surname and any suffix, the first and the last year
/// (" now" when it is `currentYear` or later) and the states, padded to 50 characters, then a
/// blank and the nametag.
std::string submissionLine(const SurnameEntry& entry, int currentYear, const std::string& nametag);

/// Asks for the submitter's name, address and nametag, gathers the surnames of the slot's
/// individuals and writes "tlv.rsl". `startClockText` gives the current year.
void surnameListCommand(Console& console, GedFileSlot& slot, bool noteLinesRead,
                        const std::string& startClockText);

}  // namespace tolven
