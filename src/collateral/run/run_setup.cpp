// The collateral run set-up (see collateral/run/run_setup.h).
#include "collateral/run/run_setup.h"

#include <algorithm>
#include <cstring>

#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "collateral/run/collat_definevars.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/definevar_sticky.h"
#include "deal/items/pools.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/index_subnames.h"
#include "deal/runstate/collat_run_fields.h"
#include "parser/derivation/max_pool_terms.h"
#include "util/calendar.h"

const char CMO_MSG_REUSE_PREV_RESULTS[] =
    "Flag ocmo_use_reremic_prev_cf_run_results set incorrectly for deal %.200s. Cashflows should "
    "run at least once before setting this flag";
const char CMO_MSG_COLLAT_LIST_MODIFIED[] =
    " OCMOADDLINFO_SET_PI_INFO had modified collat_list. Need to call ocmo_replace_collat_list() ";
const char CMO_MSG_EXCEEDS_MAX_VECTSIZE[] =
    "For deal %.200s, %.200s (%d) which exceeds the deal's default maximum (%d). This scenario "
    "can be run if you override the default maximum when loading the deal %s set it to at least "
    "%d or increase it by at least %d";

namespace {

// Reinvestment states the set-up chooses from (1 is off and stays so).
enum : uint8_t {
  kReinvChoose = 2,
  kReinvNone = 4,
  kReinvSameDelay = 5,
  kReinvByPeriod = 6,
};

// The known cash-flow period of a child deal that reuses its previous results.
constexpr int32_t kKnownCfAll = 9999;

const OCMO *top_handle(cmop deal) {
  const cmop top = deal->matriarch ? deal->matriarch : deal;
  return top->ocmop;
}

bool is_top(cmop deal) { return !deal->parent; }

// A loan the caller buys in the run may run as long as the longest of the deal's own pools.
void raise_buy_max_remterm(cmop deal) {
  int32_t &longest = deal->run.cmo_buy_max_remterm;
  for (const pool *pip = deal->run.pools; pip; pip = pip->pi_next)
    longest = std::max(longest, pip->pi_remterm);
}

void restore_limits(cmop deal, cmo_collat_run &run) {
  run.max_remterm_per = run.init_max_remterm_per;
  run.max_lifeterm_per = run.init_max_lifeterm_per;
  run.ovrd_base_month = deal->clock.coll_base_paydate / 100 % 100;
  run.base_month = run.ovrd_base_month;
}

// An overridden collateral runs for its count of periods; else the terms start again
// from the deal as parsed.
void override_or_parsed_terms(cmop deal, cmo_collat_run &run) {
  if (run.override_nper < 1) {
    cm_save_init_max_pools_terms(deal, 1);
    return;
  }
  const int32_t n = std::max(run.override_nper - 1, 1);
  run.last_collper = n;
  run.max_remterm_per = n;
  run.max_lifeterm_per = n;
  deal->coll.max_remterm = n;
  cm_set_max_pools_lifeterm(deal);
}

// The run's reinvestment end and the longest reinvestment term.
void reinvestment_end(cmop deal, cmo_collat_run &run) {
  const bool pmt_mode = deal->ocmop && deal->ocmop->ocmo_pmt_to_pmt_mode;
  if (deal->clock.reinv_end_date > 0 || (pmt_mode && run.pmt_run_reinv_end_date > 0)) {
    run.run_reinv_end_date = std::max(deal->clock.reinv_end_date, run.pmt_run_reinv_end_date);
    run.reinv_end_idx =
        cm_deal_paydate_to_curper(deal, run.run_reinv_end_date) - deal->clock.startper + 1;
  }
  for (const pool *pip : deal->coll.v_reinv)
    if (pip) run.max_reinv_remterm = std::max(run.max_reinv_remterm, pip->pi_remterm);
}

// The run's last collateral period as set up.
int32_t setup_last_period(cmop deal, const cmo_collat_run &run) {
  int32_t last = run.max_remterm_per;
  const bool bv_mode = deal->ocmop && deal->ocmop->ocmo_bv_coll_mode;
  if (run.bv_per_pool) last = std::max(last, run.max_lifeterm_per);
  // Bond-value use, or the switch's choice of the life-term count, runs to the longest life.
  else if (bv_mode || deal->bv.bv_second_count) last = run.max_lifeterm_per;
  if (deal->clock.terminate_date > 0 || run.final_date > 0)
    last = std::max(last, cm_nmos_till_termdate(deal));
  return last;
}

bool nonmonthly(cmop deal) {
  return deal->max_payrule_freq != 1 || deal->clock.has_nonmonthly_blocks;
}

// The pay-rule and block pay-period extensions.
int32_t extend_to_paying_periods(cmop deal, cmo_collat_run &run, int32_t result,
                                 int32_t reset) {
  int32_t q = deal->clock.startper + result - 1;
  if (run.reinv_end_idx > 0) q = std::max(q, run.reinv_end_idx + 1);
  if (nonmonthly(deal)) {
    result += std::max(cm_calc_nonmonthly_remterm_ext(deal, q, 1), 0);
    const int32_t e = cm_calc_nonmonthly_remterm_ext(deal, run.max_lifeterm_bound, 1);
    if (e > 0) {
      run.max_lifeterm_bound += e;
      run.max_lifeterm_bound2 += e;
      deal->coll.max_remterm += e;
    }
  }
  if (reset) run.run_lastper = q;
  return result;
}

// A child deal that reuses its previous results knows all its cash flows.
void known_results(cmop deal, cmo_collat_run &run) {
  const OCMO *h = top_handle(deal);
  const bool reuse = h && h->ocmo_use_reremic_prev_cf_run_results;
  if (deal->sub_level != 0 && reuse) {
    if (!run.has_run_before) {
      cm_errdief(deal, 0, CMO_MSG_REUSE_PREV_RESULTS, deal->deal_name.c_str());
      return;
    }
    run.known_cf_per = kKnownCfAll;
    run.known_cf = 1;
    return;
  }
  if (run.running_for_parent) return;
  run.known_cf_per = 0;
  run.known_cf = 0;
}

// Every other deal of the tree is set up from the top deal.
bool setup_tree(cmop deal, int32_t reset) {
  for (cmop d = deal->next_in_tree; d; d = d->next_in_tree) {
    if (d == deal) continue;
    cm_propagate_index_down(deal, d);
    cmo_setup_collat_cf(d, reset);
  }
  const cmo_collat_run &run = cm_collat_run(deal);
  if (run.collat_list_changed) {
    cm_errdief(deal, 0, "%s", CMO_MSG_COLLAT_LIST_MODIFIED);
    return false;
  }
  return true;
}

bool same_delays(cmop deal) {
  const pool *first = deal->run.pools;
  for (const pool *p = first; p; p = p->pi_next)
    if (p->pi_delay_days != first->pi_delay_days) return false;
  return true;
}

// The deal's own reinvestment inputs, as its parse left them: its CASHFLOW REINVESTMENT record
// (and that record's MODE).
void reinvestment_inputs(cmop deal, cmo_collat_run &run) {
  const cmo_deal_header &h = deal->hdr;
  run.has_own_reinv = h.cf_reinv.defined;
  run.reinv_setting = h.cf_reinv.setting;
}

// The run's reinvestment state.
uint8_t reinvestment_state(cmop deal, const cmo_collat_run &run) {
  const OCMO *h = deal->ocmop;
  const bool run_rates =
      h && h->ocmo_vcashflow_reinv_rates && h->ocmo_n_cashflow_reinv_rates >= 1;
  if (!run.has_own_reinv && !run_rates) return kReinvNone;
  if (deal->items.cf_reinv_type_set || deal->clock.terminate_date > 0) return kReinvByPeriod;
  if (run.reinv_setting > 0) return kReinvSameDelay;
  if (deal->th.worker_copy) return kReinvByPeriod;
  return same_delays(deal) ? kReinvSameDelay : kReinvByPeriod;
}

bool block_schedule_started(cmop deal, const block *b) {
  const int32_t start = b->blk_base_stage.stage_start_date;
  return start == 0 || start <= deal->curdate;
}

// The periods a block with its own pay schedule waits from `period` to its next pay period,
// at most CMO_BLOCK_WAIT_LIMIT (the search stops there: a longer wait counts the same).
int32_t block_wait(cmop deal, blkp b, int32_t period) {
  for (int32_t w = 0; w < CMO_BLOCK_WAIT_LIMIT; ++w)
    if (cm_is_block_nominal_pay_per(deal, b, period + w)) return w;
  return CMO_BLOCK_WAIT_LIMIT;
}

} // namespace

int32_t cmo_setup_collat_cf(cmop deal, int32_t reset) {
  cmo_collat_run &run = cm_collat_run(deal);
  restore_limits(deal, run);
  if (reset) {
    run.run_word = 0;
    run.run_flag = 0;
  }
  run.credit_support_state = 0;
  cmo_reset_definevar_flags(deal, CMO_STICKY_CLEAR);
  override_or_parsed_terms(deal, run);
  reinvestment_end(deal, run);
  reinvestment_inputs(deal, run);
  raise_buy_max_remterm(deal);
  int32_t result = setup_last_period(deal, run);
  run.last_collper = result;
  if (!run.horizon_limited) result = extend_to_paying_periods(deal, run, result, reset);
  if (is_top(deal) && run.coll_to_deal_offset > 0) {
    run.max_lifeterm_per += run.coll_to_deal_offset;
    run.max_remterm_per += run.coll_to_deal_offset;
    run.last_collper += run.coll_to_deal_offset;
    result += run.coll_to_deal_offset;
  }
  known_results(deal, run);
  if (is_top(deal) && !setup_tree(deal, reset)) return result;
  if (run.reinv_state >= kReinvChoose) run.reinv_state = reinvestment_state(deal, run);
  return result;
}

namespace {

// The child reads the parent's current forecast of an index: the vector and its use state. The
// vector stays the parent's; the parent's store clears the child's fields before releasing it.
void hand_down(const cmo_index_fcast_fields &from, cmo_index_fcast_fields &to) {
  to.ix_vect = from.ix_vect;
  to.ix_vect_len = from.ix_vect_len;
  to.ix_sched_pos = from.ix_sched_pos;
  to.ix_filled = from.ix_filled;
}

// The same for a sub-name's forecast, found in the parent by its exact name.
void hand_down_named(const cmo_vindex_info &parent, cmifcast &to) {
  for (const cmifcast *from = parent.use.cmi_fcastp; from; from = from->cmifcast_next) {
    if (std::strcmp(from->cmifcast_name, to.cmifcast_name) != 0) continue;
    to.fc_n = from->fc_n;
    to.fc_vrates = from->fc_vrates;
    to.fc_vect = from->fc_vect;
    to.fc_vect_len = from->fc_vect_len;
    to.fc_sched_pos = from->fc_sched_pos;
    to.fc_filled = from->fc_filled;
    return;
  }
}

} // namespace

// A child runs on its top deal's forecasts of the indexes both use; an index the parent does not
// use keeps the child's forecast, with its schedule look-up started afresh.
void cm_propagate_index_down(cmop parent, cmop child) {
  if (parent->items.index_fcast_copied) child->items.index_fcast_copied = 1;
  if (!parent->vindex_info || !child->vindex_info) return;
  const int32_t n = std::min(parent->cmo_nindex_info, child->cmo_nindex_info);
  for (int32_t i = 0; i <= n; ++i) {
    cmo_vindex_info *mine = child->vindex_info[i];
    if (!mine || !mine->use.cmi_used) continue;
    const cmo_vindex_info *theirs = parent->vindex_info[i];
    if (!theirs || !theirs->use.cmi_used) {
      mine->fc.ix_sched_pos = 0;
      continue;
    }
    hand_down(theirs->fc, mine->fc);
    for (cmifcast *f = mine->use.cmi_fcastp; f; f = f->cmifcast_next) hand_down_named(*theirs, *f);
  }
}

int32_t cm_calc_nonmonthly_remterm_ext(cmop deal, int32_t period, int32_t with_blocks) {
  int32_t e = 0;
  if (deal->max_payrule_freq != 1) {
    int32_t q = period;
    while (q - period < CMO_PAYRULE_SEARCH_LIMIT && !cm_is_payrule_per(deal, q, nullptr)) ++q;
    e = q - period;
  }
  if (!with_blocks || !deal->clock.has_nonmonthly_blocks) return e;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (b->blk_pay_at_payrule_dates || !block_schedule_started(deal, b)) continue;
    e = std::max(e, block_wait(deal, b, period));
  }
  return e;
}

int32_t cm_nmos_till_termdate(cmop deal) {
  const int32_t d = std::max(deal->clock.terminate_date, cm_collat_run(deal).final_date);
  int32_t n = modiff_yyyymmdd(d, deal->clock.coll_per1_paydate) + 1;
  if (cm_need_extend_deal_terminate_curper(deal, d)) ++n;
  return n;
}

void cm_set_max_pools_lifeterm(cmop deal) {
  cmo_collat_run &run = cm_collat_run(deal);
  const int32_t first = deal->clock.startper;
  const int32_t remterm = deal->coll.max_remterm;
  const int32_t v = run.term_mode > 0 ? std::max(remterm, first) : first - 1 + remterm;
  run.max_lifeterm_bound = std::max({run.max_lifeterm_bound, v, run.max_lifeterm_bound2});
}

int cmo_max_cf_vectsize_err(cmop deal, const char *what, int32_t via_no_max, int32_t needed) {
  const int32_t m = std::max(deal->vect_len, deal->store.max_coll_nper);
  return cm_errdief(deal, 0, CMO_MSG_EXCEEDS_MAX_VECTSIZE, deal->deal_name.c_str(), what, needed,
                    m, via_no_max ? "with OCMO_NO_MAX_CF_VECTSIZE," : "", needed, needed - m);
}
