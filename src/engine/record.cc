#include "engine/record.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "engine/byte_scan.h"

namespace tolven {

RecordHead readRecordHead(std::string_view line) {
  RecordHead head;
  const char* const begin = line.data();
  const std::size_t size = line.size();
  auto isDigit = [begin](std::size_t k) { return static_cast<unsigned char>(begin[k] - '0') <= 9; };
  // The identifier runs from the fourth character to the next "@" (or the line's end); its
  // number is its first run of digits, read on the way.
  const std::size_t idStart = std::min<std::size_t>(3, size);
  std::size_t at = idStart;
  while (at < size && begin[at] != '@' && !isDigit(at)) ++at;
  if (at < size && begin[at] != '@') {
    head.numbered = true;
    const std::size_t digits = at;
    while (at < size && isDigit(at)) ++at;
    constexpr std::size_t kExact = 19;  // digits that always fit 64 bits
    if (at - digits < kExact) {
      for (std::size_t k = digits; k < at; ++k) {
        head.number = head.number * 10 + static_cast<RecordNumber>(begin[k] - '0');
      }
    } else {
      head.number = scan::leadingDigits(line.substr(digits, at - digits));
    }
    while (at < size && begin[at] != '@') ++at;
  }
  head.id = line.substr(idStart, at - idStart);
  const std::string_view rest = line.substr(std::min(at + 1, size));
  // Nearly every file writes the tag in capitals after one blank.
  if (rest == " INDI") {
    head.tag = rest.substr(1);
    head.kind = RecordKind::kIndividual;
    return head;
  }
  if (rest == " FAM") {
    head.tag = rest.substr(1);
    head.kind = RecordKind::kFamily;
    return head;
  }
  std::size_t tagStart = 0;
  while (tagStart < rest.size() && rest[tagStart] == ' ') ++tagStart;
  std::size_t tagEnd = tagStart;
  while (tagEnd < rest.size() && rest[tagEnd] != ' ') ++tagEnd;
  head.tag = rest.substr(tagStart, tagEnd - tagStart);
  // The tag in any case: "0 @I1@ indi" is an individual too.
  auto tagIs = [&head](std::string_view name) {
    if (head.tag.size() != name.size()) return false;
    for (std::size_t k = 0; k < name.size(); ++k) {
      if (asciiUpper(head.tag[k]) != name[k]) return false;
    }
    return true;
  };
  head.kind = tagIs("INDI")  ? RecordKind::kIndividual
              : tagIs("FAM") ? RecordKind::kFamily
                             : RecordKind::kOther;
  return head;
}

const std::string& Record::tag() const {
  // Individuals and families, nearly every record, need no text of their own for it.
  static const std::string kIndividualTag = "INDI";
  static const std::string kFamilyTag = "FAM";
  if (ownTag_) return tag_;
  return kind_ == RecordKind::kIndividual ? kIndividualTag : kFamilyTag;
}

void Record::growTo(std::size_t places) {
  refs_.resize(places);
  owned_.resize(places);
}

void Record::ownAll() {
  for (std::size_t k = 0; k < count_; ++k) {
    LineRef& ref = refs_[k];
    if ((ref.flags & kOwned) != 0) continue;
    owned_[k].assign(source_->bytesAt(ref.offset), ref.size);
    ref.flags = kOwned;
  }
  viewsLive_ = false;
  plain_ = false;
  joinedTo_ = kUnknown;
}

void Record::setLine(std::size_t k, std::string_view text) {
  owned_[k].assign(text);
  refs_[k] = LineRef{};
  joinedTo_ = kUnknown;
}

bool Record::contains(TextFinder& finder) const {
  const std::string& text = finder.text();
  // The lines that the buffer does not show as the file holds them are looked at one by one;
  // the others are looked for all at once in the bytes from the first to the last of them.
  std::uint64_t from = UINT64_MAX;
  std::uint64_t to = 0;
  if (plain_) {
    from = refs_[0].offset;
    to = refs_[count_ - 1].offset + refs_[count_ - 1].size;
  } else {
    for (std::size_t k = 0; k < count_; ++k) {
      const LineRef& ref = refs_[k];
      if (ref.flags != 0) {
        if (tolven::contains(line(k), text)) return true;
        continue;
      }
      from = std::min(from, ref.offset);
      to = std::max(to, ref.offset + ref.size);
    }
    if (from >= to) return false;
  }
  if (!source_->occursWithin(finder, from, to)) return false;
  for (std::size_t k = 0; k < count_; ++k) {
    if (refs_[k].flags == 0 && tolven::contains(line(k), text)) return true;
  }
  return false;
}

std::size_t Record::joinedRunEnd(std::size_t from, std::size_t to) const {
  to = std::min(to, count_);
  // Most records stand joined in the buffer from their first line to their last: how far is
  // found once for the record, and any run within that stretch is joined.
  if (joinedTo_ == kUnknown) joinedTo_ = joinedEnd(0, count_);
  if (from < joinedTo_) return std::min(to, joinedTo_);
  return joinedEnd(from, to);
}

std::size_t Record::joinedEnd(std::size_t from, std::size_t to) const {
  // A line shown from the buffer, changed there by the normalisation or not.
  auto inBuffer = [this](std::size_t k) { return (refs_[k].flags & kOwned) == 0; };
  if (from >= to || !inBuffer(from)) return from;
  // The buffer holds the record's bytes from its first line shown there on: a file offset
  // within them is a place in `bytes`.
  const char* bytes = source_->bytesAt(refs_[from].offset) - refs_[from].offset;
  std::uint64_t end = refs_[from].offset + refs_[from].size;
  std::size_t k = from + 1;
  // Each line joined to the one before by a single "\n" in the buffer.
  for (; k < to; ++k) {
    const LineRef& ref = refs_[k];
    if (!inBuffer(k) || ref.offset != end + 1 || bytes[end] != '\n') break;
    end = ref.offset + ref.size;
  }
  return k;
}

bool Record::sameBytesAs(const Record& other) const {
  const std::size_t count = count_;
  if (other.count_ != count || count == 0) return false;
  const LineRef* x = refs_.data();
  const LineRef* y = other.refs_.data();
  // Only lines that stand in the buffers as the files hold them, laid out alike.
  const std::uint64_t xStart = x[0].offset;
  const std::uint64_t yStart = y[0].offset;
  for (std::size_t k = 0; k < count; ++k) {
    if ((x[k].flags | y[k].flags) != 0 || x[k].size != y[k].size ||
        x[k].offset - xStart != y[k].offset - yStart) {
      return false;
    }
  }
  const std::size_t length =
      static_cast<std::size_t>(x[count - 1].offset + x[count - 1].size - xStart);
  return std::memcmp(source_->bytesAt(xStart), other.source_->bytesAt(yStart), length) == 0;
}

void EditableRecord::reset(const Record& record) {
  record_ = &record;
  count_ = record.lineCount();
  touched_ = false;
  states_.clear();
  textsUsed_ = 0;
}

EditableRecord::LineState& EditableRecord::state(std::size_t k) {
  if (states_.size() <= k) states_.resize(k + 1);
  touched_ = true;
  return states_[k];
}

std::string& EditableRecord::edit(std::size_t k) {
  const std::string_view current = line(k);
  LineState& s = state(k);
  if (s.text == 0) {
    if (textsUsed_ == texts_.size()) texts_.emplace_back();
    std::string& text = texts_[textsUsed_++];
    text.assign(current);
    s.text = static_cast<std::uint32_t>(textsUsed_);
  }
  return texts_[s.text - 1];
}

void EditableRecord::append(std::string_view text) {
  ++count_;
  edit(count_ - 1).assign(text);
}

void EditableRecord::drop(std::size_t k) {
  state(k).dropped = true;
}

}  // namespace tolven
