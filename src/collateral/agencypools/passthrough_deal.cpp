// The pass-through deal of an agency pool: the pool loaded through the agency pool connection,
// and the first tranche and block that pass its cash through.
#include "collateral/agencypools/passthrough_deal.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "collateral/agencypools/mbspool_connection.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pool_lists.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/expr_prepare.h"
#include "parser/reference/holiday_calendars.h"
#include "parser/tranches/tranche_declarations.h"
#include "pooldata/masterlist/pool_types.h"
#include "util/calendar.h"

namespace {

constexpr double kFactorPresent = 1e-20;
constexpr uint8_t kBondCode = 6;
// The index of an ARM step that follows a step schedule instead of an index.
constexpr int32_t kStepSchedule = -1;
constexpr int32_t kArmErrorLevel = 10;
constexpr const char kFloatFormula[] = "(COLL_NETRATE);\n";
constexpr double kFloatCap = 999.0;
// A delay of D days puts the deal's delay offset at D - 31; 55 days pays past the month end.
constexpr int32_t kDelayOffsetBase = 31;
constexpr int32_t kPastMonthEndDelay = 55;
// Tranche kinds whose balance follows the block's factor when the pool was set up before.
constexpr int8_t kFactorTrancheKinds[] = {4, 14};
constexpr int8_t kFirstFactorKindFrom = 100;
constexpr const char kDefaultBdCenter[] = "NYC";

// The families whose agency delay gives the deal its delay: GNMA, FNMA, FHLMC, GNM2 and FHEY.
bool delay_family(int32_t agency) {
  return agency == MPL_GNMA || agency == MPL_FNMA || agency == MPL_FHLMC || agency == MPL_GNM2 ||
         agency == MPL_FHEY;
}

// The update-file month, else the settlement month.
int32_t deal_month(cmop deal) {
  const int32_t upd = deal->clock.latest_cdu_date;
  return conv_yyyymmdd_to_yymm(upd ? upd : deal->settle_date);
}

// Loads the pool when the deal needs it; false when the load failed.
bool load_pool(cmop deal, cmo_mbspool &s, int32_t yymm, int32_t reload) {
  const bool needed = s.mbspool_loaded_month == 0 || s.mbspool_loaded_month != yymm ||
                      (reload == 1 && deal->paid_down_date);
  if (!needed) return true;
  const int32_t R = cm_dataconn_mbspool(deal, s, yymm, CMO_MBSPOOL_FOR_DEAL);
  constexpr int32_t kFoundWithGaps = 3;
  if (R == 0 || (R == kFoundWithGaps && deal->paid_down_date)) {
    s.mbspool_loaded_month = yymm;
    return true;
  }
  return false;
}

void reset_tranches(cmop deal, const cmo_mbspool &s) {
  deal->hdr.agency_pool_deal = 1;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    cm_reset_t_reported(deal, t);
    t->t_bal = 0.0;
    t->t_legal_maturity = 0;
    t->t_delay = s.delay_days;
  }
}

// Balances and the coupon weighted by the current balances; the sum when there is none.
void fill_first_tranche(cmop deal, const cmo_mbspool &s, trp t) {
  double orig = 0.0, cur = 0.0, weighted = 0.0;
  for (const pool *p = deal->run.pools; p; p = p->pi_next) {
    orig += p->pi_origbal;
    cur += p->pi_curbal;
    weighted += p->pi_wac * p->pi_curbal;
  }
  cmo_free_embed_longname(deal, &t->t_name);
  std::snprintf(t->t_name.text, sizeof t->t_name.text, "%s",
                s.mbspool_code == kBondCode ? "BOND" : "MBSPOOL");
  t->t_origbal = orig;
  t->t_bal = cur;
  t->t_coupon = cur != 0.0 ? weighted / cur : weighted;
}

// The business-day record of a block whose pool has a business-day method but no record: the
// method at the deal's business centre.
std::unique_ptr<businessday> centre_busday(cmop deal, int8_t method) {
  std::string &centre = deal->conv.bdcenter;
  if (centre.empty()) centre = kDefaultBdCenter;
  auto bd = std::make_unique<businessday>();
  bd->convention = method;
  bd->calendar = cm_setup_bdcenter_TS(deal->envp, deal, centre.c_str(), SETUP_BDCENTER_MUST_EXIST);
  return bd;
}

void day_conventions(cmop deal, const pool *pip, blkp b) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  const daycount *dc = serv ? serv->cmpiserv_daycount.get() : nullptr;
  stage &st = b->blk_base_stage;
  st.stage_daycount = cm_cpymalloc_daycount(deal, dc);
  b->blk_daycount_method = static_cast<uint8_t>(pip->pi_daycount);
  if (serv && serv->cmpiserv_businessday)
    st.stage_busday = std::make_unique<businessday>(*serv->cmpiserv_businessday);
  else if (pip->pi_businessday > 0 && !st.stage_busday)
    st.stage_busday = centre_busday(deal, pip->pi_businessday);
  if (b->blk_cur_stage == &st) b->blk_cur_busday = st.stage_busday.get();
  blkp second = b->blk_next;
  if (!second) return;
  second->blk_base_stage.stage_daycount = cm_cpymalloc_daycount(deal, dc);
  second->blk_daycount_method = b->blk_daycount_method;
  if (!second->blk_base_stage.stage_busday && st.stage_busday)
    second->blk_base_stage.stage_busday = std::make_unique<businessday>(*st.stage_busday);
}

void fill_first_block(cmop deal, const cmo_mbspool &s, const pool *pip, const tranche *t, blkp b) {
  b->blk_origbal = t->t_origbal;
  *b->blk_cur_cpn = t->t_coupon;
  b->blk_curcpn = t->t_coupon;
  if (!deal->parent || s.data_date == deal->clock.cur_cdu_date) b->blk_prev_cpn = t->t_coupon;
  free_expr_unlink(b->blk_base_stage.stage_formula);
  b->blk_base_stage.stage_formula = nullptr;
  day_conventions(deal, pip, b);
}

// The final pay date: the pool's remaining months after the deal's current date, on the day
// after the block's delay day.
void final_pay_date(cmop deal, const pool *pip, const block *b) {
  const int32_t months = pip->pi_balloon ? pip->pi_balloon - pip->pi_bv_wala : pip->pi_bv_remterm;
  const int32_t day = (b->blk_delay > 0 ? b->blk_delay % 30 : 0) + 1;
  const int32_t date = addmo_yyyymmdd(deal->clock.cur_cdu_date, months) / 100 * 100 + day;
  if (!valid_yyyymmdd(date)) return;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) t->t_legal_maturity = date;
}

// An adjustable pool whose first step follows no index pays a fixed rate; otherwise the block
// floats with the pool's net rate.
void adjustable_coupon(cmop deal, pool *pip, blkp b) {
  if (!pip->pi_armp) return;
  const int32_t index = pip->pi_armp->piarm_index_code;
  if (index < 0 && index != kStepSchedule) cm_free_arm_chain(deal, pip->pi_armp);
  else cm_mbspool_float_blkcoupon(deal, b);
}

void take_factors(const pool *pip, blkp b) {
  const double f = pip->pi_factor == kFactorPresent ? 0.0 : pip->pi_factor;
  b->blk_factor = b->blk_upd_factor = f;
}

bool gnma_construction(const pool *pip) {
  return pip->pi_agency == CMO_AGENCY_GNMA &&
         pool_type_position(gnma_construction_types, pip->pi_pooltype) >= 0;
}

// A pool at its issue: factor 1.0, amortising, no GNMA construction loan, no bond, settled in
// or after its data month but not in the update-file month.
uint8_t new_issue(cmop deal, const cmo_mbspool &s, const pool *pip) {
  const int32_t settle = deal->settle_date;
  const int32_t upd = deal->clock.latest_cdu_date;
  return pip->pi_factor == 1.0 && pip->pi_noamort_mos <= pip->pi_wala && !gnma_construction(pip) &&
                 s.mbspool_code != kBondCode && settle >= s.data_date &&
                 conv_yyyymmdd_to_yymm(settle) != conv_yyyymmdd_to_yymm(upd)
             ? 1
             : 0;
}

bool factor_kind(int8_t kind) {
  for (const int8_t k : kFactorTrancheKinds)
    if (kind == k) return true;
  return kind >= kFirstFactorKindFrom;
}

// The pool was set up before: the factors of the deal's current date come from the history.
void factors_from_history(cmop deal, const cmo_mbspool &s, const pool *pip, trp t, blkp b) {
  const int32_t d = modiff_yyyymmdd(deal->clock.cur_cdu_date, deal->clock.latest_cdu_date);
  const std::vector<double> &f = s.mbspool_vfactor;
  if (d < 0 || d >= static_cast<int32_t>(f.size())) return;
  b->blk_factor = b->blk_upd_factor = f[d];
  const std::vector<double> &coupons = s.mbspool_vextra_b;
  if (b->blk_float && pip->pi_agency == CMO_AGENCY_GNM2 && d < static_cast<int32_t>(coupons.size()))
    *b->blk_cur_cpn = coupons[d] - pip->pi_servfee;
  if (factor_kind(t->t_kind)) {
    t->t_origbal = b->blk_origbal;
    t->t_bal = b->blk_factor * b->blk_origbal;
  }
}

void follow_first_block(blkp first) {
  for (blkp b = first->blk_next; b; b = b->blk_next) {
    b->blk_factor = first->blk_factor;
    b->blk_upd_factor = first->blk_upd_factor;
    b->blk_origbal = first->blk_origbal;
    b->blk_delay = first->blk_delay;
  }
}

void fill_from_pool(cmop deal, cmo_mbspool &s, int32_t yymm, int32_t reload, trp t, blkp b) {
  pool *pip = deal->run.pools;
  cm_adjust_mbs_delay_info(deal, pip->pi_delay_days);
  reset_tranches(deal, s);
  fill_first_tranche(deal, s, t);
  fill_first_block(deal, s, pip, t, b);
  final_pay_date(deal, pip, b);
  if (s.mbspool_code == kBondCode)
    cm_not_supported(deal, "The coupon stages of a bond pool in the pass-through deal set-up",
                     pip->pi_pnum);
  adjustable_coupon(deal, pip, b);
  if (reload == 1 && pip->pi_factor > kFactorPresent && b->blk_float &&
      !b->blk_base_stage.stage_formula)
    cm_graded_errdief(deal, kArmErrorLevel,
                      "Arm pool %s has no entry in the %04d arm file.  It could be a newly issued "
                      "(%ld) pool whose ARM info has not yet been provided or a pool whose ARM "
                      "info is not available.",
                      deal->deal_name.c_str(), yymm, static_cast<long>(s.exact_data_date));
  take_factors(pip, b);
  s.new_issue = new_issue(deal, s, pip);
}

} // namespace

void cm_pars_mbspool(cmop deal, int32_t reload) {
  cmo_mbspool &s = cm_deal_mbspool(deal);
  // The deal's pool-deal kind is its MBSPOOL code: the collateral steps that treat a deal opened
  // from one agency pool (or bond) apart read it there.
  deal->coll.mbs_pool_mode = s.mbspool_code;
  trp t = cm_mbspool_first_tranche(deal);
  blkp b = deal->items.cmo_blkp_list;
  const int32_t yymm = deal_month(deal);
  if (!s.pool_set_up) {
    if (!load_pool(deal, s, yymm, reload)) {
      if (deal->run.pools) cm_adjust_mbs_delay_info(deal, deal->run.pools->pi_delay_days);
      return;
    }
    if (deal->run.pools && t && b) fill_from_pool(deal, s, yymm, reload, t, b);
  } else if (deal->run.pools && t && b) {
    factors_from_history(deal, s, deal->run.pools, t, b);
  }
  if (b) follow_first_block(b);
  if (reload == 0 && deal->paid_down_date && deal->run.pools) {
    cm_free_pool_list(deal, deal->run.pools);
    deal->run.n_pools = 0;
  }
  for (pool *p = deal->run.pools; p; p = p->pi_next) p->pi_ocmop = deal->ocmop;
}

void cm_adjust_mbs_delay_info(cmop deal, int32_t delay) {
  cmo_mbspool &s = cm_deal_mbspool(deal);
  const pool *pip = deal->run.pools;
  if (pip && delay_family(pip->pi_agency) && delay != 0) {
    s.delay_offset = delay - kDelayOffsetBase;
    s.pay_day = delay % 30;
    s.delay_days = delay;
    if (delay == kPastMonthEndDelay) s.month_end = 0;
  }
  blkp b = deal->items.cmo_blkp_list;
  if (!b) return;
  if (s.data_date) b->blk_dated_date = s.data_date / 100 * 100 + 1;
  if (s.delay_days) b->blk_delay = s.delay_days;
}

void cm_mbspool_float_blkcoupon(cmop deal, blkp block) {
  stage &st = block->blk_base_stage;
  if (st.stage_formula) return;
  st.stage_formula = cm_pars_expr_str(deal, kFloatFormula);
  block->blk_float = 1;
  cmo_release(deal, block->blk_capflr);
  block->blk_n_capflr = 0;
  block->blk_capflr = cmo_alloc_vector<capflr_entry>(deal, 1);
  if (!block->blk_capflr) return;
  block->blk_capflr[0].capflr_cap = kFloatCap;
  block->blk_capflr[0].capflr_floor = 0.0;
  block->blk_n_capflr = 1;
}
