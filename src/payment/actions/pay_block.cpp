// Paying one block by one pay action (see pay_block.h).
#include "payment/actions/pay_block.h"

#include <algorithm>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_principal.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/items/pay_whats.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/actions/pay_record_amounts.h"
#include "payment/period/reduced_balance_interest.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/expectations.h"
#include "payment/rules/nsint_totals.h"
#include "payment/rules/rule_trace.h"
#include "payment/writedowns/writedown_0loss.h"
#include "payment/rules/source_deduction.h"
#include "payment/support/deal_dating.h"
#include "payment/support/pay_rule_class.h"
#include "util/error_record.h"

const char CMO_MSG_BAD_PAY_WHAT[] = "PAY_ONE_BLOCK: bad pay_what";
const char CMO_MSG_PAY_NOTIONAL_BLOCK[] = "Attempt to pay NOTIONAL block %s; needs WITH RULES";
const char CMO_MSG_NONPAY_MONTH[] =
    "Trying to pay %s $%.2f as %s in non-paying month %ld.  CDI line %d";

namespace {

constexpr double kNothing = 5e-5;    // amounts below it are not paid
constexpr double kZeroBalance = 0.0005;
constexpr double kFirstPrincipal = 0.05; // a principal payment above it dates the first one
constexpr int32_t kNoPrincipalYet = 99999999;
constexpr uint8_t kNotionalByRules = 4; // NOTIONAL WITH RULES
constexpr int8_t kExchangeKind = 9;    // blocks of EXCHANGE tranches are paid from NOWHERE
constexpr int32_t kUnchargedDeal = 6;  // the deal kind whose non-paying months are not tested
constexpr int8_t kPayIntOnBalred = 2;  // PAY_INT_ON_NONPAY_BALRED

// One payment: the asked amount A, the cap C, the deduction kind D and the paid amount P.
struct payment {
  cmop deal;
  const prp *clause;
  const prap *arg;
  blkp b;
  double a;
  int32_t paywhat;
  double c = 0.0;
  int32_t d = CMO_DEDUCT_OTHER;
  double p = 0.0;
};

// What the cap step decides: pay the capped amount, or return at once with a result.
enum class cap_result { pay, unpaid, nothing };

std::string name_of(cmop deal, const block *b) { return dbgname_from_blockno(deal, b->blk_no); }

bool traced(cmop deal) { return cm_dbg_window_open(deal) != 0; }

bool earns_as_balance(const block *b) {
  return b->blk_classp &&
         b->blk_classp->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] == CMO_EARNINT_AS_BALANCE;
}

// The balance rule of PRINCIPAL and BALANCE. A notional block of kind 4 is paid by lowering its
// balance without drawing on any source.
cap_result balance_cap(payment &p) {
  blkp b = p.b;
  if (!b->blk_collection) {
    if (b->blk_curbal < kZeroBalance) return cap_result::unpaid;
    p.c = std::min(p.a, b->blk_curbal);
  }
  if (b->blk_notional == 0) return cap_result::pay;
  if (b->blk_notional != kNotionalByRules) {
    const prap *first = p.clause && p.clause->pr_segs ? p.clause->pr_segs[0] : nullptr;
    char text[512];
    std::snprintf(text, sizeof text, CMO_MSG_PAY_NOTIONAL_BLOCK, name_of(p.deal, b).c_str());
    if (first) cm_prap_errdie(p.deal, first, text);
    else cm_errdie(p.deal, 0, nullptr, text, "", "");
    return cap_result::unpaid;
  }
  b->blk_curbal -= p.c;
  return cap_result::nothing;
}

// The cap C and deduction kind D of the pay-what kind; some kinds answer at once.
cap_result cap_by_kind(payment &p) {
  blkp b = p.b;
  const double a = p.a;
  p.c = a;
  switch (p.paywhat) {
  case CMO_PW_PRINCIPAL:
  case CMO_PW_BALANCE:
    p.d = CMO_DEDUCT_PRINCIPAL;
    return balance_cap(p);
  case CMO_PW_INTEREST:
  case CMO_PW_MORE_INTEREST:
    p.d = CMO_DEDUCT_INTEREST;
    b->blk_int_paid_by_rule = 1;
    return cap_result::pay;
  case CMO_PW_LOSS_INTEREST: {
    p.d = CMO_DEDUCT_CLASS_UNCHARGED;
    const double sum = b->blk_int_paid + b->blk_int_due;
    if (sum < kNothing) return cap_result::nothing;
    p.c = std::min(a, sum);
    return cap_result::pay;
  }
  case CMO_PW_INTSHORT_LOSS:
    p.d = CMO_DEDUCT_INTEREST;
    p.c = b->blk_paid_down ? 0.0 : std::min(a, b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST_LOSS]);
    return cap_result::pay;
  case CMO_PW_INTSHORT_NSINT_FULL:
  case CMO_PW_INTSHORT_NSINT_PART:
  case CMO_PW_INTSHORT_NSINT_XXLOSS:
  case CMO_PW_INTSHORT_NSINT_SSRA:
    p.d = CMO_DEDUCT_INTEREST;
    p.c = std::min(a, b->blk_accum_shortfall[p.paywhat]);
    return cap_result::pay;
  case CMO_PW_INTSHORT_NSINT: {
    p.d = CMO_DEDUCT_INTEREST;
    double s = 0.0;
    for (int32_t k = CMO_SHORTFALL_NSINT_FULLPREPAY; k <= CMO_SHORTFALL_NSINT_SSRA; ++k)
      s += b->blk_accum_shortfall[k];
    p.c = std::min(a, s);
    return cap_result::pay;
  }
  case CMO_PW_PRINCSHORT_LOSS:
    p.d = CMO_DEDUCT_PRINCSHORT;
    p.c = std::min(a, get_block_expect_pmt_prp(p.deal, b, CMO_PW_PRINCSHORT_LOSS, nullptr));
    return cap_result::pay;
  case CMO_PW_NSINTSHORT:
    p.c = std::min(a, b->blk_int_paid);
    return cap_result::pay;
  case CMO_PW_WRITEDOWN:
    p.d = CMO_DEDUCT_CLASS_UNCHARGED;
    p.c = std::min(a, b->blk_curbal);
    return cap_result::pay;
  case CMO_PW_PREPAYPENALTY:
  case CMO_PW_DEFERINT:
    p.d = CMO_DEDUCT_INTEREST;
    return cap_result::pay;
  case CMO_PW_NEGAM:
    p.d = CMO_DEDUCT_NEGAM;
    return cap_result::pay;
  case CMO_PW_COUPONCAP_SHORT:
    p.d = CMO_DEDUCT_INTEREST;
    p.c = b->blk_paid_down ? 0.0 : std::min(a, b->blk_accum_shortfall[CMO_SHORTFALL_COUPONCAP]);
    return cap_result::pay;
  case CMO_PW_WRITEUP_PRINCSHORT_LOSS:
  case CMO_PW_WRITEUP:
    p.d = CMO_DEDUCT_CLASS_UNCHARGED;
    p.c = std::min(a, get_block_expect_pmt_prp(p.deal, b, p.paywhat, p.clause));
    return cap_result::pay;
  case CMO_PW_WDBALINT_SHORT:
  case CMO_PW_WDBALINT:
    p.d = CMO_DEDUCT_INTEREST;
    b->blk_int_paid_by_rule = 1;
    if (b->blk_paid_down) p.c = 0.0;
    return cap_result::pay;
  case CMO_PW_INTSHORT_COMPOUND:
    p.d = CMO_DEDUCT_INTEREST;
    p.c = std::min(a, b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST]);
    p.c = std::max(std::min(p.c, b->blk_shortfall_int - b->blk_shortfall_repaid), 0.0);
    if (b->blk_paid_down) p.c = 0.0;
    return cap_result::pay;
  case CMO_PW_INTSHORT:
    p.d = CMO_DEDUCT_INTEREST;
    p.c = std::min(a, b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST]);
    if (earns_as_balance(b)) {
      p.c = std::min(p.c, b->blk_curbal);
      p.d = CMO_DEDUCT_PRINCIPAL;
    }
    if (b->blk_paid_down) p.c = 0.0;
    return cap_result::pay;
  case CMO_PW_NOTIONAL_BALANCE:
    p.d = CMO_DEDUCT_CLASS_UNCHARGED;
    p.c = b->blk_notional == kNotionalByRules ? std::min(a, b->blk_curbal) : 0.0;
    return cap_result::pay;
  case CMO_PW_UNPIK_BALANCE:
    p.d = CMO_DEDUCT_PRINCIPAL;
    p.c = b->blk_collection ? 0.0
                            : std::min(a, get_block_expect_pmt_prp(p.deal, b, CMO_PW_UNPIK_BALANCE, nullptr));
    return cap_result::pay;
  default: {
    // Without a clause there is no argument to name: the plain error routine reports it.
    const prap *first = p.clause && p.clause->pr_segs ? p.clause->pr_segs[0] : nullptr;
    if (first) cm_prap_errdie(p.deal, first, CMO_MSG_BAD_PAY_WHAT);
    else cm_errdie(p.deal, 0, nullptr, CMO_MSG_BAD_PAY_WHAT, "", "");
    return cap_result::unpaid;
  }
  }
}

// Whether a payment in a non-paying month is reported: always for recently dated deals; for older
// ones only before any optional redemption has been executed, and then when the deal is dated by
// intchk_date_b after 20000430 or its main asset type is not 1.
bool nonpay_month_reported(cmop deal) {
  if (cm_deal_dated_after(deal, 20061001)) return true;
  if (cm_period_run(deal).optr.optr_first_exec != 0) return false;
  if (deal->intstep.intchk_sel != 0 && deal->intstep.intchk_date_b > 20000430) return true;
  const std::vector<int32_t> &types = deal->hdr.asset_types;
  return types.empty() || types[0] != 1;
}

// Non-paying months: false when the block is not to be paid (ENFORCE). Other rule keys report
// the payment as a graded check of level 10 and pay all the same.
bool paying_month(payment &p) {
  cmop deal = p.deal;
  if (cm_block_is_due(deal, p.b) || deal->coll.deal_kind == kUnchargedDeal) return true;
  const int32_t key = deal->items.rules.run.expect_rulekey;
  if (key == CMO_PRK_ENFORCE) return false;
  if (key == CMO_PRK_ASIS) return true;
  if (!nonpay_month_reported(deal)) return true;
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_NONPAY_MONTH, name_of(deal, p.b).c_str(), p.a,
                    paywhat_list[p.paywhat], static_cast<long>(deal->curdate),
                    p.clause ? p.clause->pr_lineno : 0);
  return true;
}

double deduct(payment &p) {
  cmo_rule_sources &src = p.deal->items.rules.run.src;
  const int32_t cleanup = p.deal->items.rules.classes.rules_cleanup_phase;
  if (p.b->blk_tr_kind != kExchangeKind || p.d == CMO_DEDUCT_CLASS_UNCHARGED)
    return deduct_from_source(p.deal, p.b, p.a, p.c, p.d, cleanup);
  const uint8_t nowhere = src.src_nowhere;
  const double nowhere_amt = src.src_nowhere_amt;
  src.src_nowhere = 1;
  src.src_nowhere_amt = p.deal->items.rules.run.cmo_from_amt;
  const double paid = deduct_from_source(p.deal, p.b, p.a, p.c, p.d, cleanup);
  src.src_nowhere = nowhere;
  src.src_nowhere_amt = nowhere_amt;
  return paid;
}

// A PAY_INT_ON_NONPAY_BALRED block whose balance a rule lowers outside its pay date's month has
// its optimal interest on the reduced balance worked out again; on its pay date (or in that
// month) the period's interest step already ran on the balance as it stands.
void balance_reduced(cmop deal, blkp b) {
  if (b->blk_nonpay_balred != kPayIntOnBalred || b->b_paydate == deal->curdate ||
      b->b_paydate / 100 == deal->curdate / 100)
    return;
  cm_recalc_pb_optimal_intpay_on_reduced_bal(deal, b);
}

void book_balance(payment &p) {
  blkp b = p.b;
  if (b->blk_collection) {
    b->blk_curbal += p.p;
  } else {
    b->blk_curbal -= p.p;
    double &shortfall = b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST];
    if (earns_as_balance(b) && b->blk_curbal < shortfall) {
      const double d = shortfall - b->blk_curbal;
      b->blk_intshort_as_bal += d;
      b->blk_shortfall_repaid += d;
      shortfall = b->blk_curbal;
    }
  }
  if (b->blk_princpmt_date == kNoPrincipalYet && p.p > kFirstPrincipal) {
    b->blk_princpmt_date = p.deal->curdate;
    if (traced(p.deal))
      cm_rule_trace(p.deal, "!P!P  First principal payment to %s\n", name_of(p.deal, b).c_str());
  }
  balance_reduced(p.deal, b);
}

// The shortfall booking of x for NSINT kind k (5..8).
void book_nsint(blkp b, int32_t k, double x) {
  const int32_t j = k - CMO_SHORTFALL_NSINT_FULLPREPAY;
  if (!b->blk_has_cur_nsints) cm_set_pb_has_cur_nsints(b);
  b->blk_int_paid += x;
  b->blk_accum_shortfall[k] -= x;
  b->blk_nsint_short[j] -= x;
  b->blk_cur_nsints[j] -= x;
  b->blk_nsint_net -= x;
}

// NEGAM raises a balance: that of the block the argument names as its BALANCE_TO target (the
// rule parser leaves the target, or the named block itself, as the argument's object), else the
// paid block's own. It then offsets the paid block's interest still due, then interest paid,
// then principal paid; what it takes back from paid amounts returns to the block's class
// account, or to the period cash.
void book_negam(payment &p) {
  blkp b = p.b;
  cmop deal = p.deal;
  const double paid = p.p;
  blkp receiver = p.arg && p.arg->pra_objp ? static_cast<blkp>(p.arg->pra_objp) : b;
  receiver->blk_curbal += paid;
  double r = paid, y = 0.0;
  if (!deal->items.rules.run.negam_princ_only) {
    b->blk_int_due -= paid;
    r = 0.0;
    if (b->blk_int_due < 0.0) {
      r = -b->blk_int_due;
      b->blk_int_due = 0.0;
      y = r;
      b->blk_int_paid -= r;
      r = 0.0;
      if (b->blk_int_paid < 0.0) {
        r = -b->blk_int_paid;
        b->blk_int_paid = 0.0;
        y -= r;
      }
    }
    b->blk_negam_int -= paid - r;
  }
  if (r > 0.0) {
    b->blk_prin_paid -= r;
    y += r;
  }
  if (y <= 0.0) return;
  classp c = cm_go_up_if_dummy(deal, b->blk_classp, nullptr);
  if (!c) {
    deal->items.rules.run.cmo_deal_cash += y;
    return;
  }
  c->class_account += y;
  if (traced(deal))
    cm_rule_trace(deal, "---- Paid %.2f to class %s as %s\n", y, cm_longname(&c->class_name), "NEGAM");
}

// The writedown check after an explicit WRITEDOWN: level 10 (12 in a child deal) for recently
// dated deals, 20 for older ones.
void writedown_check(payment &p) {
  const int32_t level = !cm_deal_dated_after(p.deal, 20040630) ? CMO_ERRCHK_LIGHT
                        : p.deal->parent               ? CMO_ERRCHK_EXTENDED
                                                       : CMO_ERRCHK_MODERATE;
  if (!cm_errchk_applies(p.deal, level)) return;
  cm_check_writedown_0loss(p.deal, p.b, p.clause, p.b->blk_princ_loss, 1,
                           "Explicit \"PAY: WRITEDOWN\"");
}

void book_writeup(payment &p) {
  blkp b = p.b;
  const double old = b->blk_curbal;
  b->blk_curbal += p.p;
  b->blk_princ_loss -= p.p;
  b->blk_princshort_accum -= p.p;
  b->blk_wd_period -= p.p;
  if (b->blk_paid_down && b->blk_curbal >= kZeroBalance) b->blk_paid_down = 0;
  if (traced(p.deal))
    cm_rule_trace(p.deal, "!!!! Block %s BALANCE writeup %.2f (from %.2f to %.2f)\n",
                  name_of(p.deal, b).c_str(), p.p, old, b->blk_curbal);
  balance_reduced(p.deal, b);
}

void book_princshort_loss(payment &p) {
  blkp b = p.b;
  const double x0 = p.p;
  b->blk_prin_paid += x0;
  const cmo_class *c = b->blk_classp;
  if (c && c->class_shortfalls_payback[CMO_SHORTFALL_PRINCIPAL_LOSS] == CMO_PAYBACK_AS_INTEREST && x0 > 0.0 &&
      x0 > b->blk_princ_loss) {
    const double x = std::min(x0 - b->blk_princ_loss, x0);
    b->blk_int_paid += x;
    b->blk_prin_paid -= x;
  }
  b->blk_princshort_paidback += x0;
  b->blk_princ_loss -= x0;
  b->blk_princshort_accum -= x0;
  b->blk_wd_period -= x0;
}

void book_intshort(payment &p) {
  blkp b = p.b;
  if (earns_as_balance(b)) {
    b->blk_intshort_as_bal += p.p;
    b->blk_prin_paid += p.p;
    b->blk_curbal -= p.p;
    balance_reduced(p.deal, b);
  } else {
    b->blk_int_paid += p.p;
  }
  b->blk_shortfall_repaid += p.p;
  b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] -= p.p;
}

// Books the paid amount P on the block by the pay-what kind.
void book(payment &p) {
  blkp b = p.b;
  const double x = p.p;
  switch (p.paywhat) {
  case CMO_PW_PRINCIPAL:
  case CMO_PW_UNPIK_BALANCE:
    b->blk_prin_paid += x;
    book_balance(p);
    break;
  case CMO_PW_BALANCE:
    book_balance(p);
    break;
  case CMO_PW_INTEREST:
    b->blk_int_paid += x;
    b->blk_int_due -= x;
    break;
  case CMO_PW_LOSS_INTEREST:
    b->blk_loss_int += x;
    b->blk_int_due -= x;
    if (b->blk_int_due < 0.0) {
      const double e = -b->blk_int_due;
      b->blk_int_paid -= e;
      p.deal->items.rules.run.cmo_deal_cash += e;
      b->blk_int_due = 0.0;
    }
    break;
  case CMO_PW_INTSHORT_LOSS:
    b->blk_int_paid += x;
    b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST_LOSS] -= x;
    b->blk_shortfall_repaid += x;
    break;
  case CMO_PW_INTSHORT_NSINT_FULL:
  case CMO_PW_INTSHORT_NSINT_PART:
  case CMO_PW_INTSHORT_NSINT_XXLOSS:
  case CMO_PW_INTSHORT_NSINT_SSRA:
    book_nsint(b, p.paywhat, x);
    break;
  case CMO_PW_INTSHORT_NSINT: {
    double shares[4], s = 0.0;
    for (int32_t j = 0; j < 4; ++j) s += b->blk_accum_shortfall[CMO_SHORTFALL_NSINT_FULLPREPAY + j];
    if (s <= 0.0) break;
    for (int32_t j = 0; j < 4; ++j) shares[j] = x * b->blk_accum_shortfall[CMO_SHORTFALL_NSINT_FULLPREPAY + j] / s;
    for (int32_t j = 0; j < 4; ++j) book_nsint(b, CMO_SHORTFALL_NSINT_FULLPREPAY + j, shares[j]);
    break;
  }
  case CMO_PW_PRINCSHORT_LOSS:
    book_princshort_loss(p);
    break;
  case CMO_PW_NSINTSHORT:
    cm_set_blk_nsints_total(p.deal, b, x, 1);
    b->blk_nsint_net += x;
    b->blk_int_paid -= x;
    break;
  case CMO_PW_WRITEDOWN:
    b->blk_curbal -= x;
    b->blk_princ_loss += x;
    b->blk_princshort_accum += x;
    b->blk_wd_period += x;
    b->blk_wd_flags |= 1;
    writedown_check(p);
    balance_reduced(p.deal, b);
    break;
  case CMO_PW_PREPAYPENALTY:
    b->blk_int_paid += x;
    b->blk_ppen_paid += x;
    break;
  case CMO_PW_NEGAM:
    book_negam(p);
    break;
  case CMO_PW_COUPONCAP_SHORT:
    b->blk_int_paid += x;
    b->blk_cpcap_paidback += x;
    b->blk_accum_shortfall[CMO_SHORTFALL_COUPONCAP] -= x;
    break;
  case CMO_PW_WRITEUP_PRINCSHORT_LOSS:
  case CMO_PW_WRITEUP:
    book_writeup(p);
    break;
  case CMO_PW_MORE_INTEREST:
  case CMO_PW_DEFERINT:
    b->blk_int_paid += x;
    break;
  case CMO_PW_WDBALINT_SHORT:
    b->blk_int_paid += x;
    b->blk_wdbalint_paid += x;
    b->blk_accum_shortfall[CMO_SHORTFALL_WDBALINT] -= x;
    break;
  case CMO_PW_WDBALINT:
    b->blk_int_paid += x;
    b->blk_wdbalint_paid += x;
    b->blk_wdbalint_due -= x;
    break;
  case CMO_PW_INTSHORT_COMPOUND:
    b->blk_int_paid += x;
    b->blk_shortfall_repaid += x;
    b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] -= x;
    break;
  case CMO_PW_INTSHORT:
    book_intshort(p);
    break;
  case CMO_PW_NOTIONAL_BALANCE: {
    const double old = b->blk_curbal;
    b->blk_curbal -= x;
    if (traced(p.deal))
      cm_rule_trace(p.deal, "!!!! Block %s NOTIONAL BALANCE reduced %.2f (from %.2f to %.2f)\n",
                    name_of(p.deal, b).c_str(), x, old, b->blk_curbal);
    break;
  }
  default:
    break;
  }
}

// Rounds a balance left below 0.0005 to 0 and keeps the block's paying-down state.
void paydown_state(cmop deal, blkp b) {
  const bool plain = b->blk_notional == 0 && !b->blk_keep_balance;
  const double limit = b->blk_paydown_tol;
  if (b->blk_curbal < kZeroBalance && b->blk_curbal < limit && plain) b->blk_curbal = 0.0;
  int32_t &paying = deal->items.rules.run.pay.n_blocks_paying;
  // A bond block is one of an ordinary tranche: the blocks of hedge, credit, expense and IRR
  // tranches are no pseudo blocks of the collateral but no bonds either.
  const bool bond = cm_blk_pays_principal(b) || b->blk_tr_kind == kExchangeKind;
  if (b->blk_paydown_state != CMO_PAYDOWN_FAST && bond && b->blk_curbal < limit &&
      b->blk_curbal >= kZeroBalance && plain) {
    if (b->blk_paydown_state == CMO_PAYDOWN_NOT) ++paying;
    b->blk_paydown_state = 0.2 * b->blk_prin_paid <= b->blk_curbal ? CMO_PAYDOWN_SLOW : CMO_PAYDOWN_FAST;
  } else if (b->blk_paydown_state != CMO_PAYDOWN_NOT && b->blk_curbal < kZeroBalance) {
    b->blk_paydown_state = CMO_PAYDOWN_NOT;
    --paying;
  }
}

} // namespace

double pay_one_block_prap(cmop deal, const prp *clause, const prap *arg, blkp block, double amount,
                          int32_t paywhat) {
  const cmo_rule_run &run = deal->items.rules.run;
  if (clause) cm_note_wtr_source(deal, clause);
  if (run.cmo_from_amt < kNothing || amount < kNothing) return 0.0;
  payment p{deal, clause, arg, block, amount, clause ? clause->pr_paywhat : paywhat};
  switch (cap_by_kind(p)) {
  case cap_result::unpaid: return amount;
  case cap_result::nothing: return 0.0;
  case cap_result::pay: break;
  }
  if (p.c < kNothing) return amount;
  if (!paying_month(p)) return amount;
  p.p = deduct(p);
  if (clause) cm_record_pay_amount(deal, clause, p.p);
  book(p);
  paydown_state(deal, block);
  return amount - p.p;
}
