/*
 * Rewrites one satellite's block in the watch list while the file streams past in pieces.
 * PassWatchPiece is the state machine at the centre: it carries the WatchUpdate from piece to
 * piece, recognises the designator line, puts the new values after it and drops the old ones.
 * StreamWatchUpdate sends its output to the replacement, while FindWatchBlock runs the same
 * machine and discards the output, so the check and the update agree on which lines are the block.
 */
#include "derivation/watch_list.h"

#include "common/line_reader.h"
#include "common/number_read.h"
#include "common/number_text.h"
#include "common/trim.h"

std::string WatchKey(std::string_view designator) {
  std::string key(designator);
  if (key.size() < 4) key.resize(4, ' ');
  return key;
}

WatchUpdate StartWatchUpdate(std::string_view designator, const WatchValues& values) {
  WatchUpdate update;
  update.key = WatchKey(designator);
  update.values = IntegerField(values.orbit, 8) + "\r\n" + FixedField(values.watchLongitude, 8, 2) +
                  "\r\n" + FixedField(values.epochDay, 8, 4) + "\r\n" +
                  FixedField(values.meanMotion, 8, 5) + "\r\n";
  return update;
}

// Pieces of one line must come in order, with lineEnds true on the last, since the line count and
// the match are kept between calls.
void PassWatchPiece(WatchUpdate& update, std::string_view piece, bool lineEnds, std::string& out) {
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
    const std::string& key = update.key;
    // The piece is compared at the offset already matched: for key "F8  ", pieces "F" and "8  "
    // move matched from 0 to 1 to 4. One character too many or different clears matching for the
    // rest of the line.
    update.matching = update.matched + piece.size() <= key.size() &&
                      key.compare(update.matched, piece.size(), piece) == 0;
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
  // The full length is required, so a line "F8" without its two padding blanks matches only 2 of 4
  // and is not the block.
  if (update.matching && update.matched == update.key.size()) {
    update.found = true;
    update.toDrop = 4;
    out.append(update.values);
  }
}

WatchStream StreamWatchUpdate(const std::string& path, Replacement& replace,
                              std::string_view designator, const WatchValues& values) {
  WatchStream stream;
  LineReader reader;
  if (int error = OpenLineReader(reader, path, endOfFileMark)) {
    stream.readError = error;
    return stream;
  }
  WatchUpdate update = StartWatchUpdate(designator, values);
  std::string out;
  std::string_view piece;
  LineEnd end = LineEnd::none;
  while (!stream.writeError && NextLinePiece(reader, piece, end)) {
    PassWatchPiece(update, piece, end != LineEnd::none, out);
    stream.writeError = WriteReplace(replace, out);
    out.clear();
  }
  while (!stream.writeError && NextRawPiece(reader, piece))
    stream.writeError = WriteReplace(replace, piece);
  stream.readError = CloseLineReader(reader);
  stream.found = update.found;
  return stream;
}

WatchBlock FindWatchBlock(const std::string& path, std::string_view designator) {
  WatchBlock block;
  LineReader reader;
  if (int error = OpenLineReader(reader, path, endOfFileMark)) {
    block.readError = error;
    return block;
  }
  // More than a value line can hold: such a line is no number, whatever follows.
  constexpr size_t kept = 64;
  WatchUpdate update = StartWatchUpdate(designator, {});
  std::string out, line;
  bool cut = false;
  std::string_view piece;
  LineEnd end = LineEnd::none;
  while (block.oddLine == 0 && NextLinePiece(reader, piece, end)) {
    // Taken before PassWatchPiece, which lowers toDrop when the line ends.
    bool valueLine = update.toDrop > 0;
    if (valueLine) {
      // With 40 characters held and a piece of 30, the total of 70 sets cut and only 24 more are
      // kept.
      cut = cut || line.size() + piece.size() > kept;
      line.append(piece.substr(0, kept - line.size()));
    }
    PassWatchPiece(update, piece, end != LineEnd::none, out);
    out.clear();
    if (end == LineEnd::none) continue;
    std::string_view text = TrimBlanks(line);
    // An empty or blank value line is accepted; one that was cut is odd even if its kept part
    // reads as a number.
    if (valueLine && (cut || (!text.empty() && !ParseReal(text)))) {
      block.oddLine = update.line;
      block.oddText = line;
    }
    line.clear();
    cut = false;
    // The fourth value line has passed, so the rest of the list need not be read.
    if (update.found && update.toDrop == 0) break;
  }
  block.readError = CloseLineReader(reader);
  return block;
}
