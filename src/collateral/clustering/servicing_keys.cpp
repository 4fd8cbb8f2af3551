// The servicing-record keys of the clustering (see collateral/clustering/servicing_keys.h).
#include "collateral/clustering/servicing_keys.h"

#include <algorithm>
#include <numeric>

#include "clock/deal_clock.h"
#include "collateral/clustering/student_loan_sums.h"
#include "deal/items/amort_info.h"
#include "deal/items/pools.h"
#include "deal/items/reverse_mortgage.h"
#include "parser/features/pay_intervals.h"

namespace {

constexpr int8_t kCategoryTermLoan = 11;
constexpr uint8_t kAmortConstantPmt = 11;
constexpr int32_t kMonthly = 12;
// A single bit from this mask, tested in cmpiserv_flags, is enough to keep a pool out of
// clustering. The next mask is tested in cmpiserv_flags2, so a new mark must join the mask of the
// word that holds it.
constexpr uint32_t kKeptApart = CMO_SERV_VAR_SCHEDCF | CMO_SERV_NO_CLUSTER |
                                CMO_SERV_FREQ_BY_STAGE | CMO_SERV_STAGE_CONVENTIONS;
constexpr uint32_t kKeptApart2 = CMO_SERV_AVERAGED | CMO_SERV2_CLUSTER_INDEPENDENT;
// The claim-ratio key of a reverse mortgage without a balance.
constexpr double kNoFaceClaimRatio = 999.0;

// The features of a record that the cluster sums or keys do not carry, each with its name.
const char *unbuilt_part(const cmpiserv *s) {
  // The first feature found gives the pool its message, so the order of these tests decides which
  // name is reported when a record has several.
  if (s->cmpiserv_phasep || s->serv_phase_loan) return "cm_cluster_pools of phase loans";
  if (s->cmpiserv_deferintp) return "cm_cluster_pools of pools with deferred interest";
  // A student loan returns only when one of its own terms is unbuilt; otherwise the tests below
  // still apply to it.
  if (s->cmpiserv_pistlp)
    if (const char *what = cm_cluster_stl_unbuilt(s->cmpiserv_pistlp)) return what;
  if (s->cmpiserv_bpp) return "cm_cluster_pools of pools with benefit programs";
  if (s->cmpiserv_piwbp) return "cm_cluster_pools of whole-business assets";
  if (s->cmpiserv_pikp) return "cm_cluster_pools of pools paying in kind";
  if (s->cmpiserv_intratep || s->cmpiserv_special_servfee)
    return "cm_cluster_pools of pools with rate records";
  if (s->cmpiserv_cash_subaccount_frac) return "cm_cluster_pools of pools with cash subaccounts";
  if (s->cmpiserv_ref_id || s->serv_ref_pip || s->serv_cdsinfo)
    return "cm_cluster_pools of pools with reference assets";
  if (s->serv_unmodified_pip) return "cm_cluster_pools of modified loans";
  if (s->cmpiserv_prefund_nmos > 0) return "cm_cluster_pools of prefunded loans";
  if (s->cmpiserv_accreted_remterm != 0 || s->cmpiserv_accreted_factor != 0.0)
    return "cm_cluster_pools of pools with an accreted factor";
  // The neutral value here is 1, unlike the fields around it, which count as unset at 0.
  if (s->cmpiserv_init_surv_factor != 1.0)
    return "cm_cluster_pools of pools with an initial survival factor";
  if (s->cmpiserv_arm_premod_wac != 0.0 || s->cmpiserv_arm_premod_servfee != 0.0)
    return "cm_cluster_pools of pools with pre-modification ARM rates";
  if (s->cmpiserv_nonperf_deferint != 0.0 || s->cmpiserv_n_units != 0.0 ||
      s->cmpiserv_accrual_lag != 0 || s->serv_min_origterm != 0 || s->cmpiserv_firstpay_mos != 0 ||
      s->serv_next_pay_month2 != 0 || s->serv_amort_vect)
    return "cm_cluster_pools of pools with further servicing terms";
  return nullptr;
}

} // namespace

const char *cm_cluster_serv_unbuilt(const pool *pip) {
  return pip->pi_cmpiservp ? unbuilt_part(pip->pi_cmpiservp) : nullptr;
}

bool cm_cluster_serv_clusterable(const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!s) return true;
  // A first link is excused for a term loan only, while a second link excludes a pool of any
  // category.
  if (s->serv_link_first && pip->pi_category != kCategoryTermLoan) return false;
  if (s->serv_link_second) return false;
  return !(s->cmpiserv_flags & kKeptApart) && !(s->cmpiserv_flags2 & kKeptApart2);
}

// A pool without a record and one whose record came from the seasoning both get 0, so the two can
// share a cluster.
int32_t cm_cluster_serv_presence_key(const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  return s && !(s->cmpiserv_flags2 & CMO_SERV_MADE_BY_SEASONED) ? 1 : 0;
}

bool cm_cluster_serv_formula_filled(const std::vector<pool *> &pools, exprp cmpiserv::*slot) {
  for (const pool *p : pools)
    if (p->pi_cmpiservp && p->pi_cmpiservp->*slot) return true;
  return false;
}

int32_t cm_cluster_serv_formula_key(cmop deal, cluster_strid &ids, const pool *pip,
                                    exprp cmpiserv::*slot) {
  const cmpiserv *s = pip->pi_cmpiservp;
  // A handle points at the text it was parsed from.
  return s ? cm_cluster_strid(deal, ids, s->*slot, 1) : 0;
}

bool cm_cluster_pays_less_than_monthly(const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  // A count of 0 is read as not given, hence monthly. A count above 12 passes this test as well,
  // and its interval is then held at 1 month.
  return s && s->cmpiserv_pmts_per_year > 0 && s->cmpiserv_pmts_per_year != kMonthly;
}

int32_t cm_cluster_pay_interval(const pool *pip) {
  if (!cm_cluster_pays_less_than_monthly(pip)) return 1;
  // The division is in whole months: 4 payments a year give 3, and 24 would give 0 without the
  // lower bound. An interval of at least 1 keeps the gcd in the phase key above 0.
  return std::max(kMonthly / pip->pi_cmpiservp->cmpiserv_pmts_per_year, 1);
}

int32_t cm_cluster_months_to_pay(const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  // Months given by the record win even for a monthly pool, and only a missing value is worked out
  // from the remaining term.
  if (s && s->cmpiserv_nextpay_mos >= 1) return s->cmpiserv_nextpay_mos;
  if (!cm_cluster_pays_less_than_monthly(pip)) return 0;
  // The record can't be null here, since the test above lets only pools with one through.
  return cm_months_to_nextpay(pip->pi_remterm + s->cmpiserv_prefund_nmos,
                              cm_cluster_pay_interval(pip));
}

bool cm_cluster_keys_pay_phase(const std::vector<pool *> &pools) {
  return std::any_of(pools.begin(), pools.end(), cm_cluster_pays_less_than_monthly);
}

int32_t cm_cluster_pmts_per_year_key(const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  return s && s->cmpiserv_pmts_per_year > 0 ? s->cmpiserv_pmts_per_year : kMonthly;
}

int32_t cm_cluster_pay_phase_key(cmop deal, const pool *pip) {
  if (!cm_cluster_pays_less_than_monthly(pip)) return -1;
  const int32_t m = cm_cluster_pay_interval(pip);
  const cmo_clock &c = deal->clock;
  const int32_t d = std::max(c.clock_payrule_freq, 1);
  int32_t elapsed = 0;
  // With d at 1 the remainder would be 0 anyway, so the date is not converted.
  if (d > 1) {
    const int32_t since_first = cm_cdu_date_to_curper(deal, c.cur_cdu_date) - c.first_pay_per - 1;
    // The remainder is taken twice because C++ gives a negative one for a negative count: with d =
    // 3, -1 becomes -1 + 3 = 2, and 5 becomes (2 + 3) % 3 = 2.
    elapsed = (since_first % d + d) % d;
  }
  // The whole-number division does the grouping. With m = 6, d = 3 and elapsed = 1, loans paying
  // in 2, 3 or 4 months all get 1, and one paying in 5 months gets 2.
  return (elapsed + cm_cluster_months_to_pay(pip)) / std::gcd(m, d);
}

int32_t cm_cluster_contrib_kind_key(const pool *pip) {
  return pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_ref_kind : 0;
}

int32_t cm_cluster_contrib_currency_key(const pool *pip) {
  return pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_swap_currency : 0;
}

int32_t cm_cluster_serv_nonperforming_key(const pool *pip) {
  return pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_non_performing : 0;
}

int32_t cm_cluster_constant_pmt_key(const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  // A pool of this type without an amortisation record also gets -1, the key of the other types.
  if (pip->pi_amort_type != kAmortConstantPmt || !s || !s->cmpiserv_amortp) return -1;
  return s->cmpiserv_amortp->no_negam ? 1 : 0;
}

int32_t cm_cluster_amort_sched_key(const pool *pip) {
  return pip->pi_cmpiservp ? pip->pi_cmpiservp->serv_amort_sched_len : 0;
}

const pirml *cm_cluster_rml_of(const pool *pip) {
  return pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_pirmlp : nullptr;
}

double cm_cluster_rml_claim_ratio_key(const pool *pip) {
  const pirml *r = cm_cluster_rml_of(pip);
  if (!r) return 0.0;
  // The balance is the factor times the original balance. A claim of 300,000 on a factor of 0.5
  // and an original balance of 300,000 gives 2.0, returned without rounding.
  const double face = pip->pi_factor * pip->pi_origbal;
  return face > 0.0 ? r->pirml_max_claim_amount / face : kNoFaceClaimRatio;
}
