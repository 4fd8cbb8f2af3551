// Collateral queries of principal, interest and cash items, their overrides and setters.
#include "collateral/groups/coll_queries.h"

#include <cmath>

#include "clock/deal_clock.h"
#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_fees.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/coll_item_lists.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/engine_services.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/period_run_fields.h"

// Answers what a collateral group had in the current period for each kind of principal, interest
// and cash, and writes some of those items back. A query resolves the group, picks vectors by item
// code and reads them through cm_coll_vectval, which turns a lag into one cell or a sum over the
// distribution period. Corrections such as carried-in amounts, shortfalls and overrides are then
// applied. Setters reuse the queries: they compute the present item and add the difference to the
// underlying vectors, so a change to a query formula also changes what its setter stores.
const char CMO_MSG_BAD_COLL_P_MISC[] = "Bad COLL_P_MISC type";
const char CMO_MSG_COLL_P_NO_VECT[] = "COLL_P_MISC vect not malloc'ed for grp#";
const char CMO_MSG_BAD_COLL_I_MISC[] = "Bad COLL_I_MISC type";

namespace {

// Marks an override cell nobody has set. It is compared exactly, so it must be stored as is and
// never have anything added to it.
constexpr double kUnset = -1e20;
constexpr double kCustom = 1e20;
constexpr double kItemZero = 5e-5;   // flow items below this size are 0
constexpr int32_t kHistoryCells = 16; // periods 0 down to -15
// Lags of -500 and below mean periods ahead, so a real look-back can reach at most 499 periods.
constexpr int32_t kLookAhead = 500;   // lag counts from here on look ahead
// Override codes are turned into array slots by subtracting the first one: principal code 12 is
// slot 0 and code 16 is slot 4.
constexpr int32_t kFirstOverride = CMO_COLL_P_REC_PREVLOSS;
constexpr int32_t kFirstIOverride = CMO_COLL_I_EXCESS_I_CARVEOUT;

// The cell of period p (0 down to -15) among the history cells: M - p + 5.
int32_t history_cell(cmop deal, int32_t p) { return deal->vect_len - p + 5; }
// Cells that hold periods 0 and on: all but the history cells when history is kept.
int32_t period_cells(cmop deal) {
  // With history kept, periods 0 to vect_len + 4 are ordinary cells and history starts right
  // after, at vect_len + 5 for period 0 and up to vect_len + 20 for period -15. Vectors must be
  // long enough for that last cell, and this limit keeps a late period from reading history as its
  // own.
  return deal->vect_len + (deal->run.cmo_collat_cf_restored ? 5 : CMO_VECT_TAIL);
}
bool has_history(cmop deal, int32_t p) {
  return deal->run.cmo_collat_cf_restored && p <= 0 && p > -kHistoryCells;
}
// Collateral period 1 falls on deal period startper: with startper 13, collateral period 3 is deal
// period 15.
int32_t deal_period(cmop deal, int32_t p) { return p + deal->clock.startper - 1; }

// A cell of period p >= 0, 0 past the period cells.
double period_cell(cmop deal, const double *v, int32_t p) {
  // Only the upper end is checked, so callers must make sure p is not negative.
  return p < period_cells(deal) ? v[p] : 0.0;
}

double summed(cmop deal, const double *v, int32_t per) {
  // Shortcut for deals that pay every period: after the first payment a distribution period is a
  // single cell, so there is nothing to add up.
  if (deal->max_payrule_freq == 1 && per >= 1 && deal_period(deal, per) > deal->firstpay_dealper)
    return period_cell(deal, v, per);
  double sum = 0.0;
  for (int32_t p = per; p > -kHistoryCells; --p) {
    if (p != per) {
      const int32_t dp = deal_period(deal, p);
      // The starting period is not tested, because it belongs to the sum even when it is a payment
      // period itself. With payments in deal periods 3 and 6, a sum from 6 adds 6, 5 and 4 and
      // stops at 3.
      if (dp < 1 || cm_is_payrule_per(deal, dp, nullptr)) break;
    }
    double cell;
    if (p >= 1)
      cell = period_cell(deal, v, p);
    else if (has_history(deal, p))
      cell = v[history_cell(deal, p)];
    else
      break;
    // An unset cell makes the whole sum unset. Adding it in would give a number near -1e20 that no
    // longer equals the marker, and the override readers would take it for a real value.
    if (cell == kUnset) return kUnset;
    sum += cell;
  }
  return sum;
}

group *group_of(cmop deal, int32_t groupno) { return cm_resolve_groupno(deal, groupno); }

int32_t curper(cmop deal) { return deal->clock.collatper; }

// The carried-in correction of a summed query in the first distribution period: the part of
// the sum before the run gives way to what was collected before it.
double carried_in(cmop deal, const double *v, int32_t lag, double amount) {
  // The correction applies only to summed queries, up to the first payment period, and only when a
  // positive amount was carried in.
  if (lag <= 0 || curper(deal) > deal->first_payrule_idx || amount <= 0.0) return 0.0;
  // If the period just before the run was a payment period, the sum stopped there and holds
  // nothing from earlier. Otherwise the earlier part is taken out again: 500 carried in against
  // 450 summed from history returns 50, so the total ends up with 500 in place of 450.
  const double before =
      cm_is_payrule_per(deal, deal->clock.startper - 1, nullptr) ? 0.0 : cm_coll_vectval(deal, v, 0, 1);
  return amount - before;
}

double vect_or_zero(cmop deal, const double *v, int32_t lag) {
  return v ? cm_coll_vectval(deal, v, curper(deal), lag) : 0.0;
}

// A mandatory vector of a principal item: its absence is fatal.
double need(cmop deal, const double *v, int32_t groupno, int32_t lag, bool &ok) {
  if (!v) {
    // The error is raised and ok is cleared, so a caller can tell a missing vector from a true 0
    // before using the pointer again.
    cm_errdieno(deal, CMO_MSG_COLL_P_NO_VECT, groupno);
    ok = false;
    return 0.0;
  }
  return cm_coll_vectval(deal, v, curper(deal), lag);
}

double override_or_zero(cmop deal, const group *g, int32_t code, int32_t lag) {
  double v = 0.0;
  return cm_coll_p_misc_override(deal, g, code, lag, &v) ? v : 0.0;
}

double scheduled(cmop deal, const mb *b, int32_t groupno, int32_t lag, bool &ok) {
  double s = need(deal, b->mb_vschedprincipal, groupno, lag, ok);
  // The scheduled vector includes the balloon, which is taken off here; the balloon vector itself
  // is optional.
  if (b->mb_vballoon) s -= cm_coll_vectval(deal, b->mb_vballoon, curper(deal), lag);
  return s;
}

// The flow items with their vectors and corrections (codes -2 to 5, 10 and 11).
double flow_item(cmop deal, int32_t code, const group *g, int32_t lag, const mb *b, bool &ok) {
  const int32_t n = g->gp_no;
  const group_run &r = g->run;
  switch (code) {
  case CMO_COLL_P_SCHED_RAW: return need(deal, b->mb_vschedprincipal, n, lag, ok);
  case CMO_COLL_P_SCHEDULED: return scheduled(deal, b, n, lag, ok);
  case CMO_COLL_P_PREPAID_RAW:
  case CMO_COLL_P_PREPAID: {
    // Prepaid principal is what remains of the total. With 1000 total, 300 scheduled including a
    // 100 balloon, and 50 recovered, PREPAID is 1000 - 200 - 50 = 750, while the raw code keeps
    // the balloon in the scheduled part and gives 650.
    const double sched = code == CMO_COLL_P_PREPAID ? scheduled(deal, b, n, lag, ok)
                                                   : need(deal, b->mb_vschedprincipal, n, lag, ok);
    // Negative amortization or draws are added back. The deal flag chooses one of them, and the
    // chosen vector may be absent.
    const double extra = deal->uses_group_negam ? vect_or_zero(deal, r.GP_vnegam, lag)
                                                : vect_or_zero(deal, r.GP_vdraws, lag);
    return need(deal, b->mb_vprincipal, n, lag, ok) - sched -
           need(deal, b->mb_vrecovprincipal, n, lag, ok) + extra;
  }
  case CMO_COLL_P_PRINC_TOT: {
    double t = need(deal, b->mb_vprincipal, n, lag, ok);
    // The ok test matters: carried_in reads the vector without a null check, and need has just
    // found out whether it exists.
    if (ok) t += carried_in(deal, b->mb_vprincipal, lag, g->gp_carryin_princ);
    // The adjustment belongs to the distribution period as a whole, so single-cell queries leave
    // it out.
    if (deal->princ_adj_switch && lag > 0) t += g->gp_princ_adj_amt;
    t += override_or_zero(deal, g, CMO_COLL_P_REC_PREVLOSS, lag) +
         override_or_zero(deal, g, CMO_COLL_P_FC_PROFIT, lag);
    if (deal->uses_group_negam) t += vect_or_zero(deal, r.GP_vnegam, lag);
    return t;
  }
  case CMO_COLL_P_LIQUIDATED: return need(deal, b->mb_vlossprincipal, n, lag, ok);
  case CMO_COLL_P_RECOVERED:
  case CMO_COLL_P_PRIORITY_RECOVERED: return need(deal, b->mb_vrecovprincipal, n, lag, ok);
  case CMO_COLL_P_NET_LOSS:
    return need(deal, b->mb_vlossprincipal, n, lag, ok) -
           need(deal, b->mb_vrecovprincipal, n, lag, ok) +
           override_or_zero(deal, g, CMO_COLL_P_NET_LOSS_ADD, lag);
  case CMO_COLL_P_DRAWS: return need(deal, r.GP_vdraws, n, lag, ok);
  default: return 0.0;
  }
}

double shortfalls(const group *g) {
  double sum = 0.0;
  // Empty slots in the shortfall array are skipped. The totals carry no period index, so no lag
  // applies to them.
  for (const cmo_intshort_rec *is : g->run.gp_intshort)
    if (is) sum += is->is_total[0];
  return sum;
}

double coupon(cmop deal, int32_t lag, const mb *b) {
  // The optimal interest vector is the coupon when it exists. Otherwise the coupon is rebuilt from
  // collected interest: 1000 less 50 of penalties and 20 deferred, plus 30 of lost interest, gives
  // 960.
  if (b->mb_voptimalinterest) return vect_or_zero(deal, b->mb_voptimalinterest, lag);
  return vect_or_zero(deal, b->mb_vinterest, lag) - vect_or_zero(deal, b->mb_vprepaypenalty, lag) -
         vect_or_zero(deal, b->mb_vdeferint, lag) + vect_or_zero(deal, b->mb_vlossinterest, lag);
}

double interest_override(cmop deal, const group *g, int32_t code) {
  double v = 0.0;
  return cm_coll_i_misc_override(deal, g, code, &v) ? v : 0.0;
}

double unmodified(cmop deal, const group *g, int32_t lag, const mb *b) {
  if (b->mb_voptimalinterest_premod) return vect_or_zero(deal, b->mb_voptimalinterest_premod, lag);
  double c = coupon(deal, lag, b);
  const double *add = g->run.GP_vcoupon;
  // The range test has to come before the cell is read. Only the current period's addition is
  // used, even when the coupon itself was summed by the lag.
  if (deal->run.makecdu_mode && add && curper(deal) >= 0 && curper(deal) < period_cells(deal) &&
      add[curper(deal)] != kUnset)
    c += add[curper(deal)];
  return c;
}

// The override vector of a principal code 12 to 16, or of an interest code 13 to 15.
double *p_override(const group *g, int32_t code) { return g->GP_vp_misc[code - kFirstOverride]; }
// The slot is not range checked, so callers must pass 13 to 15.
double *i_override(const group *g, int32_t code) { return g->run.GP_vi_misc[code - kFirstIOverride]; }
bool parent_group(const group *g) { return !g->gp_skip && !g->gp_formula; }

// The months back of COLL_BAL: for a summed query the start of the distribution period (the
// first count whose deal period is a payment-rule period or below 1; 17 when none of 16 is),
// else one more than the lag's months.
int32_t start_months(cmop deal, int32_t lag) {
  constexpr int32_t kMostBack = 16;
  // A single-cell query wants the opening balance, one period before the cell: lag 0 gives 1 month
  // and lag -2 gives 3.
  if (lag <= 0) return 1 - lag;
  for (int32_t m = 1; m <= kMostBack; ++m) {
    const int32_t dp = deal_period(deal, curper(deal) - m);
    // With payments in deal periods 3 and 6, a query in deal period 6 returns 3, the balance at
    // the end of the previous payment period.
    if (dp < 1 || cm_is_payrule_per(deal, dp, nullptr)) return m;
  }
  return kMostBack + 1;
}

} // namespace

double cm_coll_vectval(cmop deal, const double *v, int32_t per, int32_t lag) {
  if (lag == 0 && per >= 1) return period_cell(deal, v, per);
  if (lag > 0) return summed(deal, v, per);
  const int32_t m = -lag;
  // From period 10, a lag of -3 reads period 7, while -500 gives 10 + (500 - 499) = 11.
  const int32_t p = m >= kLookAhead ? per + (m - (kLookAhead - 1)) : per - m;
  if (p >= 1) return period_cell(deal, v, p);
  // When history is kept, period 0 comes from its history cell; cell 0 of the vector serves only
  // deals without history.
  if (has_history(deal, p)) return v[history_cell(deal, p)];
  return p == 0 ? v[0] : 0.0;
}

int cm_coll_p_misc_override(cmop deal, const group *g, int32_t code, int32_t lag, double *out) {
  if (const double *own = p_override(g, code)) {
    const double v = cm_coll_vectval(deal, own, curper(deal), lag);
    // A summed read is unset as soon as one of its cells is, and the search then moves on to the
    // subgroups.
    if (v != kUnset) {
      *out = v;
      return 1;
    }
  }
  if (!parent_group(g)) return 0;
  double sum = 0.0;
  int found = 0;
  for (int32_t i = 0; i < g->gp_nsubgroups; ++i) {
    const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]);
    double v = 0.0;
    // The sub != g test stops a group that lists itself from recursing forever. Subgroups without
    // an override are passed over and the others still count.
    if (sub && sub != g && cm_coll_p_misc_override(deal, sub, code, lag, &v)) {
      sum += v;
      found = 1;
    }
  }
  if (found) *out = sum;
  return found;
}

int cm_coll_i_misc_override(cmop deal, const group *g, int32_t code, double *out) {
  if (const double *own = i_override(g, code)) {
    // Read at lag 0 whatever the caller asked for, so interest overrides are never summed over a
    // distribution period.
    const double v = cm_coll_vectval(deal, own, curper(deal), 0);
    if (v != kUnset) {
      *out = v;
      return 1;
    }
  }
  if (!parent_group(g)) return 0;
  double sum = 0.0;
  for (int32_t i = 0; i < g->gp_nsubgroups; ++i) {
    const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]);
    double v = 0.0;
    // Stricter than the principal version: one subgroup that fails ends the search, and the
    // partial sum is dropped with *out untouched.
    if (!sub || sub == g || !cm_coll_i_misc_override(deal, sub, code, &v)) return 0;
    sum += v;
  }
  *out = sum;
  return 1;
}

double *cm_coll_p_misc_alloc(cmop deal, group *g, int32_t code) {
  // The pointer is replaced without looking at what it held, so call this only when the group has
  // no vector for the code yet, as the setter does.
  double *&v = g->GP_vp_misc[code - kFirstOverride];
  const int32_t n = deal->vect_len + CMO_VECT_TAIL;
  v = cmo_alloc_vector<double>(deal, n);
  for (int32_t i = 0; i < n; ++i) v[i] = kUnset;
  return v;
}

double cm_coll_p_misc_mb(cmop deal, int32_t code, int32_t groupno, int32_t lag, const mb *block) {
  if (code < CMO_COLL_P_PREPAID_RAW || code > CMO_COLL_P_NET_LOSS_ADD) {
    cm_errdieno(deal, CMO_MSG_BAD_COLL_P_MISC, code);
    return 0.0;
  }
  group *g = group_of(deal, groupno);
  if (!g || !block) return 0.0;
  switch (code) {
  case CMO_COLL_P_COLL_BAL: {
    const int32_t m = start_months(deal, lag);
    // One month back goes through the previous-balance query; a longer distance, as in a quarterly
    // distribution period, goes through the lagged one.
    return m == 1 ? cm_coll_prev_bal(deal, groupno) : cm_coll_bal_lagmon(deal, groupno, m);
  }
  case CMO_COLL_P_COLL_ENDBAL: return cm_coll_bal_lagmon(deal, groupno, 0);
  case CMO_COLL_P_EXCESS_SUB_AMT:
    if (deal->excess_sub_mode == 1) {
      if (!cm_engine_services_table().calc_excess_sub_amt) {
        cm_not_supported(deal, "Excess subordination", "cm_calc_excess_sub_amt");
        return 0.0;
      }
      cm_engine_services_table().calc_excess_sub_amt(deal);
    }
    // The mode is read again after the service call above, so the stored amount is returned only
    // if the mode is 2 at this point.
    if (deal->excess_sub_mode == 2) return g->gp_excess_sub_amt;
    g->gp_excess_sub_amt = 0.0; // amounts of the other modes are not kept
    return 0.0;
  case CMO_COLL_P_CUSTOM: return kCustom;
  default: break;
  }
  // Override codes leave before the rounding below, so their small values are returned unchanged.
  if (code >= kFirstOverride) return override_or_zero(deal, g, code, lag);
  bool ok = true;
  const double v = flow_item(deal, code, g, lag, block, ok);
  // Subtracting large flows leaves tiny remainders: 0.00004 or -0.00004 becomes 0, while 0.00006
  // is kept.
  return std::fabs(v) < kItemZero ? 0.0 : v;
}

double cm_coll_p_misc(cmop deal, int32_t code, int32_t groupno, int32_t lag) {
  const group *g = group_of(deal, groupno);
  // Uses the group's own block; callers with a block of the same layout use the _mb form directly.
  return g ? cm_coll_p_misc_mb(deal, code, groupno, lag, &g->run.gp_mb) : 0.0;
}

double cm_coll_princ(cmop deal, int32_t groupno, int32_t lag) {
  return cm_coll_p_misc(deal, CMO_COLL_P_PRINC_TOT, groupno, lag);
}

double cm_coll_i_misc_mb(cmop deal, int32_t code, int32_t groupno, int32_t lag, const mb *block) {
  if ((code < CMO_COLL_I_TOTAL || code > CMO_COLL_I_FLOAT) && code != CMO_COLL_I_UNMODIFIED) {
    cm_errdieno(deal, CMO_MSG_BAD_COLL_I_MISC, code);
    return 0.0;
  }
  const group *g = group_of(deal, groupno);
  if (!g || !block) return 0.0;
  const mb *b = block;
  const group_run &r = g->run;
  switch (code) {
  case CMO_COLL_I_TOTAL: {
    // Shortfalls come off once for the whole query, whatever the lag. TOTSHORT reads the same
    // vector without that deduction or the carried-in amount.
    double t = vect_or_zero(deal, b->mb_vinterest, lag) - shortfalls(g);
    // carried_in needs a vector to read, hence the test, although the line above accepts a missing
    // one.
    if (b->mb_vinterest) t += carried_in(deal, b->mb_vinterest, lag, g->gp_carryin_int);
    return t;
  }
  case CMO_COLL_I_COUPON: return coupon(deal, lag, b);
  case CMO_COLL_I_SHORTFALLS: return shortfalls(g);
  case CMO_COLL_I_PREPAYPENALTY_POINTS: return vect_or_zero(deal, b->mb_vprepaypenalty_points, lag);
  case CMO_COLL_I_PREPAYPENALTY_YM:
    // The yield part is not stored; it is the whole penalty less the points: 80 in total with 30
    // of points gives 50.
    return vect_or_zero(deal, b->mb_vprepaypenalty, lag) -
           vect_or_zero(deal, b->mb_vprepaypenalty_points, lag);
  case CMO_COLL_I_PREPAYPENALTY: return vect_or_zero(deal, b->mb_vprepaypenalty, lag);
  case CMO_COLL_I_TOTSHORT: return vect_or_zero(deal, b->mb_vinterest, lag);
  case CMO_COLL_I_NEGAM: return vect_or_zero(deal, r.GP_vnegam, lag);
  case CMO_COLL_I_DEFERINT: return vect_or_zero(deal, b->mb_vdeferint, lag);
  case CMO_COLL_I_DEFINTBAL: return vect_or_zero(deal, b->mb_vdefintbal, lag);
  case CMO_COLL_I_ACCRUED_UNPAID_INT:
    // This is a running balance, so adding up periods would count it more than once; a summing lag
    // reads the current cell instead.
    return vect_or_zero(deal, b->mb_vaccrued_unpaid_int, lag > 0 ? 0 : lag);
  case CMO_COLL_I_LOSSINT: return vect_or_zero(deal, b->mb_vlossinterest, lag);
  case CMO_COLL_I_BLNEXTFEE: return vect_or_zero(deal, r.GP_vblnext_fee, lag);
  case CMO_COLL_I_MASTTRUST_FEE: {
    double v = 0.0;
    // An override replaces both fees together; otherwise the two are computed for the current
    // period, whatever the lag.
    if (cm_coll_i_misc_override(deal, g, code, &v)) return v;
    return cm_coll_masttrust_fee(deal, groupno, 1, CMO_FEE_MASTER_SERV) +
           cm_coll_masttrust_fee(deal, groupno, 1, CMO_FEE_TRUSTEE);
  }
  case CMO_COLL_I_UNMODIFIED: return unmodified(deal, g, lag, b);
  default: return interest_override(deal, g, code);
  }
}

double cm_coll_i_misc(cmop deal, int32_t code, int32_t groupno, int32_t lag) {
  const group *g = group_of(deal, groupno);
  return g ? cm_coll_i_misc_mb(deal, code, groupno, lag, &g->run.gp_mb) : 0.0;
}

double cm_coll_int(cmop deal, int32_t groupno, int32_t lag) {
  return cm_coll_i_misc(deal, CMO_COLL_I_TOTAL, groupno, lag);
}

double cm_coll_negam(cmop deal, int32_t groupno) {
  return cm_coll_i_misc(deal, CMO_COLL_I_NEGAM, groupno, 0);
}

int cm_set_coll_p_misc_mb(cmop deal, int32_t code, int32_t groupno, double value, mb *block) {
  group *g = group_of(deal, groupno);
  if (!g || !block) return 0;
  const int32_t p = curper(deal);
  // Checked before anything is read or written, because the cell is indexed directly below.
  if (p < 0 || p >= period_cells(deal)) return 0;
  // Adding the difference keeps the item's other parts in place. The present value is read at lag
  // 0, since only one cell is changed.
  const double diff = value - cm_coll_p_misc_mb(deal, code, groupno, 0, block);
  auto add = [&](double *v) {
    if (v) v[p] += diff;
  };
  switch (code) {
  case CMO_COLL_P_SCHEDULED:
    // Total principal moves with the scheduled part, so the prepaid remainder stays the same:
    // raising scheduled from 100 to 130 adds 30 to both vectors.
    add(block->mb_vschedprincipal);
    add(block->mb_vprincipal);
    return 1;
  case CMO_COLL_P_PREPAID: add(block->mb_vprincipal); return 1;
  case CMO_COLL_P_LIQUIDATED: add(block->mb_vlossprincipal); return 1;
  case CMO_COLL_P_RECOVERED:
    // Recoveries are also part of total principal, so both vectors move and the prepaid amount is
    // unaffected.
    add(block->mb_vrecovprincipal);
    add(block->mb_vprincipal);
    return 1;
  default: break;
  }
  if (code < kFirstOverride || code > CMO_COLL_P_NET_LOSS_ADD) return 0;
  double *v = p_override(g, code);
  if (!v) {
    // Only these two codes get a vector on demand; for codes 13 to 15 the set is refused unless
    // the group already has one.
    if (code != CMO_COLL_P_REC_PREVLOSS && code != CMO_COLL_P_NET_LOSS_ADD) return 0;
    v = cm_coll_p_misc_alloc(deal, g, code);
  }
  // An unset cell takes the value itself, because adding a difference to -1e20 would lose it.
  v[p] = v[p] == kUnset ? value : v[p] + diff;
  return 1;
}

int cm_set_coll_i_misc_mb(cmop deal, int32_t code, int32_t groupno, double value, mb *block) {
  if (!group_of(deal, groupno) || !block) return 0;
  const int32_t p = curper(deal);
  if (p < 0 || p >= period_cells(deal)) return 0;
  double *v = code == CMO_COLL_I_TOTAL     ? block->mb_vinterest
              : code == CMO_COLL_I_LOSSINT ? block->mb_vlossinterest
                                           : nullptr;
  // Total and lost interest are the only items that can be set, and only when their vector exists.
  if (!v) return 0;
  // With 1000 in the cell and shortfalls of 40 the item reads 960; setting it to 980 adds 20, so
  // the cell becomes 1020 and the item then reads 980.
  v[p] += value - cm_coll_i_misc_mb(deal, code, groupno, 0, block);
  return 1;
}

double cm_coll_cf(cmop deal, int32_t groupno, int32_t lag) {
  const group *g = group_of(deal, groupno);
  if (!g || !g->run.gp_mb.mb_vcashflow) return 0.0;
  const double *v = g->run.gp_mb.mb_vcashflow;
  // The carried-in part is 0 unless the query is summed in the first distribution period.
  return cm_coll_vectval(deal, v, curper(deal), lag) + carried_in(deal, v, lag, g->gp_carryin_cash);
}

void cm_set_coll_cf(cmop deal, int32_t groupno, double value) {
  group *g = group_of(deal, groupno);
  const int32_t p = curper(deal);
  if (!g || !g->run.gp_mb.mb_vcashflow || p < 0 || p >= period_cells(deal)) return;
  double &cell = g->run.gp_mb.mb_vcashflow[p];
  // Must come before the cell is overwritten, since the total moves by new less old.
  deal->coll_cash_total += value - cell;
  cell = value;
}

double cm_grp_cash(cmop deal, int32_t groupno, double *out) {
  // A default that the later steps replace; it is what the caller keeps for group 0 or when the
  // group is not found.
  if (out) *out = deal->reinv_income;
  if (groupno == 0) return deal->coll_cash_total;
  group *g = group_of(deal, groupno);
  if (!g) return 0.0;
  // Both this and the servicing fee below use lag 1, so the cash covers the whole distribution
  // period.
  double cash = cm_coll_cf(deal, groupno, 1) - g->gp_expense_amt;
  if (deal->servfee_in_cash) cash += cm_coll_serv_fee(deal, groupno, 1, 1);
  // Accumulated and period income, their own extra amounts; fixed on first use in the period.
  double *reinv = g->gp_reinv_vals;
  // A nonzero first value means the income was already computed, so it is reused even if the cash
  // has changed since.
  if (reinv[0] != 0.0) {
    if (out) *out = reinv[0];
    return cash + reinv[0];
  }
  // Nothing is stored on this path, so a later call can still compute the income once there is
  // some to allocate.
  if (cm_period_run(deal).reinvest.cf_reinv_to_alloc == 0.0) {
    if (out) *out = 0.0;
    return cash;
  }
  // Income is earned on cash before any income is added: 10,000 at a rate of 0.002 with an extra 5
  // gives 25, and the function returns 10,025.
  reinv[0] = cash * deal->reinv_rates[0] + reinv[2];
  reinv[1] = cash * deal->reinv_rates[1] + reinv[3];
  cash += reinv[0];
  if (reinv[0] == 0.0) reinv[0] = 1e-20; // computed: later calls add it instead
  if (out) *out = reinv[0];
  return cash;
}

double cm_coll_rmtg_misc(cmop deal, int32_t item, int32_t groupno, int32_t lag) {
  const group *g = group_of(deal, groupno);
  if (!g || item < 0 || item >= CMO_GP_NRML || !g->run.GP_vrml[item]) return 0.0;
  constexpr int32_t kMaxClaim = 4, kAvailableLoc = 6; // balances: MAX_CLAIM_AMT to AVAILABLE_LOC
  const bool balance = item >= kMaxClaim && item <= kAvailableLoc;
  // Balances are read at the current period whatever the lag, since a sum of balances has no
  // meaning; the other items follow the lag.
  return cm_coll_vectval(deal, g->run.GP_vrml[item], curper(deal), balance ? 0 : lag);
}

double cm_coll_stl_misc(cmop deal, int32_t item, int32_t groupno, int32_t lag) {
  const group *g = group_of(deal, groupno);
  if (!g || item < 0 || item >= CMO_GP_NSTL || !g->run.GP_vstl[item]) return 0.0;
  const double *v = g->run.GP_vstl[item];
  constexpr int32_t kAccumDeferint = 0, kNUnits = 7; // balances among the student-loan items
  if (item == kAccumDeferint || item == kNUnits) {
    // Before the first period the opening balance is cell 0, read directly so that the history
    // cells are not used.
    if (curper(deal) < 1) return v[0];
    // Only the summing lag 1 is turned into a single-cell read; look-back lags still apply to
    // these balances.
    if (lag == 1) lag = 0;
  }
  return cm_coll_vectval(deal, v, curper(deal), lag);
}
