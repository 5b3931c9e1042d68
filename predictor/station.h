// Station entry: the banner, the station's position, and where the ground track meets the
// station's latitude relative to an ascending node.
#pragma once

#include "common/console.h"
#include "predictor/velta.h"

BaseStation EnterStation(Console& console);
// Stops the run (ProgramStop, status 1) with the ARCSIN warning for a latitude beyond the
// orbit's reach.
StationGeometry DeriveStationGeometry(const BaseStation& station, double periodMinutes);

inline constexpr const char* issuingOffice = "Ground Station Operations";
