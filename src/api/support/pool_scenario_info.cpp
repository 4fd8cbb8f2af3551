// The scenario's per-pool settings (see api/support/pool_scenario_info.h).
#include "api/support/pool_scenario_info.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "api/ocmo_cfassum.h"
#include "collateral/run/run_losses.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/collat_fields.h"
#include "deal/items/deal_settings.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/tree_traversal.h"

namespace {

constexpr int32_t kLossTypeMixed = 92;
constexpr int32_t kAllPenalties = 268; // the penalty switch of a deal that includes every penalty

const char kNoDefaultsInPrepayFcn[] =
    "ocmop->ocmo_cfassum.cfa_loss_type not equal to OCMODEFAULT_NONE  within user's prepay "
    "fcn.\nPlease, set  ocmop->ocmo_cfassum.cfa_loss_type to a value not equal to "
    "OCMODEFAULT_NONE before calling ocmo_cashflows() or ocmo_set_pmt_to_pmt_mode()";
const char kNoDeftypesInPrepayFcn[] =
    "ocmop->ocmo_cfassum.cfa_loss_type equal to OCMODEFAULT_VMIX  within user's prepay "
    "fcn.\nPlease, set ocmop->ocmo_cfassum.cfa_loss_type = OCMODEFAULT_VMIX before calling "
    "ocmo_cashflows() \n";

// A setting of the assumptions that neither the deal nor the pool block has a place for yet:
// its name, whether it only matters while losses are modelled, and whether the assumptions set
// it (away from the opened handle's values).
struct unbuilt_setting {
  const char *name;
  bool loss_only;
  bool (*set)(const cfassum &a);
};

const unbuilt_setting kUnbuiltSettings[] = {
    {"cfa_loss_servicer_advances", true,
     [](const cfassum &a) { return a.cfa_loss_servicer_advances != 0; }},
    {"cfa_loss_servicer_advance_p_frac", true,
     [](const cfassum &a) { return a.cfa_loss_servicer_advance_p_frac != 1.0; }},
    {"cfa_loss_servicer_advance_i_frac", true,
     [](const cfassum &a) { return a.cfa_loss_servicer_advance_i_frac != 1.0; }},
    {"cfa_loss_n_servicer_advance_frac", true,
     [](const cfassum &a) {
       return a.cfa_loss_n_servicer_advance_frac > 0 || a.cfa_loss_vservicer_advance_p_frac ||
              a.cfa_loss_vservicer_advance_i_frac;
     }},
    {"cfa_total_repayment_rate", false,
     [](const cfassum &a) { return a.cfa_total_repayment_rate != 0; }},
    {"cfa_loss_balloon_special", true,
     [](const cfassum &a) { return a.cfa_loss_balloon_special != 0; }},
    {"cfa_loss_vinit_defaults", true,
     [](const cfassum &a) { return a.cfa_loss_vinit_defaults || a.cfa_loss_vinit_severity; }},
    {"cfa_loss_severity_method", true,
     [](const cfassum &a) { return a.cfa_loss_severity_method != 0; }},
    {"cfa_allow_monthly_prepay", false,
     [](const cfassum &a) { return a.cfa_allow_monthly_prepay || a.cfa_allow_monthly_default; }},
    {"cfa_n_prepaypenalty_haircut_rates", false,
     [](const cfassum &a) { return a.cfa_n_prepaypenalty_haircut_rates > 0; }},
    {"cfa_loss_vintseverity", true,
     [](const cfassum &a) { return a.cfa_loss_vintseverity != nullptr; }},
    {"cfa_loss_n_delayrec_frac", true,
     [](const cfassum &a) { return a.cfa_loss_n_delayrec_frac > 0 || a.cfa_loss_vdelayrec_frac; }},
    {"cfa_loss_vpartliq_frac", true,
     [](const cfassum &a) { return a.cfa_loss_vpartliq_frac != nullptr; }},
    {"cfa_loss_vrecov_lags", true,
     [](const cfassum &a) { return a.cfa_loss_vrecov_lags != nullptr; }},
    {"cfa_n_delinq_recov_frac", false,
     [](const cfassum &a) { return a.cfa_n_delinq_recov_frac > 0 || a.cfa_vdelinq_recov_frac; }},
    {"cfa_vdelinqmon_rates", false,
     [](const cfassum &a) {
       return std::any_of(std::begin(a.cfa_vdelinqmon_rates), std::end(a.cfa_vdelinqmon_rates),
                          [](const double *v) { return v != nullptr; });
     }},
    {"cfa_cure_non_performing", false,
     [](const cfassum &a) { return a.cfa_cure_non_performing != 0; }},
};

bool refuse_unbuilt(cmop deal, const cfassum &a) {
  for (const unbuilt_setting &s : kUnbuiltSettings)
    if ((!s.loss_only || a.cfa_loss_type != 0) && s.set(a)) {
      cm_not_supported(deal, "Scenario setting for pool cash flows", s.name);
      return true;
    }
  return false;
}

// The deal's own copies of the run's settings.
void set_deal_settings(cmop deal, const cfassum &a) {
  cmo_run_fields &r = deal->run;
  r.balloonext_table = a.cfa_vballoon_extensions;
  r.balloonext_table_n =
      std::clamp<int32_t>(a.cfa_n_balloon_extensions, 0, OCMO_MAX_BALLOON_EXTENSIONS);
  r.balloonext_cur = r.balloonext_table;
  r.cfa_n_delinq_rates = a.cfa_n_delinq_rates;
  r.cfa_vdelinq_rates = a.cfa_vdelinq_rates;
}

// Inside the caller's prepayment function a loss type needs its vectors in the block.
bool check_pool_level(cmop deal, const mb &block, const cfassum &a) {
  const char *fault = nullptr;
  if (a.cfa_loss_type != 0 && !block.hd.mb_vdefrate) fault = kNoDefaultsInPrepayFcn;
  else if (a.cfa_loss_type == kLossTypeMixed && !block.hd.mb_vdeftype)
    fault = kNoDeftypesInPrepayFcn;
  if (fault) cm_errdie(deal, 0, nullptr, fault, "", "");
  return !fault;
}

} // namespace

bool cm_needs_pool_scenario_info(const cmo *deal, const cfassum &a) {
  const cfa_balloonext &ext = a.cfa_vballoon_extensions[0];
  return !deal->hdr.asset_types.empty() || deal->child_asset_types ||
         deal->run.balloonext.balloonext_nmonths >= 1 || ext.balloonext_nmonths > 0 ||
         ext.balloonext_matured_nmonths > 0 || a.cfa_reremic_cfs_special != 0 ||
         a.cfa_draw_n_rates > 0;
}

bool cmoi_set_misc_scenario_pool_mb(cmop deal, pool *pip, mb *block, const cfassum &a,
                                    int pool_level) {
  if (refuse_unbuilt(deal, a)) return false;
  if (!pool_level) {
    cmo_iloss_assumptions(deal, a);
    return true;
  }
  deal->run.run_def_type = static_cast<uint8_t>(a.cfa_loss_type & 0xff);
  if (!block) return true;
  // A pool converted under another cfa_force_loan_amort would need converting again.
  if (pip && deal->run.force_loan_amort != a.cfa_force_loan_amort) {
    cm_not_supported(deal, "Converting a pool again for a changed", "cfa_force_loan_amort");
    return false;
  }
  const OCMO *top = cm_thread_get_matriarch_cmop(deal)->ocmop;
  if (a.cfa_loss_type != 0)
    cm_loss_assumptions_to_block(deal, *block, a, !top || &top->ocmo_cfassum != &a);
  return check_pool_level(deal, *block, a);
}

bool cmoi_set_misc_scenario_info_for_poolcf(cmop deal, pool *pip, mb *block, const cfassum *a) {
  if (!a) return true;
  if (block) {
    set_deal_settings(deal, *a);
    return cmoi_set_misc_scenario_pool_mb(deal, pip, block, *a, 1);
  }
  bool ok = true;
  static const char owner = 0; // the address that tags the walks of this operation
  // The deals of a tree share their top deal's pool block: it takes the settings once, sized by
  // the deal that loads it; the others keep their own copies of the deal settings.
  std::vector<const mb *> loaded;
  cm_traverse_recursion(deal, &owner, [&](cmop d) {
    if (!ok) return;
    set_deal_settings(d, *a);
    const mb *own = cm_thread_get_pool_mbp(d);
    if (own && std::find(loaded.begin(), loaded.end(), own) != loaded.end()) {
      ok = !refuse_unbuilt(d, *a);
      d->run.run_def_type = static_cast<uint8_t>(a->cfa_loss_type & 0xff);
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
