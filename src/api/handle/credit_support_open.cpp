// Credit support at open (see api/handle/credit_support_open.h).
#include "api/handle/credit_support_open.h"

#include "api/tax/history_taxpv.h"
#include "payment/credit/tranche_credit_support.h"
#include "payment/writedowns/excess_interest.h"

const cm_history_services ocmo_open_history_services = {
    &cm_calc_excess_interest, &cm_set_tranche_credit_support, &cm_calc_missing_cdu_taxpv};

void ocmo_open_credit_support(cmop deal) {
  for (cmop d = deal; d; d = d->next_in_tree) cm_credit_support_at_open(d);
}
