#include "common/files.h"

#include "common/file_seam.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

LineReader::~LineReader() { CloseLineReader(*this); }

static void Reset(LineReader& reader, int endMark) {
  CloseLineReader(reader);
  reader.endMark = endMark;
  reader.error = 0;
  reader.done = reader.atMark = reader.inLine = reader.inText = false;
  reader.start = reader.end = 0;
}

int OpenLineReader(LineReader& reader, const std::string& path, int endMark) {
  Reset(reader, endMark);
  reader.fd = SysOpen(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (reader.fd < 0) return reader.error = errno;
  return 0;
}

int OpenTextReader(LineReader& reader, std::string_view text) {
  Reset(reader, -1);
  if (text.size() > sizeof reader.buffer) return reader.error = EFBIG;
  std::memcpy(reader.buffer, text.data(), text.size());
  reader.end = text.size();
  reader.inText = true;
  return 0;
}

int OpenRegularFile(LineReader& reader, const std::string& path, mode_t& kind) {
  Reset(reader, -1);
  kind = 0;
  int fd = SysOpen(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  reader.fd = fd;
  struct stat status {};
  int error = 0;
  if (SysFstat(fd, &status) != 0)
    error = errno;
  else if (!S_ISREG(status.st_mode)) {
    kind = status.st_mode & S_IFMT;
    error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  }
  reader.status = status;
  // A regular file's read never waits, so O_NONBLOCK, which kept a named pipe from holding
  // up the open, is left on: clearing it would cost a call and change nothing.
  if (error) {
    reader.error = error;
    CloseLineReader(reader);
  }
  return error;
}

// Moves what is left to the front and reads more behind it; the count read, 0 at the end.
static size_t Refill(LineReader& reader) {
  size_t left = reader.end - reader.start;
  if (left > 0 && reader.start > 0) std::memmove(reader.buffer, reader.buffer + reader.start, left);
  reader.start = 0;
  reader.end = left;
  if (reader.inText) return 0;
  ssize_t n = SysRead(reader.fd, reader.buffer + left, sizeof reader.buffer - left);
  if (n < 0) {
    reader.error = errno;
    return 0;
  }
  reader.end += static_cast<size_t>(n);
  return static_cast<size_t>(n);
}

bool NextLinePiece(LineReader& reader, std::string_view& piece, LineEnd& end) {
  piece = {};
  end = LineEnd::none;
  if ((reader.fd < 0 && !reader.inText) || reader.done || reader.error) return false;
  for (;;) {
    char* from = reader.buffer + reader.start;
    size_t size = reader.end - reader.start;
    auto* lf = static_cast<char*>(std::memchr(from, '\n', size));
    size_t scan = lf ? static_cast<size_t>(lf - from) : size;
    auto* mark =
        reader.endMark < 0 ? nullptr : static_cast<char*>(std::memchr(from, reader.endMark, scan));
    size_t stop = reader.start + scan;  // where the line ends
    if (mark) {
      // Nothing after the mark is read as lines; the characters before it form the last.
      stop = reader.start + static_cast<size_t>(mark - from);
      reader.done = reader.atMark = true;
    } else if (!lf) {
      // No line end in hand: give all but a last CR, which may belong to a line end.
      size_t give = size > 0 && from[size - 1] == '\r' ? size - 1 : size;
      if (give > 0) {
        piece = std::string_view(from, give);
        reader.start += give;
        reader.inLine = true;
        return true;
      }
      if (Refill(reader) > 0) continue;
      if (reader.error) return false;
      // The end of the file: all that is left is a CR at its very end, or nothing.
      reader.done = true;
      stop = reader.end;
    }
    // At the text's end a line ends only where some of it was there; the last line may have
    // no line end.
    if (reader.done && stop == reader.start && !reader.inLine) return false;
    // The last piece of its line, a CR before its end dropped.
    piece = std::string_view(reader.buffer + reader.start, stop - reader.start);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    end = reader.done ? LineEnd::endOfText : LineEnd::newline;
    reader.inLine = false;
    reader.start = reader.done ? stop : stop + 1;
    return true;
  }
}

bool NextRawPiece(LineReader& reader, std::string_view& piece) {
  piece = {};
  if ((reader.fd < 0 && !reader.inText) || !reader.atMark || reader.error) return false;
  if (reader.end == reader.start && Refill(reader) == 0) return false;
  piece = std::string_view(reader.buffer + reader.start, reader.end - reader.start);
  reader.start = reader.end;
  return true;
}

bool NextBoundedLine(LineReader& reader, BoundedLine& line, size_t keep) {
  line.text.clear();
  line.cut = false;
  std::string_view piece;  // each piece sets line.end, none when no line is left
  bool any = false;
  while (NextLinePiece(reader, piece, line.end)) {
    any = true;
    if (line.text.size() + piece.size() > keep) {
      line.text.append(piece.substr(0, keep - line.text.size()));
      line.cut = true;
      line.end = LineEnd::none;
      reader.done = true;  // nothing after a line that long is read
      return true;
    }
    line.text.append(piece);
    if (line.end != LineEnd::none) return true;
  }
  return any;
}

int CloseLineReader(LineReader& reader) {
  if (reader.fd >= 0) {
    if (SysClose(reader.fd) != 0 && !reader.error) reader.error = errno;
    reader.fd = -1;
  }
  return reader.error;
}
