// Station entry: the banner, the station's position, and where the ground track meets the
// station's latitude relative to an ascending node.
#pragma once

#include "console.h"
#include "velta.h"

BaseStation EnterStation(Console& console);
StationGeometry DeriveStationGeometry(const BaseStation& station, double periodMinutes);

// East-positive longitude as typed (at most 180) to West-positive.
double WestPositive(double eastLongitude);

inline constexpr const char* issuingOffice = "Ground Station Operations";
