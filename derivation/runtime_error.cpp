#include "derivation/runtime_error.h"

#include "common/file_names.h"
#include "common/stop.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string RuntimeErrorText(int code, const std::string& place) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", code);
  return "Runtime error " + std::string(number) + " at " + place + ".\n";
}

namespace {
enum class Where {
  answer,
  designator,
  repeatQuestion,
  elementFile,
  watchList,
  lock,
  screen,
  derivation,
  designatorText,
  fileKind,
  watchBlock,
};

constexpr int anyCode = -1;

// One explanation: for a code (or any) at a kind of place, and for answers or the
// derivation the part of the place after the comma (or any, when empty). In the text,
// {place} is the place, {answer} the answer's name, {reason} the system's words for the
// code, {detail} what the check found. The first row that fits is taken.
struct Explanation {
  int code;
  Where where;
  std::string_view part;
  std::string_view text;
};

constexpr std::string_view sameAsWatchList =
    " The element file would be the watch list itself; nothing was written. Type another "
    "designator.";
constexpr std::string_view notRegular =
    " {place} is {detail}, not a regular file; nothing was written. Put a plain file there or "
    "remove it, then run NODEFIT again.";
constexpr std::string_view folderInPlace =
    " {place} is a folder, not a regular file; nothing was written. Put a plain file there or "
    "remove it, then run NODEFIT again.";
constexpr std::string_view otherNames =
    " {place} has other names (hard links), which a replacement would leave with the old "
    "content; nothing was written. A symbolic link shares a file safely.";
constexpr std::string_view diskFull =
    " The disk is full: {place} could not be written; nothing was written. Make room and run "
    "NODEFIT again.";

// Permission is the remedy only where permission was the reason: a link into a missing
// folder, a loop of links or a file-size limit is mended otherwise.
constexpr std::string_view watchListPermission =
    " {place} cannot be read and replaced here: {reason}; nothing was written. Give this user "
    "read and write permission to it and its folder.";
constexpr std::string_view elementFilePermission =
    " {place} cannot be replaced here: {reason}; nothing was written. Give this user write "
    "permission to it and its folder.";

constexpr Explanation explanations[] = {
    {notANumberCode, Where::answer, "hour",
     " The hour is not a number: type the hour and the minutes as two answers, as 9 and then "
     "47; nothing was written."},
    {notANumberCode, Where::answer, "minutes",
     " The minutes are not a number: type them in digits, 0 to 59; nothing was written."},
    {notANumberCode, Where::answer, "longitude",
     " The longitude is not a number: type the degrees in digits, with a point before a "
     "fraction, and the E or W at the next question; nothing was written."},
    {notANumberCode, Where::answer, "",
     " The {answer} is not a number: type it in digits; nothing was written."},
    {rangeErrorCode, Where::answer, "",
     " The {answer} lies outside -32768 to 32767, which no answer can; nothing was written. "
     "Check it and type it again."},
    {endOfInputCode, Where::answer, "",
     " The typed answers ended at the {answer}; nothing was written. Give every answer, one a "
     "line."},
    {endOfInputCode, Where::designator, "",
     " The typed answers ended at the designator; nothing was written. Give every answer, one "
     "a line."},
    // Any other code at an answer is the keyboard's own failure, with the system's number.
    {anyCode, Where::answer, "",
     " The keyboard could not be read at the {answer}: {reason}; nothing was written. Run "
     "NODEFIT where it can read the typed answers."},
    {anyCode, Where::designator, "",
     " The keyboard could not be read at the designator: {reason}; nothing was written. Run "
     "NODEFIT where it can read the typed answers."},
    // The satellite before the question was saved whole.
    {anyCode, Where::repeatQuestion, "",
     " The keyboard could not be read at the repeat question: {reason}; the satellite before "
     "it was saved. Run NODEFIT where it can read the typed answers."},
    {anyCode, Where::designatorText, "",
     " The designator {detail}: type the letters and digits of one, such as F8; nothing was "
     "written."},
    {ENAMETOOLONG, Where::elementFile, "",
     " The designator is too long to name the files of the satellite; nothing was written. "
     "Type a shorter one."},
    // The element file's name would be the watch list's, or lead to it through a link.
    {EBUSY, Where::elementFile, "", sameAsWatchList},
    {EBUSY, Where::watchList, "", sameAsWatchList},
    // A folder put in a file's place while the crossings were typed.
    {EISDIR, Where::elementFile, "", folderInPlace},
    {EISDIR, Where::watchList, "", folderInPlace},
    {anyCode, Where::fileKind, "", notRegular},
    {anyCode, Where::watchBlock, "",
     " {detail}; nothing was written. Put the block's four value lines back under its "
     "designator line, or remove the block."},
    // Replaced, a file with other names would leave them with the old content.
    {EMLINK, Where::elementFile, "", otherNames},
    {EMLINK, Where::watchList, "", otherNames},
    {diskFullCode, Where::elementFile, "", diskFull},
    {diskFullCode, Where::watchList, "", diskFull},
    {EACCES, Where::watchList, "", watchListPermission},
    {EPERM, Where::watchList, "", watchListPermission},
    {anyCode, Where::watchList, "",
     " {place} cannot be read and replaced here: {reason}; nothing was written. Put that "
     "right, then run NODEFIT again."},
    {anyCode, Where::lock, "",
     " The folder of the files cannot be opened and locked: {reason}; nothing was written. "
     "Give this user read permission to the folder, or close some files."},
    {EACCES, Where::elementFile, "", elementFilePermission},
    {EPERM, Where::elementFile, "", elementFilePermission},
    {anyCode, Where::elementFile, "",
     " {place} cannot be replaced here: {reason}; nothing was written. Put that right, then "
     "run NODEFIT again."},
    {anyCode, Where::screen, "",
     " The screen could not be written: {reason}. Run NODEFIT where its screen can take the "
     "dialogue."},
    {divisionByZeroCode, Where::derivation, "orbit count",
     " The two crossings have the same orbit number; nothing was written. Type each crossing "
     "with its own orbit number."},
    {divisionByZeroCode, Where::derivation, "",
     " The two crossings give no period or no node advance; nothing was written. Check the "
     "orbit numbers, the longitudes, the dates and the times."},
    {rangeErrorCode, Where::derivation, "",
     " These two crossings give no orbit a satellite can have; nothing was written. Check the "
     "orbit numbers, the longitudes with their E or W, the dates and times."},
};

constexpr std::string_view anyStop =
    " The run cannot go on: {reason}; nothing was written. Put it right and run NODEFIT again.";

Where WhereOf(std::string_view place, StopKind kind, std::string_view& part) {
  switch (kind) {
    case StopKind::designatorText:
      return Where::designatorText;
    case StopKind::fileKind:
      return Where::fileKind;
    case StopKind::watchBlock:
      return Where::watchBlock;
    case StopKind::fromPlace:
      break;
  }
  const std::string lock = std::string(watchListName) + ", lock";
  if (place == "designator") return Where::designator;
  if (place == "repeat question") return Where::repeatQuestion;
  if (place == "screen") return Where::screen;
  if (place == watchListName) return Where::watchList;
  if (place == lock) return Where::lock;
  for (std::string_view prefix : {"first orbit, ", "second orbit, ", "derivation, "})
    if (place.starts_with(prefix)) {
      part = place.substr(prefix.size());
      return prefix == "derivation, " ? Where::derivation : Where::answer;
    }
  return Where::elementFile;
}

// What an answer is called in a sentence.
std::string AnswerName(std::string_view part) {
  return part == "orbit #" ? "orbit number" : std::string(part);
}

std::string Fill(std::string_view text, std::string_view key, std::string_view value) {
  std::string out(text);
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + value.size()))
    out.replace(at, key.size(), value);
  return out;
}
}  // namespace

std::string RuntimeErrorExplanation(int code, const std::string& place, StopKind kind,
                                    std::string_view detail) {
  std::string_view part;
  Where where = WhereOf(place, kind, part);
  std::string_view text = anyStop;
  for (const Explanation& e : explanations)
    if ((e.code == anyCode || e.code == code) && e.where == where &&
        (e.part.empty() || e.part == part)) {
      text = e.text;
      break;
    }
  int error = code == diskFullCode ? ENOSPC : code;
  std::string reason =
      error > 0 && error < 100 ? std::strerror(error) : "error " + std::to_string(code);
  // What the operator typed or a file holds comes last, so nothing in it is taken for a key.
  std::string line = Fill(text, "{answer}", AnswerName(part));
  line = Fill(line, "{reason}", reason);
  line = Fill(line, "{place}", place);
  return Fill(line, "{detail}", detail);
}

void RuntimeError(int code, const std::string& place, StopKind kind, std::string_view detail) {
  ExplainedRuntimeError(code, RuntimeErrorExplanation(code, place, kind, detail), place);
}

void ExplainedRuntimeError(int code, const std::string& explanation, const std::string& place) {
  throw ProgramStop{code, explanation + "\n", RuntimeErrorText(code, place)};
}

int SystemErrorCode(int error) {
  if (error == ENOSPC) return diskFullCode;
  // An operation that failed without saying why still ends the run as an I/O error.
  return error > 0 ? error : EIO;
}

void FileError(int error, const std::string& place) { RuntimeError(SystemErrorCode(error), place); }

void ExplainedFileError(int error, const std::string& explanation, const std::string& place) {
  int code = SystemErrorCode(error);
  throw ProgramStop{code, explanation, RuntimeErrorText(code, place)};
}

ProgramStop AfterEarlierSaves(ProgramStop stop) {
  // The fixed words come after every name and answer filled in, so the last is theirs.
  constexpr std::string_view nothing = "; nothing was written.";
  size_t at = stop.message.rfind(nothing);
  if (at != std::string::npos)
    stop.message.replace(at, nothing.size(),
                         "; nothing more was written, the satellites before were saved.");
  return stop;
}
