// Expected payments of blocks and classes (see payment/rules/expectations.h).
#include "payment/rules/expectations.h"

#include <algorithm>
#include <functional>

#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/items/pay_whats.h"

// Works out how much of a payment a block or a class can still take for a pay-what code, and takes
// payments off a class's running amounts. The two payment getters clamp at 0 the raw figures of
// block_expect and class_expect, which hand codes naming a single shortfall to the shortfall
// getters. Class figures that must leave out blocks not due call back into the block getters with
// the ENFORCE key switched off for that time. The reducers change the same class fields the
// getters read, so read an expectation before its payment is taken off.
const char CMO_MSG_BLOCK_BAD_PAYWHAT[] = "GET_BLOCK_EXPECT_PMT: bad paywhat keyword";
const char CMO_MSG_CLASS_BAD_PAYWHAT[] = "GET_CLASS_EXPECT_PMT: bad paywhat keyword";
const char CMO_MSG_REDUCE_BAD_PAYWHAT[] = "REDUCE_CLASS_EXPECT_PMT: bad paywhat keyword";
const char CMO_MSG_PAYBACK_UNKNOWN[] = "class_shortfalls_payback unknown for class %s";
const char CMO_MSG_MEMBERS_NOT_BLOCKS[] =
    "GET_CLASS_EXPECT_PMT: %s of class %s needs a class whose members are blocks";

namespace {

constexpr double kNothing = 5e-5;     // below it an amount counts as nothing
constexpr double kPaidDownBal = 0.0005; // below it a balance counts as paid down
constexpr double kUnlimited = 1e20;
// DEFERINT of a block: the class's deferred-interest rate scaled to the block's balance.
constexpr double kDeferintScale = 10000.0;

// The key belongs to the running rule and not_due_members sets it to 0 for a while, so the answer
// can change within one chain of calls.
bool enforce(cmop deal) { return deal->items.rules.run.expect_rulekey == CMO_PRK_ENFORCE; }

// UNSET and FALSE both fail this test. Code that must tell them apart, as
// get_class_expect_shortfall does, has to test for FALSE first.
bool pays_back(uint8_t setting) {
  return setting == CMO_PAYBACK_TRUE || setting == CMO_PAYBACK_PORTION ||
         setting == CMO_PAYBACK_AS_INTEREST;
}

// A null class is accepted because a block may have no class.
bool as_balance(const cmo_class *c) {
  return c && c->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] == CMO_EARNINT_AS_BALANCE;
}

bool block_is_notional(const block *b) { return b->blk_notional != 0; }

bool class_is_notional(const cmo_class *c) {
  // The count is tested first, so a class without member blocks is not notional, whatever
  // class_is_pure_notional would say of it.
  return c->class_nblocks > 0 && class_is_pure_notional(c);
}

// The shortfall kind a pay-what names alone, or -1.
int32_t shortfall_of(int32_t paywhat) {
  switch (paywhat) {
  case CMO_PW_INTSHORT_LOSS: return CMO_SHORTFALL_INTEREST_LOSS;
  case CMO_PW_INTSHORT_NSINT_FULL: return CMO_SHORTFALL_NSINT_FULLPREPAY;
  case CMO_PW_INTSHORT_NSINT_PART: return CMO_SHORTFALL_NSINT_PARTPREPAY;
  case CMO_PW_INTSHORT_NSINT_XXLOSS: return CMO_SHORTFALL_NSINT_LOSS;
  case CMO_PW_INTSHORT_NSINT_SSRA: return CMO_SHORTFALL_NSINT_SSRA;
  case CMO_PW_COUPONCAP_SHORT: return CMO_SHORTFALL_COUPONCAP;
  case CMO_PW_INTSHORT: return CMO_SHORTFALL_INTEREST;
  // Codes that sum several amounts, such as INTSHORT_NSINT and PRINCSHORT_LOSS, also give -1 and
  // are left to the callers' own switches.
  default: return -1;
  }
}

// The four non-supported interest shortfall kinds, summed through `one`.
double nsint_sum(const std::function<double(int32_t)> &one) {
  double sum = 0.0;
  // Relies on the four kinds having consecutive numbers from FULLPREPAY to SSRA. A kind numbered
  // between them would be summed as well.
  for (int32_t k = CMO_SHORTFALL_NSINT_FULLPREPAY; k <= CMO_SHORTFALL_NSINT_SSRA; ++k)
    sum += one(k);
  return sum;
}

// The writeup gate: a notional block, and a paid-down block unless the PAY clause carries
// INCLUDING_PAIDDOWN, expect no writeup.
bool writeup_allowed(const block *b, const prp *pay) {
  if (block_is_notional(b)) return false;
  return !b->blk_paid_down || (pay && pay->pr_kind == CMO_PRK_INCLUDING_PAIDDOWN);
}

// Gives the raw figure, which can be negative. get_block_expect_pmt_prp clamps it and has already
// turned away blocks that are not due under ENFORCE.
double block_expect(cmop deal, blkp b, int32_t paywhat, const prp *pay) {
  const auto sf = [&](int32_t k) { return get_block_expect_shortfall(deal, b, k); };
  const int32_t kind = shortfall_of(paywhat);
  if (kind >= 0) return sf(kind);
  switch (paywhat) {
  case CMO_PW_PRINCIPAL:
  case CMO_PW_BALANCE:
  case CMO_PW_WRITEDOWN: return block_is_notional(b) ? 0.0 : b->blk_curbal;
  case CMO_PW_INTEREST: return b->blk_int_due;
  case CMO_PW_LOSS_INTEREST: return b->blk_int_due + b->blk_int_paid;
  case CMO_PW_INTSHORT_NSINT: return nsint_sum(sf);
  case CMO_PW_PRINCSHORT_LOSS: return sf(CMO_SHORTFALL_PRINCIPAL_LOSS) + b->blk_princ_loss;
  // The multiple of blk_begbal keeps the blocks' weights in a pro-rata split: 100 and 300 give
  // 1e22 and 3e22, hence fractions 0.25 and 0.75. A plain 1e20 for each would split evenly.
  case CMO_PW_PREPAYPENALTY: return b->blk_begbal >= kPaidDownBal ? kUnlimited * b->blk_begbal : 0;
  case CMO_PW_NEGAM:
    // In this mode each block gives the figure of its whole class, not a share of it.
    if (deal->items.rules.run.negam_princ_only) return b->blk_classp ? b->blk_classp->class_negam_avail : 0;
    return b->blk_int_due + b->blk_int_paid;
  case CMO_PW_WRITEUP_PRINCSHORT_LOSS:
    return writeup_allowed(b, pay) ? std::max(b->blk_princshort_accum, 0.0) : 0.0;
  case CMO_PW_WRITEUP: return writeup_allowed(b, pay) ? kUnlimited : 0.0;
  case CMO_PW_DEFERINT: {
    // A leftover balance below 0.0005 earns nothing. Otherwise a class_deferint of 0.00002 and a
    // balance of 500 give 0.00002 * 500 * 10000 = 100.
    const double bal = b->blk_curbal < kPaidDownBal ? 0.0 : b->blk_curbal;
    return b->blk_classp ? b->blk_classp->class_deferint * bal * kDeferintScale : 0.0;
  }
  case CMO_PW_WDBALINT_SHORT:
  // For a block these codes are a plain gate on blk_paid_down. The actual amounts come from the
  // same codes in class_expect.
  case CMO_PW_WDBALINT: return b->blk_paid_down ? 0.0 : kUnlimited;
  case CMO_PW_INTSHORT_COMPOUND:
    // Limits the carried shortfall to the part of blk_shortfall_int not yet repaid: a shortfall of
    // 100 with 30 and 10 in the two fields expects min(100, 20) = 20.
    return std::min(sf(CMO_SHORTFALL_INTEREST), b->blk_shortfall_int - b->blk_shortfall_repaid);
  case CMO_PW_NOTIONAL_BALANCE: return block_is_notional(b) ? b->blk_curbal : 0.0;
  case CMO_PW_UNPIK_BALANCE:
    if (block_is_notional(b)) return 0.0;
    // With AS_BALANCE the carried interest shortfall is taken out of the balance: 1000 with 40
    // carried gives 960.
    return b->blk_curbal - (as_balance(b->blk_classp) ? sf(CMO_SHORTFALL_INTEREST) : 0.0);
  default:
    cm_errdie(deal, 0, nullptr, CMO_MSG_BLOCK_BAD_PAYWHAT, "", "");
    return 0.0;
  }
}

// The class's member blocks, or false after refusing a class whose members are classes for
// `what` (a pay-what name or "ENFORCE").
bool member_blocks(cmop deal, const cmo_class *c, const char *what) {
  // A class with no members at all passes too, and the callers' loops then add nothing.
  if (c->class_nsub == 0) return true;
  cm_errdief(deal, 0, CMO_MSG_MEMBERS_NOT_BLOCKS, what, cm_longname(&c->class_name));
  return false;
}

// What the class's member blocks that are not due would expect of the kind (`ask`), asked as
// if no ENFORCE were in force. 0 without ENFORCE.
double not_due_members(cmop deal, const cmo_class *c, const std::function<double(blkp)> &ask) {
  // The member check comes after the ENFORCE test, so a class made of classes raises this error
  // just when the correction is needed.
  if (!enforce(deal) || !member_blocks(deal, c, "ENFORCE")) return 0.0;
  // The key is put back also when an error passes through a block's expectation.
  struct key_off {
    int32_t &key;
    // The key has to be 0 before `ask` runs. With ENFORCE still in force the block getters would
    // give 0 for exactly the blocks being summed, and the correction would vanish.
    explicit key_off(int32_t &k) : key(k) { key = 0; }
    // Putting back a constant is enough, because the guard is built just after enforce() found
    // this very value.
    ~key_off() { key = CMO_PRK_ENFORCE; }
    key_off(const key_off &) = delete;
    key_off &operator=(const key_off &) = delete;
  } off(deal->items.rules.run.expect_rulekey);
  double sum = 0.0;
  for (int32_t i = 0; i < c->class_nblocks; ++i) {
    const blkp b = c->class_vblocks[i];
    if (!cm_block_is_due(deal, b)) sum += ask(b);
  }
  return sum;
}

// The null PAY clause makes no difference to the three codes passed here, BALANCE,
// NOTIONAL_BALANCE and UNPIK_BALANCE, as block_expect does not look at it for them.
double not_due_members_pmt(cmop deal, const cmo_class *c, int32_t paywhat) {
  return not_due_members(deal, c,
                         [&](blkp b) { return get_block_expect_pmt_prp(deal, b, paywhat, nullptr); });
}

// The WRITEUP sum of the member blocks: 1e20 as soon as one expects 1e20.
double writeup_sum(cmop deal, const cmo_class *c, int32_t paywhat, const prp *pay) {
  if (!member_blocks(deal, c, paywhat_list[paywhat])) return 0.0;
  double sum = 0.0;
  for (int32_t i = 0; i < c->class_nblocks; ++i) {
    // ENFORCE stays in force here, so a block that is not due adds 0 by itself and nothing needs
    // subtracting afterwards.
    const double e = get_block_expect_pmt_prp(deal, c->class_vblocks[i], paywhat, pay);
    if (e >= kUnlimited) return kUnlimited;
    sum += e;
  }
  return sum;
}

// The first member alone decides. A class without blocks counts as not paid down.
bool first_member_paid_down(const cmo_class *c) {
  return c->class_nblocks > 0 && c->class_vblocks[0]->blk_paid_down;
}

double class_expect(cmop deal, classp c, int32_t paywhat, const prp *pay) {
  const auto sf = [&](int32_t k) { return get_class_expect_shortfall(deal, c, k); };
  // Goes through the clamping getter, so each part of a sum such as ENTIRETY is at least 0 and a
  // negative part cannot eat into another.
  const auto pmt = [&](int32_t w) { return get_class_expect_pmt_prp(deal, c, w, nullptr); };
  const int32_t kind = shortfall_of(paywhat);
  // INTSHORT is held back for its own case below, which adds the AS_BALANCE cap.
  if (kind >= 0 && paywhat != CMO_PW_INTSHORT) return sf(kind);
  switch (paywhat) {
  case CMO_PW_PRINCIPAL: return std::min(c->class_alloc_princ, c->class_balance);
  // Under ENFORCE a class balance of 1000 with a block of 400 that is not due gives 600.
  case CMO_PW_BALANCE: return c->class_balance - not_due_members_pmt(deal, c, paywhat);
  case CMO_PW_INTEREST: return c->class_alloc_int;
  case CMO_PW_INTSHORT_NSINT: return nsint_sum(sf);
  case CMO_PW_PRINCSHORT_LOSS: return sf(CMO_SHORTFALL_PRINCIPAL_LOSS) + c->class_princ_loss;
  case CMO_PW_ALLOCSHORT: return std::min(sf(CMO_SHORTFALL_PRINCIPAL_LOSS), c->class_balance);
  case CMO_PW_ENTIRETY:
    return pmt(CMO_PW_INTEREST) + pmt(CMO_PW_INTSHORT) + pmt(CMO_PW_PRINCIPAL) +
           pmt(CMO_PW_INTSHORT_LOSS) + pmt(CMO_PW_PRINCSHORT_LOSS);
  case CMO_PW_WRITEDOWN: return c->class_balance;
  case CMO_PW_PREPAYPENALTY:
    // The cap is class_alloc_int because reduce_class_expect_pmt takes this kind off that field.
    // With 80 allocated and 30 paid, 50 is open, but a class_alloc_int of 20 limits it to 20.
    return std::min(c->class_ppen_alloc - c->class_ppen_paid, c->class_alloc_int);
  case CMO_PW_NEGAM: return c->class_alloc_negam;
  case CMO_PW_WRITEUP_PRINCSHORT_LOSS:
  case CMO_PW_WRITEUP: return writeup_sum(deal, c, paywhat, pay);
  case CMO_PW_MORE_INTEREST: return deal->items.rules.run.more_interest_avail;
  case CMO_PW_DEFERINT:
    return std::min(c->class_deferint - c->class_deferint_paid, c->class_alloc_int);
  case CMO_PW_WDBALINT_SHORT:
    return first_member_paid_down(c) ? 0.0 : sf(CMO_SHORTFALL_WDBALINT);
  case CMO_PW_WDBALINT: return first_member_paid_down(c) ? 0.0 : c->class_wdbalint_due;
  case CMO_PW_INTSHORT_COMPOUND: {
    double earned = 0.0;
    // This sum makes no due test. ENFORCE acts on the result through the carried shortfall alone.
    for (int32_t i = 0; i < c->class_nblocks; ++i) earned += c->class_vblocks[i]->blk_shortfall_int;
    return std::min(sf(CMO_SHORTFALL_INTEREST), earned - c->class_compound_paid);
  }
  case CMO_PW_INTSHORT: {
    const double e = sf(CMO_SHORTFALL_INTEREST);
    return as_balance(c) ? std::min(e, c->class_balance) : e;
  }
  case CMO_PW_NOTIONAL_BALANCE:
    if (!class_is_notional(c)) return 0.0;
    return c->class_notional - not_due_members_pmt(deal, c, paywhat);
  case CMO_PW_UNPIK_BALANCE: {
    const double pik = as_balance(c) ? pmt(CMO_PW_INTSHORT) : 0.0;
    return c->class_balance - pik - not_due_members_pmt(deal, c, paywhat);
  }
  case CMO_PW_WDBAL_ENTIRETY:
    return pmt(CMO_PW_WDBALINT) + pmt(CMO_PW_WDBALINT_SHORT) + pmt(CMO_PW_PRINCSHORT_LOSS);
  default:
    cm_errdie(deal, 0, nullptr, CMO_MSG_CLASS_BAD_PAYWHAT, "", "");
    return 0.0;
  }
}

// A balance reduction of the class, with the AS_BALANCE cap on its carried interest shortfall.
void reduce_balance(classp c, double amount) {
  // Whatever exceeds the balance is dropped, so a positive balance stops at 0.
  c->class_balance -= std::min(amount, c->class_balance);
  double &carried = c->class_carried_shortfalls[CMO_SHORTFALL_INTEREST];
  // A balance of 300 reduced by 250 leaves 50, and a carried shortfall of 80 is then cut to 50 as
  // well.
  if (as_balance(c) && carried > c->class_balance) carried = c->class_balance;
}

} // namespace

double calc_prorata_frac(double total, double part) {
  // This also keeps a zero or negative total out of the division below.
  if (total < kNothing) return 0.0;
  if (part >= total) return 1.0;
  return part / total;
}

int32_t cm_block_is_due(cmop deal, blkp block) {
  if (block->blk_pay_at_payrule_dates) return cm_is_payrule_per(deal, deal->curper, nullptr);
  return cm_block_pays_int_in_per(deal, block, deal->curper, 0, CMO_OPTREDEEM_DUE_BIT);
}

double get_block_expect_shortfall(cmop deal, blkp block, int32_t kind) {
  if (enforce(deal) && !cm_block_is_due(deal, block)) return 0.0;
  const cmo_class *c = block->blk_classp;
  // An unset payback setting quietly gives 0 here, whereas get_class_expect_shortfall raises an
  // error for it.
  if (!c || block->blk_paid_down || !pays_back(c->class_shortfalls_payback[kind])) return 0.0;
  return block->blk_accum_shortfall[kind];
}

double get_block_expect_pmt_prp(cmop deal, blkp block, int32_t paywhat, const prp *pay) {
  if (enforce(deal) && !cm_block_is_due(deal, block)) return 0.0;
  return std::max(block_expect(deal, block, paywhat, pay), 0.0);
}

double get_class_expect_shortfall(cmop deal, classp c, int32_t kind) {
  const uint8_t setting = c->class_shortfalls_payback[kind];
  if (setting == CMO_PAYBACK_FALSE) return 0.0;
  if (!pays_back(setting)) {
    cm_errdief(deal, 0, CMO_MSG_PAYBACK_UNKNOWN, cm_longname(&c->class_name));
    return 0.0;
  }
  // The difference is not clamped here. get_class_expect_pmt_prp clamps its finished figure
  // instead.
  return c->class_carried_shortfalls[kind] -
         not_due_members(deal, c, [&](blkp b) { return get_block_expect_shortfall(deal, b, kind); });
}

double get_class_expect_pmt_prp(cmop deal, classp c, int32_t paywhat, const prp *pay) {
  return std::max(class_expect(deal, c, paywhat, pay), 0.0);
}

double reduce_class_expect_shortfall(cmop, classp c, int32_t kind, double amount) {
  if (!pays_back(c->class_shortfalls_payback[kind])) return 0.0;
  double &carried = c->class_carried_shortfalls[kind];
  // An amount of 120 against 100 carried takes 100 and returns 20.
  const double taken = std::min(amount, carried);
  carried -= taken;
  return amount - taken;
}

double reduce_class_expect_nsint_all_shortfall(cmop deal, classp c, double amount) {
  double e[4];
  double total = 0.0;
  // All four expectations are read before the first is reduced, because every share must rest on
  // the same total.
  for (int32_t i = 0; i < 4; ++i)
    total += e[i] = get_class_expect_shortfall(deal, c, CMO_SHORTFALL_NSINT_FULLPREPAY + i);
  // Nothing to spread over: the payment goes to kind 5, which gives back what it cannot take.
  if (total > -kNothing && total < kNothing)
    return reduce_class_expect_shortfall(deal, c, CMO_SHORTFALL_NSINT_FULLPREPAY, amount);
  double left = 0.0;
  // With expectations 30, 10, 0 and 0, an amount of 50 splits into 37.5 and 12.5. The kinds take
  // 30 and 10, and 7.5 + 2.5 = 10 is returned.
  for (int32_t i = 0; i < 4; ++i)
    left += reduce_class_expect_shortfall(deal, c, CMO_SHORTFALL_NSINT_FULLPREPAY + i,
                                          e[i] * amount / total);
  return left;
}

void reduce_class_expect_pmt(cmop deal, classp c, int32_t paywhat, double amount) {
  const int32_t kind = shortfall_of(paywhat);
  // INTSHORT goes this way too, unlike in class_expect: its AS_BALANCE cap limits what is
  // expected, not what is taken off.
  if (kind >= 0) {
    reduce_class_expect_shortfall(deal, c, kind, amount);
    return;
  }
  switch (paywhat) {
  case CMO_PW_PRINCIPAL: {
    // What the class expected of principal is at most its balance: only that much is taken
    // off the allocation, so that the balance never goes below 0.
    const double t = std::min({amount, c->class_alloc_princ, c->class_balance});
    // The same capped amount leaves both fields. An amount of 500 with 400 allocated and a balance
    // of 300 takes 300, leaving 100 and 0.
    c->class_alloc_princ -= t;
    reduce_balance(c, t);
    break;
  }
  case CMO_PW_BALANCE:
  case CMO_PW_WRITEDOWN:
  case CMO_PW_UNPIK_BALANCE: reduce_balance(c, amount); break;
  case CMO_PW_INTEREST:
  case CMO_PW_PREPAYPENALTY:
  // These three kinds share class_alloc_int, so paying one leaves less for the others. The field
  // may drop below 0, which the payment getter shows as 0.
  case CMO_PW_DEFERINT: c->class_alloc_int -= amount; break;
  case CMO_PW_INTSHORT_NSINT: reduce_class_expect_nsint_all_shortfall(deal, c, amount); break;
  case CMO_PW_PRINCSHORT_LOSS: {
    // The period's own principal loss is paid first and is not a carried shortfall.
    const double own = c->class_princ_loss > 0.0 ? std::min(amount, c->class_princ_loss) : 0.0;
    // With an own loss of 40, an amount of 100 leaves 60 for the carried shortfall.
    reduce_class_expect_shortfall(deal, c, CMO_SHORTFALL_PRINCIPAL_LOSS, amount - own);
    break;
  }
  case CMO_PW_NEGAM: c->class_alloc_negam -= amount; break;
  case CMO_PW_WRITEUP_PRINCSHORT_LOSS:
  // A writeup is the one kind that raises the balance.
  case CMO_PW_WRITEUP: c->class_balance += amount; break;
  // The class getter reads this figure from the running rule, not from the class, so the class has
  // nothing to reduce.
  case CMO_PW_MORE_INTEREST: break;
  case CMO_PW_WDBALINT_SHORT:
    reduce_class_expect_shortfall(deal, c, CMO_SHORTFALL_WDBALINT, amount);
    break;
  case CMO_PW_WDBALINT: c->class_wdbalint_due -= amount; break;
  case CMO_PW_INTSHORT_COMPOUND:
    reduce_class_expect_shortfall(deal, c, CMO_SHORTFALL_INTEREST, amount);
    break;
  case CMO_PW_NOTIONAL_BALANCE:
    if (class_is_notional(c)) c->class_notional -= std::min(amount, c->class_notional);
    break;
  // ALLOCSHORT, ENTIRETY and WDBAL_ENTIRETY end here: a class can expect them, but they have no
  // reduction.
  default: cm_errdie(deal, 0, nullptr, CMO_MSG_REDUCE_BAD_PAYWHAT, "", ""); break;
  }
}
