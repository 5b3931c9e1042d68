#include "common/console.h"

#include "common/number_read.h"

#include <cstdio>
#include <istream>
#include <ostream>

void ClearScreen(Console& console) {
  if (console.outIsTerminal) console.out << "\x1b[2J\x1b[H" << std::flush;
}

// The next typed character, or EOF; the end of the input is kept in the stream's state.
static int NextTyped(Console& console) {
  if (!console.typedAhead.empty()) {
    auto c = static_cast<unsigned char>(console.typedAhead.front());
    console.typedAhead.erase(0, 1);
    return c;
  }
  std::streambuf* typed = console.in.rdbuf();
  int c = typed ? typed->sbumpc() : std::char_traits<char>::eof();
  if (c == std::char_traits<char>::eof()) {
    console.in.setstate(std::ios::eofbit);
    return EOF;
  }
  return c;
}

bool ReadLine(Console& console, std::string& line) {
  line.clear();
  if (console.typedAhead.empty() && !console.in.good()) return false;
  int c = NextTyped(console);
  if (c == EOF) return false;
  size_t length = 0;
  for (; c != EOF && c != '\n'; c = NextTyped(console), ++length)
    if (line.size() <= lineKeep) line.push_back(static_cast<char>(c));  // one spare for a CR
  if (length == line.size() && !line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > lineKeep) line.resize(lineKeep);
  return true;
}

std::optional<std::string> ReadWord(Console& console) {
  if (console.typedAhead.empty() && !console.in.good()) return std::nullopt;
  int c = NextTyped(console);
  while (c != EOF && IsBlankOrControl(static_cast<char>(c))) c = NextTyped(console);
  if (c == EOF) return std::nullopt;
  std::string word;
  bool tooLong = false;
  for (; c != EOF && !IsBlankOrControl(static_cast<char>(c)); c = NextTyped(console)) {
    if (word.size() < wordKeep)
      word.push_back(static_cast<char>(c));
    else
      tooLong = true;
  }
  while (c != EOF && c != '\n') c = NextTyped(console);
  if (tooLong) word.clear();
  return word;
}
