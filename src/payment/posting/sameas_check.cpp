/*
 * Walks the deal's tranche list and raises a graded message for each tranche whose copied source
 * record still holds a balance, reading that copy through cm_sameas_record, which lends a pointer
 * into the tranche's own vector.
 */
#include "payment/posting/sameas_check.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/deal_items.h"
#include "deal/items/lookups.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/tranche_record.h"
#include "payment/posting/tranche_mapping.h"
#include "payment/writedowns/writedown_state.h"

const char CMO_MSG_SAMEAS_BALANCE_LEFT[] =
    " For deal %.200s tranche %.200s (pay_sameas) balance %.2f left at %ld when collat paid down";

namespace {

constexpr double kBalanceLeft = 0.005;
constexpr int8_t kAllNotional = 2; // t_notional_type: every block notional

} // namespace

const double *cm_sameas_record(cmop deal, const tranche *t) {
  const std::vector<double> &rec = t->t_sameas_rec;
  // A vector shorter than CMO_DSKIO_NFLDS counts as no copy, so a caller that gets a pointer can
  // index the balance field without checking the size.
  return rec.size() >= static_cast<size_t>(CMO_DSKIO_NFLDS) ? rec.data() : nullptr;
}

void cm_QA_pay_sameas_tranches_endbal(cmop deal, int32_t) {
  const int32_t grade = cm_posting_check_grade(deal);
  if (!cm_errchk_applies(deal, grade)) return;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    const double *copy = cm_sameas_record(deal, t);
    if (!copy || t->t_notional_type == kAllNotional) continue;
    // In the period marked as its paid-down period the tranche counts as 0, whatever balance the
    // copy still carries.
    const double left =
        cm_tranche_marks(deal, t).paiddown_per == deal->curper ? 0.0 : copy[DSKIOFLD_BALANCE];
    if (left > kBalanceLeft)
      cm_graded_errdief(deal, grade, CMO_MSG_SAMEAS_BALANCE_LEFT, deal->deal_name.c_str(),
                        cm_longname(&t->t_name), left, static_cast<long>(deal->curdate));
  }
}
