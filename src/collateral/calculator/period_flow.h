// The one-period loan cash flow: advances a calculator block and its work record by exactly
// one period and writes that period's entries of the block's result vectors.
#pragma once

#include <cstdint>

struct mb;
struct mb_work;

// Results of cmbs_calcflow_one_per besides those of the set-up and of the period-start hook.
enum : int32_t {
  CMBS_PER_OK = 0,         // the period was computed; the loan goes on
  CMBS_PER_REFUSED_DEF = 1, // defaults taken out of prepayments in full with a recovery lag
  CMBS_PER_ENDED = 2,      // the loan has ended (before or in this period)
  CMBS_PER_REFUSED = 3,    // a coupon or amortisation type that cannot be computed
};

// Advances `block` by one period (setting its work record up first when mb_ready is set).
int32_t cmbs_calcflow_one_per(mb *block);

// A feature of the period that is not built yet: the run's deal (when the block has one) hears
// "Loan calculator <what> is not supported yet", and the period is refused (result 3) so that
// the run fails instead of going on with amounts left out.
int32_t cmbs_not_built(const mb_work *w, const char *what);
