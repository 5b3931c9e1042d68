#include "watch_list.h"

#include "dialogue.h"
#include "element_file.h"
#include "number_text.h"

#include <vector>

static constexpr char endOfFileMark = '\x1a';
static const std::string watchPlace = "WATCH.DAT";

std::string WatchKey(std::string_view designator) {
  std::string key(designator);
  if (key.size() < 4) key.resize(4, ' ');
  return key;
}

// The lines up to an end-of-file mark; a line may end in CR LF or LF alone.
static std::vector<std::string_view> WatchLines(std::string_view text) {
  size_t mark = text.find(endOfFileMark);
  if (mark != std::string_view::npos) text = text.substr(0, mark);
  std::vector<std::string_view> lines;
  LineCursor cursor{text};
  std::string_view line;
  while (NextLine(cursor, line)) lines.push_back(line);
  return lines;
}

std::optional<std::vector<std::string>> UpdatedWatchLines(std::string_view oldText,
                                                          std::string_view designator,
                                                          const WatchValues& values) {
  std::vector<std::string_view> lines = WatchLines(oldText);
  std::string key = WatchKey(designator);
  size_t keyLine = 0;  // index of the designator line; the header line is never compared
  for (size_t i = 1; i < lines.size() && keyLine == 0; ++i)
    if (lines[i] == key) keyLine = i;
  if (keyLine == 0) return std::nullopt;

  std::vector<std::string> updated(lines.begin(), lines.begin() + static_cast<long>(keyLine) + 1);
  updated.push_back(IntegerField(values.orbit, 8));
  updated.push_back(FixedField(values.watchLongitude, 8, 2));
  updated.push_back(FixedField(values.epochDay, 8, 4));
  updated.push_back(FixedField(values.meanMotion, 8, 5));
  // The old value lines are dropped, whatever they held.
  for (size_t i = keyLine + 5; i < lines.size(); ++i) updated.emplace_back(lines[i]);
  return updated;
}

void UpdateWatchList(Console& console, WatchList& watch, Replacement& replace,
                     const std::string& path, const std::string& designator,
                     const WatchValues& values) {
  Show(console, " Updating Watch.dat file \n");
  std::string oldText = ReadAndCloseWatchList(watch, watchPlace);
  std::optional<std::vector<std::string>> newLines = UpdatedWatchLines(oldText, designator, values);
  if (!newLines) {
    Show(console, " Satellite " + PrintableText(designator) +
                      " is not in WATCH.DAT; the watch list is left unchanged.\n");
    return;
  }
  StartReplace(replace, path, watchPlace);
  for (const std::string& line : *newLines) ReplaceLine(replace, line, watchPlace);
  FinishReplace(replace, watchPlace);
}
