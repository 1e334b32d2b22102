// UTF-16 copies of UTF-8 texts, for the tests of files read as UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolven::testutil {

/// The code units of `units` as the bytes of a UTF-16 file in the given byte order.
inline std::string utf16Bytes(std::u16string_view units, bool bigEndian) {
  std::string bytes;
  bytes.reserve(2 * units.size());
  for (const char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

/// The UTF-16 code units of `utf8`, which must be well-formed UTF-8.
inline std::u16string utf16Units(std::string_view utf8) {
  std::u16string units;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t c = size == 1 ? lead : lead & (0x7Fu >> size);
    for (std::size_t k = 1; k < size; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    i += size;
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return units;
}

/// The bytes of a UTF-16 file that holds the text `utf8` (well-formed UTF-8), in the given
/// byte order, with or without a byte order mark. A UTF-8 byte order mark at the start of
/// `utf8` becomes the UTF-16 one.
inline std::string utf16Of(std::string_view utf8, bool bigEndian, bool byteOrderMark = true) {
  std::u16string units = utf16Units(utf8);
  if (byteOrderMark && !units.starts_with(u'\xFEFF')) units.insert(units.begin(), u'\xFEFF');
  return utf16Bytes(units, bigEndian);
}

/// A "tlv.ged" as it is written from the UTF-16 copy of the file that gave `ged`: the CHAR line
/// of its header (before its first record) says UTF-8, the text that the reader gives and the
/// output holds.
inline std::string withUtf8Charset(std::string ged) {
  const std::size_t at = ged.find("\n1 CHAR ");
  if (at == std::string::npos || at > ged.find("\n0 @")) return ged;
  const std::size_t end = ged.find('\n', at + 1);
  return ged.replace(at + 1, end - at - 1, "1 CHAR UTF-8");
}

}  // namespace tolven::testutil
