// The per-tranche results of a run and the period markers handed back before statistics.
#include "api/support/tranche_results.h"

#include <algorithm>

#include "api/ocmo.h"
#include "api/support/accrued_interest.h"
#include "clock/deal_clock.h"
#include "clock/origbal_schedule.h"
#include "clock/tranche_dates.h"
#include "deal/errors/errdie.h"
#include "deal/items/credit_support.h"
#include "deal/items/pools.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/record_strip.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "util/deal_daycount.h"

const char CMO_MSG_ICF_BAD_SELECTOR[] = "CMO_ICF_TRANCHES:  CMOPAY_TO_xxx?";

namespace {

// The handle's arrays the results go to; NULL entries are not asked for.
struct icf_outputs {
  int32_t *marks[6];
  double *start_bal;
  double *accrued;
  double *alt_accrued;
  double *current_rate;
};

// The balance-reduction flag that marks a tranche whose records are stored scaled.
constexpr int8_t kScaledRecords = 1;

void copy_marks(const cm_tranche_period_marks &m, const icf_outputs &out, int32_t i) {
  const int32_t values[6] = {m.first_prin_per,
                             m.last_prin_relper,
                             m.last_int_relper,
                             std::max(m.last_prin_relper, m.last_int_relper),
                             m.last_prin_per,
                             m.last_int_per};
  for (int32_t k = 0; k < 6; ++k)
    if (out.marks[k]) out.marks[k][i] = values[k];
}

bool pool_refers_to_child_deal(cmop deal) {
  for (const pool *p = deal->run.pools; p; p = p->pi_next)
    if (p->pi_cmop) return true;
  return false;
}

bool blocks_share_delay(cmop deal, trp t) {
  int32_t delay = 0;
  for (const trblk *link = t->t_blocks; link; link = link->next) {
    blkp b = cm_trblk_block(deal, link);
    if (!b) return true; // the block error came back: nothing to compare
    if (link != t->t_blocks && b->blk_delay != delay) return false;
    delay = b->blk_delay;
  }
  return true;
}

// Whether the run's results of the tranche are taken at all: tranches whose blocks pay with
// differing delays have no single settlement balance, unless the deal runs child deals or the
// taxable view of a top deal asks for every tranche.
bool counted(cmop deal, trp t) {
  if (!t->t_blocks || blocks_share_delay(deal, t) || pool_refers_to_child_deal(deal)) return true;
  return !deal->parent && deal->altu && deal->altu->altu_run_taxable_cf;
}

// The reporting tranche of the deal's handle, whose interest is also reported as accrued cash;
// -1 none.
int32_t reporting_trno(cmop deal) {
  return deal->ocmop ? deal->ocmop->ocmo_alt_accrued_trancheno : -1;
}

// The current rate of the tranche: the interest of its record at `end` over the rate base, as
// an annual rate by the day count of its first block over the days of its period.
double current_rate(cmop deal, trp t, int32_t end, double interest, double rate_base,
                    int32_t days) {
  if (rate_base <= 0.0 || days <= 0) return CMO_ICF_NO_RATE;
  blkp b = cm_tr_first_block(deal, t);
  const daycount *dc = b ? b->blk_cur_stage->stage_daycount.get() : nullptr;
  const double denom = cmo_daycount_denom(deal, dc, deal->conv.forced_dc.get(), end,
                                          cm_curper_to_deal_paydate(deal, end), days);
  return interest * 100.0 / rate_base * (denom / days);
}

// Balance, accrued interest and current rate of a tranche the store keeps.
void take_results(cmop deal, trp t, int32_t flags, int32_t store_flags, const icf_outputs &out) {
  const int32_t i = t->t_trno;
  const cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  const int32_t startper = deal->clock.startper;
  const int32_t vector_start = m.first_payper;
  int32_t end = vector_start - 1;
  if (flags & CMO_ICF_CURPER) end = std::min(end, startper - 1);
  double balance = 0.0, accrued = 0.0, rate = CMO_ICF_NO_RATE;
  // A tranche whose vectors start at period 0 has no record before them.
  const bool has_record = end >= 0;
  if (has_record && (end < startper || end <= std::max(m.last_prin_per, m.last_int_per))) {
    cm_read_tranche_extended(deal, i, end, 1.0, 0);
    double *rec = deal->store.dskio_rec;
    if (end < startper && t->t_pbbr_kind == kScaledRecords && (store_flags & CMO_ICF_UNSCALED))
      cm_read_tr_unscale_pbbr_frac(deal, t, rec, end, 0.0, nullptr, nullptr);
    balance = rec[DSKIOFLD_BALANCE];
    const double interest = rec[DSKIOFLD_INTEREST];
    const double base =
        !cm_is_collat_tranche(t) && rec[DSKIOFLD_BEGNOTIONAL_BAL] != 0.0
            ? rec[DSKIOFLD_BEGNOTIONAL_BAL]
            : balance;
    int32_t days = 0;
    double *cash = i == reporting_trno(deal) ? out.alt_accrued : nullptr;
    accrued = cm_calc_accruedint_with_cf(deal, t, cash, out.current_rate ? &days : nullptr);
    if (flags & CMO_ICF_CURPER)
      for (int32_t p = startper; p < vector_start; ++p) {
        cm_read_tranche_extended(deal, i, p, 1.0, 0);
        accrued += deal->store.dskio_rec[DSKIOFLD_INTEREST];
      }
    if (out.current_rate) rate = current_rate(deal, t, end, interest, base, days);
  }
  if (t->t_pbbr_kind != 0 && cm_tr_reduced_to_zero_start(deal, t)) balance = accrued = 0.0;
  if (out.start_bal) out.start_bal[i] = balance;
  if (out.accrued) out.accrued[i] = accrued;
  if (out.current_rate) *out.current_rate = rate;
}

} // namespace

void cmo_icf_tranches(cmop deal, int32_t trno, int32_t flags, int32_t store_flags,
                      int32_t *vfirst_per, int32_t *vlast_prin_per, int32_t *vlast_int_per,
                      int32_t *vlast_cf_per, int32_t *vlast_prin_dealper,
                      int32_t *vlast_int_dealper, double *start_bal, double *accrued,
                      double *alt_accrued, double *current_rate, int32_t *, int32_t *) {
  if (!cm_cur_scen_dskiop(deal)) return;
  const icf_outputs out{{vfirst_per, vlast_prin_per, vlast_int_per, vlast_cf_per,
                         vlast_prin_dealper, vlast_int_dealper},
                        start_bal,
                        accrued,
                        alt_accrued,
                        current_rate};
  const int8_t selector = deal->store.pay_tranches_where;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (trno >= 0 && selector != CMO_PAY_TRANCHES_MEMORY && t->t_trno != trno) continue;
    // The handle's arrays hold the tranche numbers 0 to the deal's tranche count.
    if (t->t_trno < 0 || t->t_trno > deal->items.cmo_ntranches) continue;
    copy_marks(cm_tranche_marks(deal, t), out, t->t_trno);
    if (!counted(deal, t)) continue;
    switch (selector) {
    case CMO_PAY_TRANCHES_NOWHERE:
      continue;
    case CMO_PAY_TRANCHES_SINGLE:
      if (t->t_trno != deal->store.single_trno) continue;
      break;
    case CMO_PAY_TRANCHES_MEMORY:
      break;
    default:
      cm_errdie(deal, 0, nullptr, CMO_MSG_ICF_BAD_SELECTOR, "", "");
      return;
    }
    // The current rate is one number: the requested tranche's, whatever else the store lets
    // through.
    icf_outputs own = out;
    if (t->t_trno != trno) own.current_rate = nullptr;
    take_results(deal, t, flags, store_flags, own);
  }
}

void cmo_set_icf_tranches(cmop deal, const int32_t *vfirst_per, const int32_t *vlast_prin_per,
                          const int32_t *vlast_int_per, const int32_t *vlast_prin_dealper,
                          const int32_t *vlast_int_dealper) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    const int32_t i = t->t_trno;
    if (i < 0 || i > deal->items.cmo_ntranches) continue;
    cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
    m.first_prin_per = vfirst_per[i];
    m.last_prin_relper = vlast_prin_per[i];
    m.last_int_relper = vlast_int_per[i];
    m.last_prin_per = vlast_prin_dealper[i];
    m.last_int_per = vlast_int_dealper[i];
  }
}
