// FROM sources of payment rules (see from_sources.h).
#include "payment/rules/from_sources.h"

#include <algorithm>

#include "deal/errors/errdie.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "parser/rules/rule_arg_read.h"
#include "parser/rules/rule_records.h"
#include "payment/actions/hedge_pay.h"
#include "payment/support/pay_rule_class.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/credit_sources.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/from_services.h"
#include "payment/rules/from_share_sources.h"
#include "payment/rules/rule_trace.h"

const char CMO_MSG_ILLEGAL_FROM[] = "Illegal CMO_FROM";
const char CMO_MSG_EMPTY_FROM_NOWHERE[] = "Empty from rule should be handled in parser (NOWHERE)";
const char CMO_MSG_EMPTY_FROM_CLASS[] = "Empty from rule should be handled in parser (CLASS)";
const char CMO_MSG_BLOCK_AFTER_PCT[] = "Block# expected after percentage";
const char CMO_MSG_BAD_CREDIT_NO[] = "Bad credit_enhancement #";

namespace {

// Codes of from_list.
enum : int32_t {
  F_BOND_VALUE = 0,
  F_ACCRUAL = 1,
  F_SPREAD = 2,
  F_REMAINING_CONSTRAINED = 3,
  F_SUBACCOUNT = 4,
  F_BLOCK = 5,
  F_CLASS = 6,
  F_CREDIT_ENHANCEMENT = 7,
  F_NONSUP_INTSHORT = 8,
  F_CASH_ACCOUNT = 9,
  F_NOWHERE = 10,
  F_HEDGE = 11,
};

constexpr int32_t key(int32_t k) { return PRA_CODE_ARGKEY_FIRST + k; }
constexpr int32_t kInterest = key(ARGKEY_INTEREST);
constexpr int32_t kAccrual = key(ARGKEY_ACCRUAL);
constexpr int32_t kBalance = key(ARGKEY_BALANCE);
constexpr int32_t kPrincipal = key(ARGKEY_PRINCIPAL);
constexpr int32_t kBondValue = key(ARGKEY_BOND_VALUE);
constexpr int32_t kCredit = key(ARGKEY_CREDIT_ENHANCEMENT);
constexpr int32_t kNowhere = key(ARGKEY_NOWHERE);
constexpr int32_t kCashAccount = key(ARGKEY_CASH_ACCOUNT);
constexpr int32_t kGroup = key(ARGKEY_GROUP);
constexpr double kUnlimited = 1e21;

// One FROM step: the deal, the rule and the running total of its clauses.
struct from_step {
  cmop deal;
  const payrule *rule;
  cmo_rule_run &run;
  cmo_rule_sources &src;
  double total = 0.0;
  bool bv_flag = false;      // the clause's arguments start with BOND_VALUE
  bool accrual_flag = false; // with ACCRUAL
};

const prap *first_arg(const prp *clause) { return cm_clause_section(clause, 0); }

bool has_classes(cmop deal) { return deal->items.cmo_root_classp != nullptr; }

void reset(cmo_rule_sources &src) {
  src.src_subacct = src.src_bv_subacct = src.src_accrual_subacct = -1;
  src.src_more_subaccts = src.src_of_blocks = src.src_blocks = nullptr;
  src.src_class_clause = src.src_nsis_clause = src.src_hedge_clause = nullptr;
  src.src_credit_arg = src.src_cash_group_arg = nullptr;
  src.src_nowhere = 0;
  src.src_nowhere_amt = 0.0;
  src.src_cash_account = 0.0;
}

// The block a rule pays: the first argument of its first PAY record, over the record's
// segments in order, that is a block number; 0 when the rule pays nothing or no block.
int32_t rule_blockno(cmop deal, const payrule *rule) {
  const prp *pay = rule->pb_pay;
  if (!pay) return 0;
  for (int32_t i = 0; i < pay->pr_nsegs; ++i)
    for (const prap *a = pay->pr_segs[i]; a; a = a->pra_next)
      if (a->pra_code >= 1 && a->pra_code <= deal->items.cmo_nblocks) return a->pra_code;
  return 0;
}

// While class allocation percentages are in force, the bond value a rule may draw on is the
// principal allocated to the class of the block it pays (block 1 without a rule), less the
// accrual part.
void limit_to_class_allocation(from_step &s) {
  const int32_t n = s.rule ? rule_blockno(s.deal, s.rule) : 1;
  if (n <= 0 || n > s.deal->items.cmo_nblocks) return;
  const block *b = cmo_blockno_p(s.deal, n);
  if (b && b->blk_classp) s.src.src_bv = b->blk_classp->class_alloc_princ - s.src.src_accrual;
}

// A rule without FROM clauses, or no rule: everything the period has.
void without_clauses(from_step &s) {
  if (s.run.nowhere_default) {
    cm_errdie(s.deal, 0, nullptr, CMO_MSG_EMPTY_FROM_NOWHERE, "", "");
    return;
  }
  if (has_classes(s.deal) && s.rule && s.rule->pb_pay) {
    // Rule validation gives a rule of a paying class its FROM CLASS clause, so a class here
    // is a rule the validation did not see.
    if (cm_deduce_class_from_pay_rule(s.deal, s.rule))
      cm_errdie(s.deal, 0, nullptr, CMO_MSG_EMPTY_FROM_CLASS, "", "");
    else
      s.run.cmo_from_amt = kUnlimited;
    return;
  }
  s.src.src_accrual = 0.0;
  if (s.deal->hdr.cash_basis) {
    s.run.cmo_from_amt = s.run.cmo_deal_cash;
    return;
  }
  s.src.src_bv = s.run.cmo_bv + s.run.cmo_accrual;
  if (s.run.alloc_pct_on) limit_to_class_allocation(s);
  s.src.src_spread = 0.0;
  s.run.cmo_from_amt = s.src.src_bv + s.src.src_accrual;
}

// The single 0 % BOND_VALUE or ACCRUAL clause: the other of the two is the whole source.
bool zero_percent_form(from_step &s, const prp *clause) {
  const int32_t type = clause->pr_subtype;
  if (clause->pr_next || (type != F_BOND_VALUE && type != F_ACCRUAL)) return false;
  if (cm_rule_arg_value(s.deal, first_arg(clause)) > 0.0) return false;
  if (cm_dbg_window_open(s.deal)) cm_rule_trace(s.deal, "    From old 0%%\n");
  if (type == F_BOND_VALUE) {
    s.src.src_bv = 0.0;
    s.src.src_accrual = s.total = s.run.cmo_accrual;
  } else {
    s.src.src_accrual = 0.0;
    s.src.src_bv = s.total = s.run.cmo_bv;
  }
  return true;
}

// The leading keyword of a clause's arguments: what a BLOCK source takes, or the subaccount's
// binding; returns the first argument after it.
const prap *leading_keyword(from_step &s, const prap *a) {
  s.src.src_what = kBalance;
  s.bv_flag = s.accrual_flag = false;
  if (!a) return a;
  switch (a->pra_code) {
  case kInterest: s.src.src_what = kInterest; break;
  case kAccrual: s.accrual_flag = true; break;
  case kBalance: break;
  case kPrincipal: s.src.src_what = kPrincipal; break;
  case kBondValue: s.bv_flag = true; break;
  default: return a;
  }
  return a->pra_next;
}

double accrual_source(from_step &s, const prap *a, double pct) {
  s.src.src_accrual = pct * cmo_rd_accrual_of(s.deal, a, s.run.cmo_accrual);
  if (s.src.src_class_clause || s.src.src_class_account != 0.0) {
    // A class source is already there: the accrual caps what it gives.
    s.total = std::min(s.total, s.src.src_accrual);
    return 0.0;
  }
  if (has_classes(s.deal) && s.rule)
    if (const classp c = deduce_class_from_alloc_block(s.deal, s.rule))
      return std::min(s.src.src_accrual, c->class_account);
  return s.src.src_accrual;
}

double block_source(from_step &s, const prp *clause, const prap *a, double pct) {
  const prap *blocks = a ? a->pra_next : nullptr;
  if (!blocks) {
    cm_prap_errdie(s.deal, first_arg(clause), CMO_MSG_BLOCK_AFTER_PCT);
    return 0.0;
  }
  s.src.src_blocks = blocks;
  s.src.src_block_amt = 0.0;
  for (const prap *b = blocks; b; b = b->pra_next) {
    const blkp blk = pra_block(s.deal, b->pra_code);
    if (!blk) break;
    const double what = s.src.src_what == kInterest    ? blk->blk_int_paid
                        : s.src.src_what == kPrincipal ? blk->blk_prin_paid
                                                       : blk->blk_curbal;
    s.src.src_block_amt += pct * what;
  }
  return s.src.src_block_amt;
}

// The cash-account share pct of the deal's cash, capped by pct of the cash that the group
// argument (NULL: the deal; written after the word GROUP) has and by `cap`.
double cash_account_source(from_step &s, double pct, const prap *group_arg, double cap) {
  if (group_arg && group_arg->pra_code == kGroup) group_arg = group_arg->pra_next;
  const double amount = pct * s.run.cmo_deal_cash;
  s.src.src_cash_account = std::min(pct * cm_available_cash(s.deal, group_arg), cap);
  s.src.src_cash_account = std::min(amount, s.src.src_cash_account);
  return s.src.src_cash_account;
}

double nowhere_source(from_step &s, double amount) {
  s.src.src_nowhere = 1;
  s.src.src_nowhere_amt += amount;
  return amount;
}

// A subaccount alone, or bound to the bond value or the accrual, in a deal without classes or a
// rule without PAY.
double plain_subaccount(from_step &s, int32_t n, const prap *last, double v) {
  if (s.bv_flag) {
    s.src.src_bv = v = std::min(v, s.run.cmo_bv);
    s.src.src_bv_subacct = n;
  } else if (s.accrual_flag) {
    v = std::min(v, s.run.cmo_accrual);
    // OF and its blocks follow the subaccounts, so the accrual list is read after the last one.
    s.src.src_accrual = cmo_rd_accrual_of(s.deal, last, v);
    s.src.src_accrual_subacct = n;
  } else {
    s.src.src_subacct = n;
    if (s.deal->hdr.cash_basis) {
      v = std::min(v, s.run.cmo_deal_cash);
    } else {
      s.src.src_bv = v = std::min(v, s.run.cmo_bv + s.run.cmo_accrual);
      s.src.src_accrual = 0.0;
    }
  }
  return v;
}

double subaccount_source(from_step &s, const prp *clause, const prap *a) {
  const prap *x = a;
  const prap *last = nullptr;
  double v = 0.0;
  const int32_t n = cmo_process_subaccount_praps(s.deal, x, last, v, !(s.bv_flag || s.accrual_flag));
  if (n < 0) return 0.0;
  const prap *after = x ? x->pra_next : nullptr;
  if (x && x->pra_code == kCredit) return cm_from_subaccount_credit_source(s.deal, after, v);
  if (x && x->pra_code == kNowhere) return nowhere_source(s, std::min(cm_rule_arg_value(s.deal, after), v));
  if (x && x->pra_code == kCashAccount)
    return cash_account_source(s, cm_rule_arg_value(s.deal, after) * 0.01,
                               after ? after->pra_next : nullptr, v);
  if (!has_classes(s.deal) || !s.rule || !s.rule->pb_pay) return plain_subaccount(s, n, last, v);
  return cm_from_subaccount_class_source(s.deal, s.rule, clause, x, v, s.total);
}

// FROM HEDGE: what the hedges of its sections bring, each counted when it is positive.
double hedge_source(from_step &s, const prp *clause) {
  s.src.src_hedge_clause = clause;
  s.src.src_hedge_amt = 0.0;
  for (int32_t i = 0; i < clause->pr_nsegs; ++i) {
    double received = 0.0, paid = 0.0;
    const double v = cmo_from_hedge_amttopay(s.deal, clause->pr_segs[i], &received, &paid);
    if (v > 0.0) s.src.src_hedge_amt += v;
  }
  return s.src.src_hedge_amt;
}

// FROM SPREAD: the part of the period's spread (which, in a deal whose rules pay coupons, the
// start of the rules has already cut by the interest they are to pay).
double spread_source(from_step &s, double pct) { return s.src.src_spread = pct * s.run.cmo_spread; }

// The amount one clause adds to the running total.
double clause_amount(from_step &s, const prp *clause) {
  const prap *a = leading_keyword(s, first_arg(clause));
  const double value = cm_rule_arg_value(s.deal, a);
  const double pct = value * 0.01;
  switch (clause->pr_subtype) {
  case F_BOND_VALUE: return s.src.src_bv = pct * s.run.cmo_bv;
  case F_ACCRUAL: return accrual_source(s, a, pct);
  case F_SPREAD: return spread_source(s, pct);
  case F_REMAINING_CONSTRAINED:
    s.src.src_bv *= pct;
    s.src.src_accrual *= pct;
    s.src.src_spread *= pct;
    return s.run.cmo_from_amt;
  case F_SUBACCOUNT: return subaccount_source(s, clause, a);
  case F_BLOCK: return block_source(s, clause, a, pct);
  case F_CLASS: return cm_from_class_source(s.deal, s.rule, clause);
  case F_CREDIT_ENHANCEMENT: return cm_from_credit_source(s.deal, a);
  case F_NONSUP_INTSHORT: return cm_from_nsints_source(s.deal, clause);
  case F_CASH_ACCOUNT:
    s.src.src_bv = s.src.src_accrual = s.src.src_spread = 0.0;
    return cash_account_source(s, pct, a ? a->pra_next : nullptr, kUnlimited);
  case F_NOWHERE: return nowhere_source(s, value);
  case F_HEDGE: return hedge_source(s, clause);
  default: cm_errdie(s.deal, 0, nullptr, CMO_MSG_ILLEGAL_FROM, "", ""); return 0.0;
  }
}

// The clauses in list order; true when one was displayed to the trace.
bool clauses(from_step &s, const prp *first) {
  bool displayed = false;
  if (first->pr_subtype != F_REMAINING_CONSTRAINED)
    s.src.src_class_account = s.src.src_spread = s.src.src_accrual = s.src.src_bv = 0.0;
  for (const prp *c = first; c; c = c->pr_next) {
    if (cm_dbg_window_open(s.deal)) cm_trace_clause(s.deal, c, from_list, displayed);
    s.total += clause_amount(s, c);
  }
  return displayed;
}

} // namespace

void cmo_from(cmop deal, const payrule *rule) {
  cmo_rule_run &run = deal->items.rules.run;
  from_step s{deal, rule, run, run.src};
  reset(s.src);
  const prp *first = rule ? rule->pb_from : nullptr;
  if (!first) {
    without_clauses(s);
    return;
  }
  const bool displayed = !zero_percent_form(s, first) && clauses(s, first);
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "::::  FROM =>  BV=%.2f; accrual=%.2f; spread=%.2f; CONSTRAINED=%.2f\n",
                  s.src.src_bv, s.src.src_accrual, s.src.src_spread, s.total);
  cm_trace_clauses_end(deal, displayed);
  run.cmo_from_amt = s.total;
}
