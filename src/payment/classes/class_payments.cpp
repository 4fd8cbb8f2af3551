// Class payments and the distribution of class accounts (see class_payments.h).
#include "payment/classes/class_payments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "collateral/groups/coll_queries.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/items/pay_whats.h"
#include "parser/front/tolerance_values.h"
#include "payment/actions/block_cleanup.h"
#include "payment/actions/pay_block.h"
#include "payment/classes/class_passdown.h"
#include "payment/period/bond_value.h"
#include "payment/rules/calc_variables.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/expectations.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/source_deduction.h"
#include "payment/support/pay_rule_class.h"

const char CMO_MSG_PAY_CLASS_BAD_PAYWHAT[] = "PAY_ONE_CLASS: bad pay_what";
const char CMO_MSG_MISSING_ROOT_CLASS[] = "Missing root class. Bad class tree.";
const char CMO_MSG_DISTR_BLOCKS_ROOTLIST[] = "DISTR_TO_BLOCKS: classpay (%s) is ROOT_LIST";
const char CMO_MSG_DISTR_BLOCKS_UNKNOWN[] = "DISTR_TO_BLOCKS: classpay (%s) is UNKNOWN";
const char CMO_MSG_DISTR_BLOCKS_BAD[] = "DISTR_TO_BLOCKS: classpay (%s) is bad value";
const char CMO_MSG_NOT_ROOT_CLASS[] = "class (%s) not the root class!";
const char CMO_MSG_DISTR_CLASSES_UNKNOWN[] = "DISTR_TO_CLASSES: class (%s) CLASSPAY_UNKNOWN";
const char CMO_MSG_DISTR_CLASSES_BAD[] = "DISTR_TO_CLASSES: class (%s) bad key";
const char CMO_MSG_COLLECTION_CASH[] =
    "CASH in collection account != sum from collat groups. (%.2f)";
const char CMO_MSG_NEGAM_LEFT[] =
    "Deal %.200s class %s has $%.2f of NEGAM left undistributed on %ld";

namespace {

constexpr double kNothing = 0.00005; // an amount below it is not paid
constexpr double kCent = 0.01;       // smaller deductions are not traced
constexpr double kPaidDown = 0.0005; // an account or balance below it counts as empty
constexpr uint8_t kPropagateClassic = 3; // PROPAGATE_PAYMENT CLASSIC

// The kinds a distribution pays, in this order.
constexpr int32_t kDistrKinds[] = {CMO_PW_INTEREST, CMO_PW_INTSHORT, CMO_PW_PRINCIPAL,
                                   CMO_PW_INTSHORT_LOSS, CMO_PW_PRINCSHORT_LOSS};

const char *name_of(const cmo_class *c) { return cm_longname(&c->class_name); }
double &src_total(cmop deal) { return deal->items.rules.run.cmo_from_amt; }

// The kinds of the cash kinds: what a payment of each pay-what kind is booked as.
enum booking : int32_t { kBookNone, kBookInterest, kBookPrincipal };

// One pay-what kind's treatment in a class payment.
struct kind_rule {
  int32_t deduct;  // the deduction kind (CMO_DEDUCT_*)
  booking book;    // the account booking
  bool propagates; // queued for pass-down under PROPAGATE_PAYMENT CLASSIC
};

// The treatment of a kind; false for a kind a class is not paid (ENTIRETY forms and the bad
// kinds are handled before).
bool rule_of(const cmo_class *c, int32_t kind, kind_rule &r) {
  switch (kind) {
  case CMO_PW_PRINCIPAL:
  case CMO_PW_BALANCE:
  case CMO_PW_UNPIK_BALANCE: {
    // An AUTO class of an exchange combination with one member block passes principal on.
    const bool one_block_auto = c->class_distrib_class == CMO_CS_AUTO &&
                                c->class_combined_into && c->class_nsub == 0 &&
                                c->class_nblocks == 1;
    r = {CMO_DEDUCT_PRINCIPAL, kBookPrincipal, one_block_auto};
    return true;
  }
  case CMO_PW_PRINCSHORT_LOSS: r = {CMO_DEDUCT_PRINCIPAL, kBookPrincipal, true}; return true;
  case CMO_PW_INTEREST:
  case CMO_PW_INTSHORT_LOSS:
  case CMO_PW_COUPONCAP_SHORT:
  case CMO_PW_INTSHORT_NSINT_FULL:
  case CMO_PW_INTSHORT_NSINT_PART:
  case CMO_PW_INTSHORT_NSINT_XXLOSS:
  case CMO_PW_INTSHORT_NSINT_SSRA:
  case CMO_PW_INTSHORT_NSINT:
  case CMO_PW_WDBALINT_SHORT:
  case CMO_PW_WDBALINT:
  case CMO_PW_PREPAYPENALTY:
  case CMO_PW_DEFERINT:
  case CMO_PW_INTSHORT_COMPOUND: r = {CMO_DEDUCT_INTEREST, kBookInterest, true}; return true;
  case CMO_PW_MORE_INTEREST: r = {CMO_DEDUCT_OTHER, kBookInterest, false}; return true;
  case CMO_PW_INTSHORT: {
    const bool as_balance =
        c->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] == CMO_EARNINT_AS_BALANCE;
    r = {as_balance ? CMO_DEDUCT_PRINCIPAL : CMO_DEDUCT_INTEREST, kBookNone, true};
    return true;
  }
  case CMO_PW_WRITEDOWN:
  case CMO_PW_WRITEUP_PRINCSHORT_LOSS:
  case CMO_PW_WRITEUP: r = {CMO_DEDUCT_CLASS_UNCHARGED, kBookNone, false}; return true;
  case CMO_PW_NOTIONAL_BALANCE:
    r = {CMO_DEDUCT_CLASS_UNCHARGED, kBookNone, c->class_nsub == 0 && c->class_nblocks == 1};
    return true;
  case CMO_PW_NEGAM: r = {CMO_DEDUCT_NEGAM, kBookNone, false}; return true;
  default: return false;
  }
}

// Moves `amount` of account from the class to its paying parent.
void move_to_parent(cmop deal, classp c, classp parent, double amount) {
  parent->class_account += amount;
  cm_trace_class_paid(deal, amount, parent, paywhat_list[CMO_PW_NEGAM]);
  c->class_account -= amount;
  cm_trace_class_deducted(deal, amount, c);
}

// NEGAM paid to a class: deposited for its blocks, added to its balance, and paid for by its
// paying parent out of the interest the class would otherwise receive.
void book_negam(cmop deal, classp c, double paid) {
  cmo_class_pay &p = c->class_pay;
  c->class_negam_avail += paid;
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal,
                  "---- Deposited $%.2f to class (\"%s\") NEGAM avail, NEGAM avail = $%.2f\n",
                  paid, name_of(c), c->class_negam_avail);
  c->class_balance += paid;
  classp parent = c->class_parent ? cm_go_up_if_dummy(deal, c->class_parent, nullptr) : nullptr;
  if (!parent) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_MISSING_ROOT_CLASS, "", "");
    return;
  }
  if (deal->items.rules.run.negam_princ_only) {
    move_to_parent(deal, c, parent, paid);
    return;
  }
  c->class_alloc_int -= paid;
  if (c->class_alloc_int < 0.0) {
    const double overdraw = -c->class_alloc_int;
    p.class_int_recv -= overdraw;
    move_to_parent(deal, c, parent, overdraw);
    c->class_alloc_int = 0.0;
  }
}

// The account booking of a paid amount of the kind.
void book(cmop deal, classp c, int32_t kind, const kind_rule &r, double paid) {
  cmo_class_pay &p = c->class_pay;
  switch (kind) {
  case CMO_PW_PREPAYPENALTY: c->class_ppen_paid += paid; break;
  case CMO_PW_DEFERINT: c->class_deferint_paid += paid; break;
  case CMO_PW_INTSHORT_COMPOUND: c->class_compound_paid += paid; break;
  case CMO_PW_INTSHORT:
    if (r.deduct == CMO_DEDUCT_PRINCIPAL) { // SHORTFALL_EARN_INT INTEREST AS_BALANCE
      p.class_prin_recv += paid;
      c->class_balance -= paid;
      p.class_int_recv += paid;
      c->class_compound_paid += paid;
    }
    c->class_account += paid;
    cm_trace_class_paid(deal, paid, c, paywhat_list[kind]);
    return;
  case CMO_PW_WRITEDOWN:
    c->class_princ_loss += paid;
    deal->items.rules.classes.writedowns_paid = 1;
    return;
  case CMO_PW_WRITEUP_PRINCSHORT_LOSS:
  case CMO_PW_WRITEUP:
    c->class_princ_loss -= paid;
    deal->items.rules.classes.writedowns_paid = 1;
    return;
  case CMO_PW_NOTIONAL_BALANCE:
    if (cm_dbg_window_open(deal))
      cm_rule_trace(deal, "!!!! Class \"%s\" NOTIONAL BALANCE reduced %.2f (from %.2f to %.2f)\n",
                    name_of(c), paid, c->class_notional, c->class_notional - paid);
    return;
  case CMO_PW_NEGAM: book_negam(deal, c, paid); return;
  default: break;
  }
  (r.book == kBookInterest ? p.class_int_recv : p.class_prin_recv) += paid;
  c->class_account += paid;
  cm_trace_class_paid(deal, paid, c, paywhat_list[kind]);
  // A principal-loss payback paid as interest: what exceeds the class's principal loss counts
  // as interest received.
  if (kind == CMO_PW_PRINCSHORT_LOSS &&
      c->class_shortfalls_payback[CMO_SHORTFALL_PRINCIPAL_LOSS] == CMO_PAYBACK_AS_INTEREST &&
      paid > c->class_princ_loss) {
    const double excess = std::min(paid - c->class_princ_loss, paid);
    p.class_prin_recv -= excess;
    p.class_int_recv += excess;
  }
}

// Queues the payment for pass-down when PROPAGATE_PAYMENT asks for it.
void queue_pending(cmop deal, classp c, int32_t kind, bool propagates, double paid) {
  const uint8_t mode = c->class_propagate_payment;
  const bool ground = c->class_nsub == 0;
  if (!(mode == CMO_TRUE_CODE || (mode == kPropagateClassic && propagates && ground))) return;
  if (kind == CMO_PW_BALANCE && ground) kind = CMO_PW_PRINCIPAL;
  cmo_class_pay &p = c->class_pay;
  p.class_pending[kind] += paid;
  p.class_pending_max = static_cast<int8_t>(std::max<int32_t>(p.class_pending_max, kind));
  if (p.class_pending_flag == CMO_PENDING_NONE)
    deal->items.rules.classes.pending_classes.push_back(c);
  p.class_pending_flag = CMO_PENDING_QUEUED;
}

// Pays the kinds of an ENTIRETY form in turn, each with what the previous left.
double pay_in_turn(cmop deal, const prp *clause, classp c, double amount,
                   std::initializer_list<int32_t> kinds) {
  for (int32_t k : kinds) amount = pay_one_class(deal, clause, c, amount, k);
  return amount;
}

// The rule's class payments are deductions in the clean-up phase when the end of the default
// section makes them.
int32_t cleanup_flag(cmop deal) { return deal->items.rules.classes.rules_cleanup_phase; }

} // namespace

void cm_clear_class_receipts(cmop deal) {
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    cmo_class_pay &p = c->class_pay;
    p.class_int_recv = p.class_prin_recv = p.class_accreted = 0.0;
  }
}

void cm_trace_class_paid(cmop deal, double paid, const cmo_class *c, const char *as) {
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "---- Paid %.2f to class %s as %s\n", paid, name_of(c), as);
}

void cm_trace_class_deducted(cmop deal, double amount, const cmo_class *c) {
  if (amount >= kCent && cm_dbg_window_open(deal))
    cm_rule_trace(deal, "---- Deducted $%.2f from class (\"%s\"), balance = $%.2f\n", amount,
                  name_of(c), c->class_account);
}

double pay_one_class(cmop deal, const prp *clause, classp c, double amount, int32_t kind) {
  if (amount < kNothing) return 0.0;
  if (kind == CMO_PW_ENTIRETY)
    return pay_in_turn(deal, clause, c, amount,
                       {CMO_PW_INTEREST, CMO_PW_INTSHORT, CMO_PW_PRINCIPAL, CMO_PW_INTSHORT_LOSS,
                        CMO_PW_PRINCSHORT_LOSS});
  if (kind == CMO_PW_WDBAL_ENTIRETY)
    return pay_in_turn(deal, clause, c, amount,
                       {CMO_PW_WDBALINT, CMO_PW_WDBALINT_SHORT, CMO_PW_PRINCSHORT_LOSS});
  kind_rule r{};
  if (!rule_of(c, kind, r)) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_PAY_CLASS_BAD_PAYWHAT, "", "");
    return amount;
  }
  const double expected = get_class_expect_pmt_prp(deal, c, kind, clause);
  if (expected < kNothing) return amount;
  const double ask = std::min(amount, expected);
  const double paid = deduct_from_source(deal, nullptr, ask, ask, r.deduct, cleanup_flag(deal));
  if (clause && clause->pr_var > 0) cm_store_pr_calcvars(deal, clause, paid, 1);
  book(deal, c, kind, r, paid);
  if (paid > 0.0) reduce_class_expect_pmt(deal, c, kind, paid);
  queue_pending(deal, c, kind, r.propagates, paid);
  return amount - paid;
}

// ---- Distribution to blocks ----

namespace {

bool in_deal(const block *b) { return !b->blk_outside_of_deal; }

} // namespace

void distr_to_one_block(cmop deal, classp, blkp b, int32_t kind, double fraction) {
  const double expected = get_block_expect_pmt_prp(deal, b, kind, nullptr) * fraction;
  pay_one_block_prap(deal, nullptr, nullptr, b, std::min(expected, src_total(deal)), kind);
}

void distr_prorata_to_blocks(cmop deal, classp c, int32_t kind) {
  double total = 0.0;
  for (int32_t i = 0; i < c->class_nblocks; ++i)
    if (in_deal(c->class_vblocks[i]))
      total += get_block_expect_pmt_prp(deal, c->class_vblocks[i], kind, nullptr);
  const double fraction = calc_prorata_frac(total, src_total(deal));
  for (int32_t i = 0; i < c->class_nblocks; ++i)
    if (in_deal(c->class_vblocks[i])) distr_to_one_block(deal, c, c->class_vblocks[i], kind, fraction);
}

void distr_to_blocks(cmop deal, classp c) {
  switch (c->class_distrib_class) {
  case CMO_CS_PRORATA:
    for (int32_t k : kDistrKinds) distr_prorata_to_blocks(deal, c, k);
    return;
  case CMO_CS_SUBORD:
    // Each block gets everything it expects, kind by kind, before the next block.
    for (int32_t i = 0; i < c->class_nblocks; ++i) {
      if (!in_deal(c->class_vblocks[i])) continue;
      for (int32_t k : kDistrKinds) distr_to_one_block(deal, c, c->class_vblocks[i], k, 1.0);
    }
    return;
  case CMO_CS_RULES:
  case CMO_CS_AUTO: return; // the rules pay the blocks
  case CMO_DISTRIB_ROOTLIST: cm_errdief(deal, 0, CMO_MSG_DISTR_BLOCKS_ROOTLIST, name_of(c)); return;
  case 0: cm_errdief(deal, 0, CMO_MSG_DISTR_BLOCKS_UNKNOWN, name_of(c)); return;
  default: cm_errdief(deal, 0, CMO_MSG_DISTR_BLOCKS_BAD, name_of(c)); return;
  }
}

// ---- Distribution to subclasses ----

void distr_to_one_subclass(cmop deal, classp, classp sub, int32_t kind, double fraction) {
  const double expected = get_class_expect_pmt_prp(deal, sub, kind, nullptr) * fraction;
  pay_one_class(deal, nullptr, sub, std::min(expected, src_total(deal)), kind);
}

void distr_prorata_to_subclasses(cmop deal, classp c, int32_t kind) {
  double total = 0.0;
  for (int32_t i = 0; i < c->class_nsub; ++i)
    total += get_class_expect_pmt_prp(deal, c->class_vsub[i], kind, nullptr);
  const double fraction = calc_prorata_frac(total, src_total(deal));
  for (int32_t i = 0; i < c->class_nsub; ++i)
    distr_to_one_subclass(deal, c, c->class_vsub[i], kind, fraction);
}

namespace {

// The collateral group of the ROOTLIST root's subclass i: i + 1, or under a ROOT_LIST root group
// the group at position i of its subgroups; -1 when there is none.
int32_t rootlist_groupno(cmop deal, int32_t i) {
  if (deal->items.rules.classes.root_group_kind != 5) return i + 1;
  const group *root = cm_group_at(deal, 0);
  if (!root || i >= root->gp_nsubgroups) return -1;
  return root->gp_vsubgroups[i];
}

// The ROOTLIST root hands each subclass the cash of its collateral group.
void distr_rootlist(cmop deal, classp root) {
  if (root != deal->items.cmo_root_classp) {
    cm_errdief(deal, 0, CMO_MSG_NOT_ROOT_CLASS, name_of(root));
    return;
  }
  for (int32_t i = 0; i < root->class_nsub; ++i) {
    const int32_t g = rootlist_groupno(deal, i);
    group *grp = cm_resolve_groupno(deal, g);
    if (!grp) return;
    double part = 0.0;
    const double cash = cm_grp_cash(deal, g, &part);
    if (deal->servfee_in_cash) grp->gp_servfee_paid = 0.0;
    root->class_account -= cash;
    cm_trace_class_deducted(deal, cash, root);
    classp sub = root->class_vsub[i];
    sub->class_account += cash;
    cm_trace_class_paid(deal, cash, sub, "Group cash");
    sub->class_alloc_princ = 0.0;
  }
  const double tol = cm_deal_tolerance(deal, CMO_TOL_WRITEDOWN_0LOSS);
  if (cm_errchk_applies(deal, 10) && std::fabs(root->class_account) > tol) {
    char msg[256];
    std::snprintf(msg, sizeof msg, CMO_MSG_COLLECTION_CASH, root->class_account);
    test_whole_loan_if_xxxx(deal, msg, 3, 0);
  }
}

} // namespace

void distr_to_classes(cmop deal, classp c) {
  const uint8_t mode = c->class_distrib_class;
  if (mode != CMO_DISTRIB_ROOTLIST) {
    distr_prorata_to_subclasses(deal, c, CMO_PW_PREPAYPENALTY);
    distr_prorata_to_subclasses(deal, c, CMO_PW_DEFERINT);
  }
  switch (mode) {
  case CMO_CS_PRORATA:
    for (int32_t k : kDistrKinds) distr_prorata_to_subclasses(deal, c, k);
    return;
  case CMO_CS_SUBORD:
    for (int32_t i = 0; i < c->class_nsub; ++i)
      for (int32_t k : kDistrKinds) distr_to_one_subclass(deal, c, c->class_vsub[i], k, 1.0);
    return;
  case CMO_CS_RULES: return;
  case CMO_DISTRIB_ROOTLIST: distr_rootlist(deal, c); return;
  case 0: cm_errdief(deal, 0, CMO_MSG_DISTR_CLASSES_UNKNOWN, name_of(c)); return;
  default: cm_errdief(deal, 0, CMO_MSG_DISTR_CLASSES_BAD, name_of(c)); return;
  }
}

// ---- The whole tree ----

namespace {

// The NEGAM deposited in the class goes down to its subclasses or blocks.
void distr_negam(cmop deal, classp c, int32_t final) {
  if (c->class_negam_avail < kPaidDown || c->class_distrib_class == CMO_DISTRIB_ROOTLIST) return;
  setup_from_class_list(deal, c, c->class_negam_avail);
  if (c->class_nsub == 0) {
    if (c->class_distrib_class != CMO_CS_RULES) distr_prorata_to_blocks(deal, c, CMO_PW_NEGAM);
    return;
  }
  if (final) return;
  distr_prorata_to_subclasses(deal, c, CMO_PW_NEGAM);
  const int32_t level = deal->parent ? 12 : 10;
  if (c->class_negam_avail > cm_deal_tolerance(deal, CMO_TOL_NEGAM) + 1.0 &&
      deal->items.rules.classes.run_start_deal_bal >= kPaidDown)
    cm_graded_errdief(deal, level, CMO_MSG_NEGAM_LEFT, deal->deal_name.c_str(), name_of(c),
                      c->class_negam_avail, static_cast<long>(deal->curdate));
}

// The class's account goes down to its blocks or, unless final, its subclasses.
void distr_account(cmop deal, classp c, int32_t final) {
  const bool rootlist = c->class_distrib_class == CMO_DISTRIB_ROOTLIST;
  if (c->class_account < kPaidDown && !rootlist) return;
  const bool has_subs = c->class_nsub > 0;
  if (c->class_pay.class_pending_flag == CMO_PENDING_QUEUED && !(final && has_subs))
    cm_class_pass_payment(deal, c);
  setup_from_class_list_1(deal, c);
  if (!has_subs)
    distr_to_blocks(deal, c);
  else if (!final)
    distr_to_classes(deal, c);
}

} // namespace

void distr_class_account(cmop deal, classp c, int32_t final) {
  if (deal->hdr.swap_debenture_deal || !c) return;
  distr_negam(deal, c, final);
  distr_account(deal, c, final);
  const bool rootlist = c->class_distrib_class == CMO_DISTRIB_ROOTLIST;
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    classp sub = c->class_vsub[i];
    if (rootlist)
      sub->class_negam_avail = deal->items.rules.classes.custom_alloc_negam_amount
                                   ? sub->class_alloc_negam
                                   : cm_coll_negam(deal, rootlist_groupno(deal, i));
    distr_class_account(deal, sub, final);
  }
}
