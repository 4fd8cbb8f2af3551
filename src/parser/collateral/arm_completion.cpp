// The ARM step phase of the pool completion (see parser/collateral/arm_completion.h).
#include "parser/collateral/arm_completion.h"

#include <cstdio>
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/runstate/index_subnames.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/pool_cash_services.h"
#include "parser/collateral/pool_liveness.h"
#include "parser/features/arm_fields.h"
#include "parser/features/arm_stages.h"
#include "parser/features/pay_intervals.h"
#include "parser/front/expr_eval.h"

const char CMO_MSG_ARM_FLOOR_ABOVE_CAP[] = "Loan (%s) ARM life floor higher than life cap";
const char CMO_MSG_ARM_INDEX_MISMATCH[] =
    "For REAL_COLLAT deal %.200s loan %s ARM index don't match in CDI(%s) and CDU(%s) ";
const char CMO_MSG_ARM_SUBNAME_MISMATCH[] =
    "For REAL_COLLAT deal %.200s loan %s ARM index subname don't match in CDI(%s) and CDU(%s) ";

namespace {

constexpr double kNoMinimumPayment = 100.0;
constexpr int32_t kXprefund = 1;
constexpr int32_t kPrefundFloor = 2; // a prefunded loan's first reset is at least in month 2
constexpr int32_t kCurrentPeriod = -1;

// A formula of the loan's at the deal's current collateral period.
double formula_now(cmop deal, pool *pip, exprp formula) {
  return cm_eval_pool_expr_collatper(deal, pip, nullptr, formula, kCurrentPeriod);
}

// Defaults of the terms left unset; an unset margin takes the loan's margin
// formula when it has one.
void unset_defaults(cmop deal, pool *pip, pi_arm *arm) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  if (arm->piarm_margin == CMO_PI_UNSET_DBL && serv && serv->cmpiserv_expr_margin) {
    arm->piarm_margin = 0.0; // a formula that reads the margin sees 0, not the unset marker
    arm->piarm_margin = formula_now(deal, pip, serv->cmpiserv_expr_margin);
  }
  const double unset = CMO_PI_UNSET_DBL;
  if (arm->piarm_index_code == CMO_ARM_UNSET_INDEX) arm->piarm_index_code = CMO_ARM_DUMMY_INDEX;
  if (arm->piarm_max_negam == unset) arm->piarm_max_negam = CMO_ARM_NO_LIMIT;
  if (arm->piarm_life_cap == unset) arm->piarm_life_cap = CMO_ARM_NO_LIMIT;
  if (arm->piarm_life_floor == unset) arm->piarm_life_floor = 0.0;
  if (arm->piarm_reset_cap == unset) arm->piarm_reset_cap = CMO_ARM_NO_LIMIT;
  if (arm->piarm_reset_floor == unset) arm->piarm_reset_floor = CMO_ARM_NO_LIMIT;
  if (arm->piarm_lookback == CMO_PI_UNSET_INT) arm->piarm_lookback = 0;
  if (arm->piarm_margin == unset) arm->piarm_margin = 0.0;
  if (arm->piarm_index_mult == unset) arm->piarm_index_mult = 1.0;
  if (arm->piarm_intreset_freq == CMO_PI_UNSET_INT) arm->piarm_intreset_freq = 0;
  if (arm->piarm_init_resetper == CMO_PI_UNSET_INT) arm->piarm_init_resetper = 0;
}

// The lowest month of a reset that follows the pay date: after the servicing record's next
// payment, else after the first payment from the cut-off date, else none.
int32_t reset_lower_limit(cmop deal, pool *pip) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  if (serv && serv->cmpiserv_nextpay_mos >= 1) return serv->cmpiserv_nextpay_mos + 1;
  const int32_t cutoff = deal->hdr.cutoff_date;
  if (cutoff > 0) return cm_pi_nextpay_from_cutoff_date(deal, pip, cutoff, 0) + 1;
  return 0;
}

// A rate reset that follows the pay date (SYNC_PAYDATE) gets its months and frequency
// from the loan's payments.
void derive_reset(cmop deal, const cm_pool_completion &c, pool *pip, pi_arm *arm) {
  int32_t months = cm_pi_nextpay(deal, pip, nullptr) + 1;
  const cmpiserv *stage = arm == pip->pi_armp ? nullptr : arm->piarm_cmpiservp;
  const int32_t freq = stage ? stage->cmpiserv_freqmos : cm_pi_freqmos(deal, pip, nullptr);
  arm->piarm_intreset_freq = freq;
  const int32_t limit = reset_lower_limit(deal, pip);
  if (freq >= 1) {
    while (months < limit) months += freq;
    const cmpiserv *serv = pip->pi_cmpiservp;
    if (c.prefund_kind && *c.prefund_kind == kXprefund && serv && serv->cmpiserv_prefund_nmos > 0) {
      months -= serv->cmpiserv_prefund_nmos;
      while (months < kPrefundFloor) months += freq;
    }
  }
  arm->piarm_ntill_intreset = months;
  if (arm->piarm_ntill_pmtreset == CMO_ARM_SYNC_PAYDATE) {
    arm->piarm_ntill_pmtreset = months;
    arm->piarm_pmtreset_freq = freq;
  }
}

// The ARM's reset countdowns and rate limits, with their defaults.
void reset_markers_and_limits(cmop deal, cm_pool_completion &c, const pool *pip, pi_arm *arm) {
  if (arm->piarm_ntill_intreset == CMO_PI_UNSET_INT) arm->piarm_ntill_intreset = 0;
  if (arm->piarm_ntill_pmtreset == CMO_PI_UNSET_INT) arm->piarm_ntill_pmtreset = arm->piarm_ntill_intreset;
  if (arm->piarm_pmtreset_freq == CMO_PI_UNSET_INT) arm->piarm_pmtreset_freq = arm->piarm_intreset_freq;
  if (arm->piarm_life_cap > 0.0 && arm->piarm_life_cap < arm->piarm_life_floor)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_ARM_FLOOR_ABOVE_CAP, pip->pi_pnum);
  if (arm->piarm_reset_floor == CMO_ARM_NO_LIMIT) arm->piarm_reset_floor = arm->piarm_reset_cap;
  if (arm->piarm_pmt_floor <= 0.0) arm->piarm_pmt_floor = arm->piarm_pmt_cap;
  if (arm->piarm_minpmt_pct != kNoMinimumPayment) c.minpmt_seen = true;
  const OCMOMISC_ALTERCOLLAT *alter = deal->cmo_altercollatp;
  if (alter && (alter->altc_clear_arm_params & CMO_CLEAR_ARM_NEGAM_BIT)) arm->piarm_max_negam = 0.0;
  if (std::strcmp(arm->piarm_index_name, "NONAME") == 0)
    std::snprintf(arm->piarm_index_name, sizeof arm->piarm_index_name, "LOOKBK%02d",
                  arm->piarm_lookback);
}

const char *index_name(cmop deal, int32_t code) {
  const cmoenv *env = cm_thread_get_cmoenvp(deal);
  if (!env || !env->env_vindex_names || code < 0 || code > env->env_nindexes) return "";
  const char *name = env->env_vindex_names[code];
  return name ? name : "";
}

// An update line of a deal file's pool keeps the deal file's index and sub-name.
void check_against_deal_file(cmop deal, const cm_pool_completion &c, const pool *pip,
                             const pi_arm *arm) {
  const pi_arm *before = c.prev_pip ? c.prev_pip->pi_armp : nullptr;
  if (!before) return;
  if (before->piarm_index_code != arm->piarm_index_code)
    cm_graded_errdief(deal, CMO_ERRCHK_LIGHT, CMO_MSG_ARM_INDEX_MISMATCH, deal->deal_name.c_str(),
                      pip->pi_pnum, index_name(deal, before->piarm_index_code),
                      index_name(deal, arm->piarm_index_code));
  if (std::strcmp(before->piarm_index_name, arm->piarm_index_name) != 0)
    cm_graded_errdief(deal, CMO_ERRCHK_LIGHT, CMO_MSG_ARM_SUBNAME_MISMATCH, deal->deal_name.c_str(),
                      pip->pi_pnum, before->piarm_index_name, arm->piarm_index_name);
}

// The step's index is registered with the deal, except while a REAL_COLLAT deal file
// waits for its update merge, for a paid-down pool that can no longer draw, and when the
// settings or the deal switch indexes off.
void register_index(cmop deal, const cm_pool_completion &c, const pool *pip, const pi_arm *arm) {
  if (deal->hdr.real_collat && deal->rec_file_kind == CMO_PARSE_DEAL_FILE &&
      deal->coll.latest_cdu_found)
    return;
  if (!cm_pool_live_tail(pip)) return;
  const OCMOMISC_ALTERCOLLAT *alter = deal->cmo_altercollatp;
  if (alter && (alter->altc_clear_arm_params & CMO_CLEAR_ARM_INDEX_BIT)) return;
  const int32_t code = arm->piarm_index_code;
  if (deal->coll.no_index || code == CMO_ARM_DUMMY_INDEX || code == -1) return;
  cm_set_index_used2(deal, code, arm->piarm_index_name, nullptr, CMI_USE_COUPON, nullptr);
  deal->coll.index_used = 1;
  if (cm_errchk_applies(deal, CMO_ERRCHK_LIGHT)) check_against_deal_file(deal, c, pip, arm);
}

// The servicing fee the net rates take off: the loan's fee formula at the current period, else
// its fee (0 when unset).
double servicing_fee(cmop deal, pool *pip) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  if (serv && serv->cmpiserv_expr_servfee) return formula_now(deal, pip, serv->cmpiserv_expr_servfee);
  return pip->pi_servfee == CMO_PI_UNSET_DBL ? 0.0 : pip->pi_servfee;
}

// The step's servicing record: the loan's own for the first step, the stage's for a later one.
const cmpiserv *step_servicing(const pool *pip, const pi_arm *arm) {
  return arm == pip->pi_armp ? pip->pi_cmpiservp : arm->piarm_cmpiservp;
}

// Takes `by` off the step's margin and limits: the life cap unless it is none, the life floor
// unless it is 0; a limit driven below 0 becomes 0.
void take_off_margin_and_limits(pi_arm *arm, double by) {
  arm->piarm_margin -= by;
  if (arm->piarm_life_cap != CMO_ARM_NO_LIMIT) arm->piarm_life_cap -= by;
  if (arm->piarm_life_floor != 0.0) arm->piarm_life_floor -= by;
  if (arm->piarm_life_floor < 0.0) arm->piarm_life_floor = 0.0;
  if (arm->piarm_life_cap < 0.0) arm->piarm_life_cap = 0.0;
}

// The completion works on net rates. A gross coupon's step has its margin and limits taken net
// of the servicing fee, which by now holds the loan's additional servicing fees. A net coupon
// has had those additional fees taken off by the add-on fee step, so its step's margin, limits
// and a given next rate lose them too: the loan's rate after a reset is net in the same way as
// its coupon before it, and a loan written back to an update file (which puts the fees back on
// the margin and limits) reads in as it was. A minimum payment formula of the step gives its
// percentage.
void net_rates(cmop deal, const cm_pool_completion &c, pool *pip, pi_arm *arm, double fee,
               double addl_fee) {
  if (pip->pi_coupon_type != 0) {
    take_off_margin_and_limits(arm, fee);
  } else if (addl_fee != 0.0) {
    take_off_margin_and_limits(arm, addl_fee);
    // A gross next rate loses the whole servicing fee below, the additional fees with it.
    if (arm->piarm_next_rate > 0.0 && !c.nextrate_gross) arm->piarm_next_rate -= addl_fee;
  }
  const cmpiserv *serv = step_servicing(pip, arm);
  if (serv && serv->cmpiserv_expr_minpmt_pct)
    arm->piarm_minpmt_pct = formula_now(deal, pip, serv->cmpiserv_expr_minpmt_pct);
  if (c.nextrate_gross) arm->piarm_next_rate -= fee;
  if (c.origrate_net) arm->piarm_orig_rate += fee;
}

} // namespace

void cm_complete_arm_steps(cmop deal, cm_pool_completion &c) {
  pool *pip = *c.pipp;
  if (!pip->pi_armp) return;
  const double fee = servicing_fee(deal, pip);
  const double addl_fee = cm_addl_serv_fee(deal, pip);
  for (pi_arm *arm = pip->pi_armp; arm; arm = arm->piarm_next) {
    unset_defaults(deal, pip, arm);
    if (arm->piarm_ntill_intreset == CMO_ARM_SYNC_PAYDATE) derive_reset(deal, c, pip, arm);
    reset_markers_and_limits(deal, c, pip, arm);
    register_index(deal, c, pip, arm);
    net_rates(deal, c, pip, arm, fee, addl_fee);
    arm->piarm_negam = cm_can_negam(deal, 0.0, arm->piarm_pmt_cap, arm->piarm_pmt_floor,
                                    arm->piarm_ntill_pmtreset, arm->piarm_ntill_intreset,
                                    arm->piarm_pmtreset_freq, arm->piarm_intreset_freq,
                                    arm->piarm_minpmt_pct, arm->piarm_max_negam);
  }
}
