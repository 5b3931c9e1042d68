#include "derivation/watch_list.h"

#include "common/file_seam.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/text.h"

#include <algorithm>
#include <climits>
#include <sys/stat.h>

// The update as the old lines pass through it.
struct WatchUpdate {
  std::string designator;
  std::string values;  // the four new value lines, line ends included
  long long line = 0;  // the number of the line in hand, 1 = the header
  bool atLineStart = true;
  bool matching = false;  // the line in hand may still be the designator line: the
                          // designator, then blanks only
  size_t matched = 0;     // characters of it compared
  bool found = false;     // the designator line has been passed
  int toDrop = 0;         // old value lines still to leave out
};
namespace {
// The columns of a value as the list writes it.
constexpr size_t valueWidth = 8;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool HasDesignatorLineShape(std::string_view line) {
  if (line.empty() || IsBlank(line.front())) return false;
  return IsBlank(line.back()) || line.size() < valueWidth;
}

static WatchUpdate StartWatchUpdate(std::string_view designator, const WatchValues& values) {
  WatchUpdate update;
  update.designator = designator;
  update.values = IntegerField(values.orbit, 8) + "\r\n" + FixedField(values.watchLongitude, 8, 2) +
                  "\r\n" + FixedField(values.epochDay, 8, 4) + "\r\n" +
                  FixedField(values.meanMotion, 8, 5) + "\r\n";
  return update;
}

// Appends to `out` what the new list holds for one piece of an old line; lineEnds closes
// the line. Lines of any length are carried through whole, each ended with CR LF.
static void PassWatchPiece(WatchUpdate& update, std::string_view piece, bool lineEnds,
                           std::string& out) {
  if (update.atLineStart) {
    ++update.line;
    update.atLineStart = false;
    // Only the first designator line from line 2 on is the block's; the header never is.
    update.matching = update.line > 1 && !update.found;
    update.matched = 0;
  }
  // The old value lines are dropped, whatever they hold.
  bool dropped = update.toDrop > 0;
  if (update.matching) {
    // The designator's characters, then blanks, a piece at a time.
    std::string_view rest = std::string_view(update.designator)
                                .substr(std::min(update.matched, update.designator.size()));
    size_t head = std::min(rest.size(), piece.size());
    update.matching = piece.substr(0, head) == rest.substr(0, head) &&
                      piece.find_first_not_of(' ', head) == std::string_view::npos;
    update.matched += piece.size();
  }
  if (!dropped) out.append(piece);
  if (!lineEnds) return;

  update.atLineStart = true;
  if (dropped) {
    --update.toDrop;
    return;
  }
  out.append("\r\n");
  if (update.matching && update.matched >= update.designator.size()) {
    update.found = true;
    update.toDrop = 4;
    out.append(update.values);
  }
}

// A value line of the block as it passes, kept to its first characters.
struct BlockScan {
  std::string line;
  bool cut = false;  // the line was longer than what is kept
};
// More than a value line can hold: such a line is no number, whatever follows.
constexpr size_t keptOfValueLine = 64;

// Passes one piece of a line through the update, noting in `block` the first line of the
// designator's block that is no value line.
static void ScanWatchPiece(WatchUpdate& update, std::string_view piece, LineEnd end,
                           std::string& out, BlockScan& scan, WatchBlock& block) {
  bool valueLine = update.toDrop > 0;
  if (valueLine) {
    scan.cut = scan.cut || scan.line.size() + piece.size() > keptOfValueLine;
    scan.line.append(piece.substr(0, keptOfValueLine - scan.line.size()));
  }
  PassWatchPiece(update, piece, end != LineEnd::none, out);
  if (end == LineEnd::none) return;
  std::string_view text = TrimBlanks(scan.line);
  if (block.oddLine == 0 && valueLine &&
      (scan.cut || HasDesignatorLineShape(scan.line) || (!text.empty() && !ParseReal(text)))) {
    block.oddLine = update.line;
    block.oddText = scan.line;
  }
  scan.line.clear();
  scan.cut = false;
}

WatchStream StreamWatchUpdate(const std::string& path, Replacement& replace,
                              std::string_view designator, const WatchValues& values) {
  WatchStream stream;
  LineReader reader;
  stream.readError = OpenLineReader(reader, path, endOfFileMark);
  if (stream.readError) return stream;
  WatchUpdate update = StartWatchUpdate(designator, values);
  BlockScan scan;
  std::string out;
  std::string_view piece;
  LineEnd end = LineEnd::none;
  while (!stream.writeError && NextLinePiece(reader, piece, end)) {
    ScanWatchPiece(update, piece, end, out, scan, stream.block);
    stream.writeError = WriteReplace(replace, out);
    out.clear();
  }
  while (!stream.writeError && NextRawPiece(reader, piece))
    stream.writeError = WriteReplace(replace, piece);
  stream.readError = CloseLineReader(reader);
  stream.found = update.found;
  return stream;
}

// The list is read with the end-of-file mark, past the block's last line or its odd line,
// or to the end when the designator is not in the list.
WatchBlock FindWatchBlock(const std::string& path, std::string_view designator) {
  LineReader reader;
  WatchBlock block;
  block.readError = OpenLineReader(reader, path, endOfFileMark);
  return block.readError ? block : FindWatchBlock(reader, designator);
}

WatchBlock FindWatchBlock(LineReader& reader, std::string_view designator) {
  WatchBlock block;
  WatchUpdate update = StartWatchUpdate(designator, {});
  BlockScan scan;
  std::string out;
  std::string_view piece;
  LineEnd end = LineEnd::none;
  while (block.oddLine == 0 && NextLinePiece(reader, piece, end)) {
    ScanWatchPiece(update, piece, end, out, scan, block);
    out.clear();
    if (end != LineEnd::none && update.found && update.toDrop == 0) break;
  }
  block.readError = CloseLineReader(reader);
  return block;
}

std::string DanglingLinkText(const std::string& path) {
  // Only the words of the stop depend on these: a list not found stays not found.
  BenignFileSteps benign;
  struct stat status {};
  if (SysLstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return {};
  char link[PATH_MAX];
  ssize_t n = SysReadlink(path.c_str(), link, sizeof link);
  std::string to = n > 0 ? ShownName(std::string_view(link, static_cast<size_t>(n))) : "a file";
  return " " + std::string(watchListName) + " is a symbolic link to " + to +
         ", which is not there; nothing was written. Put the watch list where the link "
         "leads, or the list in place of the link.\n";
}
