// The distribution of an optional redemption's proceeds (see optredeem_distribution.h).
#include "payment/redemption/optredeem_distribution.h"

#include <algorithm>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/credits.h"
#include "deal/items/entity_names.h"
#include "deal/items/irr_records.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/collateral/partial_groups.h"
#include "parser/front/tolerance_values.h"
#include "payment/classes/block_maturity_payment.h"
#include "payment/classes/irr_surplus.h"
#include "payment/enhancement/credit_funds.h"
#include "payment/interest/block_earnings.h"
#include "payment/interest/block_interest.h"
#include "payment/period/period_services.h"
#include "payment/redemption/optredeem_conditions.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/support/class_tree_refresh.h"
#include "payment/writedowns/block_writedown.h"
#include "payment/writedowns/writedown_state.h"
#include "util/error_record.h"

// The date prints with %ld, so the call has to cast it to long.
const char CMO_MSG_OPTR_PRICE_SHORT[] =
    "OPTREDEEM \"%s\" executed on %ld: price paid ($%.2f) not enough to cover distr to tranches "
    "($%.2f)";
const char CMO_MSG_OPTR_DEAL_NOT_PAID[] =
    "DEAL redeemed by OPTREDEEM \"%s\", but tranche %s not paid down($%.2f)";
const char CMO_MSG_OPTR_GROUP_NOT_PAID[] =
    "%s redeemed by OPTREDEEM \"%s\", but tranche %s not paid down($%.2f)";
// The tranche name comes before the redemption's name here, the reverse of the deal message; the
// arguments at the call must keep that order.
const char CMO_MSG_OPTR_TRANCHE_NOT_PAID[] =
    "tranche %s SHOULD be redeemed by OPTREDEEM \"%s\", but balance not paid down($%.2f)";

namespace {

constexpr int32_t kDistrINone = 0;
constexpr int32_t kDistrIAccrue = 1;
constexpr int32_t kBalancesUnchanged = 99; // accrual-day count mode: block flags left alone
constexpr double kPaidDownTolerance = 0.01;
constexpr int8_t kAllNotional = 2; // t_notional_type: every block notional

// Hands out a reference, so each payment below draws down the deal's one running cash amount, and
// that amount can go below zero.
double &cash(cmop deal) { return deal->items.rules.run.cmo_deal_cash; }
bool traced(cmop deal) { return cm_dbg_window_open(deal) != 0; }
const char *name_of(const cmo_optredeem *o) { return cm_longname(&o->optr_name); }

std::string block_name(cmop deal, const block *b) {
  char buffer[CMO_BLOCK_NAME_SIZE] = {};
  cm_sprintf_block_name(deal, b->blk_no, buffer, sizeof buffer);
  return buffer;
}

// The blocks a distribution walks: the class's, or every block of the deal.
std::vector<blkp> blocks_of(cmop deal, classp c) {
  // Empty slots of the class are dropped here, so callers can use each pointer without a null
  // test.
  std::vector<blkp> out;
  if (c) {
    for (int16_t k = 0; k < c->class_nblocks; ++k)
      if (c->class_vblocks[k]) out.push_back(c->class_vblocks[k]);
  } else {
    for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) out.push_back(b);
  }
  return out;
}

// A block's maturity-balance rule is paid by the credit enhancement that covers it.
void pay_maturity_balance(cmop deal, blkp b) {
  if (b->blk_maturity_cover == CMO_MATURITY_COVERED) cm_pay_block_maturbal(deal, b);
}

// The accrual days a block carries over from elsewhere, which DISTR_I ACCRUE adds. Days are
// carried by blocks copied from others and by collateral pseudo-tranche blocks; the engine copies
// no block at run time and keeps pseudo-tranche blocks off the deal's block list, so every block
// a redemption pays carries none.
int32_t carried_accrual_days(const block *) { return 0; }

// Unpaid balances are written down only in a run with losses that is not a collateral-only run.
bool writes_off(cmop deal) { return deal->losses_flag && !cm_period_run(deal).onlycollat; }

// The additional interest of the targeted blocks for the period's accrual days.
void pay_additional_interest(cmop deal, optrp o) {
  if (o->distr_i != kDistrINone && o->distr_i != kDistrIAccrue) return;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (!cm_optredeem_block(deal, o, b)) continue;
    int32_t days = cm_count_block_ndays_accrue_int(
        deal, b, deal->curdate, cm_block_daycount_code(b, deal->curper), nullptr, kBalancesUnchanged);
    if (o->distr_i == kDistrIAccrue) days += carried_accrual_days(b);
    // A block with no accrual days, or a negative count, gets no additional interest.
    if (days <= 0) continue;
    const double x = cmo_calc_block_interest(deal, b, nullptr, 0.0, nullptr, b->blk_curbal, days,
                                             deal->curdate, deal->curper);
    // Additional interest of the period; the posting takes it with the block's interest paid.
    cm_block_wd(deal, b).xint_paid += x;
    b->blk_int_paid += x;
    // Only blocks that take writedowns draw on the cash; the others are paid without lowering it.
    // The amount is not capped by what is left, so the cash can turn negative here.
    if (cm_block_takes_writedowns(b)) cash(deal) -= x;
    if (traced(deal))
      cm_rule_trace(deal, "OPTREDEEM \"%s\": pay %s additional interest $%.2f\n", name_of(o),
                    block_name(deal, b).c_str(), x);
  }
}

// The non-notional balance of a class's blocks.
double funded_balance(const cmo_class *c) {
  double sum = 0.0;
  for (int16_t k = 0; k < c->class_nblocks; ++k)
    if (const blkp b = c->class_vblocks[k]; b && !b->blk_notional) sum += b->blk_curbal;
  return sum;
}

// The reserve a class tree keeps: a combine class keeps its members' funded balances by their
// weights, times its multiplier when above 0; any other tree keeps none.
double tree_reserve(const cmo_class *root) {
  // Members of 100 and 50 with weights 1.0 and 0.5 give 125, and a multiplier of 1.1 makes the
  // reserve 137.5. Without a weight list each member counts in full.
  if (root->class_ncombine <= 0 || !root->class_vcombine) return 0.0;
  double sum = 0.0;
  for (int16_t k = 0; k < root->class_ncombine; ++k)
    if (const cmo_class *m = root->class_vcombine[k])
      sum += funded_balance(m) * (root->class_vcombine_pct ? root->class_vcombine_pct[k] : 1.0);
  return root->class_balance_ratio > 0.0 ? sum * root->class_balance_ratio : sum;
}

void distribute_proceeds(cmop deal, optrp o) {
  const cmo_items &it = deal->items;
  // Without a class tree all targeted blocks of the deal share one payment ratio. With one, the
  // top classes are paid in their order, each from the cash the earlier ones left.
  if (!it.cmo_root_classp) {
    cm_optr_blocks(deal, o, nullptr, 1, 0.0);
    return;
  }
  for (int32_t i = 0; i < it.cmo_ntop_classes; ++i)
    if (classp root = it.cmo_vtop_classes[i]) cm_optr_proceeds_class(deal, o, root, tree_reserve(root));
}

// After the regular phase's distribution: a group or tranche redemption whose price fell short.
void check_price_covers(cmop deal, optrp o) {
  if (o->target_type == CMO_OPTR_TARGET_DEAL || !cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  // The allowed shortfall grows with the deal's original balance: a tolerance of 0.000001 on
  // 500,000,000 allows 500, so cash of -400 passes and -600 raises the message.
  const double limit = cm_deal_tolerance(deal, CMO_TOL_CLEANUP) * deal->clock.bal_totals.deal_orig_bal;
  if (cash(deal) >= -limit) return;
  const double price = o->price_p_paid + o->price_i_paid;
  // The cash is negative here, so subtracting it adds the shortfall to the price: a price of
  // 1,000,000 with cash of -600 reports 1,000,600 as the distribution.
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_OPTR_PRICE_SHORT, name_of(o),
                    static_cast<long>(deal->curdate), price, price - cash(deal));
}

// A tranche the paid-down check looks at: a bond with blocks that are not all notional.
bool checked_tranche(const tranche *t) {
  // Group checks rely on the test for blocks, because tranche_in_group answers true for a tranche
  // that has none.
  return t->t_kind == CMO_TK_ORDINARY && t->t_blocks && t->t_notional_type != kAllNotional;
}

// Every block of the tranche lies in the group.
bool tranche_in_group(cmop deal, tranche *t, int32_t groupno) {
  for (trblk *l = t->t_blocks; l; l = l->next) {
    blkp b = cmo_link_blockp(deal, l);
    if (b && !cm_group_is_in_groupX(deal, b->blk_groupno, groupno, 1)) return false;
  }
  return true;
}

std::string tranche_name(const tranche *t) { return cm_longname(&t->t_name); }

void check_deal_paiddown(cmop deal, optrp o, double tol, int32_t level) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (checked_tranche(t) && t->t_bal > tol)
      cm_graded_errdief(deal, level, CMO_MSG_OPTR_DEAL_NOT_PAID, name_of(o),
                        tranche_name(t).c_str(), t->t_bal);
}

void check_groups_paiddown(cmop deal, optrp o, double tol, int32_t level) {
  for (int32_t k = 0; k < cm_optr_ntargets(o); ++k) {
    const int32_t g = o->targets[k];
    // With partial groups in force a target group outside the list is not checked; group 0 is
    // checked in either case.
    if (g != 0 && cm_partial_groups_in_force(deal) && !cm_group_in_partial_groups_list(deal, g)) continue;
    for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
      if (checked_tranche(t) && t->t_bal > tol && tranche_in_group(deal, t, g))
        cm_graded_errdief(deal, level, CMO_MSG_OPTR_GROUP_NOT_PAID,
                          cm_entity_name(deal, CMO_ENTITY_GROUP, g).c_str(), name_of(o),
                          tranche_name(t).c_str(), t->t_bal);
  }
}

void check_tranches_paiddown(cmop deal, optrp o, double tol, int32_t level) {
  for (int32_t k = 0; k < cm_optr_ntargets(o); ++k) {
    // Tranches named as targets are checked whatever their kind or notional type, unlike in the
    // deal and group checks, and a number without a tranche is passed over.
    trp t = cmo_trancheno_p(deal, o->targets[k]);
    if (t && t->t_bal > tol)
      cm_graded_errdief(deal, level, CMO_MSG_OPTR_TRANCHE_NOT_PAID,
                        tranche_name(t).c_str(), name_of(o), t->t_bal);
  }
}

} // namespace

int32_t cm_optredeem_block(cmop deal, optrp o, blkp b) {
  const int32_t n = cm_optr_ntargets(o);
  switch (o->target_type) {
  case CMO_OPTR_TARGET_DEAL: return 1;
  case CMO_OPTR_TARGET_GROUP:
    // The first target group that contains the block decides. The block may still be refused
    // there, when partial groups are in force and its own group is neither 0 nor in the list.
    for (int32_t k = 0; k < n; ++k)
      if (cm_group_is_in_groupX(deal, b->blk_groupno, o->targets[k], 1))
        return !cm_partial_groups_in_force(deal) || b->blk_groupno == 0 ||
               cm_group_in_partial_groups_list(deal, b->blk_groupno);
    return 0;
  default:
    // A block is matched through its own tranche pointer, so one without a tranche is not
    // targeted.
    for (int32_t k = 0; k < n; ++k)
      if (b->blk_trp && b->blk_trp->t_trno == o->targets[k]) return 1;
    return 0;
  }
}

// Gathers the targeted blocks, works out one ratio for all of them, pays that share of each
// balance and then clears the balances. Without the limit the ratio is 1 and neither cash nor
// reserve is looked at.
void cm_optr_blocks(cmop deal, optrp o, classp c, int32_t limited, double reserve) {
  std::vector<blkp> targeted;
  for (blkp b : blocks_of(deal, c))
    if (cm_optredeem_block(deal, o, b)) targeted.push_back(b);
  double r = 1.0;
  if (limited) {
    double s1 = 0.0, s2 = 0.0;
    for (blkp b : targeted) {
      // Notional balances are not principal, so they must not enlarge the sums the ratio is taken
      // from.
      if (b->blk_notional) continue;
      s2 += b->blk_curbal;
      if (cm_block_takes_writedowns(b)) s1 += b->blk_curbal;
    }
    const double available = cash(deal);
    // Blocks that take writedowns set the ratio from the cash: 150 available against 200 owed pays
    // 0.75 of each, and no cash pays nothing. Without such blocks the cash is ignored and only the
    // part above the reserve is paid, so a balance of 100 with a reserve of 80 gives 0.2. When
    // balance and reserve are both 0 the first case applies, which avoids dividing by 0.
    if (s1 > 0.0) r = available >= s1 ? 1.0 : available > 0.0 ? available / s1 : 0.0;
    else r = s2 <= reserve ? 0.0 : (s2 - reserve) / s2;
  }
  for (blkp b : targeted) {
    if (!b->blk_notional && b->blk_curbal > 0.0) {
      const double x = b->blk_curbal * r;
      b->blk_prin_paid += x;
      if (cm_block_takes_writedowns(b)) cash(deal) -= x;
      if (traced(deal))
        cm_rule_trace(deal, "OPTREDEEM \"%s\": pay %s additional principal $%.2f\n", name_of(o),
                      block_name(deal, b).c_str(), x);
      // The paid part comes off first, so the maturity cover and the writedown start from the
      // unpaid remainder: a balance of 100 at a ratio of 0.75 leaves them 25.
      b->blk_curbal -= x;
      pay_maturity_balance(deal, b);
      if (writes_off(deal)) cm_writedown_block_to_0bal(deal, b);
    }
    // The balance ends at 0 even when only part was paid, and this also clears targeted notional
    // blocks, which skip the payment above.
    b->blk_curbal = 0.0;
  }
}

void cm_optr_proceeds_class(cmop deal, optrp o, classp c, double reserve) {
  // A leaf, or a tree with a reserve, is paid as one unit so that a single ratio covers all its
  // blocks. Otherwise the subclasses are paid one after another, and an earlier one can use up the
  // cash before a later one is reached. The reserve applies only at the top, since the recursion
  // passes 0.
  if (c->class_nsub == 0 || reserve != 0.0) {
    cm_optr_blocks(deal, o, c, 1, reserve);
    return;
  }
  for (int32_t k = 0; k < c->class_nsub; ++k)
    if (c->class_vsub[k]) cm_optr_proceeds_class(deal, o, c->class_vsub[k], 0.0);
}

void cm_optredeem_distr_rules(cmop deal, optrp o) {
  // A deal may have no main rule section, in which case a null block list is handed on.
  const paysect *main = deal->items.rules.main;
  cm_deal_period_services(deal).pay_block_princ(deal, 0, o->distr_p_section.c_str(),
                                                main ? main->ps_blocks : nullptr);
}

void cm_optredeem_distribute(cmop deal, optrp o, int32_t before) {
  // Interest goes first because it lowers the cash from which the proceeds ratio is then taken:
  // with 1,000 of cash and 40 of interest drawn from it, 960 is left for principal.
  pay_additional_interest(deal, o);
  switch (o->distr_p) {
  case CMO_OPTR_DISTR_PROCEEDS: distribute_proceeds(deal, o); break;
  // Par pays the targeted blocks in full whatever the cash, which can leave it negative; the price
  // check below measures that shortfall.
  case CMO_OPTR_DISTR_PAR: cm_optr_blocks(deal, o, nullptr, 0, 0.0); break;
  case CMO_OPTR_DISTR_RULES:
    if (traced(deal))
      cm_rule_trace(deal, "OPTREDEEM \"%s\": handling tranche distribution by payrules\n", name_of(o));
    cm_optredeem_distr_rules(deal, o);
    break;
  // No principal is paid here in this case; the choice is only traced.
  default:
    if (traced(deal))
      cm_rule_trace(deal, "OPTREDEEM \"%s\": handling tranche distribution by waterfall\n", name_of(o));
    break;
  }
  // A nonzero before ends the work here, so the price check, the surplus and the IRR payments run
  // only in the other phase.
  if (before) return;
  check_price_covers(deal, o);
  cm_pay_1per_surplus(deal);
  for (cmo_irr *irr = deal->items.irrs; irr; irr = irr->irr_next) cm_pay_1per_irr(deal, irr, 0);
}

// Closes out a whole-deal redemption, posts the blocks' amounts to the tranches and then checks
// that the targets are paid down. Group and tranche redemptions skip the close-out and return the
// posting's own answer.
int32_t cm_optr_pay_tranches(cmop deal, optrp o) {
  const bool whole_deal = o->target_type == CMO_OPTR_TARGET_DEAL;
  if (whole_deal) {
    if (writes_off(deal)) {
      for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
        if (!b->blk_notional) {
          // The maturity cover has to run while the block still has its balance, before the
          // writedown and the clearing below take it away.
          pay_maturity_balance(deal, b);
          cm_writedown_block_to_0bal(deal, b);
        }
        b->blk_curbal = 0.0;
      }
    }
    cm_credit_closeout(deal);
  }
  // The block balances have changed by now, so the class trees are refreshed before the posting
  // runs.
  if (deal->items.cmo_root_classp) cm_refresh_class_trees(deal, nullptr, CMO_REFRESH_CUR);
  const int32_t posted = cm_deal_period_services(deal).pay_tranches(deal);
  // This check reads t_bal, which is set when blocks are mapped to their tranches, so it must come
  // after the posting.
  cm_check_target_paiddown(deal, o);
  // The caller's setting that lets a run go on to the deal's terminate date after a whole-deal
  // redemption is not offered, so such a redemption always ends the run.
  return whole_deal ? 1 : posted;
}

void cm_check_target_paiddown(cmop deal, optrp o) {
  // A deal with a parent is checked only at the extended level, a deal of its own already at the
  // moderate one.
  const int32_t level = deal->parent ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_MODERATE;
  if (!cm_errchk_applies(deal, level)) return;
  double tol = kPaidDownTolerance;
  // This closing-schedule case raises the tolerance from 0.01 to 1000, so a remaining balance of
  // 900 passes here but would be reported otherwise.
  if (deal->closing_sched_case == 12) tol = std::max(tol, 1000.0);
  switch (o->target_type) {
  case CMO_OPTR_TARGET_DEAL: check_deal_paiddown(deal, o, tol, level); break;
  case CMO_OPTR_TARGET_GROUP: check_groups_paiddown(deal, o, tol, level); break;
  default: check_tranches_paiddown(deal, o, tol, level); break;
  }
}
