// printf-style formats, the one way the program lays out its texts: its messages on the screen
// and the lines of its output files alike.
//
// A format is a template argument, read when the program is compiled: `say<"%s - not
// found\n">(key)`. Its conversions are checked against the arguments then (a wrong count or
// kind does not compile), and each call is laid out by code made for its format, as fast as
// a line laid out by hand. The conversions are printf's, shown as printf shows them:
//
//   %s   a text: a C text, a std::string or a std::string_view, up to its first NUL byte (as
//        printf shows a C text), at most `precision` characters
//   %c   a character
//   %d %i %u   an integer of any type, its sign shown when it is negative
//   %%   a "%"
//
// with the flags "-" (padded on the right) and "0" (a number padded with zeros after its sign),
// a width, and for %s a precision, each as digits or as "*" (an int argument before the
// value, a negative width meaning "-"). Length modifiers (h, l, ll, j, z, as PRIu64 gives
// them) are taken and have no effect: an argument's own type tells its size.
#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tolven {

/// A format as a template argument: `say<"%d records\n">(count)`.
template <std::size_t N>
struct FormatText {
  char text[N] = {};
  consteval FormatText(const char (&s)[N]) {  // NOLINT: a literal becomes a format
    for (std::size_t k = 0; k < N; ++k) text[k] = s[k];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

namespace format_detail {

enum class Kind { kText, kPercent, kChar, kString, kNumber };

// A piece of a format: a text to copy, or a conversion with the arguments it takes.
struct Piece {
  Kind kind = Kind::kText;
  std::size_t begin = 0;  // kText: where the text stands in the format, and its length
  std::size_t length = 0;
  bool left = false;
  bool zeros = false;
  int width = 0;
  bool widthArgument = false;
  int precision = -1;  // -1: none
  bool precisionArgument = false;
  std::size_t argument = 0;  // the first argument the conversion takes
};

// Reads the conversion after the "%" at `at` into `piece`; returns where it ends. A format
// with a conversion of another kind does not compile (a consteval function cannot throw).
consteval std::size_t readConversion(std::string_view format, std::size_t at, Piece& piece) {
  auto next = [&]() { return at < format.size() ? format[at] : '\0'; };
  for (;; ++at) {
    if (next() == '-') {
      piece.left = true;
    } else if (next() == '0') {
      piece.zeros = true;
    } else {
      break;
    }
  }
  if (next() == '*') {
    piece.widthArgument = true;
    ++at;
  } else {
    while (next() >= '0' && next() <= '9') piece.width = piece.width * 10 + (format[at++] - '0');
  }
  if (next() == '.') {
    ++at;
    if (next() == '*') {
      piece.precisionArgument = true;
      ++at;
    } else {
      piece.precision = 0;
      while (next() >= '0' && next() <= '9') {
        piece.precision = piece.precision * 10 + (format[at++] - '0');
      }
    }
  }
  while (next() == 'h' || next() == 'l' || next() == 'j' || next() == 'z') ++at;
  const bool precision = piece.precisionArgument || piece.precision >= 0;
  switch (next()) {
    case '%':
      piece.kind = Kind::kPercent;
      if (piece.left || piece.zeros || piece.width != 0 || piece.widthArgument || precision) {
        throw "a %% takes no flag, width or precision";
      }
      break;
    case 'c':
      piece.kind = Kind::kChar;
      if (piece.zeros || precision) throw "a %c takes no 0 flag and no precision";
      break;
    case 's':
      piece.kind = Kind::kString;
      if (piece.zeros) throw "a %s takes no 0 flag";
      break;
    case 'd':
    case 'i':
    case 'u':
      piece.kind = Kind::kNumber;
      if (precision) throw "a number takes no precision";
      break;
    default:
      throw "a conversion that the formatter does not lay out";
  }
  if (piece.left) piece.zeros = false;
  return at + 1;
}

// A format cut into its pieces: room for `Room` of them (a first cutting with no room counts
// them), and the count of arguments they take.
template <std::size_t Room>
struct Cut {
  std::array<Piece, Room> pieces{};
  std::size_t count = 0;
  std::size_t arguments = 0;
};

template <std::size_t Room>
consteval Cut<Room> cut(std::string_view format) {
  Cut<Room> result;
  auto add = [&](const Piece& piece) {
    if (result.count < Room) result.pieces[result.count] = piece;
    ++result.count;
  };
  std::size_t at = 0;
  while (at < format.size()) {
    // Looked for by hand: some compilers do not take string_view::find in a constant
    // expression on a template argument's text.
    std::size_t percent = at;
    while (percent < format.size() && format[percent] != '%') ++percent;
    const std::size_t end = percent;
    if (percent == format.size()) percent = std::string_view::npos;
    if (end > at) {
      Piece text;
      text.begin = at;
      text.length = end - at;
      add(text);
    }
    if (percent == std::string_view::npos) break;
    Piece conversion;
    at = readConversion(format, percent + 1, conversion);
    conversion.argument = result.arguments;
    if (conversion.kind != Kind::kPercent) {
      result.arguments +=
          1 + (conversion.widthArgument ? 1 : 0) + (conversion.precisionArgument ? 1 : 0);
    }
    add(conversion);
  }
  return result;
}

template <FormatText F>
inline constexpr std::size_t kArguments = cut<0>(F.view()).arguments;

template <FormatText F>
inline constexpr auto kPieces = cut<cut<0>(F.view()).count>(F.view()).pieces;

// The text of a %s argument, up to its first NUL byte.
inline std::string_view textOf(const char* text) {
  return text;
}
inline std::string_view textOf(std::string_view text) {
  const std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}
inline std::string_view textOf(const std::string& text) {
  return textOf(std::string_view(text));
}

template <typename T>
concept TextArgument = std::is_convertible_v<const T&, std::string_view> ||
    std::is_convertible_v<const T&, const char*>;

template <typename T>
concept NumberArgument = std::integral<T> && !std::same_as<T, bool>;

// A width or precision given as "*".
template <typename T>
int sizeArgument(const T& value) {
  static_assert(NumberArgument<T>, "a \"*\" takes an integer");
  return static_cast<int>(value);
}

// `text` in a field of `width` characters, padded with blanks on the left or the right.
// The pieces of a format are laid out inline, in the code of its call: each call is then
// as straight as a line laid out by hand.
#define TOLVEN_FORMAT_INLINE [[gnu::always_inline]] inline

template <typename Sink>
TOLVEN_FORMAT_INLINE void putField(Sink& sink, std::string_view text, std::size_t width,
                                   bool left) {
  const std::size_t pad = text.size() < width ? width - text.size() : 0;
  if (pad != 0 && !left) sink.fill(' ', pad);
  sink.append(text);
  if (pad != 0 && left) sink.fill(' ', pad);
}

template <typename Sink, typename T>
TOLVEN_FORMAT_INLINE void putNumber(Sink& sink, const Piece& piece, std::size_t width, bool left,
                                    T value) {
  char digits[std::numeric_limits<unsigned long long>::digits10 + 3];
  char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  std::string_view text(digits, static_cast<std::size_t>(end - digits));
  if (!piece.zeros || left || text.size() >= width) {
    putField(sink, text, width, left);
    return;
  }
  // Zeros after the sign.
  if (text.front() == '-') {
    sink.append("-");
    text.remove_prefix(1);
    --width;
  }
  sink.fill('0', width - text.size());
  sink.append(text);
}

// Lays out piece `P` of the format `F`.
template <FormatText F, Piece P, typename Sink, typename Arguments>
TOLVEN_FORMAT_INLINE void putPiece(Sink& sink, const Arguments& arguments) {
  if constexpr (P.kind == Kind::kText) {
    sink.append(F.view().substr(P.begin, P.length));
  } else if constexpr (P.kind == Kind::kPercent) {
    sink.append("%");
  } else {
    std::size_t at = P.argument;
    int width = P.width;
    bool left = P.left;
    if constexpr (P.widthArgument) {
      width = sizeArgument(std::get<P.argument>(arguments));
      if (width < 0) {
        left = true;
        width = -width;
      }
      ++at;
    }
    int precision = P.precision;
    if constexpr (P.precisionArgument) {
      precision = sizeArgument(std::get<P.argument + (P.widthArgument ? 1 : 0)>(arguments));
      if (precision < 0) precision = -1;
    }
    (void)at;
    constexpr std::size_t valueAt =
        P.argument + (P.widthArgument ? 1 : 0) + (P.precisionArgument ? 1 : 0);
    const auto& value = std::get<valueAt>(arguments);
    using Value = std::remove_cvref_t<decltype(value)>;
    const auto fieldWidth = static_cast<std::size_t>(width);
    if constexpr (P.kind == Kind::kString) {
      static_assert(TextArgument<Value>, "a %s takes a text");
      std::string_view text;
      if constexpr (std::is_convertible_v<const Value&, std::string_view> &&
                    !std::is_pointer_v<std::decay_t<Value>> && !std::is_array_v<Value>) {
        text = textOf(std::string_view(value));
      } else {
        // A C text is read no further than the precision.
        const char* c = value;
        if (precision >= 0) {
          const void* nul = std::memchr(c, '\0', static_cast<std::size_t>(precision));
          text = std::string_view(
              c, nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - c)
                                : static_cast<std::size_t>(precision));
        } else {
          text = c;
        }
      }
      if (precision >= 0 && text.size() > static_cast<std::size_t>(precision)) {
        text = text.substr(0, static_cast<std::size_t>(precision));
      }
      putField(sink, text, fieldWidth, left);
    } else if constexpr (P.kind == Kind::kChar) {
      static_assert(NumberArgument<Value>, "a %c takes a character");
      const char c = static_cast<char>(value);
      putField(sink, std::string_view(&c, 1), fieldWidth, left);
    } else {
      static_assert(NumberArgument<Value>, "a %d, %i or %u takes an integer");
      putNumber(sink, P, fieldWidth, left, value);
    }
  }
}

// A std::string as a place to lay out into.
struct StringSink {
  std::string& text;
  void append(std::string_view piece) { text.append(piece); }
  void fill(char c, std::size_t n) { text.append(n, c); }
};

}  // namespace format_detail

/// Lays out `args` by the format `F` into `sink`, which has append(std::string_view) and
/// fill(char, count).
template <FormatText F, typename Sink, typename... Args>
void formatTo(Sink& sink, const Args&... args) {
  using format_detail::kPieces;
  static_assert(format_detail::kArguments<F> == sizeof...(Args),
                "the format takes another number of arguments");
  const auto arguments = std::forward_as_tuple(args...);
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (format_detail::putPiece<F, kPieces<F>[I]>(sink, arguments), ...);
  }
  (std::make_index_sequence<kPieces<F>.size()>());
}

/// A text laid out in memory the way an output file lays out its lines (write and print), for
/// a part of a file that is written later.
class TextBuffer {
 public:
  void write(std::string_view text) { text_.append(text); }
  template <FormatText F, typename... Args>
  void print(const Args&... args) {
    formatTo<F>(*this, args...);
  }
  /// The parts of a laid-out line, for formatTo.
  void append(std::string_view piece) { text_.append(piece); }
  void fill(char c, std::size_t count) { text_.append(count, c); }

  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

/// The text that the format `F` makes of `args`.
template <FormatText F, typename... Args>
std::string strFormat(const Args&... args) {
  std::string text;
  format_detail::StringSink sink{text};
  formatTo<F>(sink, args...);
  return text;
}

}  // namespace tolven
