// The host override record: the callbacks that the collateral-override interface installs on a
// deal so that the calling program can supply values the deal would compute itself. The deal
// does not own it.
#pragma once

#include <cstdint>

#include "api/ocmo.h"

// The value the variable-value callback returns when the host supplies none.
constexpr double CMO_HOST_NO_VALUE = 9999999.0;

struct cmo_host_override {
  // (the deal's public handle, a period, an import deal name or NULL, a variable name): the
  // host's value of the variable, or CMO_HOST_NO_VALUE. NULL when the host installed none.
  double (*var_value)(OCMO *handle, int32_t period, const char *import_deal, const char *name);
  // Set when the host supplies the run's first period itself: the shifting-interest step-down
  // test of that period then fails without its formula.
  uint8_t first_period = 0;
};
