// The handlers of the basic pool term keywords: ID, AGENCY, TYPE, WAC and COUPON, ORIGBAL,
// FACTOR, SERVFEE, REMTERM and MATURITY, WALA, ISSUE and AGE, ORIGTERM, MIN_ORIGTERM, CFMAX.
#pragma once

#include <cstdint>

#include "parser/collateral/pool_keyword_line.h"

extern const char CMO_MSG_WALA_SET_ONCE_NAME[];  // "WALA/AGE/ISSUE"
extern const char CMO_MSG_POOL_TYPE_LABEL[];     // "Pool type or tranche name is too long. ..."
extern const char CMO_MSG_MIN_ORIGTERM_NEGATIVE[]; // "MIN_ORIGTERM can't be negative"

// The mark CFMAX 0 leaves in pi_cftype32_val: a re-securitised line whose tranche is paid down.
constexpr double CMO_CFMAX_PAID_DOWN_MARK = -1e-10;

// Reads the pool type word (1 to 20 characters up to a blank) into pi_pooltype.
void cm_pars_pool_type(cmop deal, pool *pip);

void cm_kw_id(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_agency(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_type(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_wac(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_origbal(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_factor(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_servfee(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_remterm(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_wala(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_origterm(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_min_origterm(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_cfmax(cmop deal, cm_pool_kw_line &l, int32_t code);
