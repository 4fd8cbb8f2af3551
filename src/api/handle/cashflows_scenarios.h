// The stored scenario whose results the handle's readers see.
#pragma once

#include <cstdint>

#include "api/ocmo.h"

// Scenario numbers from 10000 on are set through SET_OCMO_ITH_SCENARIO (the scenario less 10000).
constexpr int32_t OCMO_SET_ITH_SCENARIO_BASE = 10000;

// Works out the stored scenario of the handle (run mode: strict 0; result readers: strict 1),
// switches the deal to it and returns 0 when the scenario has stored results, 1 when it has none
// (not an error in run mode). A topmost deal's number of 10000 or more raises "For topmost deal
// %.200s incorrect scenario %d. Must use SET_OCMO_ITH_SCENARIO". The stored results are the
// scenario record's per-tranche vectors, which the run's results fill; the scenario's copy of the
// per-tranche factors becomes the deal's factor vector in use (the deal's own without a stored
// set).
int32_t ocmo_memstore_ith_scenario(OCMO *handle, int32_t strict);
