// The checks a reset forecast goes through before it changes anything: the deal must be a CDO
// deal, the reset month a new month from the deal's first forecast month on, and every
// modification must name an item that can be modified, with values in range and without
// duplicates. A refusal comes back as one message; validation never raises an error. In query
// mode (the caller asking what may be modified) only the item checks run.
#pragma once

#include <string>

#include "api/ocmo_forecast.h"
#include "deal/record/deal.h"
#include "payment/forecasts/drs_forecast_list.h"

// Whether the modified block's coupon floats: coupon type FLOAT, or CURRENT on a floater.
bool cm_drsf_coupon_floats(const ocmodrf_mod_tranche *m, const block *b);

// The tranche of that number in the deal's tranche list, or NULL.
tranche *cm_drsf_find_tranche(cmop deal, int32_t trno);

// 0 accepted, 1 refused with `message`. `list` is the deal's forecast list (a month may be set
// up once).
int cm_validate_user_ocmodrfp(cmop deal, const cmodrfp *list, const ocmodrf *rec,
                              std::string &message, int query);

// The checks of one modification of `rec` (the modifications before it are the ones a duplicate
// is looked for in); 0 accepted, 1 refused.
int cm_validate_user_ocmodrfp_deal(cmop deal, const ocmodrf *rec, const ocmodrf_mod_deal *m,
                                   std::string &message, int query);
int cm_validate_user_ocmodrfp_tranche(cmop deal, const ocmodrf *rec, const ocmodrf_mod_tranche *m,
                                      std::string &message, int query);
int cm_validate_user_ocmodrfp_collat(cmop deal, const ocmodrf *rec, const ocmodrf_mod_collat *m,
                                     std::string &message, int query);
int cm_validate_user_ocmodrfp_optredeem(cmop deal, const ocmodrf *rec,
                                        const ocmodrf_mod_optredeem *m, std::string &message,
                                        int query);
int cm_validate_user_ocmodrfp_trigger(cmop deal, const ocmodrf *rec, const ocmodrf_mod_trigger *m,
                                      std::string &message);
int cm_validate_user_ocmodrfp_expense(cmop deal, const ocmodrf *rec, const ocmodrf_mod_expense *m,
                                      std::string &message);
