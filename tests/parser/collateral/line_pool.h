// A pool record as the line parser leaves it before the keywords of a line: named "P1" (or the
// name given), its terms, ages, coupon, fee, balance and factor unset.
#pragma once

#include <cstdio>

#include "deal/items/pool_record.h"

inline pool *new_line_pool(cmop deal, const char *name = "P1") {
  pool *pip = cm_new_pip(deal);
  std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "%s", name);
  pip->pi_origterm = pip->pi_remterm = pip->pi_bv_remterm = pip->pi_pars_wala = CMO_PI_UNSET_INT;
  pip->pi_wala = pip->pi_bv_wala = pip->pi_balloon = pip->pi_prefund_mos = CMO_PI_UNSET_INT;
  pip->pi_wac = pip->pi_origbal = pip->pi_factor = pip->pi_servfee = CMO_PI_UNSET_DBL;
  return pip;
}
