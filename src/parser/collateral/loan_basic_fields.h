// The readers of a loan's basic fields, shared by the positional fields of collateral lines and
// their keywords: identifier, agency, coupon, factor, original balance, servicing fee, remaining
// and original term. Each value follows the set-once rule: an unset field takes it, an equal
// value passes, a different one fails the field's "set too late or twice" check at the caller's
// level and is stored when that check comes back. A copy record, when given, gets the final
// value too.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_SET_ONCE[];          // "%s set too late or twice. If referred ..."
extern const char CMO_MSG_COUPON_TOLERANCE[];  // "Pool %s's coupon (%f) exceeds tolerance (%f). ..."
extern const char CMO_MSG_LOAN_ID_DIFFERS[];   // "CDU loan id %s is not the same as CDI loan id %s"
extern const char CMO_MSG_NEGATIVE_REMTERM[];  // "For deal %.200s loan %s has negative remterm %d"
extern const char CMO_MSG_NEGATIVE_ORIGTERM[]; // "For deal %.200s loan %s has negative origterm %d"
extern const char CMO_MSG_ZERO_REMTERM[];      // "Loan %s has zero remterm and non-zero factor %f"
extern const char CMO_MSG_CONFLICTING_CATEGORY[]; // "conflicting Asset Category"
extern const char CMO_MSG_COMPONENT_PV_CLASS[];  // "Deal with CLASS_FORECAST()/PV_CLASS() can't ..."
extern const char CMO_MSG_COMPONENT_NOT_COMMERCIAL[]; // "Component loan only works in commercial ..."
extern const char CMO_MSG_CUSIP_EXPECTED[];      // "CUSIP expected here"
extern const char CMO_MSG_CUSIP_CATEGORY[];      // "For deal %.200s pool %s CUSIP allowed only for ..."
extern const char CMO_MSG_CUSIP_POOL_LEN[];      // "For deal %.200s pool %s CUSIP allowed only for 6 ..."

// The deal's coupon limit: its COLLAT_WAC tolerance record's value, else the default.
double cm_coupon_tolerance(cmop deal);

// The set-once rule on one field (names as in the messages: "COUPON", "FACTOR", ...).
void cm_set_once_int(cmop deal, int32_t &field, int32_t value, int32_t level, const char *name);
void cm_set_once_dbl(cmop deal, double &field, double value, int32_t level, const char *name);

// The pool identifier into pi_pnum (is_new), or, for an update line, compared with it.
void cm_pars_loanid(cmop deal, pool *pip, int is_new);
// The agency word into pi_agency; CASH makes a cash pool with all three terms 1.
void cm_pars_agency(cmop deal, pool *pip);
void cm_pars_wac(cmop deal, pool *pip, pool *copy, int32_t level);
void cm_pars_factor(cmop deal, pool *pip, pool *copy, int32_t level);
void cm_pars_origbal(cmop deal, pool *pip, pool *copy, int32_t level);
void cm_pars_servfee(cmop deal, pool *pip, pool *copy, int32_t level);
// Remaining and original term in months; *date (when given) gets the date written, 0 for months.
void cm_pars_remterm(cmop deal, pool *pip, pool *copy, int32_t *date, int32_t level);
void cm_pars_origterm(cmop deal, pool *pip, int32_t *date, int32_t level);
// The prefund months still to run of a prefunding loan after its line: max(0, collateral age +
// the servicing record's prefund months - max(0, age)); other loans are left alone.
void cm_adjust_gtpm_term(cmop deal, pool *pip);
