#include "api/tax/tax_statistics.h"

#include <algorithm>
#include <cstring>

#include "analytics/tax/taxable_income.h"
#include "api/ocmo_stats.h"
#include "api/tax/work_vector.h"
#include "clock/tranche_dates.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "deal/items/tax_info.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "util/deal_daycount.h"

namespace {

// The tranche-vector kinds of the tax vectors (positions in ocmotv_name_list).
constexpr int32_t kTaxqsiKind = 128;
constexpr int32_t kTaxoidKind = 129;
constexpr int32_t kTaxcfKind = 130;
// Entries of every tax vector: a run's longest vector (the deal's vector length and its spare
// entries), so that each can be read over the periods of whichever run the request makes.
int32_t tax_vector_size(cmop deal) { return deal->vect_len + CMO_VECT_TAIL; }
// The tranche that stands for the whole collateral; its tax income is that of its trust's
// collateral tranche.
constexpr const char *kCollatName = "COLLAT";
// The surplus (residual) tranche's number.
constexpr int32_t kSurplusTrno = 0;

// The tranche's tax record when the deal is a top deal opened for taxable cash flows.
const tax_tranche *taxed_record(cmop deal, int32_t trno) {
  if (deal->parent || !deal->altu || !deal->altu->altu_run_taxable_cf) return nullptr;
  const trp t = cmo_trancheno_p(deal, trno);
  return t ? t->tr_taxinfo : nullptr;
}

bool is_collat(cmop deal, int32_t trno) {
  const trp t = cmo_trancheno_p(deal, trno);
  return t && std::strcmp(cm_longname(&t->t_name), kCollatName) == 0;
}

// The period count of the statistics run just made.
int32_t run_periods(cmop deal) {
  const mb *m = cm_thread_get_util_mbp(deal);
  return m ? m->hd.mb_last_per : 0;
}

// The handle's tax vectors are shown as the tranche vectors of their kinds when selected.
void expose(OCMO *h) {
  const int8_t *level = h->ocmo_cmop->store.vect_level;
  if (level[kTaxqsiKind] >= 2) h->ocmot_vkind[kTaxqsiKind] = h->ocmot_vtaxqsi;
  if (level[kTaxoidKind] >= 2) h->ocmot_vkind[kTaxoidKind] = h->ocmot_vtaxoid;
  if (level[kTaxcfKind] >= 2) h->ocmot_vkind[kTaxcfKind] = h->ocmot_vtaxcf;
}

// The three vectors become the handle's, in place of those it had.
void install(OCMO *h, cm_tax_work_vector &q, cm_tax_work_vector &o, cm_tax_work_vector &c) {
  cm_free_tax_vectors(h);
  h->ocmot_vtaxqsi = q.release();
  h->ocmot_vtaxoid = o.release();
  h->ocmot_vtaxcf = c.release();
  expose(h);
}

// The statistics request (mode 0) of another tranche of the trust, which leaves that tranche's
// tax vectors on the handle; none when its request made none. False when the request failed.
bool request_tax_vectors(OCMO *h, int32_t trno, double value) {
  cm_free_tax_vectors(h);
  return ocmo_stats(h, trno, 0.0, OCMOPY_CASHFLOWS, value) == 0;
}

// Adds sign x the tranche's taxable income into the residual's, moved onto the residual's pay
// periods; `maxn` keeps the longest run. False when the statistics request failed.
bool add_income(OCMO *h, int32_t trno, const tranche &residual, double sign, double *acc,
                int32_t &maxn) {
  cmop deal = h->ocmo_cmop;
  if (!request_tax_vectors(h, trno, 0.0)) return false;
  const trp t = cmo_trancheno_p(deal, trno);
  const int32_t n = run_periods(deal);
  maxn = std::max(maxn, n);
  if (!t || !h->ocmot_vtaxcf) return true; // a tranche without taxable income adds none
  const int32_t d = t->t_days_to_next_pay - residual.t_days_to_next_pay;
  cm_spread_residual_income(acc, h->ocmot_vtaxcf, n, d, t->t_days_to_next_pay, sign);
  return true;
}

// A residual's statistics cover the whole taxable income of its trust.
void extend_residual(tranche &residual, int32_t maxn) {
  const int32_t last = residual.t_settle_per + maxn - 1;
  if (residual.t_last_cf_per >= last) return;
  residual.t_n_cf_pers += last - residual.t_last_cf_per;
  residual.t_last_cf_per = last;
}

// The residual's taxable income: the trust's collateral income less that of its regular
// tranches, its stated interest and discount left at 0.
bool prepare_residual(OCMO *h, const tax_tranche &x, tranche &residual) {
  cmop deal = h->ocmo_cmop;
  cm_tax_work_vector acc(deal, tax_vector_size(deal));
  if (!acc.get()) return false;
  int32_t maxn = 0;
  for (int32_t r : x.tx_trust->tt_vregulars)
    if (!add_income(h, r, residual, -1.0, acc.get(), maxn)) return false;
  if (!add_income(h, x.tx_trust->tt_vcollats.front(), residual, 1.0, acc.get(), maxn))
    return false;
  cm_tax_work_vector q(deal, tax_vector_size(deal)), o(deal, tax_vector_size(deal));
  if (!q.get() || !o.get()) return false;
  install(h, q, o, acc);
  extend_residual(residual, maxn);
  return true;
}

// to[0..m] += from[0..m]; nothing from no vector.
void add_into(double *to, const double *from, int32_t m) {
  if (!from) return;
  for (int32_t t = 0; t <= m; ++t) to[t] += from[t];
}

// The tranche whose tax vectors the "COLLAT" tranche takes: the collateral tranche of the
// surplus tranche's trust, when it has a tax record; -1 otherwise, and when that tranche is
// "COLLAT" itself, whose income is then its own.
int32_t collat_source(cmop deal, int32_t trno) {
  if (!is_collat(deal, trno)) return -1;
  const tax_tranche *surplus = taxed_record(deal, kSurplusTrno);
  if (!surplus || !surplus->tx_trust || surplus->tx_trust->tt_vcollats.empty()) return -1;
  const int32_t c = surplus->tx_trust->tt_vcollats.front();
  return taxed_record(deal, c) && !is_collat(deal, c) ? c : -1;
}

// The "COLLAT" tranche takes the tax vectors of its source tranche, priced at the source's issue
// price. Taken before the tranche's own statistics vectors are built: the source's request
// fills the same statistics block.
bool prepare_collat(OCMO *h, int32_t source) {
  cmop deal = h->ocmo_cmop;
  if (!request_tax_vectors(h, source, taxed_record(deal, source)->tx_issue_price)) return false;
  const int32_t m = run_periods(deal);
  const int32_t size = tax_vector_size(deal);
  cm_tax_work_vector q(deal, size), o(deal, size), s(deal, size);
  if (!q.get() || !o.get() || !s.get()) return false;
  add_into(q.get(), h->ocmot_vtaxqsi, m);
  add_into(o.get(), h->ocmot_vtaxoid, m);
  add_into(s.get(), h->ocmot_vtaxcf, m);
  install(h, q, o, s);
  return true;
}

// The share of the first period's interest that is stated interest.
double first_share(cmop deal, const tranche &t) {
  const int32_t first_pay = cm_tr_coupdate(deal, t.t_trno, 1, 0);
  const int32_t days = cm_daycount(nullptr, nullptr, 0, first_pay, deal->settle_date);
  return cm_first_period_qsi_share(days, t.t_days_accrued);
}

// The tranche's own tax vectors by its tax method.
bool own_income(OCMO *h, const tranche &t, int32_t n) {
  cmop deal = h->ocmo_cmop;
  const int32_t size = tax_vector_size(deal);
  cm_tax_work_vector q(deal, size), o(deal, size), c(deal, size);
  if (!q.get() || !o.get() || !c.get() || !h->ocmot_vinterest || !h->ocmot_vcashflow ||
      !h->ocmot_vtaxpv)
    return false;
  cm_tax_income_vectors(t.tr_taxinfo->tx_taxcf_type, n, h->ocmot_vinterest, h->ocmot_vcashflow,
                        h->ocmot_vtaxpv, first_share(deal, t), q.get(), o.get(), c.get());
  install(h, q, o, c);
  return true;
}

} // namespace

bool ocm_stats_prep_res_tr_taxcf(OCMO *handle, int32_t trno) {
  cmop deal = handle->ocmo_cmop;
  const tax_tranche *x = taxed_record(deal, trno);
  if (!x) return true;
  if (x->tx_trust) return prepare_residual(handle, *x, *cmo_trancheno_p(deal, trno));
  const int32_t source = collat_source(deal, trno);
  return source < 0 || prepare_collat(handle, source);
}

bool ocm_stats_calc_tr_taxcf(OCMO *handle, int32_t trno) {
  cmop deal = handle->ocmo_cmop;
  const tax_tranche *x = taxed_record(deal, trno);
  if (!x) return true;
  const int32_t n = run_periods(deal);
  if (x->tx_trust || collat_source(deal, trno) >= 0)
    expose(handle);
  else if (!own_income(handle, *cmo_trancheno_p(deal, trno), n))
    return false;
  ocm_deduct_tax_from_cf(handle, trno);
  return true;
}

void ocm_deduct_tax_from_cf(OCMO *handle, int32_t) {
  if (!handle->ocmot_vcashflow || !handle->ocmot_vtaxcf) return;
  ocm_deduct_tax(handle->ocmot_vcashflow, handle->ocmot_vtaxcf, run_periods(handle->ocmo_cmop),
                 handle->ocmo_stats_tax_rate);
}

void cm_free_tax_vectors(OCMO *handle) {
  cmop deal = handle->ocmo_cmop;
  // The tranche vectors shown must not outlive them.
  for (int32_t kind : {kTaxqsiKind, kTaxoidKind, kTaxcfKind}) handle->ocmot_vkind[kind] = nullptr;
  cmo_release(deal, handle->ocmot_vtaxqsi);
  cmo_release(deal, handle->ocmot_vtaxoid);
  cmo_release(deal, handle->ocmot_vtaxcf);
}
