// The report files a run may replace: never the element file it read, the watch list or
// each other under another name (a symbolic link followed, a missing file reached twice),
// and never a file with other names (hard links), which would keep the old report.
#pragma once

#include "predictor/velta.h"

#include <string>

// Why a report file with other names is not replaced.
inline constexpr char otherNamesReason[] =
    "it has other names (hard links), which a new report would leave with the old one; a "
    "symbolic link shares a file safely";

// Stops the run (ProgramStop, status 1) naming the report file and what it is. Made before
// the station is asked, and again right before the renames.
void CheckReportTargets(const ReferenceElements& elements, const std::string& folder);
