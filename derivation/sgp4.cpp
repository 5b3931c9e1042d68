#include "derivation/sgp4.h"

Sgp4Model Sgp4Init(const TwoLineSet&) { return {}; }

Sgp4State Sgp4Propagate(const Sgp4Model&, double) { return {}; }
