// The handle's run settings carried into the deal tree before a cash-flow run.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

// The settings of a run that the deal keeps: the forced day-count and business-day methods and
// the longest balloon extension a caller allows. The other run switches of the handle
// (redemptions, cap and floor switches, credits, clean-up, reinvestment rates, prefunding,
// callbacks) have no copy in the deal: the run's readers take them from the top handle.
struct cmo_cf_settings {
  int32_t force_daycount_method = -1;
  int32_t force_businessday_method = -1;
  int32_t balloonext_nmonths_max = 0;
  int32_t buy_collat_max_remterm = 0; // longest term of a loan the caller has bought, months
  int32_t include_prepaypenalty = 0;  // cfa_include_prepaypenalty of the run
};

// The settings of the handle.
cmo_cf_settings cmo_cf_settings_of(const OCMO *handle);

// Before a run: returns the top deal's collateral to its state after parsing when the top
// handle's run stage is above 1 (a run has set it to 3 by then), raises the deal's longest
// balloon extension to the settings' (and to the run assumptions' extensions), takes the
// settings' longest term of a bought loan into cmo_buy_max_remterm, checks the run's
// prepayment-penalty switch against the parse (cmoi_validate_include_prepaypenalty_switch), and
// installs the forced methods for cash flows when either is set or an earlier run forced them.
// Child deals are not parsed, so the deal is the only one of its tree. Returns 1 when the deal's
// settlement information was reset, else 0 (a run's settlement date follows the deal's as
// parsed: nothing resets it yet).
int32_t cmo_iset_cf_stuff(cmop deal, int32_t settle_reset, const cmo_cf_settings &settings);

// cmo_iset_cf_stuff for a top deal with its handle's settings.
int32_t cmo_iset_cf_stuff_from_handle(cmop deal, const OCMO *handle);
