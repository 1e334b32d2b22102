#include "lists/surname_list.h"

#include <algorithm>
#include <array>

#include "base/abort.h"
#include "base/console.h"
#include "base/format.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/prompt.h"
#include "base/text.h"
#include "engine/fields.h"
#include "engine/loader.h"
#include "engine/slot.h"

namespace tolven {

namespace {

// The submitter's answers are kept whole, up to a line of this length.
constexpr std::size_t kAnswerLineChars = 4095;
// The longest nametag the register takes.
constexpr std::size_t kNametagChars = 8;
// The fewest persons for whom a surname is submitted.
constexpr std::uint64_t kLeastCount = 10;
// A person with a birth year and no usable death year is counted for this many years.
constexpr int kAssumedLifetime = 70;
// Merging adds states to an entry while its codes are shorter than seven codes (">MA" each).
constexpr std::size_t kMergedStateChars = 21;
// The earliest year that field extraction gives; 0 and 1 stand for no date and no usable year.
constexpr int kFirstUsableYear = 1400;

constexpr std::string_view kForbiddenKeyCharacters = "?,;:!@#$%^&*+=|{}[]~<>\\`";

// For each byte: true when a submittable key may hold it.
constexpr std::array<bool, 256> kSubmittableBytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 32; c <= 126; ++c) bytes[static_cast<std::size_t>(c)] = true;
  for (char c : kForbiddenKeyCharacters) bytes[static_cast<unsigned char>(c)] = false;
  return bytes;
}();

// True when the name has a surname to count: a "/", and neither an empty surname "//" nor one
// left blank with "__".
bool hasSurname(std::string_view name) {
  bool slash = false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    const char c = name[k];
    if (c != '/' && c != '_') continue;
    if (c == '/') slash = true;
    if (k + 1 < name.size() && name[k + 1] == c) return false;
  }
  return slash;
}

char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The submitter's name and address, and the nametag.
struct Submitter {
  std::string name;
  std::string street;
  std::string city;
  std::string phone;
  std::string nametag;
};

// Asks for the submitter's lines and the nametag; false when the name is left empty.
bool askSubmitter(Console& console, Submitter& submitter) {
  console.say("Create a file for submission to the Roots Surname List\n\n");
  console.say("Name:                     ");
  console.ask(submitter.name, kAnswerLineChars);
  if (submitter.name.empty()) return false;
  console.say("Street address:           ");
  console.ask(submitter.street, kAnswerLineChars);
  console.say("City, State, ZIP:         ");
  console.ask(submitter.city, kAnswerLineChars);
  console.say("Phone & Internet address: ");
  console.ask(submitter.phone, kAnswerLineChars);
  std::string& tag = submitter.nametag;
  for (;;) {
    askWithHelp(console, tag, HELP_NAMETAG, "Identifying nametag or ?  ");
    if (!tag.empty() && tag.size() <= kNametagChars) break;
    showHelpBlock(console, HELP_NAMETAG);
  }
  for (char& c : tag) c = asciiLower(c);
  return true;
}

}  // namespace

std::string surnameKey(std::string_view personName) {
  const std::size_t slash = personName.find('/');
  if (slash == std::string_view::npos) return std::string();
  std::string key(personName.substr(slash));
  // Trailing blanks name no other surname: "/Smith/ " is "/Smith/".
  while (key.ends_with(' ')) key.pop_back();
  for (char& c : key) c = asciiLower(c);
  if (key.size() > 1) key[1] = asciiUpper(key[1]);
  return key;
}

bool isSubmittableKey(std::string_view key) {
  return std::all_of(key.begin(), key.end(),
                     [](char c) { return kSubmittableBytes[static_cast<unsigned char>(c)]; });
}

// The table's index is a compressed trie of the "/"-tails of every entry's key: a key that
// begins with "/" is contained in another exactly when one of the other's tails begins with it.
// A node stands for its path, the bytes from the root to it, kept as a place in one of the texts
// (no bytes of its own), and knows the lowest entry whose key has a tail that begins with its
// path. A look-up walks down the key once and reads the answer at the node where the key ends,
// or at the node below when it ends inside an edge: one step for each byte of the key, whatever
// the table holds.
//
// Each tail ends at a node marked with its entry; a node's lowest entry is the least of its own
// marks and of its children's. A new entry is the highest so far, so entering its tails only
// fills in the nodes that had no entry, upwards from each tail's end. The tails of a key are
// entered as in McCreight's construction of a suffix tree: a node whose path holds a second "/"
// links to the node of its path without the first "/" and word, a path with which the key's
// next tail begins, so that only the rest of that tail is compared byte by byte. Entering a key
// takes time in proportion to its length, not to the sum of its tails' lengths (a key with
// 32,000 slashes has tails of a gigabyte).
//
// A key only changes to the looked-up key, which the entry's key contains: the new tails are
// beginnings of old ones, so their paths are in the trie already, and the new key lies in the
// entry's text where an old tail ending below the look-up's node begins. The new tail ends are
// marked first, with nodes made where they fall inside an edge; then the old marks are taken
// away, and a node's lowest entry is worked out again upwards only while it changes. An entry
// never comes back into a node it has left, so that work is bounded by the nodes it leaves.
//
// Nodes are never taken out, so that their paths stay in their texts. When the nodes and text
// bytes that no key needs any longer outnumber those in use, the trie is built anew from the
// present keys, in time paid for by what was given up since the last rebuild: memory stays in
// proportion to the total length of the keys.

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;
constexpr std::uint32_t kRoot = 0;
// The nodes and text bytes beyond the measure of those in use that may wait for a rebuild.
constexpr std::size_t kRebuildSlack = 64;

}  // namespace

SurnameTable::SurnameTable() : nodes_{{0, 0, 0, kNone, kNone, kNone, kRoot, kNone, '\0'}} {}

const char* SurnameTable::pathOf(std::uint32_t node) const {
  const Node& n = nodes_[node];
  return texts_[n.text].data() + (n.end - n.depth);
}

std::uint32_t SurnameTable::childAt(std::uint32_t node, char c) const {
  std::uint32_t child = nodes_[node].child;
  while (child != kNone && nodes_[child].first != c) child = nodes_[child].sibling;
  return child;
}

// The node whose lowest entry is the first entry containing `key`, or kNone.
std::uint32_t SurnameTable::lookUp(std::string_view key) const {
  std::uint32_t node = kRoot;
  std::size_t depth = 0;
  while (depth < key.size()) {
    node = childAt(node, key[depth]);
    if (node == kNone) return kNone;
    const std::size_t next = std::min<std::size_t>(nodes_[node].depth, key.size());
    if (!std::equal(key.data() + depth + 1, key.data() + next, pathOf(node) + depth + 1)) {
      return kNone;
    }
    depth = next;
  }
  return node;
}

std::uint32_t SurnameTable::addNode(const Node& node) {
  nodes_.push_back(node);
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

// A new node at `depth` on the edge above `below`.
std::uint32_t SurnameTable::split(std::uint32_t below, std::uint32_t depth) {
  const Node& b = nodes_[below];
  const std::uint32_t node = addNode({b.text, b.end - (b.depth - depth), depth, b.parent, below,
                                      b.sibling, kNone, b.least, b.first});
  std::uint32_t* place = &nodes_[nodes_[below].parent].child;
  while (*place != below) place = &nodes_[*place].sibling;
  *place = node;
  Node& moved = nodes_[below];
  moved.parent = node;
  moved.sibling = kNone;
  moved.first = pathOf(below)[depth];
  return node;
}

// The node at `depth` on the way down from `node` along `path`, which the trie holds that far:
// found by the first byte of each edge alone, and made when it falls inside an edge.
std::uint32_t SurnameTable::rescan(std::uint32_t node, const char* path, std::uint32_t depth) {
  while (nodes_[node].depth < depth) {
    const std::uint32_t child = childAt(node, path[nodes_[node].depth]);
    if (nodes_[child].depth > depth) return split(child, depth);
    node = child;
  }
  return node;
}

// Enters the tails of the entry's key, marks their ends and lists them in tailEnds_.
void SurnameTable::enterTails(std::uint32_t entry) {
  const std::string& text = texts_[entry];
  const std::uint32_t end =
      keyStarts_[entry] + static_cast<std::uint32_t>(entries_[entry].key.size());
  std::vector<std::uint32_t>& ends = tailEnds_[entry];
  ends.clear();
  // The node down to which the trie is known to hold the next tail.
  std::uint32_t node = kRoot;
  // A leaf made for the last tail, whose link is the end of the next one.
  std::uint32_t leaf = kNone;
  for (std::uint32_t tail = keyStarts_[entry]; tail < end;) {
    const char* path = text.data() + tail;
    const std::uint32_t length = end - tail;
    const auto next =
        static_cast<std::uint32_t>(std::min<std::size_t>(text.find('/', tail + 1), end));
    // Down the trie byte by byte to where the tail leaves it (its head) or ends.
    std::uint32_t head = kNone;
    std::uint32_t tailEnd = kNone;
    for (std::uint32_t depth = nodes_[node].depth;;) {
      if (depth == length) {
        head = tailEnd = node;
        break;
      }
      const std::uint32_t child = childAt(node, path[depth]);
      if (child == kNone) {
        head = node;
        break;
      }
      const char* edge = pathOf(child);
      const std::uint32_t stop = std::min(nodes_[child].depth, length);
      std::uint32_t d = depth + 1;
      while (d < stop && edge[d] == path[d]) ++d;
      if (d == nodes_[child].depth) {
        node = child;
        depth = d;
        continue;
      }
      head = split(child, d);
      if (d == length) tailEnd = head;
      break;
    }
    const bool newLeaf = tailEnd == kNone;
    if (newLeaf) {
      const std::uint32_t headDepth = nodes_[head].depth;
      tailEnd = addNode(
          {entry, end, length, head, kNone, nodes_[head].child, kNone, kNone, path[headDepth]});
      nodes_[head].child = tailEnd;
    }
    if (leaf != kNone) nodes_[leaf].link = tailEnd;
    leaf = newLeaf ? tailEnd : kNone;
    marks_.emplace(tailEnd, entry);
    ends.push_back(tailEnd);
    for (std::uint32_t up = tailEnd; up != kNone && nodes_[up].least > entry;
         up = nodes_[up].parent) {
      nodes_[up].least = entry;
    }

    // The next tail begins with the head's path without this tail's first "/" and word.
    const std::uint32_t word = next - tail;
    const std::uint32_t headDepth = nodes_[head].depth;
    Node& h = nodes_[head];
    if (next == end || headDepth <= word) {
      if (h.link == kNone) h.link = kRoot;
      node = kRoot;
    } else if (h.link != kNone) {
      node = h.link;
    } else {
      // A new node: from the link of the node above, whose path the next tail begins with too,
      // or from the root when that path holds a single "/".
      const Node& above = nodes_[h.parent];
      const std::uint32_t from = above.depth > word ? above.link : kRoot;
      node = rescan(from, text.data() + next, headDepth - word);
      nodes_[head].link = node;
    }
    tail = next;
  }
  if (leaf != kNone) nodes_[leaf].link = kRoot;
}

// Takes the entry's mark away from `node` and works out the lowest entries above it again.
void SurnameTable::leave(std::uint32_t node, std::uint32_t entry) {
  marks_.erase(marks_.find({node, entry}));
  for (; node != kNone; node = nodes_[node].parent) {
    std::uint32_t least = kNone;
    const auto mark = marks_.lower_bound({node, 0});
    if (mark != marks_.end() && mark->first == node) least = mark->second;
    for (std::uint32_t child = nodes_[node].child; child != kNone; child = nodes_[child].sibling) {
      least = std::min(least, nodes_[child].least);
    }
    if (least == nodes_[node].least) return;
    nodes_[node].least = least;
  }
}

// Gives the entry, which `found` holds as its lowest, the key looked up there.
void SurnameTable::changeKey(std::uint32_t entry, std::uint32_t found, const std::string& key) {
  // A tail of the old key that begins with the new one ends at a node that the entry marks.
  std::uint32_t node = found;
  while (!marks_.contains({node, entry})) {
    node = nodes_[node].child;
    while (nodes_[node].least != entry) node = nodes_[node].sibling;
  }
  std::string& oldKey = entries_[entry].key;
  const std::uint32_t oldEnd = keyStarts_[entry] + static_cast<std::uint32_t>(oldKey.size());
  keyStarts_[entry] = oldEnd - nodes_[node].depth;
  keyBytes_ = keyBytes_ - oldKey.size() + key.size();
  oldKey = key;
  const std::vector<std::uint32_t> oldEnds = std::move(tailEnds_[entry]);
  enterTails(entry);
  tailCount_ = tailCount_ - oldEnds.size() + tailEnds_[entry].size();
  for (std::uint32_t oldTailEnd : oldEnds) leave(oldTailEnd, entry);
  if (nodes_.size() > 4 * tailCount_ + keyBytes_ / 4 + kRebuildSlack ||
      textBytes_ > 2 * keyBytes_ + kRebuildSlack) {
    rebuild();
  }
}

// The trie of the present keys alone.
void SurnameTable::rebuild() {
  nodes_ = std::vector<Node>{nodes_.front()};
  nodes_[kRoot].child = kNone;
  nodes_[kRoot].least = kNone;
  marks_.clear();
  for (std::uint32_t entry = 0; entry < entries_.size(); ++entry) {
    texts_[entry] = std::string(entries_[entry].key);
    keyStarts_[entry] = 0;
    enterTails(entry);
  }
  textBytes_ = keyBytes_;
}

void SurnameTable::add(const std::string& key, int firstYear, int lastYear,
                       std::string_view stateCodes) {
  const std::uint32_t found = lookUp(key);
  const std::uint32_t index = found == kNone ? kNone : nodes_[found].least;
  if (index == kNone) {
    if (stateCodes.empty()) return;
    const auto entry = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back({1, key, firstYear, lastYear, std::string(stateCodes)});
    texts_.push_back(key);
    keyStarts_.push_back(0);
    tailEnds_.emplace_back();
    keyBytes_ += key.size();
    textBytes_ += key.size();
    enterTails(entry);
    tailCount_ += tailEnds_[entry].size();
    return;
  }
  SurnameEntry& entry = entries_[index];
  ++entry.count;
  // The person's states that the entry lacks, while it names fewer than seven (it never names
  // fewer again).
  for (std::size_t k = stateCodes.find('>');
       k != std::string_view::npos && entry.stateCodes.size() < kMergedStateChars;
       k = stateCodes.find('>', k + 1)) {
    const std::size_t next = stateCodes.find('>', k + 1);
    const std::string_view code =
        stateCodes.substr(k, next == std::string_view::npos ? next : next - k);
    if (!contains(entry.stateCodes, code)) entry.stateCodes += code;
  }
  entry.firstYear = std::min(entry.firstYear, firstYear);
  entry.lastYear = std::max(entry.lastYear, lastYear);
  if (entry.key != key) changeKey(index, found, key);
}

std::vector<SurnameEntry> entriesToSubmit(const SurnameTable& table) {
  std::vector<SurnameEntry> entries;
  for (const SurnameEntry& entry : table.entries()) {
    if (entry.count >= kLeastCount) entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end(), [](const SurnameEntry& a, const SurnameEntry& b) {
    return a.count != b.count ? a.count > b.count : a.key < b.key;
  });
  return entries;
}

std::string submissionLine(const SurnameEntry& entry, int currentYear, const std::string& nametag) {
  // The key without its opening "/", its closing "/" turned into a blank.
  std::string surname = entry.key.substr(std::min<std::size_t>(1, entry.key.size()));
  const std::size_t closing = surname.find('/');
  if (closing != std::string::npos) surname[closing] = ' ';
  const std::string lastYear =
      entry.lastYear >= currentYear ? std::string(" now") : strFormat<"%4d">(entry.lastYear);
  const std::string text = strFormat<"%-17s %4d %s %s">(surname.c_str(), entry.firstYear,
                                                        lastYear.c_str(), entry.stateCodes.c_str());
  return strFormat<"%-50s %s\n">(text.c_str(), nametag.c_str());
}

void surnameListCommand(Console& console, GedFileSlot& slot, bool noteLinesRead,
                        const std::string& startClockText) {
  Submitter submitter;
  if (!askSubmitter(console, submitter)) return;

  SurnameTable table;
  rewindSlot(console, slot);
  for (;;) {
    if (checkAbort(console)) break;
    if (loadRecord(console, slot, noteLinesRead)) break;
    if (slot.record().kind() == RecordKind::kFamily) break;
    // Persons without a surname: no "/" at all, an empty one, or one left blank with "__".
    const std::string& name = slot.record().personName();
    if (!hasSurname(name)) continue;
    const RecordValues values = extractFields(slot.record(), true);
    if (values.birthYear < kFirstUsableYear) continue;
    // A death date without a usable year tells no more than a missing one.
    const int lastYear = values.deathYear < kFirstUsableYear ? values.birthYear + kAssumedLifetime
                                                             : values.deathYear;
    const std::string key = surnameKey(name);
    if (!isSubmittableKey(key)) continue;
    table.add(key, values.birthYear, lastYear, values.stateCodes);
  }

  // After a read error the table is incomplete: no file, and an earlier one is left alone.
  if (checkReadError(console, slot)) return;
  OutputFile file;
  if (!file.create(console, "tlv.rsl", "TLV.RSL")) return;
  file.print<"%s\n">(submitter.name.c_str());
  file.print<"%s\n">(submitter.street.c_str());
  file.print<"%s\n">(submitter.city.c_str());
  file.print<"%s\n\n">(submitter.phone.c_str());
  const int currentYear = static_cast<int>(readNumber(textFrom(startClockText, 20).substr(0, 4)));
  for (const SurnameEntry& entry : entriesToSubmit(table)) {
    file.write(submissionLine(entry, currentYear, submitter.nametag));
  }
  if (!file.close(console)) return;
  console.say("\n\nOutput is in file TLV.RSL\n");
  console.say("Some judicious editing may be required before submission\n");
  console.say("This can include countries and counties of interest.\n");
}

}  // namespace tolven
