// The records of a file by their kind and number, wherever they stand in it: what the
// comparison pairs records by, the order its streaming walk needs, and the index of file 2
// that it works with when a file does not hold its records in that order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/record.h"
#include "engine/slot.h"

namespace tolven {

class Console;

/// The place of a file's very start: a walk positioned there loads the file's first record,
/// whatever its kind, and passes over the header before it.
inline constexpr RecordPlace kFileStart{0, 0};

/// The order in which the streaming walk of the comparison meets records: individuals, then
/// families, then records of any other kind, each in ascending number, and the end mark after
/// everything. Two records pair when their keys are equal. Individuals and families pair by
/// their number, whatever the letters around it ("I12" with "P12" and "12"), or by their
/// identifier when it has no digit; a record of another kind pairs with the record of the same
/// tag and identifier (a source with a source, never with a note; the notes "NI2" and "HI2"
/// that one program writes for individual 2 are two records). A file is in order when the
/// keys of its records ascend strictly.
struct WalkKey {
  bool endMark = false;
  RecordKind kind = RecordKind::kIndividual;
  RecordNumber number = 0;
  bool unnumbered = false;
  /// For a record of another kind its tag, "\n" and its identifier; for an individual or a
  /// family whose identifier has no digit, "\n" and the identifier. Otherwise empty.
  std::string text;

  auto operator<=>(const WalkKey&) const = default;

  void set(const Record& record) {
    set(record.isEndMark(), record.kind(), record.number(), record.numbered(), record.tag(),
        record.id());
  }
  void set(const RecordHead& head) {
    set(false, head.kind, head.number, head.numbered, head.tag, head.id);
  }

 private:
  void set(bool end, RecordKind k, RecordNumber n, bool numbered, std::string_view tag,
           std::string_view id) {
    endMark = end;
    kind = k;
    number = n;
    unnumbered = !numbered;
    text.clear();
    if (kind == RecordKind::kOther) text.assign(tag);
    if (kind == RecordKind::kOther || unnumbered) {
      text += '\n';
      text += id;
    }
  }
};

/// A record's key in the index: its kind, its number and, where the walk key has a text, that
/// text as a small number (the same text gets the same number in both files).
struct RecordKey {
  RecordNumber number = 0;
  std::uint32_t text = 0;  ///< 0 for none
  RecordKind kind = RecordKind::kIndividual;
  bool unnumbered = false;  ///< the identifier has no digit (the text tells the keys apart)
  bool operator==(const RecordKey&) const = default;
};

/// Makes the keys of records, numbering their texts as it meets them.
class RecordKeys {
 public:
  RecordKey of(const Record& record) {
    scratch_.set(record);
    return made();
  }
  /// The key of the record that `line` begins; false for a line that begins none.
  bool ofHeadLine(std::string_view line, RecordKey& key) {
    if (!isRecordHead(line)) return false;
    scratch_.set(readRecordHead(line));
    key = made();
    return true;
  }
  /// True when `a` comes before `b` in the order of the walk in step (WalkKey's).
  bool before(const RecordKey& a, const RecordKey& b) const {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.number != b.number) return a.number < b.number;
    if (a.unnumbered != b.unnumbered) return b.unnumbered;
    return textOf(a.text) < textOf(b.text);
  }

 private:
  RecordKey made() {
    return {scratch_.number, textNumber(scratch_.text), scratch_.kind, scratch_.unnumbered};
  }
  std::uint32_t textNumber(const std::string& text);
  const std::string& textOf(std::uint32_t text) const {
    static const std::string kNone;
    return text == 0 ? kNone : *names_[text - 1];
  }

  WalkKey scratch_;
  std::unordered_map<std::string, std::uint32_t> texts_;
  std::vector<const std::string*> names_;  ///< the texts by their numbers (from 1)
};

/// A fingerprint of a record's lines as they are loaded: records with the same lines have the
/// same one, and two records with other lines the same one only by a chance of one in 2^128
/// (two independent hashes of 64 bits of the lines' text, each with its length and the count of
/// lines).
struct LinesPrint {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  bool operator==(const LinesPrint&) const = default;
};

/// The fingerprint of the lines whose text (each line but the last followed by "\n") is `text`.
LinesPrint linesPrint(std::string_view text, std::size_t lineCount);
/// The fingerprint of a loaded record's lines; `scratch` is room for a record whose lines do
/// not stand joined in the reader's buffer.
LinesPrint linesPrint(const Record& record, std::string& scratch);

/// Memory for the large tables of an index, in pages of 2 MiB where the system gives them: the
/// look-ups of a walk out of order go all over those tables, and in pages of 4 KiB nearly every
/// one of them would miss the processor's cache of pages too. `bytes` is rounded up to a
/// multiple of 2 MiB; nullptr when there is no memory.
void* allocateLarge(std::size_t bytes);
void freeLarge(void* memory);

/// An allocator that takes a vector of 1 MiB or more from allocateLarge.
template <class T>
struct LargeAllocator {
  using value_type = T;
  static constexpr std::size_t kLarge = std::size_t{1} << 20;
  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) {}  // NOLINT: converts as allocators do
  T* allocate(std::size_t n) {
    if (n * sizeof(T) < kLarge) return static_cast<T*>(::operator new(n * sizeof(T)));
    void* memory = allocateLarge(n * sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* p, std::size_t n) {
    if (n * sizeof(T) < kLarge) {
      ::operator delete(p);
    } else {
      freeLarge(p);
    }
  }
  template <class U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};

/// The records of a file by key, each key once: where its first record stands, the fingerprint
/// of that record's lines and a few marks. Memory: the entries, 56 bytes each, in the order in
/// which they were added (in blocks of 4096, which never move); for the individuals and the
/// families of a file that numbers them without large gaps (nearly every file), a table for
/// each of the two kinds by number, 4 bytes for each number up to the highest (at most four
/// times the count of entries and 4096 more); for every other key a hash table of 8-byte slots,
/// at most half of them in use (16 to 32 bytes for each such entry).
class RecordIndex {
 public:
  struct Entry {
    RecordPlace place;
    LinesPrint print;
    // The key, laid out flat, and the bytes from the record's first line to the line that ends
    // it (0 when unknown): 56 bytes in all.
    RecordNumber number = 0;
    std::uint32_t text = 0;
    std::uint32_t extent = 0;
    RecordKind kind = RecordKind::kIndividual;
    std::uint8_t marks = 0;

    RecordKey key() const { return {number, text, kind, (marks & kUnnumbered) != 0}; }
    bool has(const RecordKey& k) const {
      return number == k.number && text == k.text && kind == k.kind;
    }
  };
  /// Marks that the comparison sets on entries.
  static constexpr std::uint8_t kMetInFile1 = 1;    ///< file 1 has met a record of this key
  static constexpr std::uint8_t kTwiceInFile1 = 2;  ///< said: file 1 has the key twice
  static constexpr std::uint8_t kTwiceInFile2 = 4;  ///< said: file 2 has the key twice
  static constexpr std::uint8_t kPartnerOfNew = 8;  ///< the key of a new record of file 1
  static constexpr std::uint8_t kPassedOver = 16;   ///< passed over without a report
  static constexpr std::uint8_t kUnnumbered = 32;   ///< the key's identifier has no digit
  static constexpr std::uint8_t kByNumber = 64;     ///< found by the table of its kind

  RecordIndex() = default;
  RecordIndex(const RecordIndex&) = delete;
  RecordIndex& operator=(const RecordIndex&) = delete;

  /// The entry of `key`, or nullptr.
  Entry* find(const RecordKey& key) {
    if (const Table* table = tableOf(key)) {
      if (key.number < table->size()) {
        const std::uint32_t k = (*table)[static_cast<std::size_t>(key.number)];
        if (k != 0) return &at_(k - 1);
      }
      // Not in the table: in the hash table only when some of its kind went there.
      if (!numberedHashed_) return nullptr;
    }
    return findHashed(key);
  }
  /// The entry of `key`, added when there is none (then the second value is true).
  std::pair<Entry*, bool> add(const RecordKey& key);
  /// Room for `count` entries in the hash table without growing.
  void reserve(std::size_t count);
  /// About how many entries are to come (from the file's size): the tables by number then
  /// reach that far from the first entry on, so that a file whose records come in no number
  /// order keeps its individuals and families out of the hash table.
  void expect(std::size_t count) { expected_ = count; }

  std::size_t size() const { return size_; }
  /// Entry k, counted from 0 in the order in which they were added.
  Entry& at(std::size_t k) { return at_(k); }
  const Entry& at(std::size_t k) const { return blocks_[k >> kBlockBits][k & (kBlock - 1)]; }

  void clear() {
    blocks_.clear();
    ownBlocks_.clear();
    regions_.clear();
    regionBlocks_ = 0;
    slots_.clear();
    size_ = 0;
    mask_ = 0;
    for (auto& table : byNumber_) table.clear();
    numberedHashed_ = false;
    numberedInHash_.clear();
    takenAt_[0] = takenAt_[1] = 0;
    hashed_ = 0;
    expected_ = 0;
  }
  /// The bytes it holds.
  std::size_t memory() const {
    return blocks_.size() * kBlock * sizeof(Entry) + slots_.capacity() * sizeof(std::uint64_t) +
           (byNumber_[0].capacity() + byNumber_[1].capacity()) * sizeof(std::uint32_t);
  }

  // A walk that knows the next key while it still works on a record asks the memory for what
  // the look-up of that key will read: first its slot of the table, later (once the slot is
  // there) its entry. The look-ups of a file out of order go all over the index.
  [[gnu::always_inline]] void prefetchSlot(const RecordKey& key) const {
    if (const Table* table = tableOf(key)) {
      if (key.number < table->size()) {
        __builtin_prefetch(table->data() + key.number);
        return;
      }
    }
    if (!slots_.empty()) __builtin_prefetch(&slots_[hashOf(key) & mask_]);
  }
  [[gnu::always_inline]] void prefetchEntry(const RecordKey& key) const {
    std::uint32_t k = 0;
    if (const Table* table = tableOf(key); table != nullptr && key.number < table->size()) {
      k = (*table)[static_cast<std::size_t>(key.number)];
    } else if (!slots_.empty()) {
      k = static_cast<std::uint32_t>(slots_[hashOf(key) & mask_]);
    }
    if (k == 0) return;
    // The key, the fingerprint and the marks, which may stand in two lines of the cache.
    const char* entry = reinterpret_cast<const char*>(&at(k - 1));
    __builtin_prefetch(entry + offsetof(Entry, print));
    __builtin_prefetch(entry + offsetof(Entry, marks));
  }

 private:
  static constexpr std::size_t kBlockBits = 12;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;

  /// The table by number for the key, or nullptr for a key of no table's kind.
  using Table = std::vector<std::uint32_t, LargeAllocator<std::uint32_t>>;
  const Table* tableOf(const RecordKey& key) const {
    if (key.text != 0 || key.kind == RecordKind::kOther) return nullptr;
    return &byNumber_[key.kind == RecordKind::kFamily ? 1 : 0];
  }
  Entry* findHashed(const RecordKey& key) {
    if (slots_.empty()) return nullptr;
    const std::uint64_t h = hashOf(key);
    for (std::size_t at = h & mask_;; at = (at + 1) & mask_) {
      const std::uint64_t slot = slots_[at];
      if (slot == 0) return nullptr;
      // The entry is looked at only when the slot's part of the key's hash agrees.
      if ((slot >> 32) == (h >> 32)) {
        Entry& entry = at_(static_cast<std::uint32_t>(slot) - 1);
        if (entry.has(key)) return &entry;
      }
    }
  }
  /// A new entry for `key`, the last one.
  Entry& append(const RecordKey& key);
  static std::uint64_t hashOf(const RecordKey& key) {
    std::uint64_t h = key.number ^ (static_cast<std::uint64_t>(key.text) << 40) ^
                      (static_cast<std::uint64_t>(key.kind) << 62);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53u;
    return h ^ (h >> 33);
  }
  Entry& at_(std::size_t k) { return blocks_[k >> kBlockBits][k & (kBlock - 1)]; }
  void grow();
  void rehash(std::size_t size);
  /// Moves the individuals and families of the hash table that a table now reaches into it.
  void takeIntoTables();
  /// Puts entry k into the table (which has room) at the first free slot for `h`.
  void place(std::uint64_t h, std::size_t k);

  /// A new block of entries: the first few on their own, the others from regions of 2 MiB.
  Entry* newBlock();

  struct RegionFree {
    void operator()(void* memory) const { freeLarge(memory); }
  };
  /// The blocks of entries, and the memory that holds them: the first few blocks each on their
  /// own (a small file takes no more), then several blocks from each region.
  std::vector<Entry*> blocks_;
  std::vector<std::unique_ptr<Entry[]>> ownBlocks_;
  std::vector<std::unique_ptr<void, RegionFree>> regions_;
  std::size_t regionBlocks_ = 0;  ///< the blocks taken from the last region
  std::size_t size_ = 0;
  std::size_t expected_ = 0;  ///< the entries to come, as expect() was told
  /// The key's hash's upper half and 1 + the entry's index; 0 for an empty slot.
  std::vector<std::uint64_t, LargeAllocator<std::uint64_t>> slots_;
  std::size_t mask_ = 0;
  std::size_t hashed_ = 0;  ///< the entries in the hash table
  /// The tables by number of the individuals and of the families: 1 + the entry's index, 0
  /// for a number that the index does not hold (or holds in the hash table).
  std::vector<std::uint32_t, LargeAllocator<std::uint32_t>> byNumber_[2];
  /// Some individual or family with a number is in the hash table.
  bool numberedHashed_ = false;
  /// Those entries, by their index: a table that grows takes in the ones it then reaches (a
  /// file out of order may begin with records of high numbers), so that the look-ups of the
  /// numbers in reach need not look into the hash table too.
  std::vector<std::uint32_t> numberedInHash_;
  std::size_t takenAt_[2] = {0, 0};  ///< the size of each table when it last took them in
};

/// File 2 as the comparison reads it when its records are not in number order.
struct File2Index {
  RecordKeys keys;
  RecordIndex records;
  bool built = false;
  /// For the loads of the index scan: the NOTE setting of the command, and the console that
  /// is told what the loader has to say (the console of the command when none is given).
  bool noteLinesRead = true;
  Console* loadConsole = nullptr;
};

/// True when the slot, which stands at its first individual (after a rewind), has no record
/// before it: the file's first record is that individual. Reads the file's head again without
/// a word and leaves the slot where it stood.
bool startsAtFirstIndividual(GedFileSlot& slot);

/// Reads every record of file 2 from the file's first record to its end into `index`, after
/// emptying it: its key, its place and the hash of its lines. A later record with a key that
/// the index has is passed over, said once for each key as "I12 occurs twice in OLD.GED; only
/// the first is compared". Calls checkAbort once per record. False on ESC (its message said)
/// and after a read error (said); true with `index.built` otherwise.
bool indexFile2(Console& console, GedFileSlot& file2, File2Index& index);

/// One record of a file as an index takes it: its key, place, the print of its lines and the
/// bytes up to the next record. Passed over unloaded where the reader allows (skimRecord),
/// loaded otherwise (then it is the slot's record).
struct ScannedRecord {
  RecordKey key;
  RecordPlace place;
  LinesPrint print;
  std::uint32_t extent = 0;
  bool loaded = false;
  SkimmedRecord skimmed;  ///< what the skim gave, when not loaded

  /// The identifier as the file writes it.
  std::string_view id(const GedFileSlot& slot) const {
    return loaded ? std::string_view(slot.record().id()) : readRecordHead(skimmed.head).id;
  }
};

/// A walk over a file's records, from where the slot stands, for an index: each record with
/// its key, and the key of the record after it as soon as its first line tells it (to ask the
/// indexes for its slot while this one is worked on).
class RecordScan {
 public:
  RecordScan(GedFileSlot& file, RecordKeys& keys, bool noteLinesRead, Console& loads)
      : file_(file), keys_(keys), noteLinesRead_(noteLinesRead), loads_(loads) {}

  /// The next record into `record`; false at the end mark.
  bool next(ScannedRecord& record);
  /// The key of the record after the one taken last, when its first line gives one.
  const RecordKey* following() const { return followingKnown_ ? &following_ : nullptr; }

 private:
  GedFileSlot& file_;
  RecordKeys& keys_;
  const bool noteLinesRead_;
  Console& loads_;
  std::string scratch_;
  RecordKey following_;
  bool followingKnown_ = false;
};

/// The same for any file, into `records` with keys made by `keys` (several indexes that share
/// one RecordKeys give the same text the same number); the loads go through `loads`.
bool indexFile(Console& console, GedFileSlot& file, RecordKeys& keys, RecordIndex& records,
               bool noteLinesRead, Console& loads);

/// "ID occurs twice in NAME; only the first is compared" for the record of the slot.
void sayTwice(Console& console, const GedFileSlot& slot);
/// The same for the record of the slot with the identifier `id`.
void sayTwice(Console& console, std::string_view id, const GedFileSlot& slot);

}  // namespace tolven
