// Where the ground track meets the station's latitude relative to an ascending node: the
// time from the node and the westward offset, both fixed for the run.
#pragma once

#include "predictor/velta.h"

// Stops the run (ProgramStop, status 1) with the ARCSIN warning for a latitude beyond the
// orbit's reach.
StationGeometry DeriveStationGeometry(const BaseStation& station, double periodMinutes);
