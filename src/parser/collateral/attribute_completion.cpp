// The attributes phase of the pool completion (see parser/collateral/attribute_completion.h).
#include "parser/collateral/attribute_completion.h"

#include <cstdint>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/pool_cash_services.h"
#include "parser/driver/deal_header.h"
#include "parser/features/amortisation_terms.h"
#include "parser/features/payment_stages.h"

const char CMO_MSG_COMPONENT_NO_SCHEDULE[] =
    "Asset-backed COMPONENT loan must have an AMORT SCHEDULE";

namespace {

constexpr double kMinOrigbalForLtv = 0.0005;
constexpr int32_t kCommercialAssetKey = 9; // COMMERCIAL: the only deals with COMPONENT loans
constexpr uint32_t kServFreqVaries = 0x4000;
constexpr uint8_t kPrefunded = 4;
constexpr int32_t kNeverAmortises = 9999;

double or_zero(double v) { return v == CMO_PI_UNSET_DBL ? 0.0 : v; }

int32_t primary_asset_key(const cmo *deal) {
  return deal->hdr.asset_types.empty() ? 0 : deal->hdr.asset_types.front();
}

// Months between payments of a servicing record.
int32_t stage_freq_mos(const cmpiserv *s) {
  if (s->cmpiserv_freqmos >= 1) return s->cmpiserv_freqmos;
  return s->cmpiserv_pmts_per_year >= 1 ? 12 / s->cmpiserv_pmts_per_year : 1;
}

void reinvestment_days(cmop deal, pool *pip) {
  if (pip->pi_reinv_days < 1)
    pip->pi_reinv_days = static_cast<int8_t>(cm_pool_ndays_reinv_pool1(deal, pip));
}

void current_ltv(pool *pip) {
  if (pip->pi_ltv == 0.0f || !(pip->pi_origbal >= kMinOrigbalForLtv)) return;
  pip->pi_cur_ltv =
      static_cast<float>(static_cast<double>(pip->pi_ltv) * pip->pi_curbal / pip->pi_origbal);
}

// From here on pi_wac is net of the servicing fee.
void net_coupon(pool *pip) {
  if (pip->pi_coupon_type == 0) return;
  pip->pi_wac = or_zero(pip->pi_wac) - or_zero(pip->pi_servfee);
}

void addon_fee(cmop deal, pool *pip) {
  if (cm_addl_serv_fee(deal, pip) != 0.0)
    cm_not_supported(deal, "Add-on fee adjustment of loan", pip->pi_pnum);
}

void varying_frequency(cmop deal, pool *pip) {
  if (!cmo_loan_has_var_freq(deal, pip)) return;
  cmpiserv *s = pip->pi_cmpiservp;
  s->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  s->cmpiserv_flags |= CMO_SERV_INFO | kServFreqVaries;
  s->cmpiserv_freqmos = static_cast<uint8_t>(stage_freq_mos(s));
  s->cmpiserv_pmts_per_year = 12 / s->cmpiserv_freqmos;
  (void)deal;
}

// A MINPMT loan that can never know its payment runs to its original term without a balloon.
void minpmt_without_rates(const cm_pool_completion &c, pool *pip) {
  if (pip->pi_amort_type != CMO_AMORT_MINPMT || pip->pi_armp || c.curpmt != CMO_PI_UNSET_DBL)
    return;
  if (pip->pi_origterm == CMO_PI_UNSET_INT) pip->pi_origterm = 0;
  pip->pi_balloon = pip->pi_origterm;
  pip->pi_balloon_sched = CMO_BALLOON_NOT_BALLOON;
  pip->pi_noamort_mos = kNeverAmortises;
}

void classify_balloon(cmop deal, const cm_pool_completion &c, pool *pip) {
  if (pip->pi_balloon == CMO_PI_UNSET_INT) pip->pi_balloon = 0;
  if (pip->pi_balloon <= 0) return;
  if (!cm_pool_is_balloon_loan(pip) && !c.balloon_real)
    pip->pi_balloon_sched = CMO_BALLOON_NOT_BALLOON;
  deal->coll.balloon_presence |= pip->pi_balloon_sched == CMO_BALLOON_NOT_BALLOON
                                     ? CMO_DEAL_HAS_NON_BALLOON
                                     : CMO_DEAL_HAS_BALLOON;
}

} // namespace

int cm_pool_is_balloon_loan(const pool *pip) {
  if (pip->pi_balloon_sched == CMO_BALLOON_NOT_BALLOON) return 0;
  int64_t month = pip->pi_balloon; // with the prefund months, past 32 bits for absurd terms
  if (pip->pi_gtpm_kind == kPrefunded && pip->pi_prefund_mos > 0) month += pip->pi_prefund_mos;
  const cmpiserv *s = pip->pi_cmpiservp;
  const cm_amort_info *info = s ? s->serv_amort_info : nullptr;
  const loanattr *la = pip->pi_loanattrp;
  const bool runs_to_term = pip->pi_origterm <= month;
  const bool amortises = pip->pi_amort_type != CMO_AMORT_NONE || pip->pi_noamort_mos != 0;
  const bool no_io_portion = !info || !(info->io_amount > 0.0);
  const bool no_extension = !la || la->la_n_balloonext == 0;
  const bool not_scheduled =
      pip->pi_amort_type != CMO_AMORT_SCHEDULE && pip->pi_amort_type != CMO_AMORT_FORMULA;
  return runs_to_term && amortises && no_io_portion && no_extension && not_scheduled ? 0 : 1;
}

void cm_complete_pool_attributes(cmop deal, cm_pool_completion &c) {
  pool *pip = *c.pipp;
  reinvestment_days(deal, pip);
  current_ltv(pip);
  net_coupon(pip);
  addon_fee(deal, pip);
  if (pip->pi_category == 0) pip->pi_category = cm_assgn_default_pi_category(deal);
  if (pip->pi_component && primary_asset_key(deal) != kCommercialAssetKey &&
      pip->pi_noamort_mos >= 0 &&
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_COMPONENT_NO_SCHEDULE) == 0)
    return;
  varying_frequency(deal, pip);
  minpmt_without_rates(c, pip);
  classify_balloon(deal, c, pip);
}
