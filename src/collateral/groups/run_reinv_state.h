// Whether the run reinvests each pool's cash for its own days: the reinvestment state that the
// run set-up chose for the deal (6), read from the deal's collateral-run record. A deal whose
// runs were never set up has no such record and does not reinvest.
#pragma once

#include "deal/record/deal.h"
#include "deal/runstate/collat_run_fields.h"

inline bool cm_run_reinvests_by_pool_days(const cmo *deal) {
  constexpr uint8_t kReinvByPoolDays = 6;
  return deal->collrun && deal->collrun->reinv_state >= kReinvByPoolDays;
}
