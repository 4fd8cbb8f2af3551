// The OPTREDEEM deal function: what an expression reads of an optional redemption (its
// exercise dates, prices, whether it may be exercised now and from when). Whether the
// redemption's conditions hold is the payment layer's test (cm_optredeem_can_redeem), which the
// engine installs here as it starts.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmo_optredeem;
struct cmo_optr_report;

// Items of OPTREDEEM (cmo_optr_symnames).
enum : int32_t {
  CMO_OPTR_SYM_EXCDATE = 0,
  CMO_OPTR_SYM_PRICE_P = 1,
  CMO_OPTR_SYM_PRICE_I = 2,
  CMO_OPTR_SYM_REDEEMABLE = 3,
  CMO_OPTR_SYM_FIRST_REDEEMABLE_DATE = 4,
  CMO_OPTR_SYM_FULLY_EXCDATE = 5,
  CMO_OPTR_SYM_REDEEMED_PARTIALLY = 6,
};

extern const char CMO_MSG_OPTR_NOT_DECLARED[]; // "OPTREDEEM(\"%s\",...) evaluated before ..."

// The conditions test: (deal, redemption, report record or NULL, combined state) → 1 when the
// conditions hold in the current period.
using cm_optredeem_test_fcn = int32_t (*)(cmop deal, cmo_optredeem *o, cmo_optr_report *report,
                                          int32_t *triggered);
// Installs the test; the library does so once while it starts.
void cm_install_optredeem_test(cm_optredeem_test_fcn test);

// OPTREDEEM(redemption, item[, flag]): `flag` is 1 for "IGNORE_ADDITIONAL_CONDITION", else
// -999. A redemption read before its record is complete gives 0 (reported at check level 1).
// EXCDATE the partial exercise date, FULLY_EXCDATE the full one, PRICE_P and PRICE_I the prices;
// REDEEMABLE 1 while partly exercised, else the conditions test (with the flag its combined
// state); FIRST_REDEEMABLE_DATE the first date the conditions held (with the flag the first
// date the trigger held), 99999999 while none; REDEEMED_PARTIALLY 1 while partly exercised.
double cm_eval_optredeem(cmop deal, int32_t redemption, int32_t item, int32_t flag);
