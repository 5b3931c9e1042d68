#include "common/text.h"

#include <algorithm>

std::string PrintableText(std::string_view text, size_t limit) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (out.size() >= limit) {
      out += "...";
      break;
    }
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string ShownName(std::string_view name) { return PrintableText(name, shownNameLimit); }

namespace {
// Columns on the screen: each UTF-8 character takes one, as the letters of a designator do.
size_t Columns(std::string_view text) {
  size_t columns = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++columns;
  return columns;
}

// The end of the word at the start of `rest`: its first blank outside a quoted text, so that
// what a message quotes from a file or an answer ("  101.57143  Period") is never broken,
// its blanks being part of what was found. A quote that is not closed groups nothing.
size_t WordEnd(std::string_view rest) {
  bool quoted = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '"')
      quoted = !quoted;
    else if (rest[i] == ' ' && !quoted)
      return i;
  }
  return quoted ? std::min(rest.find(' '), rest.size()) : rest.size();
}

// The bytes of the first `columns` characters of text.
size_t BytesOfColumns(std::string_view text, size_t columns) {
  size_t at = 0;
  for (; at < text.size(); ++at)
    if ((static_cast<unsigned char>(text[at]) & 0xc0) != 0x80 && columns-- == 0) break;
  return at;
}

// One line, without its line end, broken where it is too wide. A break takes the place of
// the blanks it falls at; the other blanks are kept as they were, and trailing blanks too
// unless they would pass the last column, where they would only begin an empty line. A
// word too wide for an indented line (a long name) begins a line at the first column, the
// line's own indent left out for it, and one wider than the screen is broken at the last
// column, as an 80-column terminal would show it: no line is wider, and no short word is
// left beside a name that the screen would wrap.
void FitLine(std::string_view line, std::string& out) {
  const size_t indentEnd = line.find_first_not_of(' ');
  if (Columns(line) <= screenColumns || indentEnd == std::string_view::npos) {
    out += line;  // it fits, or it is blanks alone
    return;
  }
  const std::string_view indent = line.substr(0, indentEnd);
  std::string_view rest = line.substr(indentEnd);
  size_t column = 0;
  bool first = true;
  while (!rest.empty()) {
    size_t wordStart = rest.find_first_not_of(' ');
    std::string_view gap = rest.substr(0, wordStart);
    if (wordStart == std::string_view::npos) {  // trailing blanks
      if (column + gap.size() <= screenColumns) out += gap;
      break;
    }
    rest.remove_prefix(wordStart);
    std::string_view word = rest.substr(0, WordEnd(rest));
    rest.remove_prefix(word.size());
    size_t wordColumns = Columns(word);
    if (!first && column + gap.size() + wordColumns <= screenColumns) {
      out += gap;
      column += gap.size();
    } else {
      // The word begins a line, indented as the line was unless it is too wide for that.
      if (!first) out += '\n';
      column = 0;
      if (indent.size() + wordColumns <= screenColumns) {
        out += indent;
        column = indent.size();
      }
    }
    while (column + wordColumns > screenColumns) {
      size_t room = column < screenColumns ? screenColumns - column : 0;
      size_t piece = BytesOfColumns(word, room);
      out += word.substr(0, piece);
      out += '\n';
      word.remove_prefix(piece);
      wordColumns -= room;
      column = 0;
    }
    out += word;
    column += wordColumns;
    first = false;
  }
}
}  // namespace

std::string FitLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  while (true) {
    size_t end = text.find('\n');
    FitLine(text.substr(0, end), out);
    if (end == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(end + 1);
  }
  return out;
}

std::string_view TrimBlanks(std::string_view text, const char* blanks) {
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}
