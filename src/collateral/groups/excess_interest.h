// Amounts of one pool period that the group aggregation takes from outside its sums: the pool's
// excess interest under its group's EXCESS INTEREST method, the compensating-interest shortfall
// of prepayments in full, and the per-group updates of the period (shortfall records, the
// mortgage-due net-rate amount, a strip group's share of prepayment penalties).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;
struct mb;
struct pool;

extern const char CMO_MSG_BAD_EXCESSINT_METHOD[];   // "Bad EXCESSINT method"
extern const char CMO_MSG_EXCESSINT_NON_MONTHLY[];  // "Can't calc EXCESS INTEREST for non-monthly pay deals"
extern const char CMO_MSG_EXCESSINT_REREMIC[];      // "Bad EXCESS INTEREST method for re-remic deal"

// EXCESS INTEREST methods (the group's gp_excessint_method).
enum : int32_t {
  CMO_EXCESSINT_NONE = 0,
  CMO_EXCESSINT_NET_MINUS_VAL = 1,
  CMO_EXCESSINT_NET_MINUS_MARGIN_MINUS_VAL = 2,
  CMO_EXCESSINT_NET_MINUS_MARGIN_PLUS_VAL = 3,
  CMO_EXCESSINT_GROSS_MINUS_VAL = 4,
  CMO_EXCESSINT_GROSS_MINUS_MARGIN_MINUS_VAL = 5,
  CMO_EXCESSINT_GROSS_MINUS_MARGIN_PLUS_VAL = 6,
};

// The excess-interest rate (percent) of a method from the net rate, margin, servicing rate and
// the method's value; a code outside 1 to 6 is fatal and gives 0.
double cm_calc_excessint_rate(cmop deal, int32_t method, double netrate, double margin,
                              double servrate, double value);
// The pool's excess-interest cash of collateral period p; 0 when its group has method NONE.
double cm_collat_1per_excess_cf(cmop deal, pool *pip, mb *block, int32_t p, int32_t unused1,
                                int32_t unused2);
// The shortfall of prepayments in full paid on the deal's unscheduled-payment day, at `rate`;
// the partial-prepayment shortfall is 0.
void cm_calc_intshort_1pool(cmop deal, double rate, double prepaid_full, double prepaid_partial,
                            double *short_full, double *short_partial);
// The updates of one pool period p in one of its groups, with the entry's participation factor:
// the shortfall records (added into the period with `add` set, else stored), the mortgage-due
// net-rate amount, and for a strip group the pool's prepayment penalties beyond the factor.
void cm_coll_groupno_updates_2(cmop deal, pool *pip, group *g, int32_t add, int32_t p,
                               double short_full, double short_partial, double mtgdue_amt,
                               double factor, mb *block);
