// The values of a child-backed pool (see parser/children/child_pool_values.h).
#include "parser/children/child_pool_values.h"

#include <algorithm>

#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/tranche_balances.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/credit_support.h"
#include "deal/items/pool_side_records.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/children/child_validation.h"
#include "parser/collateral/pool_cash_services.h"
#include "parser/define/define_queries.h"
#include "util/calendar.h"

const char CMO_MSG_FACE_ABOVE_ORIGBAL[] =
    "Attempt to use face of tranche backing CMO(%.2f) greater than its orig bal(%.2f) for %s,%s. "
    "If needed add NO_CHECK (after FULL for mega/giant)";

namespace {

// A face written as 0 on the line.
constexpr double kZeroFace = 1e-20;
// The face may lie this far above the tranche's original balance.
constexpr double kFaceTolerance = 10.0;
constexpr double kMinOrigBal = 0.0005;
// Where the terms of a re-REMIC pool come from: the child's weighted-average pool (else the
// backing tranche).
constexpr int32_t kFromWavgPool = 0;
constexpr int32_t kMonthsPerYear = 12;

bool no_check(const pool *pip) { return pip->pi_gtpm_val2 == CMO_PI_NO_CHECK_MARK; }

// The face held, checked against the tranche's original balance; the whole tranche
// (USE_ALL) holds its original balance. The balance reduced by ORIGBAL_REDUCED_TO is not known
// at issue here (the pool of its schedules is the run's), so the original balance serves.
void take_face(cmop deal, pool *pip, cmop child, const tranche *t) {
  double &face = pip->pi_origbal;
  if (face < 0.0) {
    face = t->t_origbal;
    return;
  }
  if (no_check(pip) || face <= t->t_origbal + kFaceTolerance) return;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_FACE_ABOVE_ORIGBAL, face, t->t_origbal,
             child->deal_name.c_str(), pip->pi_pooltype);
}

// A tranche without principal gives no principal; one whose block links take no interest
// gives no interest.
void take_percentages(pool *pip, const tranche *t) {
  if (cm_tranche_without_principal(t)) pip->pi_pct = 0.0;
  if (!t->t_blocks) return;
  for (const trblk *l = t->t_blocks; l; l = l->next)
    if (l->int_share != 0.0) return;
  pip->pi_int_pct = 0.0;
}

// The tranche's balance in history entry n; the current balance without history.
double hist_balance(const tranche *t, int32_t n, double now) {
  if (!t->t_hist_bals || n >= t->t_nhist_entries) return now;
  return t->t_hist_bals[3 * n];
}

// Balance and factor of a holding of a tranche of an ordinary child deal, at the parent's
// settlement in the child's history. (No block of this engine pays in kind, so the holding
// starts with no PIK balance.)
// The tranche's current balance and factor come from its blocks: the tranche record keeps them
// only once a run has posted it.
void take_balance(cmop deal, pool *pip, cmop child, trp t) {
  const double now = cm_tr_curbal(child, t, 1, 0);
  if (t->t_origbal == 0.0 && !cm_tranche_without_principal(t)) {
    pip->pi_curbal = pip->pi_factor = now;
    if (pip->pi_origbal == kZeroFace) pip->pi_origbal = 0.0;
    return;
  }
  pip->pi_factor = t->t_origbal >= kMinOrigBal ? now / t->t_origbal : 0.0;
  const int32_t s = cm_required_child_settleper(deal, child);
  const int32_t n = std::min(s - child->clock.first_hist_per, child->clock.n_hist_pers);
  if (n > 0 && t->t_origbal >= kMinOrigBal)
    pip->pi_factor = hist_balance(t, n, now) / t->t_origbal;
  pip->pi_curbal = pip->pi_origbal * pip->pi_factor;
}

// The months per payment of the block's stage in force at the date; the block's current stage
// is put back afterwards.
int32_t months_per_payment(cmop deal, cmop child, blkp b) {
  if (!b->blk_base_stage.stage_next) return b->blk_cur_freq;
  stagep saved = b->blk_cur_stage;
  cmo_set_current_stagep(child, b, deal->curdate, 1);
  const int32_t m = cm_stage_interval(*b->blk_cur_stage);
  cm_restore_stagep(child, b, saved);
  return m;
}

// The block's pay day: the one its clock set up, else the day of its first pay date as declared,
// else the child's pay day (the block clock is set up with the run, after the link).
int32_t block_pay_day(const cmo *child, const blkp b) {
  if (b->b_payday) return b->b_payday;
  if (b->blk_base_stage.stage_payday) return b->blk_base_stage.stage_payday;
  return child->clock.first_paydate % 100;
}

// The pool pays on the pay day of the tranche's first block (the child's pay day without one),
// as often as that block; its cash is reinvested until the parent pays.
void take_pay_day(cmop deal, pool *pip, cmop child) {
  int32_t day = child->clock.first_paydate % 100;
  if (const blkp b = cmo_child_trname_to_first_blkp(deal, child, pip->pi_pooltype, 0)) {
    day = block_pay_day(child, b);
    if (const int32_t m = months_per_payment(deal, child, b); m > 1) {
      cmpiserv *serv = cm_malloc_piservp(deal, pip);
      if (!serv) return;
      serv->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
      serv->cmpiserv_freqmos = static_cast<uint8_t>(m);
      serv->cmpiserv_pmts_per_year = kMonthsPerYear / m;
    }
  }
  loanattr *la = cm_pars_make_loanattrp(deal, pip);
  if (!la) return;
  la->la_payday = day;
  pip->pi_reinv_days = static_cast<int8_t>(cm_pool_ndays_reinv_from_day(deal, pip, day, 0));
}

// Terms, coupon, spreads, ages and balloon from the child's weighted-average pool behind the
// tranche; the remaining term no longer than the child's longest life.
void take_wavg_terms(pool *pip, const cmo *child, const pool *w) {
  pip->pi_remterm = std::min(w->pi_remterm, child->store.max_life_per);
  pip->pi_origterm = child->coll.max_origterm;
  pip->pi_wac = w->pi_wac;
  pip->pi_servfee = w->pi_servfee;
  pip->pi_gdi_servfee = w->pi_gdi_servfee;
  pip->pi_wala = w->pi_wala;
  pip->pi_pars_wala = w->pi_pars_wala;
  pip->pi_age_since_issue = w->pi_age_since_issue;
  pip->pi_balloon = w->pi_balloon;
}

// Terms and coupon from the tranche itself: it runs to its maturity (the child's longest life
// without one), aged by the child's updates since issue, without spreads or balloon.
// The tranche's coupon at the link, which comes before any run: the coupon its first block
// declares (the tranche record holds one only for a pseudo tranche).
double tranche_coupon(cmop child, const tranche *t) {
  const blkp b = t->t_blocks ? cm_trblk_block(child, t->t_blocks) : nullptr;
  return b ? b->blk_origcpn : t->t_coupon;
}

void take_tranche_terms(pool *pip, cmop child, const tranche *t) {
  int32_t rem = child->store.max_life_per;
  if (t->t_legal_maturity >= 1) {
    rem = std::max(0, modiff_yyyymmdd(t->t_legal_maturity, child->clock.first_paydate) + 1);
    if (rem == 0 && t->t_origbal > 0.0) rem = 1;
  }
  const int32_t age = modiff_yyyymmdd(child->clock.latest_cdu_date, child->clock.issue_cdu_date);
  pip->pi_remterm = rem;
  pip->pi_wala = pip->pi_pars_wala = pip->pi_age_since_issue = age;
  pip->pi_origterm = rem + age;
  pip->pi_wac = tranche_coupon(child, t);
  pip->pi_servfee = pip->pi_gdi_servfee = 0.0;
  pip->pi_balloon = 0;
}

} // namespace

void cm_fill_pip_from_child_tranche(cmop deal, pool *pip, cmop child, trp t) {
  take_face(deal, pip, child, t);
  take_percentages(pip, t);
  if (child->hdr.is_mega) {
    cm_not_supported(deal, "Pool values from the mega child deal", child->deal_name.c_str());
    return;
  }
  take_balance(deal, pip, child, t);
  pi_from_underlying_cmo(deal, pip);
}

void cm_take_child_pays_before_cutoff(cmop deal, pool *pip, cmop child, const tranche *t) {
  int32_t n_pays = 0;
  int32_t shift = 0;
  cm_child_nextpay_shift(deal, child, t, 1, &n_pays, &shift);
  if (n_pays <= 0) return;
  cmpiserv *serv = cm_get_piserv(deal, pip);
  if (!serv) return;
  serv->cmpiserv_flags |= CMO_SERV_INFO;
  serv->cmpiserv_pays_before_cutoff = n_pays;
  if (shift <= 0) return;
  // A holding of a child without principal stands at the balance itself.
  const double h = hist_balance(t, shift, cm_tr_curbal(child, const_cast<trp>(t), 1, 0));
  pip->pi_factor = t->t_origbal > 0.0 ? h / t->t_origbal : h;
  const bool whole = pip->pi_origbal == 0.0 && pip->pi_category != CMO_POOL_CAT_CASH;
  pip->pi_curbal = whole ? pip->pi_factor : pip->pi_origbal * pip->pi_factor;
}

void pi_from_underlying_cmo(cmop deal, pool *pip) {
  cmop child = pip->pi_cmop;
  if (!child) return;
  const int32_t source = cm_get_reremic_info_from(child);
  trp t = nullptr;
  const pool *wavg = cm_get_tranche_wavg_pip(child, pip->pi_pooltype, &t);
  if (!wavg || !t) return;
  take_pay_day(deal, pip, child);
  if (source == kFromWavgPool)
    take_wavg_terms(pip, child, wavg);
  else
    take_tranche_terms(pip, child, t);
}
