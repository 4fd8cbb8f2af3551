// The attributes phase of the pool completion (see parser/collateral/attribute_completion.h).
#include "parser/collateral/attribute_completion.h"

#include <cstdint>

#include "deal/errors/graded_errors.h"
#include "deal/items/amort_info.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/pool_cash_services.h"
#include "parser/driver/deal_header.h"
#include "parser/features/addon_fee.h"
#include "parser/features/amortisation_terms.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/daycount_rates.h"
#include "parser/features/payment_stages.h"

const char CMO_MSG_COMPONENT_NO_SCHEDULE[] =
    "Asset-backed COMPONENT loan must have an AMORT SCHEDULE";

namespace {

constexpr double kMinOrigbalForLtv = 0.0005;
constexpr int32_t kCommercialAssetKey = 9; // COMMERCIAL: the only deals with COMPONENT loans
constexpr uint32_t kServFreqVaries = 0x4000;
constexpr uint8_t kPrefunded = 4;
constexpr int32_t kNeverAmortises = 9999;
// CASHFLOW REINVESTMENT settings: 5 on, 6 on with pools whose reinvestment days differ.
constexpr int8_t kReinvSameDays = 5;
constexpr int8_t kReinvDaysByPool = 6;

int32_t primary_asset_key(const cmo *deal) {
  return deal->hdr.asset_types.empty() ? 0 : deal->hdr.asset_types.front();
}

// Months between payments of a servicing record.
int32_t stage_freq_mos(const cmpiserv *s) {
  if (s->cmpiserv_freqmos >= 1) return s->cmpiserv_freqmos;
  return s->cmpiserv_pmts_per_year >= 1 ? 12 / s->cmpiserv_pmts_per_year : 1;
}

// The days the pool's cash waits for the deal's payment date. While collateral is bought, the
// reinvestment setting 5 holds only as long as every pool waits as long as the deal's first
// pool; a pool that waits otherwise turns it into 6.
void reinvestment_days(cmop deal, pool *pip) {
  if (pip->pi_reinv_days < 1)
    pip->pi_reinv_days = static_cast<int8_t>(cm_pool_ndays_reinv_pool1(deal, pip));
  const pool *first = deal->run.pools;
  if (deal->coll.buy_collat_start != 0 && deal->hdr.cmo_cf_reinv_mode == kReinvSameDays &&
      first && pip->pi_reinv_days != first->pi_reinv_days)
    cm_set_cf_reinv_mode(deal, kReinvDaysByPool);
}

void current_ltv(pool *pip) {
  if (pip->pi_ltv == 0.0f || !(pip->pi_origbal >= kMinOrigbalForLtv)) return;
  pip->pi_cur_ltv =
      static_cast<float>(static_cast<double>(pip->pi_ltv) * pip->pi_curbal / pip->pi_origbal);
}

// From here on pi_wac is net of the servicing fee.
void net_coupon(cmop deal, pool *pip) {
  if (pip->pi_coupon_type == 0) return;
  const double coupon =
      cm_rate_or_formula(deal, pip, &pool::pi_wac, &cmpiserv::cmpiserv_expr_grossrate);
  const double fee =
      cm_rate_or_formula(deal, pip, &pool::pi_servfee, &cmpiserv::cmpiserv_expr_servfee);
  pip->pi_wac = coupon - fee;
}

// The loan's additional servicing fees move from its coupon to its servicing fees.
void addon_fee(cmop deal, pool *pip) {
  cm_pars_adjust_pi_addonfee(deal, pip, cm_addl_serv_fee(deal, pip), CMO_ADDONFEE_APPLY);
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

// A loan whose day count varies by stage takes the conventions of the stage in force at
// its age (copies, so that the stage keeps its own; none when that stage has no servicing record
// of its own), and the pool's method codes follow them.
void stage_conventions(cmop deal, pool *pip) {
  cmpiserv *own = pip->pi_cmpiservp;
  if (!cm_pi_conventions_by_stage(pip)) return;
  const cmpiserv *in_force = cmo_current_pi_stage_cmpiservp(deal, pip, pip->pi_wala);
  if (in_force != own) {
    const daycount *dc = in_force ? in_force->cmpiserv_daycount.get() : nullptr;
    const businessday *bd = in_force ? in_force->cmpiserv_businessday.get() : nullptr;
    const businessday *bd2 = in_force ? in_force->cmpiserv_businessday2.get() : nullptr;
    own->cmpiserv_daycount = cm_cpymalloc_daycount(deal, dc);
    own->cmpiserv_businessday = cm_cpymalloc_businessday(deal, bd);
    own->cmpiserv_businessday2 = cm_cpymalloc_businessday(deal, bd2);
  }
  const daycount *dc = own->cmpiserv_daycount.get();
  const businessday *bd = own->cmpiserv_businessday.get();
  pip->pi_daycount = dc ? static_cast<int8_t>(dc->method) : 0;
  pip->pi_businessday = bd ? bd->convention : 0;
}

// A MINPMT loan that can never know its payment runs to its original term without a balloon.
void minpmt_without_rates(const cm_pool_completion &c, pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (pip->pi_amort_type != CMO_AMORT_MINPMT || pip->pi_armp || c.curpmt != CMO_PI_UNSET_DBL ||
      (s && s->cmpiserv_expr_curpmt))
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
  const loanattr *la = pip->pi_loanattrp;
  const bool runs_to_term = pip->pi_origterm <= month;
  const bool amortises = pip->pi_amort_type != CMO_AMORT_NONE || pip->pi_noamort_mos != 0;
  const bool no_io_portion = !cm_amort_has_io_portion(s ? s->cmpiserv_amortp : nullptr);
  const bool no_extension = !la || la->la_n_balloonext == 0;
  const bool not_scheduled =
      pip->pi_amort_type != CMO_AMORT_SCHEDULE && pip->pi_amort_type != CMO_AMORT_FORMULA;
  return runs_to_term && amortises && no_io_portion && no_extension && not_scheduled ? 0 : 1;
}

void cm_complete_pool_attributes(cmop deal, cm_pool_completion &c) {
  pool *pip = *c.pipp;
  reinvestment_days(deal, pip);
  current_ltv(pip);
  net_coupon(deal, pip);
  addon_fee(deal, pip);
  if (pip->pi_category == 0) pip->pi_category = cm_assgn_default_pi_category(deal);
  if (pip->pi_component && primary_asset_key(deal) != kCommercialAssetKey &&
      pip->pi_noamort_mos >= 0 &&
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_COMPONENT_NO_SCHEDULE) == 0)
    return;
  varying_frequency(deal, pip);
  stage_conventions(deal, pip);
  minpmt_without_rates(c, pip);
  if (c.paydate_flag != CMO_PAYDATE_NONE)
    cm_process_parsed_next_paydate(deal, pip, c.paydate_value, c.first_pay_date,
                                   c.paydate_flag == CMO_PAYDATE_FIRST);
  classify_balloon(deal, c, pip);
}
