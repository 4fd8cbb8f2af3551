// Pool periods onto collateral periods: the collateral period of a pool period, and the move of
// one pool period's vectors into the shifted block.
#include "collateral/groups/pool_periods.h"

#include <algorithm>
#include <array>

#include "clock/borrowed_clock.h"
#include "clock/deal_clock.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/run/collat_definevars.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/loan_work_balance.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/collateral/pool_paydate.h"
#include "symbols/collateral/collat_definevar_accum.h"
#include "util/calendar.h"

const char CMO_MSG_VPAYDATES_NOT_FILLED[] =
    "For deal %.200s with POOL_TO_COLL_SHIFT vector OCMOOVRDCF_VPAYDATES is not filled properly "
    "for asset %s,%s period %d in USER_OVERRIDE_ASSET_CF_FCN";

namespace {

constexpr int8_t kCategoryCash = 9;    // pool_category_namelist "CASH"
constexpr int8_t kCategoryPseudo = CMO_POOL_CAT_PSEUDO;
constexpr uint8_t kPrefunded = 4;      // pi_gtpm_kind of a prefunded loan
constexpr int32_t kForbAccumAddl = 8;  // the additional vector FORB_ACCUM is a balance

// A prefunded or TBA entry among the CASH pools keeps its own periods.
bool prefund_or_tba(const pool *pip) {
  return pip->pi_gtpm_kind == kPrefunded || (pip->pi_loanattrp && pip->pi_loanattrp->la_tba != 0);
}

// The pool's pay date of pool period p: from the caller's vector when given, else the pool's
// business-day adjusted pay date of collateral pay date `c` (0: the pool has none).
int32_t pool_paydate(cmop deal, const pool *pip, int32_t p, int32_t c, const int32_t *v,
                     int32_t last) {
  if (!v) return cm_coll_paydate_to_bd_adj_pool_paydate(deal, pip, c);
  if (p < 0) return addmo_yyyymmdd(v[0], p);
  if (p > last) return addmo_yyyymmdd(v[last], p - last);
  if (v[p] == 0)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_VPAYDATES_NOT_FILLED, deal->deal_name.c_str(),
               pip->pi_pnum, pip->pi_pooltype, p);
  return v[p];
}

// The deal's termination limit: a pending optional redemption (its period and that period's
// collateral pay date), else the termination date with its period. False when there is none.
bool termination_limit(cmop deal, int32_t &period, int32_t &date) {
  const cmo_clock &c = deal->clock;
  if (c.optredeem_per > 0) {
    period = c.optredeem_per;
    date = cm_coll_paydate_after_base(deal, period);
    return true;
  }
  if (c.terminate_date <= 0) return false;
  period = c.terminate_per;
  date = c.terminate_date;
  return true;
}

// How a vector moves: flows are summed over the pool periods of a collateral period, balances
// and rates carry the last one's value.
enum class move { summed, carried };

struct moved_vector {
  double *mb::*field;
  move kind;
};

// The block vectors the shift moves, in its order. The balloon principal moves only for pools
// with a balloon term, and the additional vectors follow the table. Everything else of the
// block stays (the interest-shortfall vector among them).
constexpr std::array<moved_vector, 38> kMoved = {{
    {&mb::mb_vprincipal, move::summed},
    {&mb::mb_vinterest, move::summed},
    {&mb::mb_vcashflow, move::summed},
    {&mb::mb_vschedprincipal, move::summed},
    {&mb::mb_voptimalinterest, move::summed},
    {&mb::mb_voptimalinterest_premod, move::summed}, // interest at the pre-modification rate
    {&mb::mb_vbalance, move::carried},
    {&mb::mb_vnotional, move::carried},
    {&mb::mb_vpikcurbal, move::carried},
    {&mb::mb_vpikdefbal, move::carried},             // the second PIK balance
    {&mb::mb_vpikcurpmt, move::summed},
    {&mb::mb_vpikcuramt, move::summed},
    {&mb::mb_vdays_accrued, move::summed},           // accrual days of the period
    {&mb::mb_vcoupon, move::carried},                // the pool's net coupon
    {&mb::mb_vpoolrate, move::carried},
    {&mb::mb_vservrate, move::carried},
    {&mb::mb_vmargin, move::carried},
    {&mb::mb_vservfeeamt, move::summed},
    {&mb::mb_vprepaypenalty, move::summed},
    {&mb::mb_vprepaypenalty_points, move::summed},
    {&mb::mb_vlossprincipal, move::summed},
    {&mb::mb_vrecovprincipal, move::summed},
    {&mb::mb_vdefbal_unrecov, move::carried},        // recovery pending from the defaulted balance
    {&mb::mb_vrec_prevloss, move::summed},
    {&mb::mb_vlossinterest, move::summed},
    {&mb::mb_vintrecov, move::summed},               // the loss amount kept beside the lost interest
    {&mb::mb_vdraws, move::summed},
    {&mb::mb_vdefaultamt, move::summed},
    {&mb::mb_vdeferint, move::summed},
    {&mb::mb_vdefintbal, move::carried},
    {&mb::mb_vperforming_bal, move::carried},
    {&mb::mb_vaccrued_unpaid_int, move::carried},
    {&mb::mb_vunrealized_writedownaccum, move::carried},
    {&mb::mb_vimplied_writedown, move::summed},
    {&mb::mb_vcds_notional_bal, move::carried},      // the swap assets' balance and flow pair
    {&mb::mb_vcds_notional_amort, move::summed},
    {&mb::mb_vcouponcapshort, move::summed},
    {&mb::mb_vpaybackcpcapshort, move::summed},
}};

// The collateral periods that pool period p moves into, with its neighbours' periods.
struct shift_range {
  int32_t cp = 0, cn = 0, cb = 0; // collateral periods of pool periods p, p + 1, p - 1
  int32_t first = 0, last = 0;    // the collateral periods written
  int32_t last0 = 0;              // the range's end before the final call cut it
  bool no_definevars = false;     // pool period 1 of a single collateral period
};

int32_t at_least_one(int32_t coll, int32_t p) { return coll < 1 && p >= 1 ? 1 : coll; }

shift_range range_of(cmop deal, const pool *pip, int32_t p, bool final, const int32_t *v,
                     int32_t last) {
  shift_range r;
  r.cp = at_least_one(cm_pool_per_to_coll_per(deal, pip, p, v, last), p);
  r.cn = at_least_one(cm_pool_per_to_coll_per(deal, pip, p + 1, v, last), p + 1);
  r.cb = at_least_one(cm_pool_per_to_coll_per(deal, pip, p - 1, v, last), p - 1);
  r.first = r.cp;
  r.last = r.cn - 1;
  // Paid period by period, a call writes no collateral period past its own: the ones after it
  // are written when their own calls come.
  if (deal->pmt2pmt_mode) {
    r.last = std::min(r.last, r.first);
  } else if (p == 1) {
    r.first = 1;
    if (r.last == 0) {
      r.last = 1;
      r.no_definevars = true;
    }
  }
  r.last0 = r.last;
  if (final) r.last = r.first < r.cp ? r.cp : r.first;
  return r;
}

// The destination's vector for a source vector, made at the deal's size when missing.
double *dest_vector(cmop deal, double *&dst) {
  if (!dst) dst = cmo_alloc_vector<double>(deal, deal->vect_len + CMO_VECT_TAIL);
  return dst;
}

// Summed: the range's periods start at 0 (the previous pool period's collateral period keeps
// what it holds when it is this one's), and the pool value is stored in, or added to, its
// collateral period.
void move_summed(const double *src, double *dst, int32_t p, int32_t earlier, const shift_range &r,
                 int32_t cells) {
  for (int32_t q = r.first; q <= r.last && q < cells; ++q)
    if (q >= 0 && !(q == r.cb && (p > 1 || earlier))) dst[q] = 0.0;
  if (r.cp < 0 || r.cp >= cells) return;
  if (r.cb == r.cp)
    dst[r.cp] += src[p];
  else
    dst[r.cp] = src[p];
}

// Carried: every period of the range takes the pool value; before pool period 1's collateral
// period they take its period-0 value, and so does cell 0 when period 1 is in the range.
void move_carried(const double *src, double *dst, int32_t p, const shift_range &r, int32_t cells) {
  for (int32_t q = r.first; q <= r.last && q < cells; ++q)
    if (q >= 0) dst[q] = p == 1 && q < r.cp ? src[0] : src[p];
  if (r.first <= 1 && 1 <= r.last) dst[0] = src[0];
}

void move_vector(cmop deal, const double *src, double *&dst, move kind, int32_t p, bool final,
                 int32_t earlier, const shift_range &r) {
  if (!src) return;
  const int32_t cells = deal->vect_len + CMO_VECT_TAIL;
  double *d = dest_vector(deal, dst);
  if (kind == move::carried)
    move_carried(src, d, p, r, cells);
  else if (!final)
    move_summed(src, d, p, earlier, r, cells);
}

// The three balance figures a loan period ends and starts with, as the collateral
// define-variables read them: the performing balance, the non-principal (defaulted) balance and
// the forbearance total.
struct period_figures {
  double balance, nonpbal, forb;
};

period_figures end_figures(const mb_work_fixed &f) {
  return {f.w_balance, cm_work_nonpbal(f), f.w_cb_on[0] ? f.w_cb_amt[0] : 0.0};
}

period_figures start_figures(const wad &m) {
  return {m.wad_prevbal, m.wad_prev_nonpbal, m.wad_prev_forb_accum};
}

void set_start(wad &m, const period_figures &v) {
  m.wad_prevbal = v.balance;
  m.wad_prev_nonpbal = v.nonpbal;
  m.wad_prev_forb_accum = v.forb;
}

// A collateral period before the loan period's own ends where the loan period starts: the
// non-principal balance is held as the first defaulted amount.
void set_end(mb_work_fixed &f, const period_figures &v) {
  f.w_balance = v.balance;
  f.w_def_bal[0] = v.nonpbal;
  f.w_def_bal[1] = 0.0;
  f.w_def_leave_out = 0;
  f.w_forb_as_nonpbal = 0;
  if (f.w_cb_on[0]) f.w_cb_amt[0] = v.forb;
}

// The collateral define-variables of the range's periods, each read from the destination's work
// record as the pool period left it (a pool period's amounts count only in its own collateral
// period).
void shift_definevars(cmop deal, const pool *pip, const mb *src, mb *dst, const shift_range &r) {
  pool *loan = const_cast<pool *>(pip); // the accumulation reads the pool, it does not change it
  for (int32_t q = r.first; q <= r.last; ++q) {
    const int32_t paydate = cm_curper_to_deal_paydate(deal, deal->clock.startper + q - 1);
    const cm_borrowed_clock at(deal, q, paydate);
    cm_shift_mb_definevars(deal, src, dst, q, r.cp);
    cm_accum_collat_definevars_1per_shifted(deal, q == r.cp ? 1 : 0, q, loan, dst);
  }
}

} // namespace

void cm_shift_mb_definevars(cmop deal, const mb *src, mb *dst, int32_t q, int32_t cp) {
  const mb_work *from = src->mb_workp;
  if (!from) return;
  if (!dst->mb_workp) dst->mb_workp = cmo_cpymalloc_mbworkp(deal, nullptr, from, 0);
  mb_work *to = dst->mb_workp;
  if (!to) return;
  if (!to->w_wadp) to->w_wadp = cm_alloc_wadp(deal);
  to->fx = from->fx;
  to->fx.w_per = static_cast<int16_t>(q);
  to->fx.w_cur_date =
      addmo_yyyymmdd(cm_curper_to_deal_paydate(deal, deal->clock.startper), q - 1);
  const period_figures end = end_figures(from->fx);
  const period_figures start = from->w_wadp ? start_figures(*from->w_wadp) : end;
  if (to->w_wadp) {
    set_start(*to->w_wadp, q > cp ? end : start);
    to->w_wadp->wad_unrealized_writedown_accum =
        from->w_wadp ? from->w_wadp->wad_unrealized_writedown_accum : 0.0;
  }
  if (q < cp) set_end(to->fx, start);
}

int32_t cm_pool_per_to_coll_per(cmop deal, const pool *pip, int32_t p, const int32_t *vpaydates,
                                int32_t last) {
  if (pip->pi_category == kCategoryPseudo || !deal->run.pool_to_coll_shift) return p;
  if (pip->pi_category == kCategoryCash && prefund_or_tba(pip)) return p;
  const int32_t c = cm_coll_paydate_after_base(deal, p);
  const int32_t paydate = pool_paydate(deal, pip, p, c, vpaydates, last);
  if (paydate == 0) return p;
  const int32_t determ = cm_coll_paydate_to_determdate_collatper(deal, c, p);
  const int32_t prev_determ =
      cm_coll_paydate_to_determdate_collatper(deal, cm_coll_paydate_after_base(deal, p - 1), p - 1);
  int32_t r = p;
  if (paydate > determ)
    r = p + 1;
  else if (paydate <= prev_determ)
    r = p - 1;
  int32_t term_per = 0, term_date = 0;
  if (termination_limit(deal, term_per, term_date) && r == term_per && paydate > term_date) ++r;
  return r;
}

int32_t cm_shift_poolmb_cf(cmop deal, const pool *pip, const mb *src, mb *dst, int32_t p,
                           int32_t final, int32_t earlier, const int32_t *vpaydates, int32_t last) {
  const shift_range r = range_of(deal, pip, p, final != 0, vpaydates, last);
  for (const moved_vector &m : kMoved)
    move_vector(deal, src->*m.field, dst->*m.field, m.kind, p, final != 0, earlier, r);
  if (pip->pi_balloon > 0)
    move_vector(deal, src->mb_vballoon, dst->mb_vballoon, move::summed, p, final != 0, earlier, r);
  for (int32_t i = 0; i < CMO_MB_NADDLVECTS; ++i)
    move_vector(deal, src->mb_vaddl[i], dst->mb_vaddl[i],
                i == kForbAccumAddl ? move::carried : move::summed, p, final != 0, earlier, r);
  // Paid period by period, the deferred-interest balance the collateral period opens with is
  // the pool period's before.
  if (deal->pmt2pmt_mode && src->mb_vdefintbal && dst->mb_vdefintbal && r.cp >= 1 && p >= 1)
    dst->mb_vdefintbal[r.cp - 1] = src->mb_vdefintbal[p - 1];
  // The final call's define-variables cover only the periods after the range it first had.
  shift_range dv = r;
  if (final) dv.first = r.last0 + 1;
  if (dv.first <= dv.last && !r.no_definevars && deal->rec_file_kind >= CMO_PARSED &&
      cm_has_collat_definevars(deal))
    shift_definevars(deal, pip, src, dst, dv);
  return r.cp != r.cn ? 1 : 0;
}
