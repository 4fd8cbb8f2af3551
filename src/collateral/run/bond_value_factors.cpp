// Reinvestment days and bond-value factors (see collateral/run/bond_value_factors.h).
#include "collateral/run/bond_value_factors.h"

#include <algorithm>
#include <cstring>

#include "clock/child_clock.h"
#include "clock/child_updates.h"
#include "clock/deal_clock.h"
#include "collateral/run/zero_prepay_bondvals.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/items/bond_values.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

// Works out how many days a pool's cash earns interest before the deal pays, and turns days and
// rates into bond-value factors and per-period vectors. cmo_calc_bv_factors drops the pool's
// additional records, then runs cm_calc_bv_factors once per additional definition and last for the
// main scenario. Each pass looks up the group's record, picks the places to write, stores a start
// value, caps it by the coupon ratio if asked, and may pass the vector to the zero-prepayment
// valuation. cm_pool_ndays_reinv_pool1 is a separate day count that shares only the deal's
// fixed-days setting with that path.
const char CMO_MSG_CPN_TO_CPN_BASIS[] = "CMOCCF: coup-to-coup basis?";

// A 0 entry still counts as a day in ndays_reinv_this_per: pay day 25 then gives 25 - 0 - 1 = 24
// days.
const int32_t cmo_agency_cash_day[10] = {20, 26, 16, 0, 0, 0, 0, 30, 0, 0};

namespace {

// The agency code whose bond-value reinvestment days count from cash day 18 ("CAP").
constexpr int32_t kAgencyCap = 19;
constexpr int32_t kCapCashDay = 18;
// The first agency code counted from day 1.
constexpr int32_t kFirstOtherAgency = 10;
// The issuer family whose cash arrives a month later.
constexpr int32_t kLateIssuerFamily = 1;

int32_t loan_pay_day(const pool *pip) {
  const loanattr *la = pip->pi_loanattrp;
  return la && la->la_payday > 0 ? la->la_payday : 1;
}

// The pool is backed by a child deal (a reference to its own number text means none).
bool has_child(const pool *pip) { return pip->pi_cmop != nullptr; }

// Negative days mean no setting, while 0 is a real setting of no days. A negative agency applies
// the setting to pools of all agencies.
bool bv_days_apply(const cmo_bond_value_fields &bv, const pool *pip) {
  return bv.reinv_days >= 0 && (bv.reinv_agency < 0 || bv.reinv_agency == pip->pi_agency);
}

// Rule 4: a pool without a child deal, from the deal's and the collateral's pay days at issue.
int32_t own_pool_days(cmop deal, const pool *pip, int32_t cash_day) {
  const int32_t pd = loan_pay_day(pip);
  // Pay days are days of the month, so a negative gap wraps by one 30-day month: 1 - 15 = -14
  // becomes 16.
  int32_t a = deal->clock.coll_payday - pd;
  if (a < 0) a += 30;
  const int32_t issue = deal->clock.issue_cdu_date;
  const int32_t b = diff_yyyymmdd(cm_cdu_date_to_deal_paydate(deal, issue),
                                  cm_cdu_date_to_coll_paydate(deal, issue));
  int32_t c = cash_day - pd;
  // The late month goes in before the wrap, so a negative gap gets 30 only once: cash day 16 with
  // pay day 20 gives -4, then 26, late issuer or not. With cash day 20 and pay day 1 the late
  // issuer has 49 instead of 19.
  if (deal->hdr.agency_series == kLateIssuerFamily) c += 30;
  if (c < 0) c += 30;
  return a + b - c;
}

// Rule 5: a pool backed by a child deal, or one dated from the parent's anchor.
int32_t child_pool_days(cmop deal, pool *pip, int32_t cash_day, int32_t parent_anchor) {
  // Only this day-of-month gap is counted in days; the months between the two pay dates count 30
  // each. Pay day 25, cash day 20 and a month difference of 1 give 5 + 30 = 35.
  const int32_t r = cm_get_deal_paydd(deal, 1) - cash_day;
  const int32_t d =
      parent_anchor
          ? cm_parent_anchor_date_to_child_paydate(deal, pip->pi_pnum, cash_day)
          : cm_curper_to_deal_paydate(pip->pi_cmop, cmo_diff_curper_to_child(deal, pip->pi_cmop) + 1);
  return r + 30 * modiff_yyyymmdd(cm_curper_to_deal_paydate(deal, 1), d);
}

double *new_bv_vector(cmop deal) { return cmo_alloc_vector<double>(deal, CMO_BV_VECT_LEN); }

// Where one scenario's results go: the pool's own pair, or additional record k.
struct bv_places {
  double *factor = nullptr;
  double **vect = nullptr;
};

bv_places main_places(pool *pip) { return {&pip->pi_bv_factor, &pip->pi_vbondvals}; }

// Finds or creates the slot of definition k. The array's size is fixed by the n of the call that
// allocates it, so a later k beyond that size is refused. An empty pair tells the caller to skip
// the scenario.
bv_places addl_places(cmop deal, pool *pip, int32_t n, int32_t k) {
  pi_internal *block = cm_pi_private_internal(deal, pip);
  if (!block) return {};
  if (!block->pint_vbvinfo) {
    block->pint_vbvinfo = cmo_alloc_vector<pi_bvresult *>(deal, n);
    if (!block->pint_vbvinfo) return {};
    block->pint_n_bvinfo = n;
  }
  if (k >= block->pint_n_bvinfo) return {};
  pi_bvresult *&r = block->pint_vbvinfo[k];
  if (!r) r = cmo_alloc_record<pi_bvresult>(deal);
  if (!r) return {};
  return {&r->factor, &r->vbondvals};
}

// The reinvestment factor of each period up to the bond-value remaining term, over the discount
// of a month: the value of holding the pool's cash to the distribution.
void fill_reinvestment_factors(cmop deal, const pool *pip, const bvinfo *bv, double *v) {
  // The last index is included, so the cap is one less than the vector's length. A negative
  // remaining term writes nothing.
  const int32_t last = std::min(pip->pi_bv_remterm, CMO_BV_VECT_LEN - 1);
  // Rates of the pool and the record are yearly percentages, hence 1200, while the reinvestment
  // rate is a fraction per day. If both percentages are 6 the month terms cancel and only the
  // reinvestment term is left.
  for (int32_t p = 0; p <= last; ++p)
    v[p] = (1.0 + pip->pi_wac / 1200.0) *
           (1.0 + bvrate_reinv_this_per(deal, p) * ndays_reinv_this_per(deal, p, pip, 1)) /
           (1.0 + bv->rate / 1200.0);
}

// The first match wins: the pool's preset, the record's explicit value, the not-valued mark, then
// 1.0 when the first reinvestment rate is practically zero. Otherwise it also fills the vector as
// a side effect and returns the mark, so the values are in the vector and not in the factor.
double start_value(cmop deal, const pool *pip, const bvinfo *bv, bv_places at) {
  if (pip->pi_bv_preset > 0.0) return pip->pi_bv_preset;
  if (bv->explicit_value > 0.0) return bv->explicit_value;
  if (!bv->no_sentinel && (bv->cpn_to_cpn || bv->zero_ppy || bv->amort_fact))
    return CMO_BV_NOT_VALUED;
  if (deal->bv.reinv_rates[0] < 1e-9) return 1.0;
  if (!*at.vect) *at.vect = new_bv_vector(deal);
  if (*at.vect) fill_reinvestment_factors(deal, pip, bv, *at.vect);
  return CMO_BV_NOT_VALUED;
}

// The net rate of the pool's engine block (the calling thread's), else the pool's own.
double engine_net_rate(cmop deal, const pool *pip) {
  // The block is looked up by deal, not by pool, so it must already hold this pool's data when the
  // factors are computed.
  const mb *block = cm_thread_get_pool_mbp(deal);
  return block ? block->hd.mb_coupon : pip->pi_wac;
}

bool passes_threshold(double rate, const bvinfo *bv) {
  switch (bv->cmp) {
  case 0: return rate < bv->threshold;
  case 1: return rate <= bv->threshold;
  case 2: return rate > bv->threshold;
  case 3: return rate >= bv->threshold;
  default: return true; // EQ, NE and none impose no condition
  }
}

} // namespace

int32_t cm_pool_dd_receives_cash(const pool *pip) {
  const loanattr *la = pip->pi_loanattrp;
  if (la && la->la_cash_day > 0) return la->la_cash_day;
  // Agencies outside these four fall through to the loan's pay day and do not read the table.
  switch (pip->pi_agency) {
  case CMO_AGENCY_GNMA:
  case CMO_AGENCY_FNMA:
  case CMO_AGENCY_FHLMC:
  case CMO_AGENCY_GNM2: return cmo_agency_cash_day[pip->pi_agency];
  default: return la && la->la_payday > 0 ? la->la_payday : 1;
  }
}

int32_t cm_pool_ndays_reinv_pool1(cmop deal, pool *pip, int32_t cash_day, int32_t parent_anchor) {
  const cmo_collat_run &run = cm_collat_run(deal);
  if (run.reinv_state <= 1) return 0;
  // The setting is held one higher than the days it means, so 0 can stand for unset: 1 gives 0
  // days and 6 gives 5.
  if (run.cf_reinv_ndays > 0) return run.cf_reinv_ndays - 1;
  if (bv_days_apply(deal->bv, pip)) return deal->bv.reinv_days;
  const int32_t days = !has_child(pip) && !parent_anchor
                           ? own_pool_days(deal, pip, cash_day)
                           : child_pool_days(deal, pip, cash_day, parent_anchor);
  return std::max(days, 0);
}

int32_t ndays_reinv_this_per(cmop deal, int32_t period, const pool *pip, int32_t single_period) {
  const blkp first = deal->items.cmo_blkp_list;
  const int32_t pay_day = first ? first->b_settle_paydate % 100 : 0;
  int32_t d = 1;
  if (pip->pi_agency == kAgencyCap) d = pay_day - kCapCashDay;
  else if (pip->pi_agency >= 0 && pip->pi_agency < kFirstOtherAgency)
    d = pay_day - cmo_agency_cash_day[pip->pi_agency];
  // Pay day 25 less cash day 26 is -1, which wraps to 29 and leaves 28 after the decrement; equal
  // days wrap to 30 and leave 29.
  if (d <= 0) d += 30;
  --d;
  // Applied after the decrement, so the deal's setting is used exactly as given.
  if (bv_days_apply(deal->bv, pip)) d = deal->bv.reinv_days;
  if (single_period || cm_is_payrule_per(deal, period, nullptr)) return d;
  // Looks ahead for the next distribution period, at most max_payrule_freq periods. From period 4
  // with the next distribution in 6, k ends at 2 and adds 60 days.
  int32_t k = 1;
  while (k < deal->max_payrule_freq && !cm_is_payrule_per(deal, period + k, nullptr)) ++k;
  return d + 30 * k;
}

double bvrate_reinv_this_per(cmop deal, int32_t period) {
  const double *r = deal->bv.reinv_rates;
  const double rate = period <= 12 ? r[0] : period <= 24 ? r[1] : r[2];
  return rate / 360.0;
}

void cm_calc_bv_factors(cmop deal, pool *pip, int32_t start_per, int32_t n_addl, int32_t k) {
  // Scenario 0 is the main record, so definition k is looked up as k + 1.
  const int32_t scenario = n_addl < 1 ? 0 : k + 1;
  bvinfo *bv = cm_get_group_bvip(deal, pip->pi_groupno, scenario, 0);
  if (!bv) return;
  const bv_places at = n_addl < 1 ? main_places(pip) : addl_places(deal, pip, n_addl, k);
  if (!at.factor) return;
  const double v = start_value(deal, pip, bv, at);
  *at.factor = v;
  // The not-valued mark is so large that the ratio normally replaces it, while a smaller preset
  // stays. Net rate 5.5 over basis 6 gives about 0.917. The factor is already stored, so an error
  // that returns here leaves the start value.
  if (bv->cpn_to_cpn) {
    if (bv->basis <= 0.0) {
      cm_errdief(deal, 0, "%s", CMO_MSG_CPN_TO_CPN_BASIS);
      return;
    }
    *at.factor = std::min(*at.factor, engine_net_rate(deal, pip) / bv->basis);
  }
  if (pip->pi_pct < 1e-5 || (!bv->zero_ppy && !bv->amort_fact)) return;
  if (bv->amort_fact) {
    cm_not_supported(deal, "Bond-value amortisation factors of pool", pip->pi_pnum);
    return;
  }
  if (!passes_threshold(engine_net_rate(deal, pip), bv)) return;
  // A vector that exists, such as one start_value has just filled, keeps its contents; only a new
  // one is seeded with the start value.
  if (!*at.vect) {
    *at.vect = new_bv_vector(deal);
    if (!*at.vect) return;
    std::fill(*at.vect, *at.vect + CMO_BV_VECT_LEN - 1, v);
  }
  cmo_0psa_bondval(deal, pip, bv, *at.vect, start_per);
}

void cmo_calc_bv_factors(cmop deal, pool *pip, int32_t start_per) {
  // Must come before the loop: addl_places sizes its array only when there is none, so an old one
  // would keep the old count.
  cm_free_piinternal_bvinfo(deal, pip);
  const int32_t n = static_cast<int32_t>(deal->bv.bvdef_list.size());
  for (int32_t k = 0; k < n; ++k) cm_calc_bv_factors(deal, pip, start_per, n, k);
  cm_calc_bv_factors(deal, pip, start_per, 0, 0);
}
