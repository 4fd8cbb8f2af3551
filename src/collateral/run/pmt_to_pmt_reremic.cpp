// One payment-by-payment collateral period of a re-securitised pool (see pmt_to_pmt_reremic.h).
#include "collateral/run/pmt_to_pmt_reremic.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "clock/child_updates.h"
#include "clock/clock_setup.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_periods.h"
#include "collateral/groups/pool_terms.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/run/child_runs.h"
#include "collateral/run/collat_definevars.h"
#include "collateral/run/override_assets.h"
#include "collateral/run/pmt_to_pmt_engines.h"
#include "collateral/run/pmt_to_pmt_reremic_full_run.h"
#include "collateral/run/pmt_to_pmt_work_handover.h"
#include "collateral/run/reremic_collat_wp.h"
#include "collateral/run/saved_child_sched.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/child_fraction.h"
#include "parser/lexer/item_names.h"

namespace {

// Positions of the tranche period record that a pool period takes from the child tranche.
enum : int32_t {
  R_PRINCIPAL = 0,
  R_INTEREST = 1,
  R_CASHFLOW = 2,
  R_BALANCE = 3,
  R_SCHEDPRINCIPAL = 4,
  R_OPTIMALINTEREST = 5,         // of an ordinary tranche
  R_WRITEDOWN = 6,               // of an ordinary tranche: its principal loss, with 33
  R_INTSHORTPAIDBACK = 7,        // the interest-loss pair of an ordinary tranche (8 - 7)
  R_INTSHORTTOACCUM = 8,
  R_INTSHORTACCUM = 9,           // taken as the deferred-interest balance
  R_PREPAYPENALTY = 10,
  R_COLLAT_LIQUIDATED = 16,      // principal loss of a collateral-kind tranche
  R_COLLAT_RECOVERED = 17,       // its recovery
  R_INTSHORTLOST = 19,           // the non-standard interest shortfall of an ordinary tranche
  R_COLLAT_OPTIMALINTEREST = 24, // of a collateral-kind tranche
  R_COUPONCAPSHORT = 24,         // the coupon-cap shortfall; with 25 the second interest-loss
  R_PAYBACKCPCAPSHORT = 25,      // pair of an ordinary tranche (24 - 25)
  R_PIKCURBAL = 26,
  R_PIKCURPMT = 27,
  R_PIKCURAMT = 28,
  R_UNREALIZED_WRITEDOWNACCUM = 87,
  R_IMPLIED_WRITEDOWN = 88,
  R_PRINCSHORTPAIDBACK = 33,     // the recovery of an ordinary tranche
  R_COUPON = 89,
  R_DAYS_ACCRUED = 90,
};

// The public tranche-vector codes whose kept flag lets the child's record carry the field.
constexpr int32_t kTvDaysAccrued = 37;
constexpr int32_t kTvCoupon = 38;
constexpr int32_t kReadPastPaidDown = 4; // cfa_reremic_cfs_special bit
constexpr double kWholePrincipal = 0.99999999;
constexpr double kShareTolerance = 1e-08;
constexpr double kLeastReference = 0.0005; // a reference factor below it rescales nothing
constexpr double kUnsetDeferred = -1e20;         // an opening deferred-interest balance not read yet

// What one call works with.
struct reremic_period {
  cmop deal;
  pool *pip;
  cmop child;
  mb *b;      // the block the pool periods are written in (the pool's own block when shifting)
  mb *target; // the block on collateral periods (the same block without shifting)
  int32_t p;
  bool shifting = false;
  bool full = false;        // the whole-run form: the cells come from the pool's whole-run flows
  const mb *src = nullptr;  // those flows
  int32_t n = 0;            // the last period they cover
  const int32_t *dates = nullptr; // the host's pay dates of those flows, when it gave them
  bool notional = false;    // the whole-run flows give the pool a notional balance
  const tranche *ct = nullptr; // the child tranche the pool holds a share of
  double frac = 1.0;           // that share
  double prev_frac = 1.0;      // the share in the period before
  double d = kUnsetDeferred;   // the deferred-interest balance the period opens with
  int32_t c = 0;               // the child period of collateral period p
  double ps = 1.0, is = 1.0;   // the pool's principal and interest shares
  bool io = false;
  double after_drops = -1.0;   // a child read month by month: the balance after the payments
                               // before the cutoff, from the first collateral period (-1 none)
};

const tranche *tranche_no(const cmo *deal, int32_t trno) {
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno == trno) return t;
  return nullptr;
}

// A collateral-kind tranche carries the collateral's optimal interest in its own field.
bool collateral_kind(const tranche *t) {
  const int32_t k = t->t_kind;
  return k == CMO_TK_COLLATERAL || k == CMO_TK_XRS_GROUP || k >= CMO_TK_COLLAT_NET;
}

bool kept(const cmo *child, int32_t code) { return child->tranche_vect_requests[code] != 0; }

// The child tranche named on the pool's line, the share of it the pool holds, the child period
// of the collateral period and the pool's principal and interest shares.
bool prepare(reremic_period &s) {
  // A pseudo pool stands for the whole child tranche.
  const bool pseudo = cm_is_pseudo_pool(s.pip);
  s.ps = pseudo ? 1.0 : s.pip->pi_pct * 0.01;
  s.is = pseudo ? 1.0 : s.pip->pi_int_pct * 0.01;
  s.io = s.ps <= 0.0;
  if (s.full) return true;
  std::string name = s.pip->pi_pooltype_long ? s.pip->pi_pooltype_long : s.pip->pi_pooltype;
  const int32_t trno = get_tranche_int_choice(s.child, name.data());
  s.ct = trno >= 0 ? tranche_no(s.child, trno) : nullptr;
  if (!s.ct) {
    cm_errdief(s.deal, 0, CMO_MSG_TRANCHE_NOT_IN_DEAL, name.c_str(), s.child->deal_name.c_str());
    return false;
  }
  s.frac = cm_child_services().face_to_frac(s.child, const_cast<tranche *>(s.ct),
                                            cm_child_held_face(s.pip), 1);
  // The share is kept from period to period: the period's opening values are those of the
  // period before, at the share held then. The first period opens at its own share.
  cmo_pmt2pmt_engine &e = cm_pmt2pmt_engine(s.deal, s.pip, false);
  s.prev_frac = s.p == 1 ? s.frac : e.prev_frac;
  e.prev_frac = s.frac;
  s.c = s.p - 1 + s.deal->clock.startper + cm_diff_curper_runtime(s.deal, s.child);
  // A notional child tranche (all its blocks notional, or one that carries no principal and so
  // states a notional original balance) pays the pool interest only.
  s.io = s.io || s.ct->t_notional_type == 2 || s.ct->t_no_principal;
  return true;
}

// The child tranche's record r of the period into cell q of the block.
void copy_period(const reremic_period &s, const double *r, int32_t q) {
  mb *b = s.b;
  b->mb_vprincipal[q] = r[R_PRINCIPAL];
  b->mb_vinterest[q] = r[R_INTEREST];
  b->mb_vcashflow[q] = r[R_CASHFLOW];
  b->mb_vbalance[q] = r[R_BALANCE];
  if (b->mb_vschedprincipal) b->mb_vschedprincipal[q] = r[R_SCHEDPRINCIPAL];
  if (b->mb_voptimalinterest) {
    b->mb_voptimalinterest[q] = r[collateral_kind(s.ct) ? R_COLLAT_OPTIMALINTEREST : R_OPTIMALINTEREST];
    if (b->mb_voptimalinterest_premod) b->mb_voptimalinterest_premod[q] = b->mb_voptimalinterest[q];
  }
  if (b->mb_vdays_accrued && kept(s.child, kTvDaysAccrued)) b->mb_vdays_accrued[q] = r[R_DAYS_ACCRUED];
  if (b->mb_vcoupon && kept(s.child, kTvCoupon)) b->mb_vcoupon[q] = r[R_COUPON];
  if (b->mb_vperforming_bal) b->mb_vperforming_bal[q] = b->mb_vbalance[q];
  if (b->mb_vprepaypenalty && s.deal->settings.deal_has_prepay_penalties)
    b->mb_vprepaypenalty[q] = r[R_PREPAYPENALTY];
}

// With credit tracking, the child tranche's losses, recoveries, interest shortfalls and
// deferred interest of record r into cell q; the deferred interest the period opened with goes
// into the cell before. A collateral-kind tranche carries its collateral's liquidations and
// recoveries and no interest losses of its own.
void copy_losses(const reremic_period &s, const double *r, int32_t q) {
  if (!s.deal->losses_flag) return;
  mb *b = s.b;
  const bool collateral = collateral_kind(s.ct);
  const double loss = collateral ? r[R_COLLAT_LIQUIDATED] : r[R_WRITEDOWN] + r[R_PRINCSHORTPAIDBACK];
  if (b->mb_vlossprincipal) b->mb_vlossprincipal[q] = loss;
  if (b->mb_vrecovprincipal)
    b->mb_vrecovprincipal[q] = collateral ? r[R_COLLAT_RECOVERED] : r[R_PRINCSHORTPAIDBACK];
  if (b->mb_vdefaultamt) b->mb_vdefaultamt[q] = loss;
  if (!collateral) {
    if (b->mb_vlossinterest)
      b->mb_vlossinterest[q] = (r[R_INTSHORTTOACCUM] - r[R_INTSHORTPAIDBACK]) +
                               (r[R_COUPONCAPSHORT] - r[R_PAYBACKCPCAPSHORT]);
    if (b->mb_vnsintshort) b->mb_vnsintshort[q] = r[R_INTSHORTLOST];
  }
  if (b->mb_vdefintbal) {
    b->mb_vdefintbal[q] = r[R_INTSHORTACCUM];
    if (q > 0) b->mb_vdefintbal[q - 1] = s.d;
  }
}

void put(double *v, int32_t q, double value) {
  if (v) v[q] = value;
}

// The child tranche's PIK balances and payments, for a PIK pool; its unrealized and implied
// writedowns, for a writedown pool (a pseudo pool, standing for the tranche itself, takes
// both); and its coupon-cap shortfall and payback, for a pool flagged for them in a deal whose
// symbols read them. Each into the block's vector where it has one.
void copy_features(const reremic_period &s, const double *r, int32_t q) {
  mb *b = s.b;
  const bool pseudo = cm_is_pseudo_pool(s.pip);
  const uint32_t serv = cm_override_serv_flags(s.pip, false);
  if (pseudo || (serv & CMO_SERV_PAYS_IN_KIND)) {
    put(b->mb_vpikcurbal, q, r[R_PIKCURBAL]);
    put(b->mb_vpikcurpmt, q, r[R_PIKCURPMT]);
    put(b->mb_vpikcuramt, q, r[R_PIKCURAMT]);
  }
  if (pseudo || (serv & CMO_OVRD_SERV_WRITEDOWN)) {
    put(b->mb_vunrealized_writedownaccum, q, r[R_UNREALIZED_WRITEDOWNACCUM]);
    put(b->mb_vimplied_writedown, q, r[R_IMPLIED_WRITEDOWN]);
  }
  if ((s.deal->items.coll_need_flags & CMO_COLL_SYM_COUPON_CAP_SHORT) &&
      (cm_override_serv_flags(s.pip, true) & CMO_OVRD_SERV2_COUPONCAP)) {
    put(b->mb_vcouponcapshort, q, r[R_COUPONCAPSHORT]);
    put(b->mb_vpaybackcpcapshort, q, r[R_PAYBACKCPCAPSHORT]);
  }
}

// The pool holds its principal share of the principal (and of the losses and recoveries) and
// its interest share of the interest (and of the interest losses).
void apply_shares(const reremic_period &s, int32_t q) {
  mb *b = s.b;
  const bool credit = s.deal->losses_flag != 0;
  bool scaled = false;
  if (s.ps < kWholePrincipal && !cm_is_pseudo_pool(s.pip)) {
    for (double *v : {b->mb_vprincipal, b->mb_vschedprincipal, credit ? b->mb_vlossprincipal : nullptr,
                      credit ? b->mb_vrecovprincipal : nullptr})
      if (v) v[q] *= s.ps;
    scaled = true;
  }
  if (std::fabs(s.is - 1.0) > kShareTolerance) {
    for (double *v : {b->mb_vinterest, b->mb_voptimalinterest, b->mb_voptimalinterest_premod,
                      b->mb_vprepaypenalty, b->mb_vprepaypenalty_points,
                      credit ? b->mb_vlossinterest : nullptr})
      if (v) v[q] *= s.is;
    scaled = true;
  }
  if (scaled) b->mb_vcashflow[q] = b->mb_vinterest[q] + b->mb_vprincipal[q];
}

// The child has periods beyond this one: the pool's group runs one period further.
void keep_group_running(const reremic_period &s) {
  group *g = cm_resolve_groupno(s.deal, s.pip->pi_groupno);
  if (!g) {
    cm_group_errdieno(s.deal, s.pip->pi_groupno);
    return;
  }
  g->gp_last_cf_per = g->gp_paiddown_per = s.p + 1;
}

// With credit tracking, the deferred interest the period opens with: the child tranche's of the
// period before, at the share held then, once that period is past the child's settlement (else
// the period's own record gives it). False when the read was refused.
bool read_opening(reremic_period &s, int32_t cq) {
  if (!s.deal->losses_flag || cq - 1 <= cm_settlement_state_per(s.child)) return true;
  if (!cm_read_collat_child_tr(s.deal, s.child, s.ct, cq - 1, s.prev_frac)) return false;
  s.d = s.child->store.dskio_rec[R_INTSHORTACCUM];
  return true;
}

// An optional redemption of the deal is declared AS_TERMINATION.
bool redeems_as_termination(const cmo *deal) {
  for (const cmo_optredeem *o = deal->items.records.optredeems; o; o = o->optr_next)
    if (o->as_termination) return true;
  return false;
}

// The pool's work record of the period, when no pool period was shifted into it (or the deal
// does not shift): the collateral define-variables have it filled and the loan period closed
// (the swap period too, when a pool period was written); a deal that redeems AS_TERMINATION
// has it filled as well, as its termination values the pool from it. Without shifting the
// define-variables' fill already serves the termination.
void fill_work_record(const reremic_period &s, double start, bool started) {
  const int32_t notional = s.notional ? 1 : 0;
  const bool definevars = cm_has_collat_definevars(s.deal);
  if (definevars)
    cm_fill_reremic_collat_definevars(s.deal, s.pip, s.target, s.p, start, notional, started ? 1 : 0);
  if (redeems_as_termination(s.deal) && (s.shifting || !definevars))
    cm_fill_reremic_collat_wp(s.deal, s.pip, s.target, s.b->mb_workp, s.p, start, notional, 0);
}

// The pool periods of collateral period p: those after the last one that falls before it, up to
// the last one that falls in it (p alone without shifting; an empty window when none falls in).
void window(const reremic_period &s, int32_t &lo, int32_t &hi) {
  lo = hi = s.p;
  if (!s.shifting) return;
  const auto coll = [&s](int32_t q) { return cm_pool_per_to_coll_per(s.deal, s.pip, q, s.dates, s.n); };
  int32_t q = s.p;
  while (coll(q) > s.p - 1) --q;
  // No pool period comes before the pool's period 0, whose cell is the first of its block.
  lo = std::max(q + 1, 0);
  q = s.p;
  while (coll(q) <= s.p) ++q;
  hi = q - 1;
}

// Cell q of block b opens at balance `start`: emptied, its balance (and performing balance with
// credit tracking) the start, a PIK or pseudo pool's PIK balances 0.
void seed(const reremic_period &s, mb *b, int32_t q, double start) {
  cm_cleanup_mb_1per(s.deal, b, q);
  b->mb_vbalance[q] = start;
  if (s.deal->losses_flag && b->mb_vperforming_bal) b->mb_vperforming_bal[q] = start;
  if (cm_is_pseudo_pool(s.pip) || (cm_override_serv_flags(s.pip, false) & CMO_SERV_PAYS_IN_KIND)) {
    put(b->mb_vpikcurbal, q, 0.0);
    put(b->mb_vpikdefbal, q, 0.0);
  }
}

// The whole-run form of the carry below: cell h of the whole-run flows.
void carry_full_run(const reremic_period &s, int32_t h) {
  const mb *f = s.src;
  mb *t = s.target;
  if (h > s.n) return;
  const auto carry = [&](const double *from, double *to) {
    if (from && to) to[s.p] = from[h];
  };
  carry(f->mb_vdays_accrued, s.b->mb_vdays_accrued);
  carry(f->mb_vcoupon, t->mb_vcoupon);
  carry(f->mb_vdefintbal, t->mb_vdefintbal);
  if (f->mb_vdefintbal && t->mb_vdefintbal && s.p > 0) t->mb_vdefintbal[s.p - 1] = f->mb_vdefintbal[h];
  carry(f->mb_vpikcurbal, t->mb_vpikcurbal);
  carry(f->mb_vpikdefbal, t->mb_vpikdefbal);
  carry(f->mb_vunrealized_writedownaccum, t->mb_vunrealized_writedownaccum);
}

// A collateral period that no pool period falls in (shifting only) carries the child tranche's
// rates and standing balances of the last pool period before it: its coupon, accrual days,
// deferred interest, PIK balance and unrealized writedowns.
bool carry_into_empty(const reremic_period &s, int32_t lo, int32_t hi, double start) {
  if (!s.shifting) return true;
  // An interest-only pool in whole-run form opens every collateral period at its notional.
  if (s.notional && s.target->mb_vnotional) s.target->mb_vnotional[s.p] = start;
  if (hi >= s.p && hi >= lo) return true;
  const int32_t h = hi > 0 ? hi : s.p;
  if (s.full) {
    carry_full_run(s, h);
    return true;
  }
  const int32_t cq = std::max(s.c - (s.p - h), 0);
  if (cq > cm_collat_run(s.child).payable_thru_per) return true;
  if (!cm_read_collat_child_tr(s.deal, s.child, s.ct, cq, s.p - h < 1 ? s.frac : s.prev_frac))
    return false;
  const double *r = s.child->store.dskio_rec;
  mb *t = s.target;
  if (s.b->mb_vdays_accrued && kept(s.child, kTvDaysAccrued)) s.b->mb_vdays_accrued[s.p] = r[R_DAYS_ACCRUED];
  if (t->mb_vcoupon && kept(s.child, kTvCoupon)) t->mb_vcoupon[s.p] = r[R_COUPON];
  put(t->mb_vdefintbal, s.p, r[R_INTSHORTACCUM]);
  put(t->mb_vpikcurbal, s.p, r[R_PIKCURBAL]);
  put(t->mb_vunrealized_writedownaccum, s.p, r[R_UNREALIZED_WRITEDOWNACCUM]);
  return true;
}

// Whether the pool period's work record is filled before it is shifted: the collateral
// define-variables read it, and so does an AS_TERMINATION redemption.
bool fills_before_shift(cmop deal) {
  return cm_has_collat_definevars(deal) || redeems_as_termination(deal);
}

} // namespace

namespace {

// The child period a read of `period` takes: with reads past a paid-down tranche asked for, a
// tranche that paid down before it is read past the child's run (a record of nothing left).
int32_t read_period(cmop deal, cmop child, const tranche *ct, int32_t period) {
  const cfassum *cfa = cm_active_cfassump(deal);
  if (!cfa || !(cfa->cfa_reremic_cfs_special & kReadPastPaidDown)) return period;
  const int32_t paid = cm_tranche_marks(child, ct).paiddown_per;
  if (paid > 0 && paid != CMO_NOT_PAID_DOWN_PER && paid < period) return child->clock.endper + 1;
  return period;
}

} // namespace

bool cm_read_collat_child_tr(cmop deal, cmop child, const tranche *ct, int32_t period,
                             double fraction) {
  period = read_period(deal, child, ct, period);
  if (!ct->t_combo_comps) {
    cm_child_services().read_tranche(child, ct->t_trno, period, fraction, 0);
    return true;
  }
  // A combination is read on its own: its weights come from its components' records of the
  // period before.
  std::vector<double> bal, notional;
  double prev_bal = 0.0, prev_notional = 0.0;
  double rec[CMO_DSKIO_NFLDS];
  cm_child_services().recalc_combo(child, ct, period, -1, fraction, &prev_bal, &prev_notional,
                                   bal, notional, rec);
  std::copy(std::begin(rec), std::end(rec), child->store.dskio_rec);
  return true;
}

namespace {

// How the pool periods of a window went.
struct window_run {
  int32_t result = CM_REREMIC_CELLS;
  bool started = false; // a pool period was written
  bool last = false;    // the child's data end within the window
};

// The pool's balance vector in the write block: the notional in notional mode.
const double *write_balance(const reremic_period &s) {
  return s.notional && s.b->mb_vnotional ? s.b->mb_vnotional : s.b->mb_vbalance;
}

// The pool's payments made before the cutoff: the count on its servicing record (0 without one).
// The pool periods below the count were paid to the holder before the deal.
int32_t pays_before_cutoff(const reremic_period &s) {
  const cmpiserv *sv = s.pip->pi_cmpiservp;
  return sv ? sv->cmpiserv_pays_before_cutoff : 0;
}

// Whether pool period q is dropped. Only a pool with payments before the cutoff (a positive
// count on its servicing record) drops any: a period below the count, and, shifting in whole-run
// form, a period whose pay date is on or before the deal's cutoff, a payment made to the holder
// before the deal. Period 0 keeps its flows in every form. The whole-run flows come with the
// periods below the count already dropped, as the whole run drops them (dropping them again
// changes nothing).
bool dropped(const reremic_period &s, int32_t q) {
  const int32_t limit = pays_before_cutoff(s);
  if (q < 1) return false;
  if (q < limit) return true;
  const int32_t cutoff = s.deal->hdr.cutoff_date;
  return limit > 0 && s.full && s.shifting && cutoff > 0 && s.dates && s.dates[q] != 0 &&
         s.dates[q] <= cutoff;
}

// The child period a dropped pool period q (read month by month at child period cq) stands at:
// the last one paid before the cutoff. The whole run stands every dropped period, and period 0,
// at the balance after the last of them; a month read at its own child period would stand at
// the balance after its own payment, and the next month's fall to the balance after the next
// payment would come to the deal as principal it never received.
int32_t last_dropped_child_period(const reremic_period &s, int32_t q, int32_t cq) {
  return cq + (pays_before_cutoff(s) - 1 - q);
}

// How far the child runs for collateral period p, whose pool periods end at `last`: through
// the last payment before the cutoff when p is one of them.
int32_t child_reach(const reremic_period &s, int32_t last) {
  const int32_t through = std::max(last, pays_before_cutoff(s) - 1);
  return s.c + (std::max(through, s.p) - s.p);
}

// A dropped period leaves the pool standing at its balance after it, with no flows up to it.
void drop_period(const reremic_period &s, int32_t q, double &b) {
  cm_ignore_reremic_mb_1per(s.deal, s.b, q, 1);
  b = write_balance(s)[q];
  s.pip->pi_curbal = b;
}

// Pool period q of the window from the whole-run flows: it opens at their cell before it (the
// pool's balance before the run's first period).
void full_run_period(reremic_period &s, int32_t q, int32_t lo, double &b, bool drop) {
  const mb *f = s.src;
  const double *bal = s.notional && f->mb_vnotional ? f->mb_vnotional : f->mb_vbalance;
  const double *dib = f->mb_vdefintbal;
  if (q < 1) {
    b = s.pip->pi_curbal;
    s.d = dib ? dib[std::max(q, 0)] : 0.0;
  } else {
    b = bal[q - 1];
    s.d = dib ? dib[lo < 1 ? q - 1 : lo - 1] : 0.0;
  }
  cm_copy_reremic_full_run_cell(s.deal, s.pip, f, s.b, q, s.p, s.notional, s.d);
  if (drop) drop_period(s, q, b);
  apply_shares(s, q);
  // In notional mode the period's balance is the notional.
  b = write_balance(s)[q];
}

// Pool period q of the window, from the child's period cq; false when a read failed.
bool pool_period(reremic_period &s, int32_t q, int32_t cq, double &b, bool drop) {
  s.d = kUnsetDeferred;
  if (drop) cq = last_dropped_child_period(s, q, cq);
  if (!read_opening(s, cq)) return false;
  if (!cm_read_collat_child_tr(s.deal, s.child, s.ct, cq, s.frac)) return false;
  const double *r = s.child->store.dskio_rec;
  if (s.d == kUnsetDeferred) s.d = r[R_INTSHORTACCUM];
  copy_period(s, r, q);
  copy_losses(s, r, q);
  copy_features(s, r, q);
  if (drop) drop_period(s, q, b);
  // Pool period 0 keeps its flows and stands, as every dropped period, after the payments
  // before the cutoff.
  if (q < 1 && s.after_drops >= 0.0) {
    s.b->mb_vbalance[q] = s.after_drops;
    if (s.b->mb_vperforming_bal) s.b->mb_vperforming_bal[q] = s.after_drops;
  }
  apply_shares(s, q);
  b = s.b->mb_vbalance[q];
  return true;
}

// The saved principal of the pool payment periods before q.
double saved_before(const cmo_saved_child_sched &sched, int32_t q) {
  double sum = 0.0;
  for (int32_t k = 1; k < q && k <= sched.count; ++k) sum += sched.principal[k];
  return sum;
}

// Pool period q into the pool's saved child schedule, when the run saves it: the balance's fall
// from `opening` as principal, with the period's interest. When a re-collateralisation changed
// the original balances, the child's amounts are taken in the pool's current terms (times its
// factor over the reference factor, when that is at least 0.0005), and the principal is the fall
// from what the pool's face at its factor leaves after the principal saved so far.
void save_period(const reremic_period &s, int32_t q, double opening) {
  if (!cm_saves_child_sched(s.deal, s.pip)) return;
  cmpiserv *serv = cm_get_piserv(s.deal, s.pip);
  if (!serv) return;
  cmo_saved_child_sched &sched = serv->serv_saved_sched;
  double start = opening, r = 1.0;
  if (s.deal->coll.origbals_altered) {
    const pool *pip = s.pip;
    const double reference = cm_reremic_reference_factor(pip, s.child);
    if (reference >= kLeastReference) r = pip->pi_factor / reference;
    const bool whole = pip->pi_factor == 0.0 && pip->pi_category != CMO_POOL_CAT_CASH;
    start = (whole ? pip->pi_origbal : pip->pi_origbal * pip->pi_factor) - saved_before(sched, q);
  }
  cm_add_saved_child_sched_1per(s.deal, s.pip, sched, q, start - write_balance(s)[q] * r,
                                s.b->mb_vinterest[q] * r);
}

// Where the child's data end in the window (at pool period `last`), the saved schedule is closed
// and its count becomes the pool's remaining term.
void close_saved_schedule(const reremic_period &s, int32_t last) {
  if (!cm_saves_child_sched(s.deal, s.pip) || !s.pip->pi_cmpiservp) return;
  const int32_t at = std::max(last, 0);
  s.pip->pi_remterm = cm_setup_saved_child_schedules(
      s.deal, s.pip, s.pip->pi_cmpiservp->serv_saved_sched, s.child, last, 1,
      write_balance(s)[at], s.b->mb_vprincipal[at]);
}

// A child read month by month opens its first collateral period where the payments before the
// cutoff leave it: at the child's balance after the last of them (a pool period that shifting
// moves into a later collateral period would else open that period at the balance before them,
// and the fall would come to the deal as principal). False when the read was refused.
bool open_after_drops(reremic_period &s, double &start) {
  const int32_t count = pays_before_cutoff(s);
  if (s.full || s.p != 1 || count < 2) return true;
  if (!cm_read_collat_child_tr(s.deal, s.child, s.ct, s.c + count - 2, s.frac)) return false;
  start = s.child->store.dskio_rec[R_BALANCE];
  s.pip->pi_curbal = s.after_drops = start;
  return true;
}

// The pool periods lo .. hi of the window, each shifted onto its collateral period when
// shifting. The child's last period, or the period its tranche paid down in, ends the pool; a
// window that starts past the child's data has nothing.
window_run run_window(reremic_period &s, int32_t lo, int32_t &hi, double b) {
  window_run w;
  // In whole-run form the child's data are the whole-run flows' cells 1 to n.
  const int32_t end = s.full ? s.n : cm_collat_run(s.child).payable_thru_per;
  const int32_t paid = s.full ? 0 : cm_tranche_marks(s.child, s.ct).paiddown_per;
  for (int32_t q = lo; q <= hi; ++q) {
    const bool earlier = w.started;
    const double opening = b; // the balance the pool period opens at
    seed(s, s.b, q, b);
    w.started = true;
    const int32_t cq = s.full ? q : std::max(q - s.p + s.c, 0);
    if (cq > end) {
      hi = q - 1;
      if (q == lo) {
        w.result = CM_REREMIC_NO_DATA;
        return w;
      }
      w.last = true;
      if (s.shifting) cm_shift_poolmb_cf(s.deal, s.pip, s.b, s.target, q - 1, 1, earlier, s.dates, s.n);
      return w;
    }
    w.last = cq == end || (paid > 0 && paid != CMO_NOT_PAID_DOWN_PER && paid <= cq);
    const bool drop = dropped(s, q);
    if (s.full) {
      full_run_period(s, q, lo, b, drop);
    } else if (!pool_period(s, q, cq, b, drop)) {
      w.result = CM_REREMIC_FAILED;
      return w;
    }
    // A dropped period saves nothing: it opens where it closes.
    save_period(s, q, drop ? b : opening);
    if (!s.shifting) continue;
    if (fills_before_shift(s.deal))
      cm_fill_reremic_collat_wp(s.deal, s.pip, s.b, nullptr, q, opening, s.notional ? 1 : 0, 1);
    cm_shift_poolmb_cf(s.deal, s.pip, s.b, s.target, q, 0, earlier, s.dates, s.n);
  }
  return w;
}

// Collateral period 1 of a pool whose first pool period falls later, when the pool is its own
// swap reference: pool period 1 of its block opens at the start balance and its work record
// closes the swap period.
void head_of_first_period(const reremic_period &s, int32_t lo, double b) {
  const cmpiserv *serv = s.pip->pi_cmpiservp;
  if (!s.shifting || s.p != 1 || lo <= 1 || !serv || serv->serv_ref_pip != s.pip) return;
  seed(s, s.b, 1, b);
  cm_fill_reremic_collat_wp(s.deal, s.pip, s.b, nullptr, 1, b, s.io ? 1 : 0, 1);
}

// The whole-run flows of the pool, filled in its first period: CM_REREMIC_NO_DATA when there
// are none or the period lies past them by more than two periods. A pool interest-only in
// whole-run form carries the flows' notional balance, in its blocks' notional vectors; any
// other pool carries none.
int32_t full_run_flows(reremic_period &s) {
  cmo_pmt2pmt_engine &e = cm_pmt2pmt_engine(s.deal, s.pip, false);
  if (s.p == 1) {
    cm_fill_reremic_full_run(s.deal, s.pip, s.child, s.io);
    cm_cleanup_mb_1per(s.deal, s.target, 0);
    if (s.b != s.target) cm_cleanup_mb_1per(s.deal, s.b, 0);
    // The flows are read on the deal's periods: the block's assumption vectors shift as the
    // deal's do.
    s.b->hd.mb_peroffset = static_cast<int16_t>(CM_LOAN_CB_ASSUM_OFFSET);
  }
  s.src = e.full_run;
  s.n = e.full_run_n;
  s.dates = s.src ? s.src->mb_vpaydates : nullptr;
  if (!s.src || (s.p >= 2 && s.n + 2 < s.p)) return CM_REREMIC_NO_DATA;
  s.notional = s.io;
  const int32_t len = cm_thread_get_matriarch_cmop(s.deal)->vect_len + CMO_VECT_TAIL;
  for (mb *b : {s.b, s.target}) {
    if (!s.notional)
      cmo_release(s.deal, b->mb_vnotional);
    else if (!b->mb_vnotional)
      b->mb_vnotional = cmo_alloc_vector<double>(s.deal, len);
  }
  return CM_REREMIC_CELLS;
}

} // namespace

int32_t cm_pmt_to_pmt_pip_cf_reremic(cmop deal, pool *pip, cmop child, mb *own, mb *target,
                                     int32_t p, int32_t *lo, int32_t *hi) {
  *lo = p - 1;
  *hi = p;
  reremic_period s{deal, pip, child, own, target, p};
  s.shifting = deal->run.pool_to_coll_shift != 0;
  if (!s.shifting) s.b = target;
  // Without a child deal only the flows of the whole run exist.
  s.full = cm_reremic_full_run(deal, child);
  if (!prepare(s)) return CM_REREMIC_FAILED;
  if (s.full) {
    const int32_t flows = full_run_flows(s);
    if (flows != CM_REREMIC_CELLS) return flows;
  }
  int32_t first = p, last = p;
  window(s, first, last);
  // The child runs as far as the window reaches before its records are read; a child whose run
  // failed has no record of the period to give.
  if (!s.full && !cm_run_pmt_to_pmt_child_cf(child, child_reach(s, last)))
    return CM_REREMIC_FAILED;
  // An override asset without a child deal stands where its flows put it.
  double start = p == 1 && child ? cm_pool_first_balance(pip) : pip->pi_curbal;
  if (!open_after_drops(s, start)) return CM_REREMIC_FAILED;
  // The pool's work record rides on the write block for the period (see fill_work_record).
  cm_pool_work_handover carried(s.b, pip);
  seed(s, target, p, start);
  if (p == 1) {
    seed(s, target, 0, start);
    if (s.b != target) seed(s, s.b, 0, start);
  }
  if (!carry_into_empty(s, first, last, start)) return CM_REREMIC_FAILED;
  head_of_first_period(s, first, start);
  const window_run w = run_window(s, first, last, start);
  *lo = first - 1;
  *hi = last;
  if (w.result != CM_REREMIC_CELLS) return w.result;
  if (!w.last)
    keep_group_running(s);
  else
    close_saved_schedule(s, last);
  if (!s.shifting || !w.started) fill_work_record(s, start, w.started);
  return CM_REREMIC_CELLS;
}
