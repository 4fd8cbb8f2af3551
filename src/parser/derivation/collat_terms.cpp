// Collateral terms and vector sizes (see parser/derivation/collat_terms.h).
#include "parser/derivation/collat_terms.h"

#include <algorithm>
#include <mutex>

#include "clock/deal_clock.h"
#include "deal/items/blocks.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "parser/driver/deal_drive.h"
#include "parser/driver/deal_header.h"
#include "parser/driver/drive_slots.h"
#include "util/calendar.h"

namespace {

// Asset types and the whole-loan category that add allowances.
constexpr int32_t kAssetStudentLoans = 7;
constexpr int32_t kAssetCommercial = 9;
constexpr int32_t kAssetAgriculture = 10;
constexpr int32_t kAssetFranchise = 11;
constexpr int32_t kCategoryWholeLoans = 2;
constexpr int32_t kCommercialBalloonExt = 120;
constexpr int32_t kBalloonSpare = 96;
constexpr int32_t kDeclaredTypesSpare = 72;
constexpr int32_t kReinvestSpare = 120;
constexpr int32_t kStudentLoanSpare = 120;
constexpr int32_t kStudentLoanHorizon = 499;
constexpr int32_t kStagesSpare = 12;
constexpr int32_t kBondValueSpare = 12;
constexpr int32_t kPoolShiftSpare = 2;
constexpr int32_t kRecovLagSpare = 120;
constexpr int32_t kExtendedCollSpare = 36;

bool whole_loans_of(const cmo *deal, int32_t type) {
  return cm_deal_asset_type(deal) == type && deal->run.deal_category == kCategoryWholeLoans;
}

// The longest life term of the pools: a pool's life term is its remaining term, as no
// collateral kind of the engine runs beyond it.
int32_t max_pools_lifeterm(const cmo *deal) {
  int32_t life = 0;
  for (const pool *p = deal->run.pools; p; p = p->pi_next) life = std::max(life, p->pi_remterm);
  return life;
}

// Months from the end of the remaining term to the next pay-rule period of a deal that does
// not pay monthly; 0 for a monthly deal.
int32_t nonmonthly_remterm_ext(const cmo *deal, int32_t months) {
  const int32_t f = deal->clock.clock_payrule_freq;
  if (f <= 1 || months <= 0) return 0;
  return (f - months % f) % f;
}

// Months from the deal's first period to its termination date, the first period counted.
int32_t nmos_till_termdate(const cmo *deal) {
  const cmo_clock &c = deal->clock;
  if (c.terminate_date <= 0 || c.first_paydate <= 0) return 0;
  return modiff_yyyymmdd(c.terminate_date, c.first_paydate) + 1;
}

bool has_stage_blocks(const cmo *deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_base_stage.stage_next) return true;
  return false;
}

// The largest pay frequency of the pools in months.
int32_t pool_freq_months(const cmo *deal) {
  int32_t months = 1;
  for (const pool *p = deal->run.pools; p; p = p->pi_next)
    if (p->pi_cmpiservp) months = std::max<int32_t>(months, p->pi_cmpiservp->cmpiserv_freqmos);
  return months;
}

struct terms {
  int32_t R, L, Q;
};

// The remaining and life terms the vectors must reach.
terms run_terms(cmop deal) {
  const cmo_collat_fields &c = deal->coll;
  const cmo_clock &k = deal->clock;
  terms t{c.max_remterm, std::max(deal->store.max_life_per, max_pools_lifeterm(deal)), 0};
  deal->store.max_life_per = t.L;
  const int32_t ext = nonmonthly_remterm_ext(deal, t.R);
  t.R += ext;
  t.L += ext;
  if (c.reinv_pools) {
    const int32_t first = cm_curper_to_deal_paydate(deal, k.startper);
    const int32_t to_end = k.reinv_end_date > 0 ? modiff_yyyymmdd(k.reinv_end_date, first) : 0;
    t.Q = to_end + 1 + c.max_reinv_remterm;
    t.L = std::max(t.L, t.Q);
  }
  if (k.terminate_date > 0) {
    const int32_t m = nmos_till_termdate(deal);
    t.R = std::max(t.R, m);
    t.L = std::max(t.L, m);
  }
  t.R = std::max(t.R, k.startper + t.L - 1);
  if (k.reinv_end_date > 0) t.R = std::max(t.R, cm_deal_paydate_to_curper(deal, k.reinv_end_date));
  return t;
}

// The balloon extension in use: the longest of the loans' extensions, and 120 months for
// commercial, agricultural and franchise whole loans with balloons.
int32_t balloon_ext_months(const cmo *deal) {
  const int32_t type = cm_deal_asset_type(deal);
  const bool commercial =
      type == kAssetCommercial || type == kAssetAgriculture || type == kAssetFranchise;
  int32_t months = deal->coll.max_balloonext_months;
  if (commercial && deal->run.deal_category == kCategoryWholeLoans)
    months = std::max(months, kCommercialBalloonExt);
  return months;
}

// The terms every collateral run starts from: the period of the longest remaining term (R, with
// the pay-rule, termination and reinvestment horizons) and that of the longest life term.
// The life term is never shorter than the longest remaining term of the collateral sections.
void save_run_terms(cmop deal, const terms &t) {
  cmo_collat_run &run = cm_collat_run(deal);
  const int32_t life = std::max(t.L, deal->coll.max_remterm);
  run.init_max_lifeterm_per = std::max(deal->clock.startper, 1) + life - 1;
  run.init_max_remterm_per = std::max(t.R, run.init_max_lifeterm_per);
}

// Periods that a deal with asset types needs past its terms: a PREPAY script's recovery lag,
// else the extra collateral periods a child paying before the parent's determination date
// asked for.
int32_t typed_deal_spare(const cmo *deal) {
  if (deal->pps.prepayscript_recov_lag) return kRecovLagSpare;
  return deal->extend_coll_vects ? kExtendedCollSpare : 0;
}

} // namespace

void cm_setup_collat_terms(cmop deal, int32_t apply_caller_sizes) {
  const cmo_collat_fields &c = deal->coll;
  const cmo_clock &k = deal->clock;
  const terms t = run_terms(deal);
  save_run_terms(deal, t);
  int32_t V = deal->vect_len, W = deal->store.max_coll_nper, A = 0;
  // A parent takes the asset types of the children it links.
  const bool declared = deal->hdr.asset_types_declared || deal->child_asset_types;
  if (!declared)
    W = std::max(W, c.max_balloon);
  else if (c.max_balloon >= 1)
    W = std::max(W, c.max_balloon + balloon_ext_months(deal) + kBalloonSpare);
  if (declared) A += typed_deal_spare(deal);
  V = std::max(V, c.max_balloon);
  const int32_t clock_months = k.max_clock_months;
  if (clock_months > 1) A += clock_months;
  if (has_stage_blocks(deal)) A += kStagesSpare;
  if (const int32_t f = pool_freq_months(deal); f > 1) A += f;
  if (deal->bv.has_bvinfo) A += kBondValueSpare;
  if (deal->run.pool_to_coll_shift) A += kPoolShiftSpare;
  int32_t B = A + 1;
  V = std::max(V, t.R + B);
  if (!declared && clock_months != 1) B += clock_months;
  if (declared) B += kDeclaredTypesSpare;
  if (t.Q > 0) B += kReinvestSpare;
  const bool student_loans = whole_loans_of(deal, kAssetStudentLoans);
  if (student_loans) B += kStudentLoanSpare;
  W = std::max(W, t.R + B);
  if (student_loans) W = std::max(W, k.startper + kStudentLoanHorizon);
  if (apply_caller_sizes) {
    W = std::max(W, deal->vectsize_override) + deal->vectsize_extra;
    V = std::max(V, deal->vectsize_override) + deal->vectsize_extra;
  }
  if (k.cdu_hist_months > 0) V += k.cdu_hist_months;
  if (deal->run.class_pv_mode) {
    V += k.startper - 1;
    W += k.startper - 1;
  }
  V = std::min(V, k.cdu_hist_months + CMO_MAX_COLL_VECTSIZE - k.hist_per_offset);
  deal->vect_len = V;
  deal->store.max_coll_nper = std::min(W, CMO_MAX_COLL_VECTSIZE);
}

namespace {

// The memory mutex of the deal's collateral vectors while worker threads run.
struct vects_lock {
  cmop deal;
  std::mutex *mutex = nullptr;
  explicit vects_lock(cmop d) : deal(d) {
    if (!cm_thread_threads_active(deal) || !deal->thctrl) return;
    mutex = deal->thctrl->resource_mutexes[CMOTH_MUTEX_COLLAT_VECTS];
    if (mutex) cm_thread_mutex_lock(deal, mutex);
  }
  ~vects_lock() {
    if (mutex) cm_thread_mutex_unlock(deal, mutex);
  }
  vects_lock(const vects_lock &) = delete;
  vects_lock &operator=(const vects_lock &) = delete;
};

void grow_block(cmop deal, mb *&block, int32_t type) {
  if (block) block = cmomb_alloc_realloc(deal, block, type, 0);
}

// The student-loan status blocks are made again at the new size on first use.
void free_student_loan_blocks(cmop deal) {
  if (!deal->stltsf_pool_mbps) return;
  for (int32_t i = 0; i < CMO_N_STLTSF_POOL_MBPS; ++i)
    cmo_mb_free_record(deal, &deal->stltsf_pool_mbps[i]);
}

// The calling worker's own blocks where they are not the deal's.
void grow_thread_blocks(cmop deal) {
  if (!cm_thread_threads_active(deal)) return;
  mb *util = cm_thread_get_util_mbp(deal);
  if (util && util != deal->util_mbp) cmomb_alloc_realloc(deal, util, CMO_MB_UTIL, 0);
  mb *pool = cm_thread_get_pool_mbp(deal);
  if (pool && pool != deal->pool_mbp) cmomb_alloc_realloc(deal, pool, CMO_MB_POOL, 0);
  mb *shifted = cm_thread_get_shifted_pool_mbp(deal);
  if (shifted && shifted != deal->shifted_pool_mbp)
    cmomb_alloc_realloc(deal, shifted, CMO_MB_POOL, 0);
  cm_thread_free_v_stltsf_pool_mbps(deal, nullptr);
}

} // namespace

void cm_alloc_collat_vects(cmop deal) {
  if (deal->alloc_vect_len < deal->vect_len) {
    {
      vects_lock lock(deal);
      grow_block(deal, deal->util_mbp, CMO_MB_UTIL);
      grow_block(deal, deal->pool_mbp, CMO_MB_POOL);
      grow_block(deal, deal->shifted_pool_mbp, CMO_MB_POOL);
      free_student_loan_blocks(deal);
    }
    for (int32_t g = 0; g <= deal->top_groupno; ++g)
      if (deal->v_groups[g]) cm_setup_group(deal, g);
    grow_thread_blocks(deal);
  }
  cmo_imalloc_realloc_addl_vects(deal);
  deal->alloc_vect_len = deal->vect_len;
  deal->store.cf_vectsize = deal->vect_len;
}

// A deal backed by child deals took their terms when each was linked, so its vectors are sized
// like any other deal's.
void cm_drive_size_vectors(cmop deal) {
  cm_setup_collat_terms(deal, 1);
  cm_alloc_collat_vects(deal);
}
