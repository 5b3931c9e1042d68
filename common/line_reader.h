// The one bounded line reader: a text file read in pieces of at most one buffer, so that
// neither a long line nor a long file is ever held whole. A line ends at LF, a CR right
// before it belonging to the line end; the text ends at the end of the file, or at an
// end-of-file mark when the reader is given one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

struct LineReader {
  int fd = -1;
  int endMark = -1;     // a character 0 to 255 that ends the text, or -1
  int error = 0;        // the first failure, an errno value; the reader then gives no more
  bool done = false;    // the text's end has been reached
  bool atMark = false;  // it ended at the mark, which is at `start`
  bool inLine = false;  // a piece of the current line has been given
  bool inText = false;  // the text is the buffer's, given by OpenTextReader; no file
  size_t start = 0, end = 0;
  char buffer[65536];

  LineReader() = default;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();
};

// How a piece leaves its line: more of it follows, it ended at LF (with or without a CR),
// or the text ended behind it (the end of the file, a lone CR there, or the mark).
enum class LineEnd { none, newline, endOfText };

// Opens path for reading: 0 or the errno value.
int OpenLineReader(LineReader& reader, const std::string& path, int endMark = -1);

// Reads `text`, held in the reader's buffer, as if it were a file's: no system call is
// made. 0, or EFBIG when the text is longer than the buffer.
int OpenTextReader(LineReader& reader, std::string_view text);

// Opens path for reading only when it is a regular file. The open does not wait: a named
// pipe would block until some writer came. `kind` is the file's type (S_IFMT bits) when it
// is there but no regular file (the reader is then closed and the result EINVAL); a
// directory gives EISDIR.
int OpenRegularFile(LineReader& reader, const std::string& path, mode_t& kind);

// The next piece of the current line, without its line end. False when no line is left
// (or reader.error is set).
bool NextLinePiece(LineReader& reader, std::string_view& piece, LineEnd& end);

// After the text ended at the mark: the bytes from the mark to the end of the file, in
// pieces, as they stand. False when none are left.
bool NextRawPiece(LineReader& reader, std::string_view& piece);

// One whole line, keeping at most `keep` characters. When the line is longer, `cut` is set
// and the reader stops right there: the rest is never read.
struct BoundedLine {
  std::string text;
  LineEnd end = LineEnd::none;
  bool cut = false;
};
bool NextBoundedLine(LineReader& reader, BoundedLine& line, size_t keep);

// Closes the file; 0 or the errno value of the first failure of the whole read.
int CloseLineReader(LineReader& reader);
