#include "common/printable_text.h"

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

void FitLine(std::string_view line, std::string& out) {
  if (Columns(line) <= screenColumns) {
    out += line;
    return;
  }
  std::string_view indent = line.substr(0, line.find_first_not_of(' '));
  std::string_view rest = line.substr(indent.size());
  std::string current(indent);
  bool first = true;
  while (true) {
    size_t blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    if (first) {
      current += word;
      first = false;
    } else if (Columns(current) + 1 + Columns(word) <= screenColumns ||
               Columns(indent) + Columns(word) > screenColumns) {
      current += ' ';
      current += word;
    } else {
      out += current;
      out += '\n';
      current.assign(indent);
      current += word;
    }
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  out += current;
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
