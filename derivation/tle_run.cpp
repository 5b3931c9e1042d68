/*
 * Turns a satellite's published element set into two node crossings, derives the elements from
 * them and saves these as the dialogue does. TleCommandOf sorts the arguments into a TleCommand,
 * and RunTleCommand takes that through the stages: file checks, reading, orbit model, crossing
 * pair, derivation, comparison with the earlier elements, screen, save. A stage that fails ends
 * the run in Refuse or RefuseForSystem, so the next one uses its values without testing them
 * again. The save comes after all the refusals here, which keeps their words "nothing was written"
 * true; a new check belongs before it.
 */
#include "derivation/tle_run.h"

#include "common/calendar.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/process.h"
#include "common/text.h"
#include "derivation/crossing_checks.h"
#include "derivation/crossing_pair.h"
#include "derivation/derive.h"
#include "derivation/dialogue.h"
#include "derivation/earlier_elements.h"
#include "derivation/file_checks.h"
#include "derivation/nodefit_run.h"
#include "derivation/runtime_error.h"
#include "derivation/sgp4.h"
#include "derivation/two_line_set.h"

#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace {
// Opens with a semicolon, so the text before it must be a clause without its own full stop.
constexpr char nothingWritten[] = "; nothing was written.";

// A refusal's words: what stops the run, that nothing was written, and what to do (empty, or
// a sentence after a blank).
std::string RefusalText(const std::string& what, const std::string& advice) {
  // With "No set of X is in F" and " Fetch it again." this gives " No set of X is in F; nothing
  // was written. Fetch it again." and a line end.
  return " " + what + nothingWritten + advice + "\n";
}

// Callers count on this not returning: they carry no else and no return after it. Use it only
// before SaveDerivation, as its text denies that anything was written.
[[noreturn]] void Refuse(int code, const std::string& what, const std::string& advice,
                         const std::string& place) {
  RuntimeError(code, {Where::named, place}, RefusalText(what, advice));
}

// The same for what the system gave, an errno value: its words are in `what`.
[[noreturn]] void RefuseForSystem(int error, const std::string& what, const std::string& advice,
                                  const std::string& place) {
  ExplainedSystemError(error, RefusalText(what, advice), {Where::named, place});
}

// A crossing holds no year of its own, so the caller supplies it. The seconds are given as 0 and
// cut off by the false, which leaves "2024-06-17 22:15".
std::string DateText(int year, const NodalCrossing& c) {
  return UtcText({year, c.month, c.day, c.hour, c.minute, 0}, false);
}

std::string CrossingText(const NodalCrossing& c) {
  return "orbit " + std::to_string(c.orbit) + " at " + FixedText(c.longitude, 2) + " " +
         std::string(1, c.letter);
}

// The name comes from the file and may hold tabs or bytes beyond ASCII, so it goes through
// PrintableText before it reaches a message. A two-line set has no name and is shown by its
// number.
std::string SetName(const TwoLineSet& set) {
  return set.name.empty() ? "catalogue number " + std::to_string(set.catalogue)
                          : PrintableText(set.name);
}

// The file's sets of the satellite, every line of it checked first.
SatelliteSets ReadSets(const std::string& path, const TleCommand& command, UtcTenths now) {
  const std::string place = ShownName(command.file);
  LineReader reader;
  mode_t kind = 0;
  if (int error = OpenRegularFile(reader, path, kind)) {
    std::string why = std::strerror(error);
    // EINVAL alone could mean other things; together with a kind that was filled in, it means the
    // name leads to something other than a regular file, and the kind says more than strerror's
    // words.
    if (error == EINVAL && kind != 0) {
      // A folder, a pipe or a device is named for what it is, as at the designator.
      if (kind == S_IFDIR) error = EISDIR;
      why = std::string("it is ") + FileKindText(kind) + ", not a regular file";
    }
    RefuseForSystem(error, "The element sets of " + place + " cannot be read: " + why,
                    " Give the name of a file fetched from a tracking network.", place);
  }
  SatelliteSets found;
  SetDamage damage = ReadSatelliteSets(reader, command.satellite, now, found);
  // Closed before either outcome is judged, since both refusals below leave the function for good.
  // An error in reading takes precedence over one in closing.
  int closeError = CloseLineReader(reader);
  int readError = damage.readError ? damage.readError : closeError;
  // This test must come before the one on damage.line: a failed read also sets a line number, but
  // leaves the damage's text empty, and would be refused as a damaged line with no reason given.
  if (readError)
    RefuseForSystem(readError,
                    "The element sets of " + place + " cannot be read: " + std::strerror(readError),
                    "", place);
  if (damage.line) {
    const std::string where = place + ", line " + std::to_string(damage.line) + ", column " +
                              std::to_string(damage.column);
    Refuse(tleDamageCode, where + ": " + damage.what,
           " Fetch the sets again, and give the file as it came.", where);
  }
  return found;
}

// The file's satellites, as many as fit one screen line.
std::string HeldLine(const std::vector<std::string>& held) {
  std::string line;
  for (size_t i = 0; i < held.size(); ++i) {
    std::string next = (i ? ", " : "") + PrintableText(held[i]);
    if (line.size() + next.size() > screenColumns - 4) return line + ", ...";
    line += next;
  }
  return line;
}

// The set must be one the near-Earth model and VELTA's fixed track serve, and near the clock.
void CheckSetServed(const TwoLineSet& set, const Sgp4Model& model, UtcTenths now,
                    const std::string& place) {
  const std::string name = SetName(set);
  // The distance has no sign, so an epoch 31 days ahead of the clock is refused just as one 31
  // days behind it.
  double ageDays = SecondsFromEpoch(set, now) / 86400;
  if (ageDays > tleLongestAgeDays)
    Refuse(tleUnservedCode,
           "The set of " + name + " has its epoch at " + EpochText(set) + ", " +
               FixedText(ageDays, 0) + " days from the clock, more than the " +
               FixedText(tleLongestAgeDays, 0) + " a set serves for",
           " Fetch the satellite's set of today.", place);
  // The line check has already refused a mean motion of 0, so the division holds. At 6.4
  // revolutions a day the period is 1440 / 6.4 = 225 minutes, the first one refused. The model
  // tests the period of its own recovered mean motion, which differs slightly, so near the limit
  // either test may be the one that refuses.
  double period = minutesPerDay / set.meanMotion;
  if (period >= deepSpaceMinutes || model.initError == Sgp4Error::deepSpace)
    Refuse(tleUnservedCode,
           name + " has a period of " + FixedText(period, 1) +
               " minutes: a deep-space orbit (225 minutes or more), which NODEFIT does not serve",
           "", place);
  // Deep space was dealt with above under its own words, so its code 100 does not appear as an
  // error number here.
  if (model.initError != Sgp4Error::none)
    Refuse(tleUnservedCode,
           "The set of " + name + " gives no orbit the model can follow (its error " +
               std::to_string(static_cast<int>(model.initError)) + ")",
           " Fetch the satellite's set again.", place);
  if (!TrackServes(set.inclination))
    Refuse(tleUnservedCode,
           name + " has an inclination of " + FixedText(set.inclination, 2) +
               " degrees: VELTA's fixed track serves " + FixedText(trackLowestInclination, 2) +
               " to " + FixedText(trackHighestInclination, 2) + " degrees",
           "", place);
}

// Keeps the longitude twice: as degrees with a letter for the screen, and west-positive for
// DeriveElements.
CrossingEntry EntryOf(const NodalCrossing& c, int year) {
  return {c, year, WestPositive(c.longitude, c.letter)};
}

// The lines the screen gives about the earlier file before the save; a file whose orbits
// do not meet the set's crossing ends the run unless forced. The set's reference crossing
// meets the file by time and place, through the file's orbit nearest it in time, placed as
// a typed crossing of that orbit is; a file too far from it in time is not compared.
std::string CompareEarlier(const TleCommand& command, const std::string& folder,
                           const std::string& designator, const CrossingEntry& reference) {
  // With no earlier elements there is nothing to contradict the set, and the empty text adds
  // nothing to the screen.
  std::optional<EarlierElements> earlier = ReadEarlierElements(folder, designator);
  if (!earlier) return "";
  // In days, and negative when the set's crossing comes before the file's reference; the age limit
  // therefore tests the absolute value.
  const double sinceStart = CrossingMoment(reference) - EarlierReferenceMoment(*earlier, reference);
  if (std::fabs(sinceStart) > earlierLongestAge) return "";
  const ElementSet& e = earlier->elements;
  // The copy carries the file's orbit number while reference keeps the set's, so a mere difference
  // in numbering does not count as a different orbit.
  CrossingEntry asNumbered = reference;
  // Rounds to the nearest whole orbit. With a first orbit of 1000, a period of 102 minutes and 5
  // days between, 7200 / 102 = 70.6 gives orbit 1071; 5 days earlier instead gives 929.
  asNumbered.typed.orbit =
      e.first.orbit + std::llround(sinceStart * minutesPerDay / e.periodMinutes);
  const CrossingOff place = PlaceAgainstEarlier(asNumbered, *earlier);
  const long long orbit = asNumbered.typed.orbit;
  const std::string file = ShownName(ElementFileName(designator));
  const NodalCrossing& theirs = e.first;
  std::string off =
      FixedText(place.minutes, 1) + " minutes and " + FixedText(place.degrees, 2) + " degrees";
  if (place.off) {
    // The file's crossing is dated with year 0, and substr(5) then drops the leading "0000-",
    // leaving month, day and time.
    std::string sentence = "No orbit of " + file + " crosses near the set's reference crossing, " +
                           CrossingText(reference.typed) + " on " +
                           DateText(reference.year, reference.typed) + " UTC: from its " +
                           CrossingText(theirs) + " on " + DateText(0, theirs).substr(5) +
                           ", its orbit " + std::to_string(orbit) + " is " + off + " off.";
    if (!command.force)
      Refuse(tleOtherSatelliteCode,
             sentence +
                 " Most likely the set is another satellite's: check SATELLITE and "
                 "DESIGNATOR, or give --force to write the set's elements all the same",
             "", file);
    // The forced case returns here, so the notes on numbering and drift below are given only for a
    // file that does meet the set.
    return sentence + " Written all the same (--force).\n";
  }
  std::string lines;
  if (orbit != reference.typed.orbit)
    lines += file + " numbered this crossing orbit " + std::to_string(orbit) +
             "; the numbering is now the set's, " + std::to_string(reference.typed.orbit) + ".\n";
  // Minutes alone decide whether the drift is mentioned; the degrees are then shown beside them.
  if (place.minutes > 1)
    lines += "The elements of " + file + " had drifted " + off + " from the set.\n";
  return lines;
}
}  // namespace

std::optional<TleCommand> TleCommandOf(const std::vector<std::string>& args) {
  // An empty result is no error: the command line is another form's, left to the caller.
  if (args.empty() || args[0] != "--tle") return std::nullopt;
  TleCommand command;
  size_t count = args.size();
  // The option counts only as the fifth argument. In "--tle FILE DESIGNATOR --force" it is taken
  // as the satellite's name, and in an earlier place as the file or designator.
  if (count == 5 && args[4] == "--force") {
    command.force = true;
    --count;
  }
  // The count includes --tle itself. Five arguments whose last is not --force also end here.
  if (count != 4)
    Refuse(tleCommandLineCode,
           "NODEFIT --tle takes a file of element sets, the designator and the satellite's "
           "catalogue number or name: NODEFIT --tle FILE DESIGNATOR SATELLITE [--force]",
           "", "command line");
  command.file = args[1];
  command.designator = args[2];
  command.satellite = args[3];
  return command;
}

void RunTleCommand(const TleCommand& command, UtcTenths now, Console& console,
                   const std::string& folder) {
  std::unique_ptr<LineReader> list = CheckWatchList(folder);
  // The check is made on the converted designator, the form used for the file names from here on.
  std::string designator = DesignatorOfAnswer(command.designator);
  CheckDesignatorText(designator);
  // place is the name as messages show it, path the one that is opened; the two are not
  // interchangeable.
  const std::string place = ShownName(command.file);
  const std::string path = InFolder(folder, command.file);
  // The file of sets is read by the run, so neither file it writes may be it.
  RunFiles files = SaveFiles(folder, designator);
  files.files.push_back(ReadRunFile(place, path));
  CheckSaveFiles(files, folder, designator, *list);
  if (std::string unkept = UnkeptText(files); !unkept.empty()) ShowOrStop(console, unkept);

  SatelliteSets found = ReadSets(path, command, now);
  if (found.count == 0)
    Refuse(tleNotInFileCode, "No set of " + PrintableText(command.satellite) + " is in " + place,
           " It holds:\n" + HeldLine(found.held) +
               "\nGive the catalogue number or the name of one of them.",
           place);
  // A reference into found, which must therefore stay in scope to the end of the run.
  const TwoLineSet& set = found.nearest;
  // A model with an initError may be only partly filled: a deep-space set is returned before its
  // secular rates are computed. CheckSetServed must pass before ChooseCrossingPair uses it.
  Sgp4Model model = Sgp4Init(set);
  CheckSetServed(set, model, now, place);

  CrossingPair pair = ChooseCrossingPair(set, model, now);
  if (!pair.found)
    Refuse(tleUnservedCode,
           "The set of " + SetName(set) +
               " gives no pair of crossings for the next 14 days: the model loses the "
               "satellite (it decays)",
           "", place);
  CrossingEntry first = EntryOf(pair.first, pair.firstYear);
  CrossingEntry second = EntryOf(pair.second, pair.secondYear);
  Derivation derived = DeriveElements(first.typed, first.westLongitude, first.year, second.typed,
                                      second.westLongitude, second.year);
  // Compared before the summary is shown, so a set refused as another satellite's is not announced
  // first.
  std::string earlierLines = CompareEarlier(command, folder, designator, first);

  std::string screen = "Element set " + SetName(set) + ", catalogue number " +
                       std::to_string(set.catalogue) + ", epoch " + EpochText(set) + "\n";
  screen += "Reference crossing: " + CrossingText(first.typed) + ", " +
            DateText(first.year, first.typed) + " UTC\n";
  screen += "Second crossing:    " + CrossingText(second.typed) + ", " +
            DateText(second.year, second.typed) + " UTC\n";
  // For example, orbit 45678 is shown and saved as 5678.
  if (pair.orbitsReduced)
    screen +=
        "The orbit numbers are the set's, reduced by whole ten-thousands to their last\n"
        "four digits: the element file's orbit fields hold no more than 32767.\n";
  // Shown before the save: a screen that fails here ends the run with the files still untouched.
  ShowOrStop(console, screen + earlierLines);

  SaveDerivation(console, files, designator, first, second, derived);
  // Follows the save because it states that the file is written. A screen failing at this point
  // ends the run with an error, though the save is done.
  ShowOrStop(console, ShownName(ElementFileName(designator)) +
                          " written: its listings are within about a minute for the next 14 "
                          "days,\nin UTC. Run NODEFIT --tle daily with a fresh set.\n");
}
