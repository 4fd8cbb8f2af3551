/*
 * Refuses a taxable run asked for with other settings, makes the pricing run in its place, then
 * values the cash flows of the tranches that have tax information and writes the results into
 * their period records. The order matters: each tranche's statistics request draws on the finished
 * run and leaves its cash flows on the handle and its period count in the thread's utility block,
 * both of which must be used before the next request.
 */
#include "api/tax/tax_cashflows.h"

#include "analytics/tax/tax_present_values.h"
#include "api/ocmo_dates.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"
#include "api/ocmo_tax.h"
#include "api/tax/pricing_run.h"
#include "api/tax/work_vector.h"
#include "deal/errors/errdie.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

constexpr const char *kTaxableSettings =
    "OCMO_CASHFLOWS: currently, taxable CF must be run with settings: speed_type = "
    "OCMOSPDT_PPMDL_PRICING, n_speeds = 0, index_fcn = NULL";

// 30/360 days between the tranche's period-0 and period-1 dates, in months.
double first_period_fraction(OCMO *handle, int32_t trno) {
  const int32_t start = ocmo_tr_month2date(handle, trno, 0);
  const int32_t first = ocmo_tr_month2date(handle, trno, 1);
  // The later date is passed first; 45 days between the two give 1.5, 15 days give 0.5.
  return ocmo_daycount(handle, 0, first, start) / 30.0;
}

// Field 85 of the tranche's records from the period before its first cash flow: pv[0..n-1].
void store_present_values(cmop deal, const tranche &t, int32_t n, const double *pv) {
  // With t_settle_per 3 and n 2, pv[0] goes to period 2 and pv[1] to period 3; pv[n] is not
  // stored.
  const int32_t p = t.t_settle_per - 1;
  for (int32_t i = 0; i < n; ++i) {
    // The read fills the deal's shared record buffer, so the write puts back the period's other
    // fields along with the new value.
    cm_read_tranche_extended(deal, t.t_trno, p + i, 1.0, 0);
    deal->store.dskio_rec[DSKIOFLD_TAXPV] = pv[i];
    cm_write_tranche(deal, t.t_trno, p + i);
  }
}

} // namespace

void ocm_tax_cashflows(OCMO *handle, long, int32_t speed_type, int32_t n_speeds, double *,
                       ocmo_prepay_fcn_t, ocmo_index_fcn_t index_fcn, int32_t, void *) {
  cmop deal = handle->ocmo_cmop;
  // Speeds and index values come from the pricing run's own callbacks, so a request that brings
  // its own is refused.
  if (speed_type != OCMOSPDT_PPMDL_PRICING || n_speeds != 0 || index_fcn) {
    cm_errdie(deal, 0, nullptr, kTaxableSettings, "", "");
    return;
  }
  // After a failed run no present values are stored, and the error stays on the handle.
  if (cm_run_pricing_cf(handle)) ocm_calc_pricing_dskio_pv(handle);
}

void ocm_calc_pricing_dskio_pv(OCMO *handle) {
  cmop deal = handle->ocmo_cmop;
  for (int32_t trno = 1; trno <= handle->ocmo_ntranches; ++trno) {
    const tax_tranche *record = ocmo_tranche_taxinfo(handle, trno);
    if (!record) continue;
    // A failure here ends the whole loop; tranches already done keep their stored values.
    if (ocmo_stats(handle, trno, 0.0, OCMOPY_CASHFLOWS, 0.0) != 0) return;
    const mb *m = cm_thread_get_util_mbp(deal);
    const int32_t n = m ? m->hd.mb_last_per : 0;
    // One entry more than the periods, as the values run from pv[0] to pv[n].
    cm_tax_work_vector pv(deal, n + 1);
    if (!pv.get()) return;
    ocm_calc_tr_pvs(handle, *record, n, handle->ocmot_vcashflow, pv.get());
    store_present_values(deal, *cmo_trancheno_p(deal, trno), n, pv.get());
  }
}

void ocm_calc_tr_pvs(OCMO *handle, const tax_tranche &record, int32_t n, const double *cf,
                     double *pv) {
  cm_tax_present_values(record.tx_issue_yield, first_period_fraction(handle, record.tx_trno), n,
                        cf, pv);
}
