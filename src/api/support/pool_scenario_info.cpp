// The scenario's per-pool settings (see api/support/pool_scenario_info.h).
#include "api/support/pool_scenario_info.h"

#include <algorithm>
#include <vector>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_cfassum.h"
#include "api/ocmo_speeds.h"
#include "api/support/pool_scenario_block.h"
#include "collateral/conversion/arm_conversion.h"
#include "collateral/conversion/pool_to_block.h"
#include "collateral/conversion/prepay_penalties.h"
#include "collateral/run/run_losses.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/collat_fields.h"
#include "deal/items/deal_settings.h"
#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/tree_traversal.h"

const char CMO_MSG_DELAYREC_ABOVE_INIT[] =
    "For deal %.200s number of months after liquidation over which delayed recoveries occur "
    "cfa_loss_n_delayrec_frac (%d) exceeds initial setting for the deal (%d) before calling "
    "ocmo_cashflows";
const char CMO_MSG_DELINQ_RECOV_ABOVE_INIT[] =
    "For deal %.200s delinq payment recovery delay months cfa_n_delinq_recov_frac (%d) exceeds "
    "initial setting before calling ocmo_cashflows (%d)";
const char CMO_MSG_RECOV_LAG_ABOVE_INIT[] =
    "For deal %.200s number of recovery months after default cfa_loss_recov_lag (%d) exceeds "
    "initial setting before calling ocmo_cashflows (%d)";

namespace {

constexpr int32_t kLossTypeMixed = 92;
constexpr int32_t kAllPenalties = 268; // the penalty switch of a deal that includes every penalty

const char kNoDefaultsInPrepayFcn[] =
    "ocmop->ocmo_cfassum.cfa_loss_type not equal to OCMODEFAULT_NONE  within user's prepay "
    "fcn.\nPlease, set  ocmop->ocmo_cfassum.cfa_loss_type to a value not equal to "
    "OCMODEFAULT_NONE before calling ocmo_cashflows() or ocmo_set_pmt_to_pmt_mode()";
const char kAggLossInPrepayFcn[] =
    "ocmop->ocmo_cfassum.cfa_loss_type equal to %s within user's prepay fcn.\nPlease, set "
    "ocmop->ocmo_cfassum.cfa_loss_type to OCMODEFAULT_VAGGMDR, OCMODEFAULT_VORIGAGGMDR or "
    "OCMODEFAULT_VFWDAGGMDR before calling ocmo_cashflows() \n";
const char kAggSpeedInPrepayFcn[] =
    "ocmop->ocmo_cfassum.cfa_speed_type equal to OCMOSPDT_VORIGAGGSMM within user's prepay "
    "fcn.\nPlease, set ocmop->ocmo_cfassum.cfa_speed_type to OCMOSPDT_VORIGAGGSMM before calling "
    "ocmo_cashflows() \n";
const char kAggDelinqInPrepayFcn[] =
    "ocmop->ocmo_cfassum.cfa_delinq_type equal to OCMODELINQTYPE_AGG within user's prepay "
    "fcn.\nPlease, set ocmop->ocmo_cfassum.cfa_delinq_type to OCMODELINQTYPE_AGG before calling "
    "ocmo_cashflows() \n";
const char kNoDeftypesInPrepayFcn[] =
    "ocmop->ocmo_cfassum.cfa_loss_type equal to OCMODEFAULT_VMIX  within user's prepay "
    "fcn.\nPlease, set ocmop->ocmo_cfassum.cfa_loss_type = OCMODEFAULT_VMIX before calling "
    "ocmo_cashflows() \n";

uint8_t byte(int32_t v) { return static_cast<uint8_t>(v & 0xff); }

// Either loss switch: the deal declares asset types, or a child deal it holds does.
bool has_loss_switch(const cmo *deal) {
  return !deal->hdr.asset_types.empty() || deal->child_asset_types;
}

// The deal's own copies of the run's settings. A deal-level call starts the monthly-delinquency
// switch afresh; a pool-level one only sets it.
void set_deal_settings(cmop deal, const cfassum &a, bool deal_level) {
  cmo_run_fields &r = deal->run;
  r.balloonext_table = a.cfa_vballoon_extensions;
  r.balloonext_table_n =
      std::clamp<int32_t>(a.cfa_n_balloon_extensions, 0, OCMO_MAX_BALLOON_EXTENSIONS);
  r.balloonext_cur = r.balloonext_table;
  r.cfa_n_delinq_rates = a.cfa_n_delinq_rates;
  r.cfa_vdelinq_rates = a.cfa_vdelinq_rates;
  if (deal_level) r.delinqmon_on = 0;
  for (int k = 0; k < 3; ++k) {
    r.cfa_vdelinqmon_rates[k] = a.cfa_vdelinqmon_rates[k];
    if (a.cfa_vdelinqmon_rates[k]) r.delinqmon_on = 1;
  }
  r.cure_non_performing = byte(a.cfa_cure_non_performing);
}

// A pool's scenario change inside the caller's prepayment function may not go beyond what the
// pools were set up with before the run; any other call raises the deal's delay maximum.
bool check_limits(cmop deal, const pool *pip, const cfassum &a) {
  if (!has_loss_switch(deal)) return true;
  cmo_run_fields &r = deal->run;
  if (!pip || !r.pools) {
    r.delay_max = std::max({r.delay_max, a.cfa_loss_n_delayrec_frac, a.cfa_n_delinq_recov_frac});
    return true;
  }
  const int32_t init_lag = cm_thread_get_matriarch_cmop(deal)->run.loss_recov_lag;
  const char *fault = nullptr;
  int32_t value = 0, limit = r.delay_max;
  if (a.cfa_loss_n_delayrec_frac > r.delay_max) {
    fault = CMO_MSG_DELAYREC_ABOVE_INIT;
    value = a.cfa_loss_n_delayrec_frac;
  } else if (a.cfa_n_delinq_recov_frac > r.delay_max) {
    fault = CMO_MSG_DELINQ_RECOV_ABOVE_INIT;
    value = a.cfa_n_delinq_recov_frac;
  } else if (a.cfa_loss_recov_lag > init_lag) {
    fault = CMO_MSG_RECOV_LAG_ABOVE_INIT;
    value = a.cfa_loss_recov_lag;
    limit = init_lag;
  }
  if (fault) cm_errdief(deal, 0, fault, deal->deal_name.c_str(), value, limit);
  return !fault;
}

// A pool converted under another cfa_force_loan_amort is converted again under the new one.
void convert_again(cmop deal, pool *pip, mb &block, const cfassum &a) {
  if (deal->run.force_loan_amort != a.cfa_force_loan_amort) {
    deal->run.force_loan_amort = a.cfa_force_loan_amort;
    cm_pi_to_mbs(deal, pip, &block);
    block.hd.mb_arm_nrates = 0;
    if (pip->pi_armp) cmo_pi_to_mbs_arm(deal, pip, &block, 1, 0);
    block.hd.mb_ready = 1;
    if (pip->pi_ymp) cm_pi_to_mbs_ym(deal, pip, &block);
  }
  if (pip->pi_ymp) cm_pi_to_mbs_ym(deal, pip, &block);
}

// The first fault of a pool-level call, or NULL: inside the caller's prepayment function a loss
// type needs its vectors in the block, and the aggregate types need the run to have been
// prepared for them (the run's conversion bits, kept on the deal the run was called for: the
// deal or its top deal).
const char *pool_level_fault(cmop deal, const mb &block, const cfassum &a, const char **arg) {
  const int32_t bits = deal->run.conv_bits | cm_thread_get_matriarch_cmop(deal)->run.conv_bits;
  const int32_t loss = a.cfa_loss_type;
  if (loss != 0 && !block.hd.mb_vdefrate) return kNoDefaultsInPrepayFcn;
  if ((loss == OCMODEFAULT_VAGGMDR || loss == OCMODEFAULT_VORIGAGGMDR ||
       loss == OCMODEFAULT_VFWDAGGMDR) &&
      !(bits & CMO_CONV_AGG_LOSS)) {
    *arg = loss == OCMODEFAULT_VORIGAGGMDR ? "OCMODEFAULT_VORIGAGGMDR" : "OCMODEFAULT_VAGGMDR";
    return kAggLossInPrepayFcn;
  }
  if (a.cfa_speed_type == OCMOSPDT_VORIGAGGSMM && !(bits & CMO_CONV_AGG_SPEED))
    return kAggSpeedInPrepayFcn;
  if (a.cfa_delinq_type == OCMODELINQTYPE_AGG && !(bits & CMO_CONV_AGG_DELINQ))
    return kAggDelinqInPrepayFcn;
  if (loss == kLossTypeMixed && !block.hd.mb_vdeftype) return kNoDeftypesInPrepayFcn;
  return nullptr;
}

bool check_pool_level(cmop deal, const mb &block, const cfassum &a) {
  const char *arg = "";
  const char *fault = pool_level_fault(deal, block, a, &arg);
  if (fault) cm_errdief(deal, 0, fault, arg);
  return !fault;
}

} // namespace

bool cm_has_prepay_penalty_switch(const cmo *deal) {
  return deal->coll.has_prepay_penalties || deal->coll.has_ym_penalty;
}

bool cm_needs_pool_scenario_info(const cmo *deal, const cfassum &a) {
  const cfa_balloonext &ext = a.cfa_vballoon_extensions[0];
  return has_loss_switch(deal) || deal->run.balloonext.balloonext_nmonths >= 1 ||
         ext.balloonext_nmonths > 0 || ext.balloonext_matured_nmonths > 0 ||
         a.cfa_reremic_cfs_special != 0 || a.cfa_draw_n_rates > 0;
}

bool cmoi_set_misc_scenario_pool_mb(cmop deal, pool *pip, mb *block, const cfassum &a,
                                    int pool_level) {
  if (!check_limits(deal, pip, a)) return false;
  if (!pool_level) {
    // The deal-level checks of the loss vectors, the deal's loss type and recovery months, and
    // the loss vectors of the deal's own block.
    cmo_iloss_assumptions(deal, a);
    mb *own = cm_thread_get_pool_mbp(deal);
    if (!own) return true;
    cm_scenario_block_settings(deal, pip, *own, a);
    cm_scenario_block_vectors(*own, a);
    cm_scenario_block_counts(deal, *own, a, 0);
    return true;
  }
  deal->run.run_def_type = byte(a.cfa_loss_type);
  if (!block) return true;
  cm_scenario_block_settings(deal, pip, *block, a);
  if (pip) convert_again(deal, pip, *block, a);
  const OCMO *top = cm_thread_get_matriarch_cmop(deal)->ocmop;
  const bool vectors = !top || &top->ocmo_cfassum != &a;
  if (a.cfa_loss_type != 0) cm_loss_assumptions_to_block(deal, *block, a, vectors);
  if (vectors) cm_scenario_block_vectors(*block, a);
  if (!check_pool_level(deal, *block, a)) return false;
  cm_scenario_block_counts(deal, *block, a, 1);
  return true;
}

bool cmoi_set_misc_scenario_info_for_poolcf(cmop deal, pool *pip, mb *block, const cfassum *a) {
  if (!a) return true;
  if (block) {
    set_deal_settings(deal, *a, false);
    return cmoi_set_misc_scenario_pool_mb(deal, pip, block, *a, 1);
  }
  bool ok = true;
  static const char owner = 0; // the address that tags the walks of this operation
  // The deals of a tree share their top deal's pool block: it takes the settings once, sized by
  // the deal that loads it; the others keep their own copies of the deal settings.
  std::vector<const mb *> loaded;
  cm_traverse_recursion(deal, &owner, [&](cmop d) {
    if (!ok) return;
    set_deal_settings(d, *a, true);
    const mb *own = cm_thread_get_pool_mbp(d);
    if (own && std::find(loaded.begin(), loaded.end(), own) != loaded.end()) {
      ok = check_limits(d, nullptr, *a);
      d->run.run_def_type = byte(a->cfa_loss_type);
      d->run.loss_recov_lag = a->cfa_loss_recov_lag;
      return;
    }
    loaded.push_back(own);
    ok = cmoi_set_misc_scenario_pool_mb(d, nullptr, nullptr, *a, 0);
  });
  return ok;
}

void cmoi_set_misc_scenario_info_for_poolcf_prepaypenalty(cmop deal, pool *, mb *block,
                                                          const cfassum *a) {
  if (!a) return;
  auto take = [a](cmop d) {
    d->include_prepaypenalty =
        d->settings.include_prepay_penalty ? kAllPenalties : a->cfa_include_prepaypenalty;
  };
  if (block) {
    take(deal);
    return;
  }
  static const char owner = 0;
  cm_traverse_recursion(deal, &owner, take);
}

void cm_set_loan_misc_scenario_info_for_poolcf(cmop deal, pool *pip, mb *block) {
  const cfassum *a = cm_active_cfassump(deal);
  if (!a) return;
  if (cm_has_prepay_penalty_switch(deal))
    cmoi_set_misc_scenario_info_for_poolcf_prepaypenalty(deal, pip, block, a);
  if (has_loss_switch(deal)) cmoi_set_misc_scenario_info_for_poolcf(deal, pip, block, a);
}
