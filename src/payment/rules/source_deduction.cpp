// Taking payments out of the FROM sources (see source_deduction.h).
#include "payment/rules/source_deduction.h"

#include <algorithm>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/block_records.h"
#include "deal/items/lookups.h"
#include "parser/rules/rule_arg_read.h"
#include "payment/actions/hedge_pay.h"
#include "payment/classes/class_payments.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/credit_sources.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/nsint_totals.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/rule_arguments.h"
#include "payment/support/pay_rule_class.h"

const char CMO_MSG_SWAP_NEEDS_FROM[] = "Swap deal needs explicit FROM or SUBJECT rules";
const char CMO_MSG_EXCHANGE_NEEDS_SUBJ[] = "Payrule for EXCHANGE tranches need SUBJECT rules";
const char CMO_MSG_FROMBLK_KEY[] = "DEDUCT_FROM_CLASS: fromblk key";
const char CMO_MSG_DEDUCT_BAD_SUBACCOUNT[] = "DEDUCT_FROM_SOURCE: bad from:subaccount";
const char CMO_MSG_BAD_FROM_CLASS_LIST[] = "DEDUCT_FROM_SOURCE: bad from_class_list";
const char CMO_MSG_BAD_FROM_NSIS_LIST[] = "DEDUCT_FROM_SOURCE: bad from_nsis_list";

namespace {

constexpr double kNothing = 5e-5;    // a source below it is not used
constexpr double kUnlimited = 1e21;  // no source constrains the rule
constexpr int32_t kInterest = PRA_CODE_ARGKEY_FIRST + ARGKEY_INTEREST;
constexpr int32_t kBalance = PRA_CODE_ARGKEY_FIRST + ARGKEY_BALANCE;
constexpr int32_t kPrincipal = PRA_CODE_ARGKEY_FIRST + ARGKEY_PRINCIPAL;

// One deduction: what is still to take (a) and what was taken (t).
struct deduction {
  cmop deal;
  blkp block;
  int32_t kind;
  cmo_rule_run &run;
  cmo_rule_sources &src;
  double a = 0.0;
  double t = 0.0;
  double paid = 0.0; // the payment as asked, before any PAYOUT_PCT share

  // The amount capped by a source: under PAYOUT_PCT only its payout fraction may be used.
  double cap(double x, double source) const {
    return std::min(x, run.payout_pct_on ? source * run.payout_frac : source);
  }
  // Takes x: it is paid and no longer available to the rule.
  void take(double x) {
    t += x;
    a -= x;
    run.cmo_from_amt -= x;
  }
  bool class_block() const { return block && block->blk_classp; }
};

// NOWHERE; false when an error stopped the deduction.
bool from_nowhere(deduction &d) {
  if (d.run.cmo_from_amt == kUnlimited) {
    cm_errdie(d.deal, 0, nullptr,
              d.run.nowhere_default ? CMO_MSG_SWAP_NEEDS_FROM : CMO_MSG_EXCHANGE_NEEDS_SUBJ, "", "");
    return false;
  }
  double x = d.cap(d.cap(d.a, d.src.src_nowhere_amt), d.run.cmo_from_amt);
  limit_to_subacct(d.deal, x, -1, "Nowhere");
  d.src.src_nowhere_amt -= x;
  d.take(x);
  if (cm_dbg_window_open(d.deal)) cm_rule_trace(d.deal, "---- Paying $%.2f from NOWHERE\n", d.t);
  return true;
}

// The class an argument of a FROM CLASS section names; NULL for a percentage or another code.
classp arg_class(cmop deal, const prap *arg) {
  return arg->pra_code >= 1 && arg->pra_code <= deal->items.cmo_nclasses
             ? cm_resolve_classno(deal, arg->pra_code)
             : nullptr;
}

bool is_block_arg(cmop deal, const prap *arg) {
  return arg->pra_code >= 1 && arg->pra_code <= deal->items.cmo_nblocks;
}

bool is_subaccount(const prap *arg) {
  return arg->pra_code >= PRA_CODE_SYMVAR_FIRST && arg->pra_code < PRA_CODE_SYMVAR_FIRST + 10;
}

// The first argument of a FROM CLASS section after its leading subaccounts; NULL when an error
// (reported) stopped the deduction.
prap *class_section_start(cmop deal, prap *arg) {
  while (arg && is_subaccount(arg)) arg = arg->pra_next;
  if (!arg) cm_errdie(deal, 0, nullptr, CMO_MSG_DEDUCT_BAD_SUBACCOUNT, "", "");
  return arg;
}

// Takes up to y from one class of the section: its account, its NEGAM deposit (NEGAM), or
// nothing (a class payment not charged to class accounts).
double take_from_class(deduction &d, classp c, prap *arg, double y) {
  if (d.kind == CMO_DEDUCT_NEGAM) {
    c->class_negam_avail -= y;
    if (cm_dbg_window_open(d.deal))
      cm_rule_trace(d.deal,
                    "---- Deducted $%.2f from class (\"%s\") NEGAM avail, NEGAM avail = $%.2f\n",
                    y, cm_longname(&c->class_name), c->class_negam_avail);
  } else if (d.kind != CMO_DEDUCT_CLASS_UNCHARGED) {
    y = std::min(y, arg->pra_dblval);
    c->class_account -= y;
    cm_trace_class_deducted(d.deal, y, c);
  }
  arg->pra_dblval -= y;
  d.src.src_class_account -= y;
  d.take(y);
  return y;
}

// A FROM CLASS source: each section gives its share of the amount, each of its classes up to
// its own share; false when an error stopped the deduction.
bool from_class(deduction &d) {
  double x = d.cap(d.a, d.src.src_class_account);
  limit_to_subacct(d.deal, x, -1, "Class");
  const double r = x / d.src.src_class_account;
  const prp *clause = d.src.src_class_clause;
  for (int32_t s = 0; s < clause->pr_nsegs; ++s) {
    prap *first = class_section_start(d.deal, cm_clause_section(clause, s));
    if (!first) return false;
    double q = 0.0;
    bool any = false;
    for (const prap *arg = first; arg; arg = arg->pra_next)
      if (arg_class(d.deal, arg)) {
        q += arg->pra_dblval;
        any = true;
      }
    if (!any) {
      cm_errdie(d.deal, 0, nullptr, CMO_MSG_BAD_FROM_CLASS_LIST, "", "");
      return false;
    }
    q *= r;
    for (prap *arg = first; arg; arg = arg->pra_next) {
      const classp c = arg_class(d.deal, arg);
      if (c) q -= take_from_class(d, c, arg, std::min(q, d.a));
    }
  }
  return true;
}

// The amount of a block that a FROM BLOCK source takes from; NULL for a bad key (reported).
double *block_amount(cmop deal, blkp b, int32_t what) {
  if (what == kInterest) return &b->blk_int_paid;
  if (what == kBalance) return &b->blk_curbal;
  if (what == kPrincipal) return &b->blk_prin_paid;
  cm_errdieno(deal, CMO_MSG_FROMBLK_KEY, what);
  return nullptr;
}

void from_blocks(deduction &d) {
  double x = d.cap(d.a, d.src.src_block_amt);
  for (const prap *arg = d.src.src_blocks; arg; arg = arg->pra_next) {
    const blkp b = pra_block(d.deal, arg->pra_code);
    double *amount = b ? block_amount(d.deal, b, d.src.src_what) : nullptr;
    if (!amount) return;
    double y = d.cap(x, *amount);
    limit_to_subacct(d.deal, y, -1, "BLOCK");
    *amount -= y;
    d.src.src_block_amt -= y;
    d.take(y);
    x -= y;
  }
}

// A bond value driven below 0 borrows from the accrual.
void settle_negative_bond_value(cmo_rule_run &run) {
  if (run.cmo_bv >= 0.0) return;
  const double sum = run.cmo_accrual + run.cmo_bv;
  if (sum < 0.0 && run.cmo_accrual > 0.0) {
    run.cmo_bv = sum;
    run.cmo_accrual = 0.0;
  } else if (sum >= 0.0) {
    run.cmo_accrual = sum;
    run.cmo_bv = 0.0;
  }
}

// False when an error stopped the deduction.
bool from_bond_value(deduction &d) {
  double x = d.a;
  if (d.kind == CMO_DEDUCT_RETURN_ACCRUAL && d.src.src_accrual >= kNothing)
    x = std::max(d.a - d.src.src_accrual * (d.run.payout_pct_on ? d.run.payout_frac : 1.0), 0.0);
  x = d.cap(x, d.src.src_bv);
  limit_to_subacct(d.deal, x, d.src.src_bv_subacct, "Bond Value");
  d.src.src_bv -= x;
  d.run.cmo_bv -= x;
  d.run.cmo_deal_cash -= x;
  d.take(x);
  if (d.kind == CMO_DEDUCT_PRINCIPAL && d.class_block()) {
    // The principal the block's class was allocated is paid by this much.
    classp c = d.block->blk_classp;
    c->class_alloc_princ = std::max(c->class_alloc_princ - x, 0.0);
  }
  settle_negative_bond_value(d.run);
  return true;
}

bool from_accrual(deduction &d) {
  double x = d.cap(d.a, d.src.src_accrual);
  if (d.src.src_accrual_subacct >= 0) limit_to_subacct(d.deal, x, d.src.src_accrual_subacct, "Accrual");
  if (d.src.src_of_blocks && d.src.src_of_accrual >= kNothing) {
    if (d.kind != CMO_DEDUCT_RETURN_ACCRUAL) {
      // Each block of the OF list gives its proportional part.
      for (const prap *arg = d.src.src_of_blocks; arg; arg = arg->pra_next) {
        const blkp b = pra_block(d.deal, arg->pra_code);
        if (!b) return false;
        b->blk_accrual -= x * b->blk_accrual / d.src.src_of_accrual;
      }
    }
    d.src.src_of_accrual -= x;
  }
  // The accrual of a class block is held by its class (the first one up that is no dummy):
  // the class account gives it, within what the account holds.
  const classp c = d.class_block() ? cm_go_up_if_dummy(d.deal, d.block->blk_classp, nullptr) : nullptr;
  if (c) x = std::min(x, c->class_account);
  d.src.src_accrual -= x;
  d.run.cmo_accrual -= x;
  d.take(x);
  if (c) {
    c->class_account -= x;
    cm_trace_class_deducted(d.deal, x, c);
  } else {
    d.run.cmo_deal_cash -= x;
  }
  if (d.block) d.block->blk_from_accrual += x;
  return true;
}

void from_spread(deduction &d) {
  const double x = d.cap(d.a, d.src.src_spread);
  d.src.src_spread -= x;
  d.run.cmo_spread -= x;
  d.run.cmo_deal_cash -= x;
  d.take(x);
}

bool from_cash_account(deduction &d) {
  double x = d.cap(d.a, d.src.src_cash_account);
  limit_to_subacct(d.deal, x, -1, "CASH");
  if (d.src.src_cash_group_arg) {
    cm_not_supported(d.deal, "Deduction from a group's cash account", "cash-account vector");
    return false;
  }
  d.src.src_cash_account -= x;
  d.run.cmo_deal_cash -= x;
  d.take(x);
  return true;
}

// FROM HEDGE: the amount is taken from what the hedges bring, and every hedge that brings
// something, or that the deal pays as much as it receives, records its legs' payments: the
// listed legs, else all of them. Nothing else is drawn on.
void from_hedge(deduction &d) {
  double x = d.cap(d.cap(d.a, d.run.cmo_from_amt), d.src.src_hedge_amt);
  limit_to_subacct(d.deal, x, -1, "HEDGE");
  d.src.src_hedge_amt -= x;
  d.take(x);
  const prp *clause = d.src.src_hedge_clause;
  for (int32_t i = 0; i < clause->pr_nsegs; ++i) {
    const prap *arg = clause->pr_segs[i];
    double received = 0.0, paid = 0.0;
    const double v = cmo_from_hedge_amttopay(d.deal, arg, &received, &paid);
    if (!(v > 0.0 || (v == 0.0 && paid > 0.0))) continue;
    hedge *h = static_cast<hedge *>(arg->pra_objp);
    if (arg->pra_next) {
      for (const prap *a = arg->pra_next; a; a = a->pra_next)
        cm_hedge_makepmt(d.deal, h, static_cast<hleg *>(a->pra_objp), 0, 1.0);
    } else {
      for (hleg *l = h->hg_legs; l; l = l->hl_next) cm_hedge_makepmt(d.deal, h, l, 0, 1.0);
    }
  }
}

// FROM NONSUP_INTSHORT: each section's quota of the amount goes to its blocks in order, each
// up to its own share; a block's shortfall is lowered and what is taken counts as interest paid
// to it. Nothing else is drawn on.
void from_nsis(deduction &d) {
  const double x = d.cap(d.a, d.src.src_nsints_amt);
  const double r = d.src.src_nsints_amt > 0.0 ? x / d.src.src_nsints_amt : 0.0;
  const prp *clause = d.src.src_nsis_clause;
  for (int32_t s = 0; s < clause->pr_nsegs; ++s) {
    double q = 0.0;
    bool any = false;
    for (const prap *arg = cm_clause_section(clause, s); arg; arg = arg->pra_next)
      if (is_block_arg(d.deal, arg)) {
        q += arg->pra_dblval;
        any = true;
      }
    if (!any) {
      cm_errdie(d.deal, 0, nullptr, CMO_MSG_BAD_FROM_NSIS_LIST, "", "");
      return;
    }
    q *= r;
    for (prap *arg = cm_clause_section(clause, s); arg; arg = arg->pra_next) {
      if (!is_block_arg(d.deal, arg)) continue;
      const blkp b = pra_block(d.deal, arg->pra_code);
      if (!b) return;
      const double y = std::min(q, d.a);
      cm_set_blk_nsints_total(d.deal, b, -y, 1);
      b->blk_nsis_open -= y;
      b->blk_int_paid += y;
      arg->pra_dblval -= y;
      d.src.src_nsints_amt -= y;
      q -= y;
      d.take(y);
      if (cm_dbg_window_open(d.deal))
        cm_rule_trace(d.deal, "---- Deducted $%.2f of NSIS from block %d\n", y, b->blk_no);
    }
  }
}

// FROM CREDIT_ENHANCEMENT: what the credit gives, within the rule's total.
void from_credit(deduction &d) {
  const double x = cm_deduct_from_credit(d.deal, d.a, d.paid, d.run.cmo_from_amt, d.kind);
  d.take(x);
}

// The sources in their order; false when an error stopped the deduction.
bool from_sources(deduction &d) {
  if (d.src.src_nsis_clause) {
    from_nsis(d);
    return false;
  }
  if (d.src.src_hedge_clause) {
    from_hedge(d);
    return false;
  }
  if (d.src.src_class_clause && d.src.src_class_account >= kNothing && !from_class(d)) return false;
  if (d.src.src_blocks && d.src.src_block_amt >= kNothing) {
    from_blocks(d);
    if (d.deal->hdr.cash_basis) return false;
  }
  if (d.src.src_credit_arg) from_credit(d);
  if (d.src.src_bv >= kNothing && !from_bond_value(d)) return false;
  if (d.src.src_accrual >= kNothing && d.a >= kNothing && !from_accrual(d)) return false;
  if (d.src.src_spread >= kNothing && d.a >= kNothing) from_spread(d);
  if (d.src.src_cash_account >= kNothing && d.a >= kNothing && !from_cash_account(d)) return false;
  return true;
}

// The pay trace of the rule debugger.
void trace_payment(const deduction &d, double asked, double paid, int32_t cleanup) {
  const char *what = d.kind == CMO_DEDUCT_PRINCIPAL ? "principal" : "Interest ";
  const char *word = cleanup ? "CLEANUP" : "Pay";
  const blkp b = d.block;
  const std::string name = b ? dbgname_from_blockno(d.deal, b->blk_no) : "";
  const double bal = b ? b->blk_curbal : 0.0;
  const double now = d.kind == CMO_DEDUCT_PRINCIPAL ? bal - d.t : bal;
  auto pct = [&](double v) { return b && b->blk_origbal > 0.0 ? 100.0 * v / b->blk_origbal : 0.0; };
  if (d.deal->hdr.cash_basis) {
    cm_rule_trace(d.deal,
                  "!!!!  %s  %9.2f (of %9.2f cash) %s to %s ;\n!!!!  Block balance was %9.2f "
                  "(%8.4f%%), now %9.2f (%8.4f%%)\n!!!!  Remaining Cash:  %.2f\n",
                  word, paid, asked, what, name.c_str(), bal, pct(bal), now, pct(now),
                  d.run.cmo_deal_cash);
    return;
  }
  if (!b || (d.kind != CMO_DEDUCT_INTEREST && d.kind != CMO_DEDUCT_PRINCIPAL)) return;
  cm_rule_trace(d.deal,
                "!!!!  %s  %s to %s ;      Balance was %9.2f (%8.4f%%).\n!!!!  Paid %9.2f from "
                "%9.2f,  Balance now %9.2f (%8.4f%%).\n!!!!  Remaining: %s PDA=%.2f; BV=%.2f; "
                "accrual=%.2f; spread=%.2f\n",
                word, what, name.c_str(), bal, pct(bal), d.t, asked, now, pct(now), "",
                d.run.cmo_bv + d.run.cmo_accrual, d.run.cmo_bv, d.run.cmo_accrual,
                d.run.cmo_spread);
}

} // namespace

double deduct_from_source(cmop deal, blkp block, double asked, double paid, int32_t kind,
                          int32_t cleanup) {
  cmo_rule_run &run = deal->items.rules.run;
  deduction d{deal, block, kind, run, run.src};
  d.paid = paid;
  d.a = run.payout_pct_on ? paid * run.payout_frac : paid;
  bool sources = true;
  if (run.src.src_nowhere) {
    if (!from_nowhere(d)) return d.t;
    // A block of an exchange tranche, or a deal whose rules default to NOWHERE, is paid from
    // nowhere only.
    const bool exchange = block && block->blk_trp && block->blk_trp->t_kind == CMO_TK_EXCHANGE;
    sources = !run.nowhere_default && !exchange;
  }
  if (sources && !from_sources(d)) return d.t;
  if (deal->hdr.cash_basis) {
    if (d.a < kNothing) return d.t;
    double x = d.a;
    limit_to_subacct(deal, x, -1, "cash");
    run.cmo_deal_cash -= x;
    d.take(x);
  }
  if (cm_dbg_window_open(deal)) trace_payment(d, asked, paid, cleanup);
  return d.t;
}
