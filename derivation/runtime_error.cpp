#include "derivation/runtime_error.h"

#include "common/files.h"
#include "common/text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// One explanation: for a cause and its numbers (codes of a run-time code, errno values of
// the rest, or any) at the places it is for, and for an answer or the derivation its part
// (or any, when empty). In the text, {nothing} says that nothing was written (or, after
// satellites saved, nothing more), {place} is the place, {answer} the answer's name (the
// designator's too), {reason} the system's words for the errno value, {detail} what the
// check found. The first row that fits is taken.
struct Numbers {
  int list[4];  // 0 after the last; none at all for any
};
constexpr Numbers any = {};
constexpr Numbers Of(int a, int b = 0, int c = 0, int d = 0) { return {{a, b, c, d}}; }

struct Explanation {
  Cause cause;
  Numbers numbers;
  unsigned places;  // At(where), eitherFile or typed
  std::string_view part;
  std::string_view text;
};

constexpr unsigned At(Where where) { return 1u << static_cast<unsigned>(where); }
constexpr unsigned eitherFile = At(Where::elementFile) | At(Where::watchList);
constexpr unsigned typed = At(Where::answer) | At(Where::designator);

constexpr Explanation explanations[] = {
    {Cause::runtimeCode, Of(notANumberCode), At(Where::answer), "hour",
     " The hour is not a number: type the hour and the minutes as two answers, as 9 and then 47; "
     "{nothing}."},
    {Cause::runtimeCode, Of(notANumberCode), At(Where::answer), "minutes",
     " The minutes are not a number: type them in digits, 0 to 59; {nothing}."},
    {Cause::runtimeCode, Of(notANumberCode), At(Where::answer), "longitude",
     " The longitude is not a number: type the degrees in digits, with a point before a "
     "fraction, and the E or W at the next question; {nothing}."},
    {Cause::runtimeCode, Of(notANumberCode), At(Where::answer), "",
     " The {answer} is not a number: type it in digits; {nothing}."},
    {Cause::runtimeCode, Of(rangeErrorCode), At(Where::answer), "",
     " The {answer} lies outside -32768 to 32767, which no answer can; {nothing}. Check it and "
     "type it again."},
    {Cause::runtimeCode, Of(endOfInputCode), typed, "",
     " The typed answers ended at the {answer}; {nothing}. Give every answer, one a line."},
    // An error the system gave at an answer is the keyboard's own failure.
    {Cause::systemError, any, typed, "",
     " The keyboard could not be read at the {answer}: {reason}; {nothing}. Run NODEFIT where it "
     "can read the typed answers."},
    // The satellite before the question was saved whole.
    {Cause::systemError, any, At(Where::repeatQuestion), "",
     " The keyboard could not be read at the repeat question: {reason}; the satellite before it "
     "was saved. Run NODEFIT where it can read the typed answers."},
    {Cause::designatorText, any, At(Where::elementFile), "",
     " The designator {detail}: type the letters and digits of one, such as F8; {nothing}."},
    {Cause::systemError, Of(ENAMETOOLONG), At(Where::elementFile), "",
     " The designator is too long to name the files of the satellite; {nothing}. Type a shorter "
     "one."},
    // The element file's name would be the watch list's, or lead to it through a link.
    {Cause::systemError, Of(EBUSY), eitherFile, "",
     " The element file would be the watch list itself; {nothing}. Type another designator."},
    // A folder put in a file's place while the crossings were typed.
    {Cause::systemError, Of(EISDIR), eitherFile, "",
     " {place} is a folder, not a regular file; {nothing}. Put a plain file there or remove it, "
     "then run NODEFIT again."},
    {Cause::fileKind, any, eitherFile, "",
     " {place} is {detail}, not a regular file; {nothing}. Put a plain file there or remove it, "
     "then run NODEFIT again."},
    {Cause::watchBlock, any, At(Where::watchList), "",
     " {detail}; {nothing}. Put the block's four value lines back under its designator line, or "
     "remove the block."},
    // Replaced, a file with other names would leave them with the old content.
    {Cause::systemError, Of(EMLINK), eitherFile, "",
     " {place} has other names (hard links), which a replacement would leave with the old "
     "content; {nothing}. A symbolic link shares a file safely."},
    {Cause::systemError, Of(ENOSPC), eitherFile, "",
     " The disk is full: {place} could not be written; {nothing}. Make room and run NODEFIT "
     "again."},
    // Permission is the remedy only where permission was the reason: a link into a missing
    // folder, a loop of links or a file-size limit is mended otherwise.
    {Cause::systemError, Of(EACCES, EPERM), At(Where::watchList), "",
     " {place} cannot be read and replaced here: {reason}; {nothing}. Give this user read and "
     "write permission to it and its folder."},
    {Cause::systemError, any, At(Where::watchList), "",
     " {place} cannot be read and replaced here: {reason}; {nothing}. Put that right, then run "
     "NODEFIT again."},
    {Cause::systemError, Of(EACCES, EPERM, EMFILE, ENFILE), At(Where::lock), "",
     " The folder of the files cannot be opened and locked: {reason}; {nothing}. Give this user "
     "read permission to the folder, or close some files."},
    {Cause::systemError, any, At(Where::lock), "",
     " The folder of the files cannot be opened and locked: {reason}; {nothing}. Put that "
     "right, then run NODEFIT again."},
    {Cause::answersFile, any, eitherFile, "",
     " {place} is the file the answers are read from (standard input); {nothing}. Type the "
     "answers from another file."},
    {Cause::appendOnly, any, eitherFile, "",
     " {place} is append-only or immutable (chattr), so it cannot be replaced; {nothing}. Clear "
     "the flag, then run NODEFIT again."},
    {Cause::stickyFolder, any, eitherFile, "",
     " {place} belongs to {detail} in a shared folder (sticky), where only its owner may "
     "replace it; {nothing}."},
    {Cause::moved, any, eitherFile, "",
     " {place} was moved or linked elsewhere while it was written; {nothing}."},
    {Cause::systemError, Of(EACCES, EPERM), At(Where::elementFile), "",
     " {place} cannot be replaced here: {reason}; {nothing}. Give this user write permission to it "
     "and its folder."},
    {Cause::systemError, any, At(Where::elementFile), "",
     " {place} cannot be replaced here: {reason}; {nothing}. Put that right, then run NODEFIT "
     "again."},
    {Cause::systemError, any, At(Where::screen), "",
     " The screen could not be written: {reason}. Run NODEFIT where its screen can take the "
     "dialogue."},
    {Cause::runtimeCode, Of(divisionByZeroCode), At(Where::derivation), "orbit count",
     " The two crossings have the same orbit number; {nothing}. Type each crossing with its own "
     "orbit number."},
    {Cause::runtimeCode, Of(divisionByZeroCode), At(Where::derivation), "",
     " The two crossings give no period or no node advance; {nothing}. Check the orbit numbers, "
     "the longitudes, the dates and the times."},
    {Cause::runtimeCode, Of(rangeErrorCode), At(Where::derivation), "",
     " These two crossings give no orbit a satellite can have; {nothing}. Check the orbit "
     "numbers, the longitudes with their E or W, the dates and times."},
};

constexpr std::string_view anyStop =
    " The run cannot go on: {reason}; {nothing}. Put it right and run NODEFIT again.";

// What an answer is called in a sentence.
std::string AnswerName(const StopPlace& place) {
  if (place.where == Where::designator) return "designator";
  return place.part == "orbit #" ? "orbit number" : std::string(place.part);
}

bool ForNumber(const Numbers& numbers, int number) {
  if (numbers.list[0] == 0) return true;
  for (int n : numbers.list)
    if (n == number) return true;
  return false;
}

std::string Fill(std::string_view text, std::string_view key, std::string_view value) {
  std::string out(text);
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + value.size()))
    out.replace(at, key.size(), value);
  return out;
}

std::string_view ExplanationText(const RuntimeStop& stop) {
  const StopPlace& place = stop.place;
  int number = stop.cause == Cause::runtimeCode ? stop.code : stop.error;
  for (const Explanation& e : explanations)
    if (e.cause == stop.cause && ForNumber(e.numbers, number) && (e.places & At(place.where)) &&
        (e.part.empty() || e.part == place.part))
      return e.text;
  return anyStop;
}
}  // namespace

std::string PlaceText(const StopPlace& place) {
  switch (place.where) {
    case Where::designator:
      return "designator";
    case Where::answer:
      return place.name + ", " + std::string(place.part);
    case Where::repeatQuestion:
      return "repeat question";
    case Where::elementFile:
      return ShownName(ElementFileName(place.name));
    case Where::watchList:
      return std::string(watchListName);
    case Where::lock:
      return std::string(watchListName) + ", lock";
    case Where::screen:
      return "screen";
    case Where::derivation:
      return "derivation, " + std::string(place.part);
    case Where::named:
      return place.name;
  }
  return {};
}

std::string RuntimeErrorText(int code, const std::string& place) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", code);
  return "Runtime error " + std::string(number) + " at " + place + ".\n";
}

void RuntimeError(int code, StopPlace place, std::string explanation) {
  throw RuntimeStop{code, Cause::runtimeCode, 0, std::move(place), {}, std::move(explanation)};
}

// The one way an errno value becomes a stop, and its code: that value, except a full disk
// (ENOSPC), which gives 101 wherever it is met, and no value at all, an I/O error.
static RuntimeStop SystemStop(int error, StopPlace place, Cause cause, std::string detail,
                              std::string explanation) {
  int code = error == ENOSPC ? diskFullCode : error;
  // An operation that failed without saying why still ends the run as an I/O error.
  if (error <= 0) code = error = EIO;
  return {code, cause, error, std::move(place), std::move(detail), std::move(explanation)};
}

void SystemError(int error, StopPlace place, Cause cause, std::string detail) {
  throw SystemStop(error, std::move(place), cause, std::move(detail), {});
}

void ExplainedSystemError(int error, std::string explanation, StopPlace place) {
  throw SystemStop(error, std::move(place), Cause::systemError, {}, std::move(explanation));
}

ProgramStop RuntimeErrorReport(const RuntimeStop& stop, bool earlierSaved) {
  const std::string place = PlaceText(stop.place);
  ProgramStop report{stop.code, stop.explanation, RuntimeErrorText(stop.code, place)};
  if (!stop.explanation.empty()) return report;
  // A code of the program's own has no words of the system's.
  std::string reason = stop.cause == Cause::runtimeCode ? "error " + std::to_string(stop.code)
                                                        : std::strerror(stop.error);
  std::string line =
      Fill(ExplanationText(stop), "{nothing}",
           earlierSaved ? "nothing more was written, the satellites before were saved"
                        : "nothing was written");
  // What the operator typed or a file holds comes last, so nothing in it is taken for a key.
  line = Fill(line, "{answer}", AnswerName(stop.place));
  line = Fill(line, "{reason}", reason);
  line = Fill(line, "{place}", place);
  report.message = Fill(line, "{detail}", stop.detail) + "\n";
  return report;
}

void ShowOrStop(Console& console, std::string_view text) {
  if (int error = HoldForScreen(console, text)) SystemError(error, {Where::screen});
}
