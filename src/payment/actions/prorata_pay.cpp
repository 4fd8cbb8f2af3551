// Pro rata, concurrent and ratio pay (see prorata_pay.h).
#include "payment/actions/prorata_pay.h"

#include <algorithm>
#include <vector>

#include "clock/rule_arg_balances.h"
#include "deal/errors/errdie.h"
#include "parser/rules/rule_arg_read.h"
#include "payment/actions/block_actions.h"
#include "payment/actions/pay_block.h"
#include "payment/actions/section_args.h"
#include "payment/classes/class_actions.h"
#include "payment/classes/class_passdown.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/expectations.h"
#include "payment/rules/rule_arguments.h"

// Splits the rule's available amount in one of two ways. The block-by-block and single-section
// paths work out each share here and hand it to pay_one_block_prap. The multi-section paths leave
// one entry per section in the shared seg_work1 and seg_work2 arrays and then call
// cm_go_pay_in_setup_ratios, so those arrays must be grown and filled before that call.
// concurrent_pay is the exception: it relies on both arrays having been filled before it is
// entered.
const char CMO_MSG_BAD_PRBASIS[] = "bad class prbasis";
const char CMO_MSG_ORIGRATIO_ALL_ZERO[] = "ORIGINAL_RATIO all $0 sections";
const char CMO_MSG_ORIGRATIO_ZERO_SUM[] = "ORIGINAL_RATIO balance sum = $0";
const char CMO_MSG_CONCURRENT_NEEDS[] = "CONCURRENT_PAY prerequisite=    subject to: PROPORTION";
const char CMO_MSG_CONCURRENT_CONFLICT[] = "CONCURRENT_PAY # of proportions conflict";
const char CMO_MSG_RATIO_ZERO_NOT_LAST[] = "RATIO_PAY 0% must be last argsect";
const char CMO_MSG_RATIO_NOT_100[] = "RATIO_PAY pct's don't add up to 100%";

namespace {

constexpr double kNothing = 5e-5;
constexpr double kZeroBalance = 0.0005;
constexpr double kZeroRatio = 1e-10;
constexpr double kRatioUsed = 1e-8;
// A reference to the live run field, so each use reads the amount as it stands at that moment;
// cmo_simple_concurrent_pay copies it before paying anything.
double &from_amt(cmop deal) { return deal->items.rules.run.cmo_from_amt; }

// The records after `a` that belong to the same tranche argument: a tranche of several blocks
// stands in the list as one record per block, each carrying the tranche's number.
const prap *tranche_end(const prap *a) {
  const prap *e = a->pra_next;
  while (e && a->pra_trno >= 0 && e->pra_trno == a->pra_trno && cm_pay_arg_is_block(e)) e = e->pra_next;
  return e;
}

// The expected amount of the blocks of a section; false when a block number was bad.
bool section_expected(cmop deal, const prp *clause, const prap *a, double &sum) {
  return cm_for_each_section_block(deal, a, [&](const prap *, blkp b) {
    sum += get_block_expect_pmt_prp(deal, b, clause->pr_paywhat, clause);
    return true;
  });
}

// A tranche argument's share m, paid to its blocks pro rata by their expected amounts; returns
// what is left of m.
double pay_tranche_share(cmop deal, const prp *clause, const prap *a, const prap *end, double m) {
  double expected = 0.0;
  std::vector<blkp> blocks;
  for (const prap *x = a; x != end; x = x->pra_next) {
    blkp b = pra_block(deal, x->pra_code);
    // The blocks are all looked up before the first payment, so a bad number returns m whole with
    // nothing paid.
    if (!b) return m;
    blocks.push_back(b);
    expected += get_block_expect_pmt_prp(deal, b, clause->pr_paywhat, clause);
  }
  const double f = calc_prorata_frac(expected, m);
  size_t i = 0;
  for (const prap *x = a; x != end; x = x->pra_next, ++i) {
    // The expected amount is asked for again here, while f stays as fixed before the first
    // payment.
    const double offer = get_block_expect_pmt_prp(deal, blocks[i], clause->pr_paywhat, clause) * f;
    m -= offer;
    // The payer's return value is added back as the unused part of the offer: with m at 100, an
    // offer of 60 and 10 returned, 50 is left.
    m += pay_one_block_prap(deal, clause, x, blocks[i], offer, CMO_PW_OF_CLAUSE);
  }
  return m;
}

// One section of block pro rata: its amount to its blocks and tranches in argument order.
void pay_prorata_section(cmop deal, const prp *clause, const prap *a, double amount) {
  while (a) {
    // A HOLD takes all that is left and ends the section. It is tested before the small-amount
    // check, so its variable is updated even when nothing remains.
    if (cm_pay_arg_is_hold(a)) {
      cm_pay_hold(deal, a, amount, false);
      return;
    }
    if (amount < kNothing) return;
    if (!cm_pay_arg_is_block(a)) {
      a = a->pra_next;
      continue;
    }
    const prap *end = tranche_end(a);
    if (a->pra_trno >= 0) {
      amount = pay_tranche_share(deal, clause, a, end, amount);
    } else {
      blkp b = pra_block(deal, a->pra_code);
      if (!b) return;
      amount = pay_one_block_prap(deal, clause, a, b, amount, CMO_PW_OF_CLAUSE);
    }
    a = end;
  }
}

// False when the work arrays still cannot hold n entries; callers must then stop before indexing
// them.
bool grow_work(cmop deal, int32_t n) {
  cm_grow_segment_work_vectors(deal, n);
  return n <= deal->items.rules.seg_work_cap;
}

// Pays the section's blocks (not notional) each its share of `amount` by original or current
// balance over `base`.
void pay_by_balance(cmop deal, const prp *clause, const prap *a, double amount, double base, bool original) {
  cm_for_each_section_block(deal, a, [&](const prap *x, blkp b) {
    // Returning true only passes over this block; false would end the walk.
    if (b->blk_notional) return true;
    const double share = (original ? b->blk_origbal : b->blk_curbal) / base;
    pay_one_block_prap(deal, clause, x, b, amount * share, CMO_PW_OF_CLAUSE);
    return true;
  });
}

bool collection_only(cmop deal, const prap *section) {
  double orig = 0.0, cur = 0.0;
  agg_arg_blk_bal(deal, const_cast<prap *>(section), &orig, &cur);
  // Only the original balance sum decides this; the current sum is ignored.
  return cm_agg_is_collection_only(orig);
}

double current_sum(cmop deal, const prap *section) {
  double orig = 0.0, cur = 0.0;
  agg_arg_blk_bal(deal, const_cast<prap *>(section), &orig, &cur);
  return cur;
}

} // namespace

void cm_block_prorata_pay(cmop deal, const prp *clause) {
  if (from_amt(deal) < kNothing) return;
  // A negative section count is raised to 0 before the cast, which would otherwise turn it into a
  // huge size.
  std::vector<double> expected(static_cast<size_t>(std::max(clause->pr_nsegs, 0)), 0.0);
  double total = 0.0;
  for (int32_t i = 0; i < clause->pr_nsegs; ++i) {
    // All sections are summed before any is paid, so a bad block number leaves the whole rule
    // unpaid.
    if (!section_expected(deal, clause, cm_clause_section(clause, i), expected[static_cast<size_t>(i)])) return;
    total += expected[static_cast<size_t>(i)];
  }
  // One fraction, fixed before the first payment, serves all sections: at 0.5, sections expecting
  // 300 and 100 get 150 and 50.
  const double f = calc_prorata_frac(total, from_amt(deal));
  for (int32_t i = 0; i < clause->pr_nsegs; ++i)
    pay_prorata_section(deal, clause, cm_clause_section(clause, i), f * expected[static_cast<size_t>(i)]);
}

void cm_accum_block_prorata_basis_ratios(cmop deal, blkp block, int32_t basis, int32_t i,
                                         double *basis_sums, double *balance_sums) {
  if (block->blk_notional) return;
  double amount = 0.0;
  switch (basis) {
  case CMO_PRBASIS_CURBAL: amount = block->blk_curbal; break;
  case CMO_PRBASIS_BEGBAL: amount = block->blk_begbal; break;
  case CMO_PRBASIS_MIN_CURBAL_ORIGBAL: amount = std::min(block->blk_curbal, block->blk_origbal); break;
  case CMO_PRBASIS_MIN_BEGBAL_ORIGBAL: amount = std::min(block->blk_begbal, block->blk_origbal); break;
  default:
    cm_errdie(deal, 0, nullptr, CMO_MSG_BAD_PRBASIS, "", "");
    return;
  }
  // The balance sum takes the current balance whatever the basis. With current 80, beginning 90
  // and original 100, basis 4 adds 90 to the basis sum and 80 here.
  balance_sums[i] += block->blk_curbal;
  basis_sums[i] += amount;
}

void cm_accum_block_prorata_writedown_ratios(cmop deal, classp c, blkp block, int32_t i,
                                             double *basis_sums, double *balance_sums) {
  const int32_t basis = c ? static_cast<int32_t>(c->class_writedown_prorata_basis) : CMO_PRBASIS_CURBAL;
  cm_accum_block_prorata_basis_ratios(deal, block, basis, i, basis_sums, balance_sums);
}

void cm_block_prorata_pay_basis(cmop deal, const prp *clause) {
  const int32_t n = clause->pr_nsegs;
  if (!grow_work(deal, n)) return;
  cmo_rule_fields &rf = deal->items.rules;
  const bool principal = clause->pr_paywhat == CMO_PW_PRINCIPAL;
  for (int32_t i = 0; i < n; ++i) {
    // The accumulator only adds, so values left by an earlier rule must be cleared first.
    rf.seg_work1[i] = 0.0;
    rf.seg_work2[i] = 0.0;
    const bool good = cm_for_each_section_block(deal, cm_clause_section(clause, i), [&](const prap *, blkp b) {
      const classp c = b->blk_classp;
      int32_t basis = CMO_PRBASIS_CURBAL;
      // Each block follows its own class, so one section can mix bases. Every pay-what other than
      // principal uses the writedown basis.
      if (c) basis = principal ? c->class_balpay_prorata_basis : c->class_writedown_prorata_basis;
      cm_accum_block_prorata_basis_ratios(deal, b, basis, i, rf.seg_work1, rf.seg_work2);
      return true;
    });
    if (!good) return;
  }
  // The deal setting PAYRULE_WRITEDOWN_PRORATA_ASIS (not read by the parser yet) would turn the
  // redistribution of WRITEDOWN off.
  const int32_t redistribute = principal || clause->pr_paywhat == CMO_PW_WRITEDOWN ? 1 : 0;
  // The current balance sums go in as a separate copy, so the allocation gets its own array and
  // not seg_work2 itself.
  std::vector<double> caps(rf.seg_work2, rf.seg_work2 + n);
  cm_alloc_prorata_basis(deal, from_amt(deal), n, rf.seg_work1, caps.data(), redistribute);
  cm_go_pay_in_setup_ratios(deal, clause, 0, 0.0, 0);
}

// Several sections share the amount by their balance sums; a single section shares it among its
// own blocks instead.
void cmo_simple_concurrent_pay(cmop deal, prp *clause, int32_t mode) {
  const double amount = from_amt(deal);
  const bool original = mode == CMO_CONCURRENT_ORIGINAL_RATIO;
  const int32_t n = clause->pr_nsegs;
  if (n > 1) {
    if (!grow_work(deal, n)) return;
    cmo_rule_fields &rf = deal->items.rules;
    double total = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      double orig = 0.0, cur = 0.0;
      agg_arg_blk_bal(deal, cm_clause_section(clause, i), &orig, &cur);
      rf.seg_work1[i] = original ? orig : cur;
      total += rf.seg_work1[i];
    }
    // Guards the division below. Zero current balances end the rule quietly, while zero original
    // balances are reported as an error.
    if (total < kZeroBalance) {
      if (original) cm_errdie(deal, 0, nullptr, CMO_MSG_ORIGRATIO_ALL_ZERO, "", "");
      return;
    }
    // Sums of 300 and 100 become ratios of 0.75 and 0.25.
    for (int32_t i = 0; i < n; ++i) rf.seg_work2[i] = rf.seg_work1[i] / total;
    cm_go_pay_in_setup_ratios(deal, clause, 1, amount, 0);
    if (original) cm_pay_cleanup(deal, clause);
    return;
  }
  const prap *section = cm_clause_section(clause, 0);
  if (!section) return;
  // The sen/mez/sub limit of PRINCIPAL applies once a CALCULATE sets the sen/mez/sub settings,
  // which the interpreter does not do yet.
  double orig = 0.0, cur = 0.0;
  agg_arg_blk_bal(deal, const_cast<prap *>(section), &orig, &cur);
  const double base = original ? orig : cur;
  if (base < kZeroBalance) {
    if (original) cm_errdie(deal, 0, nullptr, CMO_MSG_ORIGRATIO_ZERO_SUM, "", "");
    return;
  }
  pay_by_balance(deal, clause, section, amount, base, original);
  if (original) cm_pay_cleanup(deal, clause);
}

void concurrent_pay(cmop deal, prp *clause) {
  cmo_rule_fields &rf = deal->items.rules;
  const int32_t n = clause->pr_nsegs;
  const prap *first = cm_clause_section(clause, 0);
  // There must be exactly one proportion per section, since entry i of the work arrays is matched
  // with section i.
  if (rf.run.proportion_count < 1 || rf.run.proportion_count != n) {
    const char *msg = rf.run.proportion_count < 1 ? CMO_MSG_CONCURRENT_NEEDS : CMO_MSG_CONCURRENT_CONFLICT;
    if (first) cm_prap_errdie(deal, first, msg);
    else cm_errdie(deal, 0, nullptr, msg, "", "");
    return;
  }
  if (!grow_work(deal, n)) return;
  // ENFORCE lowers the total until every section can take its full ratio. With 100 available,
  // ratios 0.6 and 0.4 and capacities 30 and 40, the quotients are 50 and 100, so the limit is 50
  // and the shares are 30 and 20.
  if (clause->pr_kind == CMO_PRK_ENFORCE) {
    double limit = from_amt(deal);
    bool any_ratio = false;
    for (int32_t i = 0; i < n; ++i) {
      const prap *s = cm_clause_section(clause, i);
      // A collection-only section neither lowers the limit nor counts as having a ratio.
      if (collection_only(deal, s)) continue;
      const double capacity = std::min(rf.seg_work1[i], current_sum(deal, s));
      if (rf.seg_work2[i] > kZeroRatio) {
        limit = std::min(limit, capacity / rf.seg_work2[i]);
        any_ratio = true;
      }
    }
    if (!any_ratio) return;
    cm_go_pay_in_setup_ratios(deal, clause, 1, limit, 0);
    cm_pay_cleanup(deal, clause);
    return;
  }
  // Unless the kind is ASIS, a single section with less than 0.1 in seg_work1 stops payment to all
  // of them.
  if (clause->pr_kind != CMO_PRK_ASIS)
    for (int32_t i = 0; i < n; ++i)
      if (rf.seg_work1[i] < 0.1) return;
  cm_go_pay_in_setup_ratios(deal, clause, 0, 0.0, 0);
}

// Each section starts with its percentage argument, and its blocks follow. All percentages are
// checked before anything is paid.
void ratio_pay(cmop deal, prp *clause) {
  cmo_rule_fields &rf = deal->items.rules;
  const int32_t n = clause->pr_nsegs;
  if (!grow_work(deal, n)) return;
  std::vector<double> capacity(static_cast<size_t>(std::max(n, 0)), 0.0);
  double pct_total = 0.0;
  bool zero_section = false;
  const prap *last_pct = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    const prap *pct_arg = cm_clause_section(clause, i);
    last_pct = pct_arg;
    const double pct = cm_arg_dblval(deal, pct_arg) * 0.01;
    const prap *blocks = pct_arg ? pct_arg->pra_next : nullptr;
    if (pct >= kZeroRatio) {
      pct_total += pct;
      rf.seg_work2[i] = pct;
      // For a collection-only section the capacity is its share of the available amount, so
      // dividing by the percentage later gives that amount back and never lowers the limit.
      capacity[static_cast<size_t>(i)] =
          collection_only(deal, blocks) ? pct * from_amt(deal) : current_sum(deal, blocks);
      continue;
    }
    // A percentage of zero or below is accepted only in the last section.
    if (i != n - 1) {
      if (pct_arg) cm_prap_errdie(deal, pct_arg, CMO_MSG_RATIO_ZERO_NOT_LAST);
      else cm_errdie(deal, 0, nullptr, CMO_MSG_RATIO_ZERO_NOT_LAST, "", "");
      return;
    }
    zero_section = true;
    rf.seg_work2[i] = 0.0;
  }
  // The sum is checked only without a zero section: 60 and 39.995 pass, 60 and 39 do not.
  if (!zero_section && (pct_total < 0.9999 || pct_total > 1.0001)) {
    if (last_pct) cm_prap_errdie(deal, last_pct, CMO_MSG_RATIO_NOT_100);
    else cm_errdie(deal, 0, nullptr, CMO_MSG_RATIO_NOT_100, "", "");
    return;
  }
  // With 100 available, 75% and 25%, and balances of 60 and 50, the quotients are 80 and 200, so
  // the limit is 80. The ratio test keeps a zero section out of the division.
  double limit = from_amt(deal);
  for (int32_t i = 0; i < n; ++i)
    if (rf.seg_work2[i] > kRatioUsed) limit = std::min(limit, capacity[static_cast<size_t>(i)] / rf.seg_work2[i]);
  cm_go_pay_in_setup_ratios(deal, clause, 1, limit, 1);
  // A zero section in last place skips the cleanup.
  if (!zero_section) cm_pay_cleanup(deal, clause);
}
