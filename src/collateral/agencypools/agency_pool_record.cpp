// The agency pool record conversion: master pool record to pool record, the factor-history
// repair and the historical prepayment speeds.
#include "collateral/agencypools/agency_pool_record.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "collateral/conversion/pool_prep_rates.h"
#include "deal/items/amort_info.h"
#include "deal/items/pool_bond.h"
#include "deal/items/pool_side_records.h"
#include "deal/runstate/cashflow_types.h"
#include "parser/collateral/pool_cftype_facts.h"
#include "parser/collateral/pool_delay_days.h"
#include "pooldata/masterlist/pool_types.h"

namespace {

// A factor is present when it is above this.
constexpr double kFactorPresent = 1e-20;
constexpr double kMinOrigBal = 0.0005;
// An FHLMC pool whose number begins with a digit pays 75 days after its accrual month.
constexpr int32_t kFhlmcNumericDelay = 75;
// Speed units of cm_calc_prep_rate.
constexpr int32_t kUnitCpr = 2;
constexpr int32_t kUnitPsa = 3;
// The months of the historical speeds after the since-issue one, in the pool's history order.
constexpr int32_t kSpeedMonths[] = {1, 3, 6, 9, 12};

// Copies at most the target's size less one, cut at the first of the trailing blanks.
void copy_trimmed(char (&to)[CMO_PI_NAME_SIZE], const char *from) {
  std::strncpy(to, from ? from : "", CMO_PI_NAME_SIZE - 1);
  to[CMO_PI_NAME_SIZE - 1] = '\0';
  for (size_t n = std::strlen(to); n > 0 && to[n - 1] == ' '; --n) to[n - 1] = '\0';
}

bool is_cash(const pool *pip) { return pip->pi_agency == CMO_AGENCY_CASH; }

// The name, agency, pool type, terms, rates, factor and balance.
void terms_and_rates(mpl *m, pool *pip, double factor) {
  copy_trimmed(pip->pi_pnum, m->mpl_poolnum);
  pip->pi_agency = m->mpl_agency;
  // "GG" is the prefix that GNMA gives pools of no particular type: it is not a pool type.
  if (std::strcmp(m->mpl_prefix, "GG") != 0) copy_trimmed(pip->pi_pooltype, m->mpl_prefix);
  pip->pi_int_pct = 100.0;
  pip->pi_pct = 100.0;
  pip->pi_origbal = m->mpl_origbal;
  pip->pi_origterm = m->mpl_origterm;
  pip->pi_wac = m->mpl_netcpn;
  pip->pi_servfee = m->mpl_curserv;
  pip->pi_bv_servrate = m->mpl_cf_servfee;
  pip->pi_remterm = m->mpl_curwam_pi;
  pip->pi_bv_remterm = m->mpl_wam_pi;
  pip->pi_pars_wala = m->mpl_curwala_pi;
  pip->pi_bv_wala = m->mpl_wala_pi2;
  pip->pi_balloon = m->mpl_balloonterm;
  pip->pi_noamort_mos = m->mpl_ioperiod;
  if (pip->pi_noamort_mos > 0) pip->pi_amort_type = CMO_AMORT_NONE;
  pip->pi_curpmt = m->mpl_curpmt;
  pip->pi_factor = factor;
  pip->pi_factor_pars = factor;
  pip->pi_factor_prev = factor;
  pip->pi_curbal = pip->pi_origbal == 0.0 && !is_cash(pip) ? factor : factor * pip->pi_origbal;
}

// Terms and ages bounded by the original term, an unknown age from the terms, and a
// pool without an original balance counted as one unit.
void clamps(pool *pip) {
  pip->pi_remterm = std::min(pip->pi_remterm, pip->pi_origterm);
  pip->pi_bv_remterm = std::min(pip->pi_bv_remterm, pip->pi_origterm);
  pip->pi_pars_wala = std::min(pip->pi_pars_wala, pip->pi_origterm);
  if (pip->pi_pars_wala < 0) pip->pi_pars_wala = pip->pi_origterm - pip->pi_remterm;
  if (pip->pi_bv_wala < 0) pip->pi_bv_wala = pip->pi_origterm - pip->pi_remterm;
  if (pip->pi_origbal < kMinOrigBal) {
    pip->pi_origbal = 1.0;
    if (pip->pi_factor == 1.0) pip->pi_curbal = 1.0;
  }
  pip->pi_wala = pip->pi_pars_wala;
}

// The delay: the agency's, 75 days for an FHLMC pool numbered from a digit, or the
// master record's own.
int32_t pool_delay(cmop deal, const mpl *m, const pool *pip) {
  if (m->mpl_payment_delay > 0) return m->mpl_payment_delay;
  if (pip->pi_agency == CMO_AGENCY_FHLMC &&
      std::isdigit(static_cast<unsigned char>(pip->pi_pnum[0])))
    return kFhlmcNumericDelay;
  return cm_pool_delay_days(deal, pip);
}

// True for an FHLMC deal named "FHL#" followed by a digit: its unchanged factors are reported.
bool fhlmc_numbered_deal(cmop deal) {
  const std::string &name = deal->deal_name;
  const size_t at = name.find("FHL#");
  return at != std::string::npos && at + 4 < name.size() &&
         std::isdigit(static_cast<unsigned char>(name[at + 4]));
}

// The pool's loan-data items move from the master record to the pool's loan attributes,
// behind any the pool already holds.
void take_loan_data(cmop deal, mpl *m, pool *pip) {
  loanattr *la = cm_pars_make_loanattrp(deal, pip);
  if (!la) return;
  cmo_loandata_item **end = &la->la_loandata;
  while (*end) end = &(*end)->next;
  *end = m->mpl_ldp;
  m->mpl_ldp = nullptr;
}

} // namespace

void cm_mpl_to_pip(cmop deal, mpl *m, pool *pip, double factor) {
  terms_and_rates(m, pip, factor);
  // The pool belongs to the deal's handle from the start: its ARM steps and side records come
  // from the deal's allocation context.
  pip->pi_ocmop = deal->ocmop;
  if (m->mpl_daycount > 0) pip->pi_daycount = static_cast<int8_t>(m->mpl_daycount);
  cm_take_pibond(deal, pip, m->mpl_pibond);
  take_loan_data(deal, m, pip);
  clamps(pip);
  cm_mbspool_fill_cftype(deal, pip);
  pip->pi_delay_days = static_cast<uint8_t>(pool_delay(deal, m, pip));
  std::fill(std::begin(pip->pi_cpr_hist), std::end(pip->pi_cpr_hist), CMO_MBSPOOL_NO_SPEED);
  std::fill(std::begin(pip->pi_psa_hist), std::end(pip->pi_psa_hist), CMO_MBSPOOL_NO_SPEED);
}

void cm_mbspool_fill_cftype(cmop deal, pool *pip, int detail) {
  cmo_cftype_pool facts = cm_pool_cftype_facts(pip);
  facts.from_agency_data = true;
  pip->pi_cftype = cm_fill_cftype(deal, facts, 1, detail, pip->pi_cftype);
}

int32_t cm_is_arm_by_pooltype(const pool *pip) {
  const char *const *list = pool_arm_types_of(pip->pi_agency);
  if (!list) return 0;
  if (pip->pi_agency == CMO_AGENCY_FHLMC) {
    const char first_two[3] = {pip->pi_pnum[0], pip->pi_pnum[0] ? pip->pi_pnum[1] : '\0', '\0'};
    return pool_type_position(list, first_two) >= 0 ? 1 : 0;
  }
  return pool_type_position(list, pip->pi_pooltype) >= 0 ? 1 : 0;
}

void cm_mbspool_interp(cmop, int32_t n, double *f, int32_t from, int32_t to) {
  for (int32_t i = from + 1; i < to && i < n; ++i)
    f[i] = to < n ? f[from] + (i - from) * (f[to] - f[from]) / (to - from) : 1.0;
}

void cm_mbspool_fix_factors(cmop deal, int32_t n, double *f) {
  int32_t last_present = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (f[i] <= kFactorPresent) continue;
    if (last_present >= 0 && i > last_present + 1) cm_mbspool_interp(deal, n, f, last_present, i);
    last_present = i;
  }
  if (last_present >= 0) cm_mbspool_interp(deal, n, f, last_present, n);
}

void cm_mbspool_hist_speeds(cmop deal, pool *pip, const double *f) {
  const int32_t A = pip->pi_bv_wala;
  const double B = pip->pi_origbal;
  const bool unchanged_reported = pip->pi_agency == CMO_AGENCY_FHLMC && fhlmc_numbered_deal(deal);
  for (const int32_t unit : {kUnitCpr, kUnitPsa}) {
    float *hist = unit == kUnitCpr ? pip->pi_cpr_hist : pip->pi_psa_hist;
    const float since_issue = static_cast<float>(cm_calc_prep_rate(deal, pip, A, B, unit));
    hist[0] = since_issue;
    for (int32_t k = 0; k < 5; ++k) {
      const int32_t months = kSpeedMonths[k];
      const double fm = f[months];
      if (A < months + 1) hist[k + 1] = since_issue;
      else if (fm == 0.0 || (fm == 1.0 && !unchanged_reported)) hist[k + 1] = CMO_MBSPOOL_NO_SPEED;
      else hist[k + 1] = static_cast<float>(cm_calc_prep_rate(deal, pip, months, B * fm, unit));
    }
  }
}
