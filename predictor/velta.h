// The values of one VELTA run. Each phase sets its values once; later phases only read them.
#pragma once

#include "common/console.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>

// The present moment, from the computer clock.
struct TimeBase {
  double nowDay = 0;            // day-of-year time
  std::uint16_t clockYear = 0;  // only for the leap-day rule
};

// The reference crossing, period and precession the pass search steps from: what the
// element file gives, the longitude made West-positive and the epoch a day-of-year time.
struct ReferenceElements {
  std::string designator;
  long long refOrbit = 0;
  double refNodeLongitude = 0;  // West-positive
  double epochDay = 0;          // day-of-year time of the reference crossing
  double periodMinutes = 0;
  double precessionPerOrbit = 0;
  std::string fileName;       // the element file read, in the folder: as found, letter case its own
  struct stat fileStatus {};  // that file as its open found it: the file read, links followed
};

struct BaseStation {
  double baseLatitude = 0;   // North positive, as typed
  double baseLongitude = 0;  // West-positive
};

// Where the ground track meets the station's latitude, relative to a node.
struct StationGeometry {
  double nodeToLatitudeMinutes = 0;
  double crossingOffset = 0;  // degrees, West-positive
};

struct VeltaRun {
  TimeBase time;
  ReferenceElements elements;
  BaseStation station;
  StationGeometry geometry;
};

// One listed half-orbit.
struct PassEntry {
  long long orbit = 0;  // counts on past 32767; never wraps negative
  bool ascending = true;
  double nodeLongitude = 0;  // West-positive, of this half's node
  double nodalTime = 0;
  double overheadTime = 0;
  double distance = 0;  // degrees, positive when the track lies west of the station
  bool withinSixDegrees = false;
};

// Elements older than this many days get the warning and the key wait.
inline constexpr int staleLimitDays = 14;

// VELTA's screen and keyboard as a run meets them failing: a screen that cannot take what
// is shown, and a keyboard that cannot be read (station.cpp), end the run before any report
// file is replaced, with the reason; the stop then reaches standard error, as the screen
// cannot take it.
// Holds text for the screen until the run must wait (HoldForScreen), or stops the run
// (status 1) with the reason of a screen that failed. `unshown` is text the operator must
// not lose, carried to standard error with the reason: the age warning, which the key wait
// sends on a terminal (WaitForKey) and stops with in the same way, and elsewhere leaves
// held, its words kept for the stop (Console::unshown).
void ShowOrStop(Console& console, std::string_view text, std::string_view unshown = {});
// The same stop for a screen that failed with the system's error.
[[noreturn]] void ScreenStop(int error, std::string_view unshown = {});
