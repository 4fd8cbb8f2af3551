// The conditions of an optional redemption (see optredeem_conditions.h).
#include "payment/redemption/optredeem_conditions.h"

#include <memory>

#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "clock/tranche_balances.h"
#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_queries.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_balances.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "parser/collateral/partial_groups.h"
#include "parser/front/expr_eval.h"
#include "payment/forecasts/drs_forecast_list.h"

namespace {

// An expression counts as true only above this, so 0, tiny rounding noise and negative values are
// all false.
constexpr double kFormulaTrue = 1e-5;
constexpr double kLiveTranche = 0.0005;
constexpr double kRatioBase = 1e-9;
constexpr int8_t kPartlyNotional = 1;  // t_notional_type: some blocks notional
constexpr int32_t kBeginBalanceItem = 6; // principal item: the balance at the period's start
constexpr int32_t kPaymonthTranche = 1000;
// The slots of the balance totals: at issue, and current.
constexpr int32_t kIssueSlot = 0;
constexpr int32_t kCurrentSlot = 3;

// A base below 1e-9, negative ones included, gives 0 instead of a division by nearly nothing; 25
// over 100 gives 0.25.
double ratio(double current, double base) { return base < kRatioBase ? 0.0 : current / base; }

// The combined state of the test: -1 undecided, 0 false, 1 true.
struct condition_state {
  optrp o;
  // In report mode book() never sets done or failed, so no condition is skipped and each one given
  // gets its ratio filled.
  bool reporting;
  int32_t s = -1;
  bool done = false;   // the answer is known: ANY met one, or ALL failed one
  bool failed = false; // ALL failed one: the result is 0
};

// Books one condition's outcome.
void book(condition_state &st, bool holds) {
  // The value 1 asks for ALL conditions and every other value for ANY. Under ANY the outcomes
  // false, true move the state from -1 to 0 to 1; under ALL the outcomes true, false move it from
  // -1 to 1 to 0.
  const bool all = st.o->conditions_to_satisfy == 1;
  if (holds) {
    if (!all) {
      st.s = 1;
      if (!st.reporting) st.done = true;
    } else if (st.s < 0) {
      // Under ALL a condition that holds only lifts the undecided state. An earlier 0, which
      // report mode carries on past, must not turn back into 1.
      st.s = 1;
    }
    return;
  }
  if (!all) {
    // Under ANY a miss only settles the undecided state, so a 1 booked earlier stays.
    if (st.s < 0) st.s = 0;
    return;
  }
  st.s = 0;
  if (!st.reporting) st.done = st.failed = true;
}

// Whether some target of the redemption is still live.
bool live_target(cmop deal, optrp o) {
  const int32_t n = cm_optr_ntargets(o);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = o->targets[i];
    if (o->target_type == CMO_OPTR_TARGET_GROUP) {
      // Without partial groups in force every group target is live; with them, only a listed group
      // or group 0 is.
      if (!cm_partial_groups_in_force(deal) || cm_group_in_partial_groups_list(deal, x) || x == 0)
        return true;
    } else if (trp t = cmo_trancheno_p(deal, x)) {
      if (cm_calc_trbal(deal, t) >= kLiveTranche) return true;
    } else {
      // An unknown tranche number ends the search when the error call returns, so the targets
      // after it are not looked at.
      cm_tranche_errdieno(deal, x);
      return false;
    }
  }
  return false;
}

// A run that skips groups measures against group 0's reference balance at issue, which the
// group records do not keep.
void refuse_skipped_groups(cmop deal) {
  if (deal->grp.some_group_skipped)
    cm_not_supported(deal, "Reference balance at issue of a run that skips groups", "groups_skipped");
}

double deal_issue_balance(cmop deal) {
  refuse_skipped_groups(deal);
  return deal->clock.bal_totals.total[kIssueSlot];
}

// Group 0's collateral balance at issue.
double coll_issue_balance(cmop deal) {
  refuse_skipped_groups(deal);
  if (deal->has_student_loans)
    cm_not_supported(deal, "Capitalized interest of student loans", "get_capitalized_int");
  return cm_coll_orig_bal(deal, 0);
}

// The issue flag wins over begin, so a caller wanting the balance at issue can leave begin false.
// An empty list sums to 0.
double group_sum(cmop deal, const std::vector<int32_t> &groups, bool begin, bool issue) {
  double sum = 0.0;
  for (int32_t g : groups)
    sum += issue ? cm_coll_orig_bal(deal, g) : begin ? cm_coll_prev_bal(deal, g)
                                                     : cm_coll_bal_lagmon(deal, g, 0);
  return sum;
}

void tranche_sums(cmop deal, const std::vector<int32_t> &tranches, double &current, double &base) {
  current = base = 0.0;
  for (int32_t no : tranches) {
    trp t = cmo_trancheno_p(deal, no);
    if (!t) {
      cm_tranche_errdieno(deal, no);
      // A number without a tranche adds to neither sum, which keeps current and base over the same
      // set of tranches.
      continue;
    }
    current += cm_calc_trbal(deal, t);
    base += cm_tr_curbal(deal, t, 0, 1);
  }
}

// The balance-fraction conditions in their order, each only when given.
void fraction_conditions(cmop deal, condition_state &st, cmo_optr_report *report) {
  optrp o = st.o;
  const cmo_bal_totals &bt = deal->clock.bal_totals;
  // A negative fraction means the condition is not given, and the deal balance is computed only
  // when one of the two deal conditions needs it.
  const bool need_deal = o->deal_frac >= 0.0 || o->supported_deal_frac >= 0.0;
  const double deal_bal = need_deal ? cmo_calc_bals(deal, CMO_BALS_DEAL_PAIR, CMO_BALS_CURRENT, nullptr, nullptr) : 0.0;
  // Since bt is a reference, reading it after the cmo_calc_bals call picks up any totals that call
  // has stored; keep the two in this order.
  const double deal_unsupported = need_deal ? bt.unsupported[kCurrentSlot] : 0.0;
  if (!st.done && o->deal_frac >= 0.0) {
    const double base = deal_issue_balance(deal);
    // The base must be positive, or the condition fails. With a fraction of 0.10 and 500,000,000
    // at issue it holds from 50,000,000 downward.
    book(st, base > 0.0 && deal_bal <= o->deal_frac * base);
    if (report) report->deal_frac = ratio(deal_bal, base);
  }
  if (!st.done && o->supported_deal_frac >= 0.0) {
    const double base = deal_issue_balance(deal) - bt.unsupported[kIssueSlot];
    // The unsupported part leaves both sides of the comparison. With 500 at issue, 20 of it
    // unsupported, and 60 now, 12 of it unsupported, 48 is measured against 480, a ratio of 0.1.
    const double cur = deal_bal - deal_unsupported;
    book(st, cur <= o->supported_deal_frac * base);
    if (report) report->supported_deal_frac = ratio(cur, base);
  }
  // The first pass tests the current collateral balance and the second the balance at the period's
  // start, both against the same issue balance. They share one report field, so with both given
  // the second ratio is the one left there.
  for (int32_t begin = 0; begin < 2 && !st.done; ++begin) {
    const double f = begin ? o->begin_coll_frac : o->coll_frac;
    if (f < 0.0) continue;
    const double base = coll_issue_balance(deal);
    const double cur = begin ? cm_coll_p_misc(deal, kBeginBalanceItem, 0, 0) : cm_coll_bal_lagmon(deal, 0, 0);
    book(st, base > 0.0 && cur <= f * base);
    if (report) report->coll_frac = ratio(cur, base);
  }
  if (!st.done && !o->custom_frac_name.empty() && !st.reporting) {
    book(st, cm_eval_expr(deal, o->custom_frac_expr) <= o->custom_frac_limit);
  } else if (!st.done && !o->custom_frac_name.empty()) {
    // This branch runs only in report mode, where the report pointer is known to be set, so it is
    // used below without a test.
    const double v = cm_eval_expr(deal, o->custom_frac_expr);
    book(st, v <= o->custom_frac_limit);
    if (!report->custom_frac) report->custom_frac = std::make_unique<double>(0.0);
    *report->custom_frac = v;
  }
  if (!st.done && o->group_frac.given) {
    const cmo_optr_frac &f = o->group_frac;
    // The begin flag moves only the current side to the period's start; the base is the balance at
    // issue either way.
    const double cur = group_sum(deal, f.items, f.begin != 0, false);
    const double base = group_sum(deal, f.items, false, true);
    book(st, cur <= f.frac * base);
    if (report) report->group_frac = ratio(cur, base);
  }
  if (!st.done && o->tranche_frac.given) {
    double cur = 0.0, base = 0.0;
    tranche_sums(deal, o->tranche_frac.items, cur, base);
    book(st, cur <= o->tranche_frac.frac * base);
    if (report) report->tranche_frac = ratio(cur, base);
  }
}

} // namespace

double cm_calc_trbal(cmop deal, tranche *t) {
  // A tranche flagged as having no principal is measured by the plain sum of its blocks' balances,
  // without the links' shares.
  if (!t->t_no_principal) return cm_tr_curbal(deal, t, 1, 1);
  double sum = 0.0;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    blkp b = cmo_link_blockp(deal, l);
    if (b && !(b->blk_notional && t->t_notional_type == kPartlyNotional)) sum += b->blk_curbal;
  }
  return sum;
}

int32_t cm_optredeem_test_paymonth_only(cmop deal, optrp o) {
  if (o->paymonth_only == 1) return cm_is_payrule_per(deal, deal->curper, nullptr) != 0;
  // Values below 1000 other than 1 put no restriction on the period. From 1000 up the rest is the
  // tranche number, so 1027 means tranche 27.
  if (o->paymonth_only < kPaymonthTranche) return 1;
  const int32_t no = o->paymonth_only - kPaymonthTranche;
  trp t = cmo_trancheno_p(deal, no);
  if (!t) {
    cm_tranche_errdieno(deal, no);
    return 0;
  }
  for (trblk *l = t->t_blocks; l; l = l->next)
    if (blkp b = cmo_link_blockp(deal, l))
      if (cm_block_pays_int_in_per(deal, b, deal->curper, 0, CMO_OPTREDEEM_DUE_BIT)) return 1;
  return 0;
}

int32_t cm_optredeem_can_redeem(cmop deal, optrp o, cmo_optr_report *report, int32_t *triggered) {
  condition_state st{o, report != nullptr};
  *triggered = 0;
  // Report mode skips the payment-month test, so it can show ratios in periods where the
  // redemption itself could not run.
  if (!report && o->paymonth_only && !cm_optredeem_test_paymonth_only(deal, o)) return 0;
  if (o->target_type == CMO_OPTR_TARGET_DEAL) {
    // A whole-deal redemption already recorded for this period is not tested again.
    if (deal->clock.optredeem_per == deal->curper) return 0;
  } else if (!live_target(deal, o)) {
    return 0;
  }
  // A reset forecast of an earlier month may have moved the exercise date.
  int32_t date = o->date;
  if (deal->cmo_drf_list) cm_get_drs_info_optrw_date(deal, &date, deal->curper, o);
  // A date of 0 or less means none was given. The date is booked like the other conditions, so
  // under ANY it can settle the test alone.
  if (date > 0) book(st, deal->curdate >= date);
  if (!st.done) fraction_conditions(deal, st, report);
  if (st.failed) return 0;
  if (report) {
    report->status = o->when_expr ? 0 : st.s == 0 ? 1 : 2;
    *triggered = st.s;
    // The return value can be -1 here when nothing was booked, so a caller must not read every
    // nonzero answer as met.
    return st.s;
  }
  // The formula comes last and is not evaluated once ANY has been met.
  if (!st.done && o->when_expr) book(st, cm_eval_expr(deal, o->when_expr) > kFormulaTrue);
  if (st.failed) return 0;
  // With no condition booked at all the redemption does not happen.
  if (st.s < 0) st.s = 0;
  *triggered = st.s;
  // This formula is a further gate under both ANY and ALL. When it fails the answer is 0 while
  // triggered stays 1, which lets the caller tell the two cases apart.
  if (st.s == 1 && o->additional_expr) return cm_eval_expr(deal, o->additional_expr) > kFormulaTrue;
  return st.s;
}
