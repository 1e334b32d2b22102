/*
 * Orders and shows records by the first run of digits in their identifiers, but stores values
 * under the exact identifier: I12 and P12 tie in order yet keep separate values.
 */
#include "verify/identifier.h"

#include <limits>

namespace tolven {

std::string_view numberDigits(std::string_view text) {
  std::size_t k = text.find_first_of("0123456789");
  if (k == std::string_view::npos) return {};
  std::size_t end = k;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  while (k + 1 < end && text[k] == '0') ++k;
  // "I0012" gives "12" and "I000" gives "0"; the view points into `text`, which must outlive it.
  return text.substr(k, end - k);
}

bool identifierLess(const Identifier& a, const Identifier& b) {
  if (a.numbered != b.numbered) return a.numbered;
  if (!a.numbered) return a.text < b.text;
  constexpr RecordNumber kSaturated = std::numeric_limits<RecordNumber>::max();
  // The limit also stands for every larger number, so only two values at the limit need their
  // digits compared.
  if (a.number != kSaturated || b.number != kSaturated) return a.number < b.number;
  return digitsLess(numberDigits(a.text), numberDigits(b.text));
}

std::string shownNumber(const Identifier& id) {
  if (!id.numbered) return std::string(id.text);
  if (id.number != std::numeric_limits<RecordNumber>::max()) return std::to_string(id.number);
  return std::string(numberDigits(id.text));
}

void IdentifierTable::set(std::string_view id, std::uint32_t value) {
  RecordNumber number = 0;
  // The same test as in get, so that a value is looked for where it was stored.
  if (plainForm(id, number)) {
    setPlain(id[0], number, value);
    return;
  }
  const auto it = texts_.find(id);
  if (it != texts_.end()) {
    it->second = value;
  } else {
    texts_.emplace(std::string(id), value);
  }
}

void IdentifierTable::setPlain(char first, RecordNumber number, std::uint32_t value) {
  for (auto& [letter, table] : plain_) {
    if (letter == first) {
      table.set(number, value);
      return;
    }
  }
  // This can move the existing tables, so references into `plain_` do not outlast it.
  plain_.emplace_back(first, NumberTable());
  plain_.back().second.set(number, value);
}

}  // namespace tolven
