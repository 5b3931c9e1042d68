// The small console layer: the screen is an output stream, the keyboard an input stream.
// Programs take a Console so that tests can drive a whole run from memory.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

struct Console {
  std::istream& in;
  std::ostream& out;
  bool inIsTerminal = false;
  bool outIsTerminal = false;
  int inFd = -1;  // the keyboard's descriptor for the single-key wait; -1 when there is none
  std::ostream* err = nullptr;  // where a last message goes when the screen cannot take it
  std::string typedAhead = {};  // keys the key wait read that belong to the next answers
};

// How much of a typed line or word is kept; the rest is read and passed over, so that a
// line of any length, or input that never ends, is never held whole.
inline constexpr size_t lineKeep = 4096;
inline constexpr size_t wordKeep = 4096;

// Clears the screen when the screen is a terminal; writes nothing otherwise.
void ClearScreen(Console& console);

// Reads one typed line without its line end (a CR before the LF is dropped too), keeping
// at most its first lineKeep characters. Returns false at the end of the input.
bool ReadLine(Console& console, std::string& line);

// Passes over blanks, control characters and line ends, takes the word that follows and
// drops the rest of its line. A word longer than wordKeep characters is given as the empty
// word, which no caller takes for a number. nullopt at the end of the input.
std::optional<std::string> ReadWord(Console& console);
