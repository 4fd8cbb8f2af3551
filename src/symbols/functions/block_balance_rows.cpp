// The block functions of balances and class measures: balances of blocks and classes (original,
// current, previous, supported, notional, without interest paid in kind), the classes' shares of
// the deal and of their parents, and their cash, allocation shortfall and excess subordination.
#include <algorithm>
#include <cmath>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/lookups.h"
#include "deal/items/tolerances.h"
#include "parser/front/tolerance_values.h"
#include "deal/runstate/engine_services.h"
#include "symbols/functions/block_family.h"
#include "symbols/functions/block_rows.h"

namespace {

// The notional kind of a block whose balance a notional-balance formula defines, and of a class
// whose notional balance the rules keep (NOTIONAL_WITH_RULES).
constexpr uint8_t kFormulaNotional = 5;
constexpr int8_t kRulesNotionalClass = 4;
// Balances at or below this (the deal's, the root class's) give no percentage.
constexpr double kPctBase = 0.01;
// SHORTFALL_EARN_INT AS_BALANCE: the class pays its interest shortfalls in kind.
constexpr uint8_t kEarnAsBalance = 4;
// The period's excess subordination waits to be worked out (excess_sub_mode), as the
// collateral item EXCESS_SUB_AMT reads it.
constexpr uint8_t kExcessSubToWorkOut = 1;

const char kExcessSubWithoutAlloc[] = "EXCESS_SUB_AMT used but no EXCESS_SUB_AMT allocation";

// BBAL of a block: its current balance. A block whose notional balance a formula defines reads
// the balance of its optimal-interest calculation in the periods of the run in which it pays,
// which is not built.
double block_bbal(blk_call &call, blkp b) {
  cmop deal = call.deal;
  if (b->blk_notional == kFormulaNotional && (b->blk_notional_begin || b->blk_notional_end) &&
      deal->clock.startper <= deal->curper && blk_pays_now(deal, call.row, b))
    cm_not_supported(deal, "BBAL of a block with a notional-balance formula",
                     cm_longname(&b->blk_trp->t_name));
  return b->blk_curbal;
}

// Whether a class argument must have its member list.
enum class blk_members : bool { any, needed };

// The rows of one class-or-block shape: the class's own figure for a class argument (a class
// number negated), the block's own for a block; 0 after a failed lookup.
template <typename C, typename B>
double class_or_block(blk_call &call, int32_t a, blk_members members, C of_class, B of_block) {
  if (a < 0) {
    classp c = members == blk_members::needed ? blk_full_class_arg(call.deal, call.row, a)
                                              : blk_class_arg(call.deal, a);
    return c ? of_class(c) : 0.0;
  }
  blkp b = blk_block_arg(call.deal, a);
  return b ? of_block(b) : 0.0;
}

double orig_bbal(blk_call &call, int32_t a) {
  return class_or_block(
      call, a, blk_members::needed, [](const cmo_class *c) { return c->class_origbal; },
      [](const block *b) { return b->blk_origbal; });
}

double bbal(blk_call &call, int32_t a) {
  if (a < 0) blk_raise_mark(call.deal->items.blk_value_flag); // a class balance
  return class_or_block(
      call, a, blk_members::needed, [](const cmo_class *c) { return c->class_curbal; },
      [&call](blkp b) { return block_bbal(call, b); });
}

// A class pays its interest shortfalls in kind when it earns interest on them AS_BALANCE.
bool class_pays_in_kind(const cmo_class *c) {
  return c && c->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] == kEarnAsBalance;
}

// A tranche pays in kind when the class of its first block does.
bool cm_tranche_can_pik(cmop deal, const tranche *t) {
  if (!t || !t->t_blocks) return false;
  const block *first = t->t_blocks->blk;
  if (!first && t->t_blocks->blk_no >= 1 && t->t_blocks->blk_no <= deal->items.cmo_nblocks)
    first = cmo_blockno_p(deal, t->t_blocks->blk_no);
  return first && class_pays_in_kind(first->blk_classp);
}

double bbal_nopik(blk_call &call, int32_t a) {
  const double balance = blk_row_alone(call.deal, kBlkBbal, a);
  bool pik = false;
  if (a < 0) pik = class_pays_in_kind(blk_class_arg(call.deal, a));
  else if (blkp b = blk_block_arg(call.deal, a)) pik = cm_tranche_can_pik(call.deal, b->blk_trp);
  if (!pik) return balance;
  return std::max(0.0, balance - blk_row_alone(call.deal, kBlkIntshortAccum, a));
}

// A block is not supported when it is marked so or left out of credit support (flag bit 0:
// notional blocks, EXCLUDE_FROM_CREDSUPP).
bool block_not_supported(const block *b) {
  return b->blk_no_support_bal != 0 || (b->blk_flags & 1);
}

double supported_bbal(blk_call &call, int32_t a) {
  return class_or_block(
      call, a, blk_members::any, [](const cmo_class *c) { return c->class_support_curbal; },
      [&](const block *b) {
        return block_not_supported(b) ? 0.0 : blk_row_alone(call.deal, kBlkBbalNopik, a);
      });
}

double orig_supported_bbal(blk_call &call, int32_t a) {
  return class_or_block(
      call, a, blk_members::any, [](const cmo_class *c) { return c->class_support_origbal; },
      [&](const block *b) {
        return block_not_supported(b) ? 0.0 : blk_row_alone(call.deal, kBlkOrigBbal, a);
      });
}

// 100 times the part over the whole, 0 when the whole is not above 0.01.
double pct_of(double part, double whole) { return whole > kPctBase ? 100.0 * part / whole : 0.0; }

double root_curbal(cmop deal) {
  const cmo_class *root = deal->items.cmo_root_classp;
  return root ? root->class_curbal : 0.0;
}

double orig_dbal_pct(blk_call &call, int32_t a) {
  classp c = cmsymbl_class_chk(call.deal, call.row, a);
  return c ? pct_of(c->class_origbal, call.deal->clock.bal_totals.deal_orig_bal) : 0.0;
}

double dbal_pct(blk_call &call, int32_t a) {
  classp c = cmsymbl_class_chk(call.deal, call.row, a);
  return c ? pct_of(c->class_curbal, root_curbal(call.deal)) : 0.0;
}

// The value cut (toward zero) to `decimals` places, -15 .. 15.
double dbl_truncate(double v, int32_t decimals) {
  decimals = std::clamp(decimals, -15, 15);
  const double scale = std::pow(10.0, decimals);
  return std::trunc(v * scale) / scale;
}

// 1 when the class holds a larger part of the deal now than at issue. With a decimals argument
// the original part is cut to that many places; without one the deal's SUB_SHARE tolerance is
// added to the original part. The first argument decides the call.
double exceed_orig_pct(blk_call &call, int32_t a) {
  call.stop = true;
  classp c = cmsymbl_class_chk(call.deal, call.row, a);
  if (!c) return 0.0;
  const cmo_class *root = call.deal->items.cmo_root_classp;
  const double cur = pct_of(c->class_curbal, root_curbal(call.deal));
  double orig = pct_of(c->class_origbal, root ? root->class_origbal : 0.0);
  if (call.nargs == 2) orig = dbl_truncate(orig, static_cast<int32_t>(call.args[call.nargs - 1]));
  else orig += cm_deal_tolerance(call.deal, CMO_TOL_SUB_SHARE);
  return orig < cur ? 1.0 : 0.0;
}

double share(blk_call &call, int32_t a) {
  classp c = cmsymbl_class_chk(call.deal, call.row, a);
  if (!c) return 0.0;
  const cmo_class *parent = c->class_parent;
  if (!parent || !(parent->class_curbal > c->class_curbal)) return 1.0;
  return c->class_curbal / parent->class_curbal;
}

double nothing(blk_call &, int32_t) { return 0.0; }

double alloc_shortfall(blk_call &call, int32_t a) {
  classp c = cmsymbl_class_chk(call.deal, call.row, a);
  return c ? c->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION] : 0.0;
}

// An EXCESS_SUB_AMT allocation not yet worked out for the period is worked out (as the
// collateral item EXCESS_SUB_AMT does) before a class's state is read.
double has_excess_sub(blk_call &call, int32_t a) {
  classp c = cmsymbl_class_chk(call.deal, call.row, a);
  if (!c) return 0.0;
  if (call.deal->excess_sub_mode == kExcessSubToWorkOut) {
    const auto calc = cm_engine_services_table().calc_excess_sub_amt;
    if (!calc) {
      cm_not_supported(call.deal, "Excess subordination", "HAS_EXCESS_SUB");
      return 0.0;
    }
    calc(call.deal);
  }
  return c->class_excess.class_excess_sub_state != CMO_EXCESS_SUB_NONE ? 1.0 : 0.0;
}

// PDA: the principal allocated to the class for the period (its principal distribution
// amount), as far as its cash account can pay it.
double pda(blk_call &call, int32_t a) {
  classp c = cmsymbl_class_chk(call.deal, call.row, a);
  return c ? std::min(c->class_alloc_princ, c->class_account) : 0.0;
}

// OPTIMAL_PRINCPMT: the class's optimal principal payment of the period, its entitlement
// (`class_alloc_princ_sum`, the figure the bond records post as OPTIMALPRINCIPAL): what the
// period's allocations, paybacks and waterfall moves gave it, before any cash account caps it
// (unlike PDA).
double optimal_princpmt(blk_call &call, int32_t a) {
  classp c = cmsymbl_class_chk(call.deal, call.row, a);
  return c ? c->class_pay.class_alloc_princ_sum : 0.0;
}

double cash_account(blk_call &call, int32_t a) {
  classp c = cmsymbl_class_chk(call.deal, call.row, a);
  return c ? c->class_account : 0.0;
}

double excess_sub_amt(blk_call &call, int32_t a) {
  classp c = cmsymbl_class_chk(call.deal, call.row, a);
  const double v = c ? cmsymbl_class_excess_sub_amt(call.deal, c) : 0.0;
  if (!call.deal->sect.cmo_has_excess_sub_alloc)
    cm_graded_errdief(call.deal, CMO_ERRCHK_MODERATE, "%s", kExcessSubWithoutAlloc);
  return v;
}

double blockno(blk_call &, int32_t a) { return a; }

// NOTIONAL_BBAL: a class whose rules keep its notional balance reads that, others their
// current balance; a block its current balance.
double notional_bbal(blk_call &call, int32_t a) {
  return class_or_block(
      call, a, blk_members::any,
      [](const cmo_class *c) {
        return c->class_notional_kind == kRulesNotionalClass ? c->class_notional_bal
                                                              : c->class_curbal;
      },
      [](const block *b) { return b->blk_curbal; });
}

double prev_bbal(blk_call &call, int32_t a) {
  return class_or_block(
      call, a, blk_members::needed, [](const cmo_class *c) { return c->class_begbal; },
      [](const block *b) { return b->blk_begbal; });
}

} // namespace

double cmsymbl_class_excess_sub_amt(cmop deal, const cmo_class *c) {
  if (c->class_excess.class_excess_sub_state == CMO_EXCESS_SUB_COLLECTED)
    return c->class_excess.class_excess_sub_amt;
  double sum = 0.0;
  for (int32_t i = 0; i < c->class_nsub && c->class_vsub; ++i)
    if (c->class_vsub[i]) sum += cmsymbl_class_excess_sub_amt(deal, c->class_vsub[i]);
  return sum;
}

const blk_row blk_balance_rows[] = {
    {0, orig_bbal, kBlkT1, blk_combine::add},
    {1, bbal, kBlkT1, blk_combine::add},
    {2, bbal_nopik, kBlkT1, blk_combine::add},
    {3, supported_bbal, 0.0, blk_combine::add},
    {4, orig_supported_bbal, 0.0, blk_combine::add},
    {8, orig_dbal_pct, 0.0, blk_combine::add},
    {9, dbal_pct, 0.0, blk_combine::add, kBlkMarkBal},
    {10, pda, kBlkT2, blk_combine::add, kBlkMarkPay},
    {11, exceed_orig_pct, 0.0, blk_combine::add, kBlkMarkBal},
    {14, optimal_princpmt, kBlkT2, blk_combine::add, kBlkMarkPay},
    {16, share, 0.0, blk_combine::add, kBlkMarkBal},
    {21, nothing, 0.0, blk_combine::add},
    {22, alloc_shortfall, kBlkT2, blk_combine::add},
    {23, has_excess_sub, 0.0, blk_combine::add, kBlkMarkPay},
    {24, blockno, 0.0, blk_combine::set},
    {26, cash_account, kBlkT2, blk_combine::add, kBlkMarkPay},
    {37, excess_sub_amt, kBlkT1, blk_combine::add},
    {38, notional_bbal, kBlkT1, blk_combine::add},
    {51, prev_bbal, kBlkT1, blk_combine::add},
    {-1, nullptr, 0.0, blk_combine::add},
};
