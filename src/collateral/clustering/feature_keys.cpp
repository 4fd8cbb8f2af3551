// The loan-attribute and prepayment-penalty keys of the clustering (see
// collateral/clustering/feature_keys.h).
#include "collateral/clustering/feature_keys.h"

#include "collateral/clustering/clusterable_expr.h"
#include "deal/items/loanstat_buckets.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/prefund_keywords.h"

namespace {

// The same value has opposite effects: in the cluster settings 2 keeps pools apart, while in
// altc_include_prepaypenalty it lets pools with penalties in.
constexpr int32_t kKeepApart = 2;
// Ages below 4096 stay clear of the scaled draw term, so two different pairs of age and draw term
// cannot give the same key.
constexpr int32_t kDrawEndScale = 4096;
constexpr int32_t kPayDayAfterDetermination = 2; // bit 1 of the pay-day key

// A deal without cluster settings reads 0 for every field, so the callers need no null check of
// their own.
int32_t setting(const cmo *deal, int32_t OCMOMISC_CLUSTER::*field) {
  return deal->cluster ? deal->cluster->*field : 0;
}

// The comparison is strict: with a draw term of 120 a loan draws at age 119 and no longer at age
// 120.
bool drawing(const pool *p) {
  const loanattr *la = p->pi_loanattrp;
  return la && la->la_draw_term > p->pi_wala;
}

bool expired(const pool *p) {
  const ymp *y = p->pi_ymp;
  // A schedule without a positive free_from never runs out. At age 60 one with free_from 61 has
  // run out, while one with free_from 62 is still running.
  return y && y->free_from > 0 && y->free_from <= p->pi_wala + 1;
}

// The first attribute found gives the message, so a loan with several of them is reported for the
// earliest test only.
const char *loanattr_unbuilt(const loanattr *la) {
  if (la->la_cash_day) return "cm_cluster_pools of pools with a cash day";
  if (la->la_tba) return "cm_cluster_pools of TBA loans";
  if (la->la_xlink) return "cm_cluster_pools of cross-linked loans";
  if (la->la_actfactor != 0.0) return "cm_cluster_pools of loans with an actual factor";
  if (la->la_lstat_bal_factor != CMO_LSTAT_NO_FACTOR)
    return "cm_cluster_pools of loans with a loan-status balance factor";
  if (la->la_orig_balloon) return "cm_cluster_pools of loans with an original balloon";
  if (la->la_firstn_accrual_days != 0.0 || la->la_accrual_days[0] != 0.0 ||
      la->la_accrual_start_date)
    return "cm_cluster_pools of loans with first accrual days";
  return nullptr;
}

} // namespace

const char *cm_cluster_feature_unbuilt(const pool *pip) {
  if (const loanattr *la = pip->pi_loanattrp)
    if (const char *what = loanattr_unbuilt(la)) return what;
  return nullptr;
}

bool cm_cluster_feature_clusterable(const cmo *deal, const pool *pip) {
  if (const loanattr *la = pip->pi_loanattrp) {
    // A loan split into notes stays whole, whether its notes back tranches or not: a
    // representative would not carry the notes, which go with the released members, while the
    // groups and tranches still name them.
    if (la->la_pnote_list) return false;
    // The draw term alone decides here, not drawing(): a loan of age 130 with a draw term of 120
    // is kept out as well.
    if (setting(deal, &OCMOMISC_CLUSTER::cluster_draw) == kKeepApart &&
        (deal->coll.draw_marks & CMO_DRAW_AT_SETUP) && la->la_draw_term > 0)
      return false;
    if (la->la_n_balloonext >= 1) return false;
  }
  const bool penalties_in =
      deal->cmo_altercollatp && deal->cmo_altercollatp->altc_include_prepaypenalty == kKeepApart;
  // A penalty keeps the pool out only when the deal is marked as having penalties, the setting is
  // 2 and the altered collateral does not let them in.
  return !(pip->pi_ymp && deal->coll.has_ym_penalty && !penalties_in &&
           setting(deal, &OCMOMISC_CLUSTER::cluster_prepaypenalty) == kKeepApart);
}

void cm_cluster_drop_expired_ym(cmop deal, const std::vector<pool *> &pools) {
  // Either setting being non-zero keeps the records. Without cluster settings both read 0, so
  // run-out records are dropped then too.
  if (setting(deal, &OCMOMISC_CLUSTER::cluster_prepaypenalty) != 0 ||
      setting(deal, &OCMOMISC_CLUSTER::cluster_with_details) != 0)
    return;
  for (pool *p : pools)
    if (expired(p) && !cm_ym_has_further_formula(p->pi_ymp)) cm_free_ymp(deal, p->pi_ymp);
}

bool cm_ym_has_further_formula(const ymp *y) {
  return y->lockout_when || y->limit_balance || y->limit_amount;
}

exprp cm_cluster_ym_text_formula(const pool *pip, int32_t which) {
  // These formulas keep a run-out schedule in force (the record is copied to the
  // representative), so they part pools whatever the schedule's state.
  const ymp *y = pip->pi_ymp;
  if (!y) return nullptr;
  switch (which) {
  case 0: return y->lockout_when;
  // The source hangs on the lock-out formula, so it is asked for only when that formula exists.
  case 1: return y->lockout_when ? expr_get_origexpr(y->lockout_when) : nullptr;
  case 2: return y->limit_balance;
  // Any index other than 0 to 2 lands here, so callers must stay below CM_YM_N_TEXT_FORMULAS.
  default: return y->limit_amount;
  }
}

bool cm_cluster_ym_text_formula_occurs(const std::vector<pool *> &pools, int32_t which) {
  for (const pool *p : pools)
    if (cm_cluster_ym_text_formula(p, which)) return true;
  return false;
}

bool cm_cluster_ym_some_running(const std::vector<pool *> &pools) {
  for (const pool *p : pools)
    if (p->pi_ymp && !expired(p)) return true;
  return false;
}

bool cm_cluster_ym_some_formula(const std::vector<pool *> &pools) {
  // Run-out records count here, although cm_cluster_ym_formula_key gives them 0; this can be true
  // while no pool has a non-zero formula key.
  for (const pool *p : pools)
    if (p->pi_ymp && p->pi_ymp->ym_formula) return true;
  return false;
}

int32_t cm_cluster_ym_formula(cmop deal, cluster_strid &table, exprp formula, int plain_string) {
  int32_t nvalues = 0;
  double values[CM_CLUSTERABLE_NVALUES];
  // A formula that can be averaged sets the count to 2 and gives -(2 + 1000) = -1002 whatever its
  // months and rate, so such pools can share a cluster. LOANYM("UNKNOWN") sets the count to 0 but
  // fails this test and is keyed by its text.
  if (!plain_string && cm_expr_is_clusterable(deal, formula, nullptr, &nvalues, values))
    return -(nvalues + 1000);
  return cm_cluster_strid(deal, table, formula, 1);
}

int32_t cm_cluster_ym_formula_key(cmop deal, cluster_strid &table, const pool *pip) {
  const ymp *y = pip->pi_ymp;
  if (!y || !y->ym_formula || expired(pip)) return 0;
  return cm_cluster_ym_formula(deal, table, y->ym_formula, 0);
}

bool cm_cluster_keys_draws(const cmo *deal) {
  // This is the counterpart of the draw test in cm_cluster_feature_clusterable: under the same
  // deal mark, draws are either keyed or kept out.
  return (deal->coll.draw_marks & CMO_DRAW_AT_SETUP) &&
         setting(deal, &OCMOMISC_CLUSTER::cluster_draw) != kKeepApart;
}

int32_t cm_cluster_draw_key(const cmo *deal, const pool *pip) {
  if (!drawing(pip)) return 0;
  if (setting(deal, &OCMOMISC_CLUSTER::cluster_draw) != 1) return 1;
  // drawing() has already established that the loan attributes exist. Age 24 with a draw term of
  // 120 gives 24 + 4096 x 120 = 491544.
  return pip->pi_wala + kDrawEndScale * pip->pi_loanattrp->la_draw_term;
}

bool cm_cluster_keys_paydays(const std::vector<pool *> &pools) {
  for (const pool *p : pools)
    if (p->pi_loanattrp && p->pi_loanattrp->la_payday > 0) return true;
  return false;
}

int32_t cm_cluster_pay_dd_ID(const cmo *deal, const pool *pip) {
  const loanattr *la = pip->pi_loanattrp;
  const int32_t day = la && la->la_payday > 0 ? la->la_payday : 1;
  // Bit 0 compares the day with the reference dates of the clock's date mode 2; our clock
  // keeps no date mode, so it stays clear.
  return day > deal->clock.dci.dci_collat_determination_day ? kPayDayAfterDetermination : 0;
}

bool cm_cluster_keys_penalties(const cmo *deal) {
  // Without cluster settings the setting reads 0, so a deal with penalties has them keyed.
  return deal->coll.has_ym_penalty &&
         setting(deal, &OCMOMISC_CLUSTER::cluster_prepaypenalty) != kKeepApart;
}
