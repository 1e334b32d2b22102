/*
 * Builds an index of a GEDCOM file's records in one read: indexFile drives a RecordScan, which
 * yields for each record its key, its place and extent in the file and a 128-bit print of its
 * lines, and RecordIndex::add files it under the key. An entry is reached in one of two ways:
 * through a table indexed by number when tableOf accepts the key and the number is within reach,
 * otherwise through an open-addressed hash table. The mark kByNumber tells which, and rehash
 * relies on it. Both tables hold an entry's position plus one, so that 0 means free. Entries stand
 * in blocks that do not move as the index grows.
 */
#include "compare/record_index.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "base/abort.h"
#include "base/console.h"
#include "base/silent_console.h"
#include "engine/loader.h"

namespace tolven {

namespace {

static_assert(sizeof(RecordIndex::Entry) == 56);
// Entries taken from a region are never destroyed one by one.
static_assert(std::is_trivially_destructible_v<RecordIndex::Entry>);

// The hash of a run of bytes: 16 bytes at a time, each pair of 8-byte words multiplied into
// 128 bits and folded (the scheme of the wyhash family).
__extension__ using Wide = unsigned __int128;

// Two sets of constants (odd, with about as many bits set as clear) for two independent hashes.
constexpr std::uint64_t kSecrets[2][4] = {
    {0xa0761d6478bd642fu, 0xe7037ed1a0b428dbu, 0x8ebc6af09c88c6e3u, 0x589965cc75374cc3u},
    {0x1d8e4e27c47d124fu, 0x9e3779b97f4a7c15u, 0xd6e8feb86659fd93u, 0xc2b2ae3d27d4eb4fu}};

// Leaves the low half of the 128-bit product in `a` and the high half in `b`.
inline void multiply(std::uint64_t& a, std::uint64_t& b) {
  const Wide product = static_cast<Wide>(a) * b;
  a = static_cast<std::uint64_t>(product);
  b = static_cast<std::uint64_t>(product >> 64);
}

inline std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
  multiply(a, b);
  return a ^ b;
}

// Copied with memcpy because `p` may have any alignment. The value follows the machine's byte
// order, and so do the prints.
inline std::uint64_t read8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Widened to 64 bits so that the caller can shift it left by 32 without losing bits.
inline std::uint64_t read4(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint64_t hashBytes(const char* p, std::size_t n, std::uint64_t seed,
                        const std::uint64_t (&secret)[4]) {
  seed ^= fold(seed ^ secret[0], secret[1]);
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (n <= 16) {
    if (n >= 4) {
      // Four reads that overlap cover 4 to 16 bytes without a loop. For n = 10 the step is 4, and
      // the reads start at 0, 4, 6 and 2; for n = 16 the step is 8, and they start at 0, 8, 12 and
      // 4.
      const std::size_t step = (n >> 3) << 2;
      a = (read4(p) << 32) | read4(p + step);
      b = (read4(p + n - 4) << 32) | read4(p + n - 4 - step);
    } else if (n > 0) {
      // First, middle and last byte cover lengths 1 to 3; for n = 2 the last one is taken twice.
      a = (static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
          (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n >> 1])) << 8) |
          static_cast<unsigned char>(p[n - 1]);
    }
  } else {
    std::size_t left = n;
    if (left > 48) {
      // Three lanes that do not wait for each other's products take 48 bytes a round. The loop
      // stops with 1 to 48 bytes left, so the steps below still have a tail to read.
      std::uint64_t second = seed;
      std::uint64_t third = seed;
      do {
        seed = fold(read8(p) ^ secret[1], read8(p + 8) ^ seed);
        second = fold(read8(p + 16) ^ secret[2], read8(p + 24) ^ second);
        third = fold(read8(p + 32) ^ secret[3], read8(p + 40) ^ third);
        p += 48;
        left -= 48;
      } while (left > 48);
      seed ^= second ^ third;
    }
    while (left > 16) {
      seed = fold(read8(p) ^ secret[1], read8(p + 8) ^ seed);
      p += 16;
      left -= 16;
    }
    // The last 16 bytes, which may overlap the ones before.
    a = read8(p + left - 16);
    b = read8(p + left - 8);
  }
  a ^= secret[1];
  b ^= seed;
  multiply(a, b);
  // The length goes in here because the reads above can hide it: "a" and "aa" both give a =
  // 0x616161 and differ only by `n`.
  return fold(a ^ secret[0] ^ n, b ^ secret[1]);
}

}  // namespace

// Numbers run from 1 in the order in which texts are first met; 0 is kept for "no text". names_
// points at the key inside texts_ instead of copying it, so an entry must not leave texts_ while
// names_ is in use.
std::uint32_t RecordKeys::textNumber(const std::string& text) {
  if (text.empty()) return 0;
  const auto [at, added] = texts_.try_emplace(text, static_cast<std::uint32_t>(texts_.size() + 1));
  if (added) names_.push_back(&at->first);
  return at->second;
}

// The line count seeds both hashes, so it is part of the print along with the bytes.
LinesPrint linesPrint(std::string_view text, std::size_t lineCount) {
  return {hashBytes(text.data(), text.size(), lineCount, kSecrets[0]),
          hashBytes(text.data(), text.size(), lineCount ^ 0x2545f4914f6cdd1du, kSecrets[1])};
}

LinesPrint linesPrint(const Record& record, std::string& scratch) {
  std::string_view text = record.text();
  if (text.empty()) {
    // The lines one after another, each but the last followed by a line end, as text() gives
    // them for a record that stands joined in the buffer.
    scratch.clear();
    for (std::size_t k = 0; k < record.lineCount(); ++k) {
      if (k > 0) scratch += '\n';
      scratch += record.line(k);
    }
    text = scratch;
  }
  return linesPrint(text, record.lineCount());
}

// The size is rounded up to whole 2 MiB pages, since aligned_alloc wants a multiple of the
// alignment: 3 MiB becomes 4 MiB. Returns null when there is no memory; the caller gives the block
// back with freeLarge.
void* allocateLarge(std::size_t bytes) {
  constexpr std::size_t kPage = std::size_t{2} << 20;
  bytes = (bytes + kPage - 1) / kPage * kPage;
  void* memory = std::aligned_alloc(kPage, bytes);
  // Only a wish: where the system has no such pages, the memory is used as it is.
  if (memory != nullptr) madvise(memory, bytes, MADV_HUGEPAGE);
  return memory;
}

void freeLarge(void* memory) {
  std::free(memory);
}

// The first 8 blocks are allocated singly, so a small index does not take a whole 2 MiB region;
// later ones are cut from regions. ownBlocks_ or regions_ owns the memory, and blocks_ gets a
// plain pointer.
RecordIndex::Entry* RecordIndex::newBlock() {
  constexpr std::size_t kOwnBlocks = 8;
  constexpr std::size_t kRegionBytes = std::size_t{2} << 20;
  constexpr std::size_t kBlocksInRegion = kRegionBytes / (kBlock * sizeof(Entry));
  static_assert(kBlocksInRegion > 0);
  if (blocks_.size() < kOwnBlocks) {
    ownBlocks_.push_back(std::make_unique<Entry[]>(kBlock));
    return ownBlocks_.back().get();
  }
  if (regions_.empty() || regionBlocks_ == kBlocksInRegion) {
    void* region = allocateLarge(kRegionBytes);
    if (region == nullptr) throw std::bad_alloc();
    regions_.emplace_back(region);
    regionBlocks_ = 0;
  }
  Entry* block = static_cast<Entry*>(regions_.back().get()) + regionBlocks_ * kBlock;
  ++regionBlocks_;
  for (std::size_t k = 0; k < kBlock; ++k) new (block + k) Entry();
  return block;
}

// Stores the key only; the caller must enter the position in a table. Afterwards size_ is the new
// entry's position plus one, the very value that the tables hold. The mask test needs kBlock to be
// a power of two.
RecordIndex::Entry& RecordIndex::append(const RecordKey& key) {
  if ((size_ & (kBlock - 1)) == 0) blocks_.push_back(newBlock());
  Entry& entry = at_(size_);
  entry.number = key.number;
  entry.text = key.text;
  entry.kind = key.kind;
  if (key.unnumbered) entry.marks = kUnnumbered;
  ++size_;
  return entry;
}

// Returns the entry of `key` and whether it is new; an entry already there is left unchanged.
std::pair<RecordIndex::Entry*, bool> RecordIndex::add(const RecordKey& key) {
  if (tableOf(key) != nullptr) {
    Table& table = byNumber_[key.kind == RecordKind::kFamily ? 1 : 0];
    // A number within reach of the table: it grows up to four times the entries (or those
    // expected) and 4096 more.
    const std::uint64_t reach = 4 * (static_cast<std::uint64_t>(std::max(size_, expected_)) + 1024);
    // The limit keeps one huge number from blowing up the table: with nothing stored or expected
    // the reach is 4096, so number 5000 goes to the hash table; with 300 entries it is 5296, and
    // 5000 fits.
    if (key.number < table.size() || key.number < reach) {
      const std::size_t number = static_cast<std::size_t>(key.number);
      if (number >= table.size()) {
        table.resize(
            std::max<std::size_t>(number + 1, std::min<std::uint64_t>(2 * table.size(), reach)));
        // Each time the table has doubled: the entries of the hash table that it reaches then.
        std::size_t& taken = takenAt_[key.kind == RecordKind::kFamily ? 1 : 0];
        // Each move goes through the whole waiting list and may rebuild the hash table, hence only
        // after a doubling.
        if (numberedHashed_ && table.size() >= 2 * taken) {
          takeIntoTables();
          taken = table.size();
        }
      }
      if (table[number] != 0) return {&at_(table[number] - 1), false};
      // A number hashed while it was out of reach may not have moved yet. Without this look-up it
      // would be added a second time.
      if (numberedHashed_) {
        if (Entry* hashed = findHashed(key)) return {hashed, false};
      }
      Entry& entry = append(key);
      entry.marks |= kByNumber;
      table[number] = static_cast<std::uint32_t>(size_);
      return {&entry, true};
    }
  }
  // Growing comes first because it changes mask_. At most half the slots are filled (32 of 64), so
  // the probe below always meets a free one.
  if (2 * (hashed_ + 1) > slots_.size()) grow();
  const std::uint64_t h = hashOf(key);
  std::size_t at = h & mask_;
  for (;; at = (at + 1) & mask_) {
    const std::uint64_t slot = slots_[at];
    if (slot == 0) break;
    // The upper half of a slot holds hash bits, which spares most reads of entries that do not
    // match.
    if ((slot >> 32) == (h >> 32)) {
      Entry& entry = at_(static_cast<std::uint32_t>(slot) - 1);
      if (entry.has(key)) return {&entry, false};
    }
  }
  Entry& entry = append(key);
  ++hashed_;
  if (tableOf(key) != nullptr) {
    numberedHashed_ = true;
    numberedInHash_.push_back(static_cast<std::uint32_t>(size_ - 1));
  }
  slots_[at] = (h & 0xFFFFFFFF00000000u) | size_;
  return {&entry, true};
}

// Moves hashed entries whose number a table now covers and packs the others to the front of the
// list. The table's place is free, as add looks in both before it appends.
void RecordIndex::takeIntoTables() {
  std::size_t left = 0;
  for (const std::uint32_t k : numberedInHash_) {
    Entry& entry = at_(k);
    Table& table = byNumber_[entry.kind == RecordKind::kFamily ? 1 : 0];
    if (entry.number < table.size()) {
      table[static_cast<std::size_t>(entry.number)] = k + 1;
      entry.marks |= kByNumber;
      --hashed_;
    } else {
      numberedInHash_[left++] = k;
    }
  }
  if (left == numberedInHash_.size()) return;
  numberedInHash_.resize(left);
  numberedHashed_ = left > 0;
  // The hash table without the entries that moved.
  rehash(slots_.size());
}

// Makes room for `count` hashed entries at half load, in a power of two: 100 gives 256 slots. It
// never shrinks the table.
void RecordIndex::reserve(std::size_t count) {
  std::size_t size = 64;
  while (size < 2 * count) size *= 2;
  if (size > slots_.size()) rehash(size);
}

void RecordIndex::grow() {
  rehash(std::max<std::size_t>(64, 2 * slots_.size()));
}

// `size` must be a power of two, because mask_ picks the slot.
void RecordIndex::rehash(std::size_t size) {
  slots_.assign(size, 0);
  mask_ = size - 1;
  for (std::size_t k = 0; k < size_; ++k) {
    if ((at_(k).marks & kByNumber) == 0) place(hashOf(at_(k).key()), k);
  }
}

// Compares no keys: the entries are known to differ, and a free slot must exist.
void RecordIndex::place(std::uint64_t h, std::size_t k) {
  std::size_t at = h & mask_;
  while (slots_[at] != 0) at = (at + 1) & mask_;
  slots_[at] = (h & 0xFFFFFFFF00000000u) | (k + 1);
}

// Expects the slot to stand at the first individual and puts it back there after looking from the
// file's start. Offset 0 leaves no room for an earlier record.
bool startsAtFirstIndividual(GedFileSlot& slot) {
  const RecordPlace individual = nextRecordPlace(slot);
  if (individual.offset == 0) return true;
  // The lines of the head are passed over without a word and without looking at the keyboard:
  // the command has not begun its walk yet.
  SilentConsole quiet;
  bool first = false;
  if (positionSlot(slot, kFileStart)) {
    if (isRecordHead(slot.currentLine()) ||
        readToRecordLine(quiet, slot) == RecordLineRead::kFound) {
      first = nextRecordPlace(slot).offset == individual.offset;
    }
  }
  positionSlot(slot, individual);
  return first;
}

void sayTwice(Console& console, const GedFileSlot& slot) {
  sayTwice(console, slot.record().id(), slot);
}

void sayTwice(Console& console, std::string_view id, const GedFileSlot& slot) {
  console.say<"%s occurs twice in %s; only the first is compared\n">(id, slot.displayName);
}

// False means the end of the file or a failed load alike; the caller tells them apart with
// checkReadError.
bool RecordScan::next(ScannedRecord& record) {
  std::uint64_t extent = 0;
  record.loaded = !skimRecord(file_, noteLinesRead_, record.skimmed);
  if (!record.loaded) {
    // Most records: their lines as the file holds them.
    if (followingKnown_) {
      // The previous call has already made this key from the same head line.
      record.key = following_;
    } else {
      keys_.ofHeadLine(record.skimmed.head, record.key);
    }
    record.place = record.skimmed.place;
    record.print = linesPrint(record.skimmed.text, record.skimmed.lineCount);
    extent = record.skimmed.extent;
  } else {
    // Taken before the load, which moves the file on to the next record; the extent is the
    // difference of the two places.
    record.place = nextRecordPlace(file_);
    if (loadRecord(loads_, file_, noteLinesRead_)) return false;
    const Record& loaded = file_.record();
    record.key = keys_.of(loaded);
    record.print = linesPrint(loaded, scratch_);
    extent = nextRecordPlace(file_).offset - record.place.offset;
  }
  record.extent = static_cast<std::uint32_t>(std::min<std::uint64_t>(extent, UINT32_MAX));
  // The next record's first line is read already.
  followingKnown_ = keys_.ofHeadLine(file_.currentLine(), following_);
  return true;
}

bool indexFile2(Console& console, GedFileSlot& file2, File2Index& index) {
  // Cleared first, so that an index whose reading was broken off does not pass for a built one.
  index.built = false;
  Console& loads = index.loadConsole != nullptr ? *index.loadConsole : console;
  index.built = indexFile(console, file2, index.keys, index.records, index.noteLinesRead, loads);
  return index.built;
}

bool indexFile(Console& console, GedFileSlot& file, RecordKeys& keys, RecordIndex& records,
               bool noteLinesRead, Console& loads) {
  records.clear();
  // Most records are a few hundred bytes.
  records.expect(static_cast<std::size_t>(std::min<std::uint64_t>(file.fileSize / 256, 1u << 24)));
  if (!positionSlot(file, kFileStart)) {
    checkReadError(console, file);
    return false;
  }
  RecordScan scan(file, keys, noteLinesRead, loads);
  ScannedRecord record;
  for (;;) {
    if (checkAbort(console)) return false;
    if (!scan.next(record)) break;
    // The next record's slot is asked for while this one is being added, ahead of its own look-up.
    if (const RecordKey* following = scan.following()) records.prefetchSlot(*following);
    const auto [entry, added] = records.add(record.key);
    if (!added) {
      // The mark on the first entry limits the message to one per identifier, even when three
      // records share it. The entry keeps the first record's place and print.
      if ((entry->marks & RecordIndex::kTwiceInFile2) == 0) {
        entry->marks |= RecordIndex::kTwiceInFile2;
        sayTwice(console, record.id(file), file);
      }
      continue;
    }
    entry->place = record.place;
    entry->print = record.print;
    entry->extent = record.extent;
  }
  return !checkReadError(console, file);
}

}  // namespace tolven
