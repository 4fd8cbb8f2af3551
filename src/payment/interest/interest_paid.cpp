// Interest paid to blocks (see payment/interest/interest_paid.h).
#include "payment/interest/interest_paid.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "clock/tranche_balances.h"
#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_queries.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/not_supported.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/irr_records.h"
#include "deal/items/item_records.h"
#include "deal/threads/thread_access.h"
#include "parser/front/expr_eval.h"
#include "parser/front/tolerance_values.h"
#include "payment/interest/block_coupons.h"
#include "payment/interest/block_earnings.h"
#include "payment/period/bond_value.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/shortfalls.h"
#include "payment/support/class_tree_refresh.h"
#include "payment/support/deal_dating.h"
#include "util/calendar.h"
#include "util/payday_date.h"

namespace {

// A balance below this earns nothing.
constexpr double kNoBalance = 0.0005;
// INTSHORT_CAP 0 is kept as this marker, distinct from no cap.
constexpr double kIntshortCapZero = 1.234567e-14;
// Interest this small gives no INTSHORT_CAP amount.
constexpr double kInterestFloor = 5e-05;
// The trace's remark names a surplus or a shortfall beyond this.
constexpr double kRemarkBand = 0.01;
// A deal dated by intchk_date_b is checked from this date on (dated after the day before).
constexpr int32_t kCheckFromDateB = 20030716;
// The check runs for this value of intchk_kind alone; with another kind cm_collat_int_errchk
// returns without a word.
constexpr uint8_t kCheckKind = 2;
// Top mode treated like 0: both let the intchk_first test excuse the early periods.
constexpr uint8_t kTopModeFirstWindow = 5;
// The class-tree refresh the check needs.
constexpr int32_t kRefreshForCheck = 64;

// A bond block draws unless it is flagged not to, a pseudo block draws only when flagged to.
// pay_block_int and cm_rules_interest_due share this test, so the cash taken at once and the
// interest left to the rules cover the same blocks.
bool draws_interest(cmop deal, const block *b) {
  return cm_is_bond_block(deal, b) ? !b->b_int_not_drawn : b->b_pseudo_int_drawn != 0;
}

// A deal without a parent is its own top. The check reads its top mode here, so a child deal
// follows the setting of the outermost deal.
cmop top_deal(cmop deal) {
  while (deal->parent) deal = deal->parent;
  return deal;
}

void trace(cmop deal, const std::string &text) {
  cmo_dbg_io(deal, 0, const_cast<char *>(text.c_str()));
  cm_enter_or_expr(deal);
}

// The block's INTSHORT_CAP rate: its formula's value at the block's index dates (0 becomes the
// marker), else the value when positive.
double intshort_cap_rate(cmop deal, blkp b) {
  if (b->blk_intshort_cap_expr) {
    const cmo_block_need_dates dates(deal, b);
    const double rate = cm_eval_expr(deal, b->blk_intshort_cap_expr);
    // leave_due ignores rates that are not above 0, so a formula giving exactly 0 has to come back
    // as the tiny positive marker or it would read as no cap.
    return rate == 0.0 ? kIntshortCapZero : rate;
  }
  // Without a formula, a stored cap of 0 or less means no cap.
  return b->blk_intshort_cap > 0.0 ? b->blk_intshort_cap : 0.0;
}

void leave_due(cmop deal, blkp b, double interest) {
  b->blk_int_due = interest;
  const double rate = intshort_cap_rate(deal, b);
  if (rate > 0.0) {
    // The exact comparison holds because the marker is returned unchanged. It is stored as the
    // amount too, so a cap of zero stays distinct from an amount of 0.0.
    if (rate == kIntshortCapZero)
      b->b_intshort_capamt = kIntshortCapZero;
    else if (b->blk_period_int < kInterestFloor || b->blk_curcpn <= 0.0)
      b->b_intshort_capamt = 0.0;
    else
      b->b_intshort_capamt = b->blk_period_int * rate / b->blk_curcpn;
  }
  // Without a coupon-cap formula the full interest stays due.
  if (!b->blk_cpncap_expr) return;
  cm_calc_block_shortfall_couponcap(deal, b);
  double &fresh = b->blk_cur_shortfall[CMO_SHORTFALL_COUPONCAP];
  // Only a positive shortfall is accumulated and becomes the block's shortfall of the period.
  if (fresh > 0.0) {
    cm_calc_shortfalls_block(deal, nullptr, b, CMO_SHORTFALL_COUPONCAP, 1.0);
    b->blk_cpncap_short = fresh;
  }
  b->blk_int_due -= b->blk_cpncap_short;
}

void trace_block(cmop deal, blkp b, double interest, double balred_added) {
  const char *kind = !cm_is_bond_block(deal, b)      ? "pseudo"
                     : deal->intstep.pay_optimal_int ? "Optimal"
                                                     : "drawn";
  const double notional = cm_notional_blkbal2(deal, b, b->blk_notional ? 0 : 1, 1, 1, -1);
  std::string tail;
  char buf[200];
  const int32_t freq = b->blk_cur_stage->stage_freq;
  // The day count is mentioned only when it differs from 30 days a month: a stage_freq of 3
  // expects 90, so 91 is shown.
  if (b->b_ndays_accrue != 30 * freq) {
    std::snprintf(buf, sizeof buf, "\n     (%d days)", b->b_ndays_accrue);
    tail += buf;
  }
  if (balred_added != 0.0) {
    std::snprintf(buf, sizeof buf, "\n     Accum Int on BalRed portion: $ %.2f", balred_added);
    tail += buf;
  }
  const cmo_rate_reset &r = b->b_rate_reset;
  // A reset inside the accrual period splits it: with 30 days accrued and rr_days_old 10, the old
  // rate is shown for 10 days and the current coupon for 20.
  if (b->blk_float == 2 && r.rr_reset_date > 0 && r.rr_days_old != 0) {
    std::snprintf(buf, sizeof buf, "\n     Rate reset within accrual period %ld",
                  static_cast<long>(r.rr_reset_date));
    tail += buf;
    std::snprintf(buf, sizeof buf, "\n     %10.5f%% for %d days and %10.5f%% for %d days",
                  r.rr_old_rate, r.rr_days_old, b->blk_curcpn, b->b_ndays_accrue - r.rr_days_old);
    tail += buf;
  }
  std::string line(600, '\0');
  const int n = std::snprintf(line.data(), line.size(),
                              "iiii  %7s Interest %.100s: $%11.2f =%10.5f%% * $%14.2f%.200s\n",
                              dbgname_from_blockno(deal, b->blk_no).c_str(), kind, interest,
                              b->blk_curcpn, notional, tail.c_str());
  // snprintf returns the length it wanted, which may exceed the buffer. The clamp keeps at most
  // 599 characters, dropping the terminator, and turns an error's negative result into an empty
  // line.
  line.resize(static_cast<size_t>(std::clamp(n, 0, static_cast<int>(line.size()) - 1)));
  trace(deal, line);
}

// The IRR records' blocks accrue their interest into their balance.
void accrue_irr_blocks(cmop deal) {
  for (cmo_irr *irr = deal->items.irrs; irr; irr = irr->irr_next) {
    blkp b = &irr->irr_blk;
    // The stage has to be current before the next test, which looks at the stage's pay grid.
    if (b->blk_base_stage.stage_next) cmo_set_current_stagep(deal, b, deal->curdate, 1);
    if (!cm_block_int_per(deal, b, deal->curper)) continue;
    if (b->blk_curbal < kNoBalance) continue;
    // pay_block_int hands b_ndays_accrue to the earnings calculation, so the days must be counted
    // first.
    b->b_ndays_accrue = cm_count_block_ndays_accrue_int(
        deal, b, deal->curdate, cm_block_daycount_code(b, deal->curper), nullptr, 1);
    // Optimal 0 makes the call fill blk_int_paid, which is then added to the balance. Interest of
    // 2 on a balance of 100 leaves 102 and a principal payment of -2.
    pay_block_int(deal, b, 0);
    b->blk_curbal += b->blk_int_paid;
    b->blk_prin_paid = -b->blk_int_paid;
  }
}

void trace_totals(cmop deal, double cash_at_start) {
  const cmo_interest_step &s = deal->intstep;
  const double cash = deal->items.rules.run.cmo_deal_cash;
  // Positive when the collateral's interest exceeds what the bonds are owed after their coupon-cap
  // shortfall: 100 against 98 optimal less 1 short gives 3, a surplus.
  const double a = cm_coll_i_misc(deal, 1, 0, 1) - (s.bond_int_optimal - s.bond_cpcap_short);
  // True up to and including startper, where no earlier period of the run can be blamed for the
  // difference.
  const bool first = deal->curper - deal->clock.startper + 1 <= 1;
  const char *remark = "";
  if (a > kRemarkBand)
    remark = first ? "      Interest surplus should be expensed or exposes bad coupon calc.\n"
                   : "      Interest surplus should be expensed or bad princpay last period or "
                     "exposes bad coupon calc.\n";
  else if (a < -kRemarkBand)
    remark = first ? "      Interest shortfall exposes bad coupon calc.\n"
                   : "      Interest shortfall may be bad princpay last period or bad coupon "
                     "calc.\n";
  char line[800];
  std::snprintf(line, sizeof line,
                "iiii  Total bond interest = $ %.2f drawn,  $ %.2f optimal.\n      Collateral "
                "optimal interest minus optimal payment = $ %.2f,\n%.100s      Deal collection "
                "acct now holds $ %.2f\n",
                cash_at_start - cash, s.bond_int_optimal, a, remark, cash);
  trace(deal, line);
}

// The check's date rules and its skip switch.
bool check_dated(cmop deal) {
  // Deals with a dci_freq other than 1 must be dated after 20030715, that is from 20030716 on; a
  // dci_freq of 1 skips the date test.
  if (deal->clock.dci.dci_freq != 1 && !cm_deal_dated_after(deal, kCheckFromDateB - 1))
    return false;
  return deal->intstep.intchk_skip == 0;
}

double tolerance(cmop deal, const cmo_tolerance *rec, double fixed) {
  return rec ? cm_tolerance_val(deal, rec) : fixed;
}

}  // namespace

int32_t cm_block_int_per(cmop deal, blkp block, int32_t p) {
  if (block->blk_pay_at_payrule_dates) return cm_is_payrule_per(deal, p, nullptr) ? 1 : 0;
  return cm_block_pays_int_in_per(deal, block, p, 0, CMO_OPTREDEEM_DUE_BIT);
}

void pay_blocks_int(cmop deal, int32_t repeat) {
  cmo_interest_step &s = deal->intstep;
  // Taken before any block is paid, since pay_block_int lowers the account; the totals and the
  // check both need the earlier figure.
  const double cash_at_start = deal->items.rules.run.cmo_deal_cash;
  const bool traced = cm_dbg_window_open(deal) != 0;
  if (repeat == 0) {
    if (traced) {
      char line[120];
      std::snprintf(line, sizeof line, "iiii  Deal collection account holds $%12.2f\n",
                    cash_at_start);
      trace(deal, line);
    }
    s.bond_int_optimal = 0.0;
    s.bond_cpcap_short = 0.0;
  }
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    // A block in this state is not paid; its interest and coupon-cap periods are just stamped with
    // the current one.
    if (b->b_assoc_state == CMO_ASSOC_PAID_DOWN) {
      b->b_int_per = b->b_cpcap_per = deal->curper;
      continue;
    }
    // IRR blocks are left to accrue_irr_blocks, which walks the IRR records; paying them here as
    // well would count their interest twice.
    if (b->blk_trp && b->blk_trp->t_irrp) continue;
    if (cm_block_int_per(deal, b, deal->curper)) pay_block_int(deal, b, s.pay_optimal_int);
  }
  accrue_irr_blocks(deal);
  // Runs after the accrual so that a listed balance replaces the accrued one.
  if (s.irr_resets) cm_check_irrbal_resets(deal);
  if (repeat == 1) return;
  if (traced) trace_totals(deal, cash_at_start);
  if (cm_thread_get_cmoerrp(deal)->errchk_level >= 10) {
    cmo_error_checking_scope bracket(deal);
    cm_collat_int_errchk(deal, cash_at_start);
  }
}

void pay_block_int(cmop deal, blkp block, int32_t optimal) {
  double interest = cmo_earnings_on_block(deal, block, block->b_ndays_accrue, 1);
  block->b_beg_accr_bal = block->blk_accr_bal;
  double balred_added = 0.0;
  // The interest gathered on the balance reduction is paid along with the period's and then
  // zeroed, so a later call does not pay it again.
  if (block->blk_nonpay_balred == 1) {
    balred_added = block->b_balred_int_accum;
    interest += balred_added;
    block->b_balred_int_accum = 0.0;
  }
  if (optimal == 0) {
    // blk_int_paid is set either way; only a block that draws its interest lowers the account.
    if (draws_interest(deal, block)) deal->items.rules.run.cmo_deal_cash -= interest;
    block->blk_int_paid = interest;
    block->blk_int_due = 0.0;
  } else {
    leave_due(deal, block, interest);
  }
  if (cm_dbg_window_open(deal)) trace_block(deal, block, interest, balred_added);
  if (cm_is_bond_block(deal, block)) deal->intstep.bond_cpcap_short += block->blk_cpncap_short;
  block->b_int_aux = 0.0;
  block->blk_has_cur_nsints = 0;
  block->b_paydate = cm_date_with_payday(
      deal->curdate,
      cm_get_block_paydd(deal, block, cm_deal_paydate_to_curper(deal, deal->curdate)));
}

// Blocks paid in the drawn mode add nothing, because pay_block_int set their blk_int_due to 0.
double cm_rules_interest_due(cmop deal) {
  double due = 0.0;
  for (const block *b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (draws_interest(deal, b)) due += b->blk_int_due;
  return due;
}

void cm_collat_int_errchk(cmop deal, double cash_at_start) {
  const cmo_interest_step &s = deal->intstep;
  classp root = deal->items.cmo_root_classp;
  if (s.intchk_kind != kCheckKind || !root) return;
  if (!check_dated(deal)) return;
  if (deal->items.n_credits > 0 || deal->items.records.hedges) {
    cm_not_supported(deal, "Credit enhancement and hedge cash in the collection-account check",
                     "cm_collat_int_errchk");
    return;
  }
  // The root class's balance and interest are read just below, so the trees must be refreshed
  // first.
  cm_refresh_class_trees(deal, nullptr, kRefreshForCheck);
  // The class balance not covered by collateral, never negative: 1000 less 0 unsupported less 990
  // of collateral gives 10.
  const double unbacked = std::max(
      root->class_curbal - root->class_period.class_nosupp_int_bal - cm_coll_bal_lagmon(deal, 0, 0),
      0.0);
  // The better of two measures counts. Collateral interest 48 plus cap shortfall 1 gives 49, cash
  // 60 less 10 unbacked gives 50, so 50 plus int_cash_extra is available.
  const double available =
      std::max(cm_coll_i_misc(deal, 1, 0, 1) + s.bond_cpcap_short, cash_at_start - unbacked) +
      s.int_cash_extra;
  // The wider of the two tolerances applies, each from its record when there is one, else from its
  // fixed value.
  const double tol = std::max(tolerance(deal, deal->tol.cmo_tolerances[CMO_TOL_INTEREST],
                                        deal->tol.cmo_tolerance_defaults[CMO_TOL_INTEREST]),
                              tolerance(deal, s.int_short_tol, s.int_short_tol_value));
  const double due = root->class_period.class_bond_int;
  // A gap equal to the tolerance still passes: due 53 against 50 is reported with a tolerance of
  // 1, not with 3.
  if (due - available <= tol) return;
  const uint8_t topmode = top_deal(deal)->intstep.intchk_topmode;
  if (topmode == 0 || topmode == kTopModeFirstWindow) {
    // Payment dates up to and including intchk_first_date are excused.
    if (s.intchk_first == 1 && cm_curper_to_deal_paydate(deal, deal->curper) <= s.intchk_first_date)
      return;
  }
  char message[400];
  std::snprintf(message, sizeof message,
                "PAY_BLOCKS_INT: For deal %.200s $ %.2f insufficient collateral interest of %.2f "
                "to pay bonds interest of %.2f (tol $%.2f)",
                deal->deal_name.c_str(), due - available, available, due, tol);
  test_whole_loan_if_xxxx(deal, message, CMO_WLCHK_PLAIN_RUN | CMO_WLCHK_UNEXPLAINED, 0);
}

void cm_check_irrbal_resets(cmop deal) {
  if (!deal->intstep.irr_resets) return;
  // In period startper this is one month after latest_cdu_date, and one month more for each later
  // period.
  const int32_t date =
      addmo_yyyymmdd(deal->clock.latest_cdu_date, deal->curper - deal->clock.startper + 1);
  for (cmo_irr *irr = deal->items.irrs; irr; irr = irr->irr_next) {
    double balance = 0.0;
    const cmo_irr_bal *entry = cm_get_irrbal_from_addl_bal_list(deal, irr, date, &balance);
    // With no entry for the date the IRR keeps its balance and pay date.
    if (!entry) continue;
    irr->irr_blk.blk_curbal = balance;
    irr->irr_blk.b_paydate = entry->ib_date;
  }
}

// pay_block_int clears the flag, so the mark must follow the block's interest payment. It leaves
// the amounts alone, hence the zeroing here.
void cm_set_pb_has_cur_nsints(cmop, blkp block) {
  block->blk_has_cur_nsints = 1;
  std::fill(std::begin(block->blk_cur_nsints), std::end(block->blk_cur_nsints), 0.0);
}
