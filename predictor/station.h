// Station entry: the banner and the station's position, asked until it is one a station can
// have.
#pragma once

#include "common/console.h"
#include "predictor/velta.h"

BaseStation EnterStation(Console& console);
