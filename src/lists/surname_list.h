// The R command: a submission file for the Roots Surname List, "tlv.rsl": the submitter's
// address and one line per surname with the years and the US states it covers.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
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
  /// Counts a person with the key, the years of their life and the states of their places.
  /// The person goes into the first entry whose key contains `key` (so "/Smith/" joins an entry
  /// "/Smith/ jr.", which then takes the shorter key) and widens its years and states; a person
  /// whose key no entry contains makes a new entry, but only when the person has a state.
  void add(const std::string& key, int firstYear, int lastYear, std::string_view stateCodes);

  const std::vector<SurnameEntry>& entries() const { return entries_; }

 private:
  void indexKey(std::size_t entry, bool enter);
  /// The first entry, in the order of the table, whose key contains `key`; the count of
  /// entries when there is none.
  std::size_t entryContaining(const std::string& key);

  // A tail of a key as it is looked for, with the index of an entry.
  using KeyTail = std::pair<std::string_view, std::size_t>;
  // Orders the tails as their pairs are ordered; a tail is looked for without a copy of it.
  struct TailOrder {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return KeyTail(a.first, a.second) < KeyTail(b.first, b.second);
    }
  };

  std::vector<SurnameEntry> entries_;
  // The tails of every entry's key that begin with a "/", with the entry's index, in order: a
  // key, which begins with "/", is contained in exactly the keys that have a tail beginning with
  // it, and those tails stand together.
  std::set<std::pair<std::string, std::size_t>, TailOrder> keyTails_;
  // The answer of entryContaining for each key looked up, with the version of the tails it
  // was found in: any change of the tails makes every answer out of date at once.
  struct Found {
    std::size_t entry;
    std::uint64_t tailsVersion;
  };
  std::unordered_map<std::string, Found> found_;
  std::uint64_t tailsVersion_ = 1;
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
