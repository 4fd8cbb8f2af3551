// The handle's loan cash-flow view (see api/support/loancf_view.h).
#include "api/support/loancf_view.h"

#include <algorithm>
#include <vector>

#include "collateral/run/loancf_vects.h"
#include "deal/items/deal_items.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_weight.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/forex.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

namespace {

double *data_of(std::vector<double> &v) { return v.empty() ? nullptr : v.data(); }

// Every view field at the kept vector of its place, or NULL.
void point_view(OCMO *handle, cmo_loancf_vects *kept) {
  handle->ocmo_poolcf_vloancf_extra = kept ? data_of(kept->extra) : nullptr;
  for (int32_t k = 0; k < CMO_LOANCF_NRML; ++k)
    handle->ocmo_poolcf_vrml[k] = kept ? data_of(kept->rml[k]) : nullptr;
  for (int32_t k = 0; k < CMO_LOANCF_NSTL; ++k)
    handle->ocmo_poolcf_vstl[k] = kept ? data_of(kept->stl[k]) : nullptr;
  for (int32_t k = 0; k < CMO_LOANCF_NCFADJ; ++k)
    handle->ocmo_poolcf_vcfadj[k] = kept ? data_of(kept->cfadj[k]) : nullptr;
  for (int32_t k = 0; k < CMO_LOANCF_NADDL; ++k)
    handle->ocmo_poolcf_vaddl[k] = kept ? data_of(kept->addl[k]) : nullptr;
}

constexpr int32_t kNLoss = 5;
static_assert(sizeof(OCMO::ocmo_poolcf_vloss) / sizeof(double *) == kNLoss);
static_assert(sizeof(OCMO::ocmo_poolcf_vloss_detail) / sizeof(double *) == CMO_MB_NADDLVECTS);
static_assert(sizeof(OCMO::ocmo_poolcf_vcfadj) / sizeof(double *) == CMO_LOANCF_NCFADJ);

// The five loss pointers at `block`'s loss vectors (in the block's order) for a whole-loan deal;
// NULL otherwise, and without a pool callback or a block. The flag they were set for is kept in
// the view.
void point_losses(OCMO *handle, const mb *block, bool whole_loan) {
  handle->ocmo_poolcf_loss_view = whole_loan ? 1 : 0;
  const bool shown = whole_loan && block && handle->ocmo_pool_cf_fcn;
  double *const loss[kNLoss] = {
      shown ? block->mb_vlossinterest : nullptr, shown ? block->mb_vnsintshort : nullptr,
      shown ? block->mb_vintrecov : nullptr,     shown ? block->mb_vlossprincipal : nullptr,
      shown ? block->mb_vrecovprincipal : nullptr,
  };
  std::copy(loss, loss + kNLoss, handle->ocmo_poolcf_vloss);
}

// The loss details (the block's additional vectors) when the caller asked for them, for a
// whole-loan deal; NULL otherwise, and without a pool callback or a block. They follow the deal
// the view is wired for, not a child deal whose pool runs later.
void point_loss_details(OCMO *handle, const mb *block, bool whole_loan) {
  const bool detail =
      whole_loan && block && handle->ocmo_pool_cf_fcn && handle->ocmo_poolcf_want_loss_detail;
  for (int32_t k = 0; k < CMO_MB_NADDLVECTS; ++k)
    handle->ocmo_poolcf_vloss_detail[k] = detail ? block->mb_vaddl[k] : nullptr;
}

void clear(double **v, int32_t n) {
  for (int32_t k = 0; k < n; ++k) v[k] = nullptr;
}

// The deal the pool belongs to: the one whose handle the pool carries.
cmop pool_deal(OCMO *handle, const pool *pip) {
  return pip->pi_ocmop && pip->pi_ocmop->ocmo_cmop ? pip->pi_ocmop->ocmo_cmop
                                                   : handle->ocmo_cmop;
}

// The single-currency index of a deal whose text names several currencies.
constexpr int32_t kSeveralCurrencies = -1;

bool has_pool_mult(const cmo *deal) {
  return deal->grp.cmo_pool_participation || deal->run.cmo_single_currency == kSeveralCurrencies;
}

// The exchange data from the currency of the pool's group to that of group 0, in a deal in
// several currencies; NULL when both are in the same currency. The look-up stops, as every
// exchange does, when the caller's callback has no rate; a deal that names currencies without a
// DEAL_CURRENCY stops here too.
forex_data *pool_exchange(cmop deal, const pool *pip) {
  if (deal->run.cmo_single_currency != kSeveralCurrencies) return nullptr;
  return cm_group_pair_forex(deal, pip->pi_groupno, 0);
}

// Points the view at `deal`'s pool multiplier and fills it for pool `pip`: every period 0 to
// the block's period count when `period` is 0, else that period alone. The multiplier is the
// pool's participation weight, times the period's exchange rate when the pool's group is in
// another currency than group 0. NULL in a deal that has none, and without a pool callback.
void show_pool_mult(OCMO *handle, cmop deal, const pool *pip, int32_t period) {
  handle->ocmo_poolcf_vpool_mult = nullptr;
  if (!handle->ocmo_pool_cf_fcn || !has_pool_mult(deal)) return;
  const int32_t nper = std::max<int32_t>(handle->ocmo_poolcf_nper, 0);
  const int32_t last = std::max(nper, period);
  // Made once at the loan cash-flow vectors' length, so that the pointer the host was shown at
  // an earlier call stays valid; only a period past that length grows it.
  std::vector<double> &mult = cm_collat_run(deal).ovrd.pool_mult;
  const size_t need = std::max<size_t>(CMO_LOANCF_VECTSIZE, static_cast<size_t>(last) + 1);
  if (mult.size() < need) mult.resize(need);
  const double weight = cm_pool_participation_weight(deal, pip);
  forex_data *fd = pool_exchange(deal, pip);
  const int32_t to = period <= 0 ? nper : period;
  for (int32_t p = std::max(period, 0); p <= to; ++p)
    mult[p] = fd ? weight * cm_forex_exchange_rate_collatper(deal, fd, p) : weight;
  handle->ocmo_poolcf_vpool_mult = mult.data();
}

} // namespace

void cm_set_loancf_vects_mbp(OCMO *handle, cmop deal, mb *block, cmoenv *) {
  const cmo_thlock_hold hold(cm_thread_threads_active(deal) ? &deal->th.deal_lock : nullptr);
  cmop top = cm_thread_get_matriarch_cmop(deal);
  cm_collat_run(top).ovrd.loancf_shown = block;
  point_view(handle, handle->ocmo_pool_cf_fcn ? cm_collat_run(top).ovrd.loancf.get() : nullptr);
  point_losses(handle, block, deal->items.cmo_whole_loan != 0);
  point_loss_details(handle, block, deal->items.cmo_whole_loan != 0);
}

void cm_set_deal_with_losses_loancf_vects_mbp(OCMO *handle, cmop deal, mb *block) {
  point_losses(handle, block, deal->items.cmo_whole_loan != 0);
}

void cmo_prepare_pool_cf(OCMO *handle, mb *block, pool *pip, int32_t period) {
  cmop deal = handle->ocmo_cmop;
  // Each pool starts from the whole view: the groups one pool drops another may use.
  cm_set_loancf_vects_mbp(handle, deal, block, cm_thread_get_cmoenvp(deal));
  if (block) handle->ocmo_poolcf_nper = block->hd.mb_last_cf_per;
  handle->ocmo_poolcf_vpool_mult = nullptr;
  if (!pip) return;
  // A pool of a child deal shows losses by its own deal's kind.
  cmop owner = pool_deal(handle, pip);
  if (handle->ocmo_poolcf_loss_view != (owner->items.cmo_whole_loan != 0 ? 1 : 0))
    cm_set_deal_with_losses_loancf_vects_mbp(handle, owner, block);
  // A pool worker's copy writes no per-loan vectors: its pools show none rather than another
  // pool's.
  if (!cm_loancf_vects(pool_deal(handle, pip))) point_view(handle, nullptr);
  const cmpiserv *serv = pip->pi_cmpiservp;
  if (!cm_is_cds_pool(pip))
    handle->ocmo_poolcf_vloancf_extra = nullptr;
  if (!serv || !serv->cmpiserv_pirmlp) clear(handle->ocmo_poolcf_vrml, CMO_LOANCF_NRML);
  if (!serv || !serv->cmpiserv_pistlp) clear(handle->ocmo_poolcf_vstl, CMO_LOANCF_NSTL);
  if (pool_deal(handle, pip)->loandata.n <= 0)
    clear(handle->ocmo_poolcf_vaddl + 1, CMO_LOANCF_NADDL - 1);
  show_pool_mult(handle, owner, pip, period);
}
