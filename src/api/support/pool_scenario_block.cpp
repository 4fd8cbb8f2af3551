// The pool block's share of a run's scenario settings (see api/support/pool_scenario_block.h).
#include "api/support/pool_scenario_block.h"

#include "api/ocmo_cfassum.h"
#include "deal/items/deal_settings.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// Carries a scenario's settings from the assumptions into the head of a pool block in three steps:
// scalars and switches, vectors, and counts. The vectors and their lengths are set by different
// functions, so a caller that changes a vector together with its length has to run both steps to
// keep them in agreement. The count step also has the block's work record resized, when there is
// one.
constexpr int8_t kRevolvingPool = 12;              // pool category REVOLVING
constexpr uint32_t kExcessLossAsNegRecovery = 0x20; // severity-method bits the deal adds
constexpr uint32_t kIntlossAfterPrinc = 0x200;
constexpr uint8_t kYes = 1;                         // a DEFINE SETTINGS switch given as YES

// Only the low eight bits survive: 102 stays 102, while 268 would become 12 and -1 would become
// 255.
uint8_t byte(int32_t v) { return static_cast<uint8_t>(v & 0xff); }

// The deal's switches can add bits but not clear them: method 1 with both switches on gives 0x221,
// and a bit the assumptions already carry stays set with the switches off.
uint32_t severity_method(const cmo *deal, const cfassum &a) {
  uint32_t bits = static_cast<uint32_t>(a.cfa_loss_severity_method);
  if (deal->settings.treat_excess_loss_as_negative_recovery == kYes)
    bits |= kExcessLossAsNegRecovery;
  if (deal->settings.losssev_gross_recov_intloss_after_princ == kYes) bits |= kIntlossAfterPrinc;
  return bits;
}

} // namespace

void cm_scenario_block_settings(cmop deal, const pool *pip, mb &block, const cfassum &a) {
  mb_head &h = block.hd;
  h.mb_def_type = byte(a.cfa_loss_type);
  h.mb_rec_lag = static_cast<int16_t>(a.cfa_loss_recov_lag);
  h.mb_frac_mode = byte(a.cfa_loss_servicer_advances);
  h.mb_def_prp_mode = byte(a.cfa_total_repayment_rate);
  h.mb_def_prp_cap = a.cfa_total_repayment_cap_defaults_frac;
  // The calculator advances one minus the block's fractions.
  h.mb_frac1 = 1.0 - a.cfa_loss_servicer_advance_p_frac;
  h.mb_frac2 = 1.0 - a.cfa_loss_servicer_advance_i_frac;
  h.mb_balloon_flags = byte(a.cfa_loss_balloon_special);
  h.mb_liq_opts = byte(a.cfa_loss_matur_special);
  h.mb_vhist_def = a.cfa_loss_vinit_defaults;
  h.mb_vhist_sev = a.cfa_loss_vinit_severity;
  h.mb_def_bits = severity_method(deal, a);
  h.mb_prp_monthly = byte(a.cfa_allow_monthly_prepay);
  h.mb_def_monthly = byte(a.cfa_allow_monthly_default);
  h.mb_ppen_vlen = a.cfa_n_prepaypenalty_haircut_rates;
  // Without a pool, as in a deal-level call, the ordinary prepayment method is used. For a
  // revolving pool, method 2 is stored as 102, which keeps the two numberings apart in one byte.
  const bool revolving = pip && pip->pi_category == kRevolvingPool;
  h.mb_prp_basis = byte(revolving ? a.cfa_revprp_method + 100 : a.cfa_prepay_method);
}

// The block refers to the assumptions' own vectors, so these must outlive the block's use of them.
void cm_scenario_block_vectors(mb &block, const cfassum &a) {
  mb_head &h = block.hd;
  h.mb_vintloss = a.cfa_loss_vintseverity;
  h.mb_vliq2 = a.cfa_loss_vdelayrec_frac;
  h.mb_vcurve = a.cfa_vdelinq_recov_frac;
  h.mb_vcurve_rate = a.cfa_vdelinq_rates;
  h.mb_vlag = a.cfa_loss_vrecov_lags;
  h.mb_vliq = a.cfa_loss_vpartliq_frac;
  h.mb_vfrac1 = a.cfa_loss_vservicer_advance_p_frac;
  h.mb_vfrac2 = a.cfa_loss_vservicer_advance_i_frac;
  h.mb_vpppct = a.cfa_vprepaypenalty_haircut_rates;
}

void cm_scenario_block_counts(cmop deal, mb &block, const cfassum &a, int pool_level) {
  mb_head &h = block.hd;
  if (a.cfa_loss_type != 0) {
    h.mb_intloss_vlen = a.cfa_loss_n_intseverity;
    h.mb_lag_vlen = a.cfa_loss_n_recov_lags;
    h.mb_lagged_n = h.mb_nlag2 = static_cast<int16_t>(a.cfa_loss_n_delayrec_frac);
    // The recovery lag serves as the length here: a lag of 12 gives 12 months with a
    // partial-liquidation vector and 0 without one.
    h.mb_liq_n = static_cast<int16_t>(a.cfa_loss_vpartliq_frac ? a.cfa_loss_recov_lag : 0);
  } else if (!pool_level) {
    h.mb_intloss_vlen = h.mb_lag_vlen = 0;
    h.mb_lagged_n = h.mb_nlag2 = 0;
    h.mb_liq_n = 0;
  }
  h.mb_frac_vlen = a.cfa_loss_n_servicer_advance_frac;
  h.mb_curve_mode = byte(a.cfa_delinq_type);
  h.mb_curve_vlen = a.cfa_n_delinq_rates;
  h.mb_curve_n = h.mb_nlag3 = a.cfa_n_delinq_recov_frac;
  // This comes last because the resizing works from the month counts set above.
  if (block.mb_workp) cm_realloc_wp_vects(deal, &block, block.mb_workp);
}
