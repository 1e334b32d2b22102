// How the V command knows a record: a link names it by its identifier as the file writes it,
// and the number of the identifier (its first digits) shows it and puts it in order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/record.h"
#include "verify/number_table.h"

namespace tolven {

/// A record as a link or its own first line names it: "@I12@", "@P12@" and "@12I@" are all
/// number 12; "@FATHER@", without a digit, is known by its text.
struct Identifier {
  bool numbered = false;
  RecordNumber number = 0;  ///< the first run of digits (saturating)
  std::string_view text;    ///< the identifier as the file writes it
};

inline Identifier identifierOf(const Record& record) {
  return {record.numbered(), record.number(), record.id()};
}
inline Identifier identifierOf(const RecordHead& head) {
  return {head.numbered, head.number, head.id};
}

/// The digits of the first run of digits of `text`, without leading zeros ("0" for zeros
/// only); empty when `text` holds no digit. For a number too large for a RecordNumber they are
/// the number in full.
std::string_view numberDigits(std::string_view text);

/// True when the digits `a` make a lower number than the digits `b` (both without leading
/// zeros).
inline bool digitsLess(std::string_view a, std::string_view b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

/// The number order of records: numbered ones by their numbers (those too large for a
/// RecordNumber by their digits), then those without a digit by their text.
bool identifierLess(const Identifier& a, const Identifier& b);

/// How an identifier is shown where its number stands ("I12 is a female ..."): its number in
/// full, or its text when it has no number.
std::string shownNumber(const Identifier& id);

/// Maps identifiers, exactly as the file writes them, to values below NumberTable::kNone: a
/// link names its record by its identifier. An identifier of one character that is no digit
/// and a number without leading zeros ("I12", "F0", "P7") is kept by its number, in a table of
/// its first character; every other one ("I0012", "12I", "FATHER") by its text.
class IdentifierTable {
 public:
  std::uint32_t get(std::string_view id) const {
    RecordNumber number = 0;
    if (plainForm(id, number)) return getPlain(id[0], number);
    if (texts_.empty()) return NumberTable::kNone;
    const auto it = texts_.find(id);
    return it == texts_.end() ? NumberTable::kNone : it->second;
  }
  /// The value of the plain identifier of `first` and `number` ("I12": 'I' and 12).
  std::uint32_t getPlain(char first, RecordNumber number) const {
    for (const auto& [letter, table] : plain_) {
      if (letter == first) return table.get(number);
    }
    return NumberTable::kNone;
  }
  /// Stores `value` for `id`, replacing an earlier value.
  void set(std::string_view id, std::uint32_t value);
  void setPlain(char first, RecordNumber number, std::uint32_t value);
  void clear() {
    plain_.clear();
    texts_.clear();
  }

  /// True for "I12", "F0": one character that is no digit (nor a NUL byte, which stands for
  /// "no letter" in the tables), then digits without a leading zero (or the digit 0 alone)
  /// that a RecordNumber holds; `number` is theirs.
  static bool plainForm(std::string_view id, RecordNumber& number) {
    if (id.size() < 2 || id.size() > 20 || (id[0] >= '0' && id[0] <= '9') || id[0] == '\0') {
      return false;
    }
    if (id[1] == '0') {
      number = 0;
      return id.size() == 2;
    }
    RecordNumber n = 0;
    for (std::size_t k = 1; k < id.size(); ++k) {
      const char c = id[k];
      if (c < '0' || c > '9') return false;
      n = n * 10 + static_cast<RecordNumber>(c - '0');
    }
    number = n;
    return true;
  }

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::vector<std::pair<char, NumberTable>> plain_;  ///< by first character, few of them
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> texts_;
};

/// Watches the identifiers of a kind of record go by in the order of the file, and tells
/// whether they came in number order (an identifier equal to the one before it keeps the
/// order).
class OrderWatch {
 public:
  void take(const Identifier& id) {
    if (seen_ && identifierLess(id, last())) inOrder_ = false;
    seen_ = true;
    numbered_ = id.numbered;
    number_ = id.number;
    text_.assign(id.text);
  }
  bool inOrder() const { return inOrder_; }

 private:
  Identifier last() const { return {numbered_, number_, text_}; }

  bool seen_ = false;
  bool inOrder_ = true;
  bool numbered_ = false;
  RecordNumber number_ = 0;
  std::string text_;
};

}  // namespace tolven
