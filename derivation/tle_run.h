// NODEFIT --tle FILE DESIGNATOR SATELLITE [--force]: the element file and the watch list
// block made from the satellite's published element set, with no dialogue.
#pragma once

#include "common/calendar.h"
#include "common/console.h"
#include "derivation/nodes.h"

#include <optional>
#include <string>
#include <vector>

// The codes of its refusals; its files' own failures keep the dialogue's codes.
inline constexpr int tleCommandLineCode = 22;     // the form's arguments are not all there
inline constexpr int tleDamageCode = 106;         // a line of FILE not of the format
inline constexpr int tleNotInFileCode = 2;        // SATELLITE names no set of FILE
inline constexpr int tleUnservedCode = 201;       // a set too old, deep-space, or off the track
inline constexpr int tleOtherSatelliteCode = 22;  // the earlier element file's orbit is not there

inline constexpr double tleLongestAgeDays = 30;  // a set further from the clock is refused

struct TleCommand {
  std::string file, designator, satellite;
  bool force = false;  // written even where the earlier element file's orbit is not there
};

// The command when the first argument is --tle (then FILE, DESIGNATOR, SATELLITE and perhaps
// --force, or the run ends, code 22); nullopt for any other command line.
std::optional<TleCommand> TleCommandOf(const std::vector<std::string>& args);

// The whole command in `folder`, at the instant `now`: the set chosen and checked, the pair
// of crossings written through the dialogue's save. A refusal ends the run with the fatal
// report; nothing is written before every check has passed.
void RunTleCommand(const TleCommand& command, UtcTenths now, Console& console,
                   const std::string& folder);
