// The deal's tolerance slots: kind words, defaults and release.
#include "deal/items/tolerances.h"

#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"

const char *const cmo_tolerance_kinds[] = {
    "CLEANUP",                 // 0
    "WRITEDOWN_0LOSS",         // 1
    "XRS_BAL",                 // 2
    "PREPAY_SPEED",            // 3
    "INTEREST",                // 4
    "NEGAM",                   // 5
    "SUB_SHARE",               // 6
    "ROOT_WATERFALL_CLEANUP",  // 7
    "EXCHANGE",                // 8
    "WATERFALL_CASH_ROUNDING", // 9
    "HEDGE_SWAPRATE",          // 10
    "COMBINE_CLASS_BALANCE",   // 11
    "GROUP_BALANCE_TARGET",    // 12
    "TRANCHE_WRITEDOWN_0LOSS", // 13
    "ORIG_COLL_BAL",           // 14
    "ORIG_COLL_AUW",           // 15
    "ORIG_EXCESS_CAPACITY",    // 16
    "COLLAT_WAC",              // 17
    nullptr,
};

namespace {

// The default of each kind, in kind order.
constexpr double kDefaults[CMO_N_TOLERANCE_KINDS] = {
    5e-08, // CLEANUP
    0.05,  // WRITEDOWN_0LOSS
    0.01,  // XRS_BAL
    0.0,   // PREPAY_SPEED
    0.05,  // INTEREST
    0.0,   // NEGAM
    1e-08, // SUB_SHARE
    500.0, // ROOT_WATERFALL_CLEANUP
    10.0,  // EXCHANGE
    0.0,   // WATERFALL_CASH_ROUNDING
    1.0,   // HEDGE_SWAPRATE
    0.5,   // COMBINE_CLASS_BALANCE
    1.0,   // GROUP_BALANCE_TARGET
    0.05,  // TRANCHE_WRITEDOWN_0LOSS: that of WRITEDOWN_0LOSS
    5.0,   // ORIG_COLL_BAL
    5.0,   // ORIG_COLL_AUW
    5.0,   // ORIG_EXCESS_CAPACITY
    100.0, // COLLAT_WAC
};

} // namespace

void cm_set_tolerance_defaults(cmo *deal) {
  for (int32_t k = 0; k < CMO_N_TOLERANCE_KINDS; ++k)
    deal->tol.cmo_tolerance_defaults[k] = kDefaults[k];
}

void cm_free_toleracep(cmo *deal, tolerancep *slot) {
  if (!slot || !*slot) return;
  free_expr_unlink((*slot)->tol_expr);
  (*slot)->tol_expr = nullptr;
  cmo_free_record(deal, *slot);
}

void cm_free_tolerances(cmo *deal) {
  for (tolerancep &slot : deal->tol.cmo_tolerances) cm_free_toleracep(deal, &slot);
}
