// The class pay actions (see class_actions.h).
#include "payment/classes/class_actions.h"

#include <algorithm>
#include <string>

#include "collateral/groups/coll_queries.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/items/lookups.h"
#include "payment/actions/addlx_pay.h"
#include "payment/classes/class_payments.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/expectations.h"
#include "payment/rules/rule_trace.h"

// Pays classes out of the rule's running source, one clause section after another. Sequential
// payment walks section 0 straight against the source, while pro rata and concurrent payment first
// settle an amount per section and then let the section's classes take from it in order. The
// per-section figures live in two work vectors kept by the deal: the first holds shares that turn
// into amounts, the second holds caps or ratios. A basis pro rata refills both, whereas a
// concurrent payment needs them filled beforehand.
const char CMO_MSG_CLASS_SEQ_NOT_CLASS[] = "CLASS_SEQUENTIAL_PAY: not a class rule!";
const char CMO_MSG_CLASS_PRORATA_NOT_CLASS[] = "CLASS_PRORATA_PAY: not a class rule!";
const char CMO_MSG_BAD_CLASS_PRBASIS[] = "bad class prbasis";

namespace {

constexpr double kNothing = 5e-5;
constexpr double kClosed = -1.0; // the cap of a section that took all it can
constexpr int32_t kDrfSched = PRA_CODE_ARGKEY_FIRST + ARGKEY_DRF_SCHED;
constexpr int32_t kCollPNetLoss = 5; // NET_LOSS of coll_p_list

double &src_total(cmop deal) { return deal->items.rules.run.cmo_from_amt; }
double *section_amounts(cmop deal) { return deal->items.rules.seg_work1; }
double *section_ratios(cmop deal) { return deal->items.rules.seg_work2; }

// The class an argument names; NULL after a bad number (reported).
classp arg_class(cmop deal, const prap *arg) {
  if (arg->pra_code < 1 || arg->pra_code > deal->items.cmo_nclasses) {
    cm_class_errdieno(deal, arg->pra_code);
    return nullptr;
  }
  return cm_resolve_classno(deal, arg->pra_code);
}

// The sum of what the section's classes expect of the clause's kind; false after a bad class.
bool section_expectation(cmop deal, const prp *pay, int32_t s, const prp *with, double &sum) {
  sum = 0.0;
  for (const prap *arg = cm_clause_section(pay, s); arg; arg = arg->pra_next) {
    const classp c = arg_class(deal, arg);
    if (!c) return false;
    sum += get_class_expect_pmt_prp(deal, c, pay->pr_paywhat, with);
  }
  return true;
}

// Pays the section's classes in order from `amount`, each taking what it expects.
void pay_section(cmop deal, const prp *pay, int32_t s, double amount) {
  // What pay_one_class returns becomes the amount for the next class. If 100 comes in and the
  // first class leaves 40, the second is offered 40, and a remainder under kNothing ends the walk.
  for (const prap *arg = cm_clause_section(pay, s); arg && amount >= kNothing; arg = arg->pra_next) {
    const classp c = arg_class(deal, arg);
    if (!c) return;
    amount = pay_one_class(deal, pay, c, amount, pay->pr_paywhat);
  }
}

// The sections' vectors hold one slot per section of the clause.
bool section_vectors(cmop deal, const prp *pay) {
  if (pay->pr_nsegs > deal->items.rules.seg_work_cap) cm_grow_segment_work_vectors(deal, pay->pr_nsegs);
  // Checked again after growing, so a vector that is absent or still too short makes the callers
  // pay nothing.
  return section_amounts(deal) && section_ratios(deal) && pay->pr_nsegs <= deal->items.rules.seg_work_cap;
}

} // namespace

void class_sequential_pay(cmop deal, const prp *pay) {
  if (!pay->pr_class) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_CLASS_SEQ_NOT_CLASS, "", "");
    return;
  }
  for (const prap *arg = cm_clause_section(pay, 0); arg; arg = arg->pra_next) {
    if (src_total(deal) < kNothing) return;
    const classp c = arg_class(deal, arg);
    if (!c) return;
    double e = get_class_expect_pmt_prp(deal, c, pay->pr_paywhat, pay);
    // A schedule argument belongs to the class before it. It is consumed here, otherwise the loop
    // would read its code as a class number.
    if (arg->pra_next && arg->pra_next->pra_code == kDrfSched) {
      arg = arg->pra_next;
      e = cm_limit_to_drf_sched(deal, pay, arg, e);
    }
    // The returned remainder is dropped because the loop tests the source itself before the next
    // class.
    pay_one_class(deal, pay, c, std::min(e, src_total(deal)), pay->pr_paywhat);
  }
}

void class_prorata_pay(cmop deal, const prp *pay) {
  if (!pay->pr_class) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_CLASS_PRORATA_NOT_CLASS, "", "");
    return;
  }
  if (src_total(deal) < kNothing) return;
  if (pay->pr_paywhat == CMO_PW_BALANCE || pay->pr_paywhat == CMO_PW_WRITEDOWN) {
    cm_class_prorata_pay_basis(deal, pay);
    return;
  }
  double total = 0.0;
  // The first pass only adds up expectations, so a bad class number stops the action before money
  // moves.
  for (int32_t s = 0; s < pay->pr_nsegs; ++s) {
    double e = 0.0;
    if (!section_expectation(deal, pay, s, pay, e)) return;
    total += e;
  }
  // Fixed before the first payment so that the sections share one rate: at 0.5, expectations of 80
  // and 40 are paid 40 and 20.
  const double f = calc_prorata_frac(total, src_total(deal));
  for (int32_t s = 0; s < pay->pr_nsegs; ++s) {
    double e = 0.0;
    if (!section_expectation(deal, pay, s, pay, e)) return;
    if (f * e >= kNothing) pay_section(deal, pay, s, f * e);
  }
}

void cm_accum_class_prorata_basis_ratios(cmop deal, classp c, int32_t basis, int32_t s,
                                         double *shares, double *caps) {
  double share = 0.0;
  switch (basis) {
  case 1: share = c->class_balance; break;
  case 2: share = c->class_begbal; break;
  // A class grown past its original balance weighs only the original: balance 120 and original 100
  // give a share of 100 with a cap of 120.
  case 3: share = std::min(c->class_balance, c->class_origbal); break;
  case 4: share = std::min(c->class_begbal, c->class_origbal); break;
  default: cm_errdie(deal, 0, nullptr, CMO_MSG_BAD_CLASS_PRBASIS, "", ""); return;
  }
  caps[s] += c->class_balance;
  shares[s] += share;
}

void cm_accum_class_prorata_writedown_ratios(cmop deal, classp c, int32_t s, double *shares,
                                             double *caps) {
  cm_accum_class_prorata_basis_ratios(deal, c, c->class_writedown_prorata_basis, s, shares, caps);
}

void cm_class_prorata_pay_basis(cmop deal, const prp *pay) {
  if (!section_vectors(deal, pay)) return;
  double *shares = section_amounts(deal);
  double *caps = section_ratios(deal);
  const bool balance = pay->pr_paywhat == CMO_PW_BALANCE;
  for (int32_t s = 0; s < pay->pr_nsegs; ++s) {
    // Cleared here because the accumulation below only adds.
    shares[s] = caps[s] = 0.0;
    for (const prap *arg = cm_clause_section(pay, s); arg; arg = arg->pra_next) {
      const classp c = arg_class(deal, arg);
      if (!c) return;
      const int32_t basis = balance ? c->class_balpay_prorata_basis : c->class_writedown_prorata_basis;
      cm_accum_class_prorata_basis_ratios(deal, c, basis, s, shares, caps);
    }
  }
  // A balance payment always spreads the excess again; for writedowns the as-is setting leaves it
  // unallocated.
  const int32_t redistribute = balance || !deal->items.rules.classes.writedown_prorata_asis;
  cm_alloc_prorata_basis(deal, src_total(deal), pay->pr_nsegs, shares, caps, redistribute);
  class_pay_in_setup_ratios(deal, pay);
}

void cm_alloc_prorata_basis(cmop, double amount, int32_t n, double *shares, double *caps,
                            int32_t redistribute) {
  // Each pass that finds an excess closes at least one section, so the loop ends. With 100 to
  // split, shares 50 and 50 and caps 20 and 200, the first pass closes the first section at 20 and
  // carries 30 over. The second pass has 30 + 50 = 80 for a weight of 50, so the other section
  // rises to 80.
  for (;;) {
    double w = 0.0;
    int32_t open = 0;
    for (int32_t s = 0; s < n; ++s)
      if (caps[s] != kClosed) {
        w += shares[s];
        ++open;
      }
    double factor = 1.0;
    double equal = -1.0; // the equal share when the shares are nothing
    if (w >= kNothing) {
      factor = amount / w;
    } else {
      if (amount < kNothing || open == 0) return;
      // Money without weights: 90 over three open sections gives 30 each, still subject to the
      // caps below.
      equal = amount / open;
    }
    double excess = 0.0;
    double kept = 0.0;
    for (int32_t s = 0; s < n; ++s) {
      if (caps[s] == kClosed) continue;
      shares[s] = equal >= 0.0 ? equal : shares[s] * factor;
      if (shares[s] > caps[s]) {
        excess += shares[s] - caps[s];
        shares[s] = caps[s];
        caps[s] = kClosed;
      } else {
        kept += shares[s];
      }
    }
    // The kept part goes back in because the open shares are rescaled from their present values,
    // not topped up.
    amount = excess + kept;
    if (!redistribute || excess <= 0.0) return;
  }
}

void class_pay_in_setup_ratios(cmop deal, const prp *pay) {
  const double *amounts = section_amounts(deal);
  for (int32_t s = 0; s < pay->pr_nsegs; ++s) {
    if (s >= deal->items.rules.seg_work_cap) {
      cm_argsect_errdieno(deal, s);
      return;
    }
    if (amounts[s] >= kNothing) pay_section(deal, pay, s, amounts[s]);
  }
}

void class_concurrent_pay(cmop deal, const prp *pay) {
  if (src_total(deal) < kNothing || !section_vectors(deal, pay)) return;
  double *amounts = section_amounts(deal);
  const double *ratios = section_ratios(deal);
  if (pay->pr_kind == CMO_PRK_ENFORCE) {
    // The largest total that keeps every section within its set-up amount and what its classes
    // expect while holding the ratios exactly.
    double t = src_total(deal);
    int32_t without_ratio = 0;
    for (int32_t s = 0; s < pay->pr_nsegs; ++s) {
      double e = 0.0;
      if (!section_expectation(deal, pay, s, nullptr, e)) return;
      // A section with no ratio cannot bound the total. For ratios 0.6 and 0.4, amounts 60 and 40
      // and expectations 30 and 40, a source of 100 is cut to 30 / 0.6 = 50, which pays 30 and 20.
      if (ratios[s] > 1e-10)
        t = std::min(t, std::min(amounts[s], e) / ratios[s]);
      else
        ++without_ratio;
    }
    if (without_ratio == pay->pr_nsegs) return;
    for (int32_t s = 0; s < pay->pr_nsegs; ++s) amounts[s] = t * ratios[s];
  } else if (pay->pr_kind != CMO_PRK_ASIS) {
    // For the other kinds one section under a cent stops the whole payment; ASIS skips this test.
    for (int32_t s = 0; s < pay->pr_nsegs; ++s)
      if (amounts[s] < 0.01) return;
  }
  class_pay_in_setup_ratios(deal, pay);
}

void limit_to_class_princ_amt(cmop deal, const prp *pay, blkp block, double &amount) {
  const cmo_rule_run &run = deal->items.rules.run;
  const classp c = block->blk_classp;
  if (!run.alloc_pct_on || !c) return;
  if (pay->pr_paywhat == CMO_PW_PRINCIPAL) {
    amount = std::min({amount, run.cmo_deal_cash, c->class_alloc_princ});
  } else if (pay->pr_paywhat == CMO_PW_BALANCE) {
    amount = std::min(amount, cm_coll_p_misc(deal, kCollPNetLoss, 0, 0));
  }
}

void prt_dbg_ratios(cmop deal, const prp *clause, const char *label1, const char *label2) {
  if (deal->items.rules.run.proportion_count < 1 || !cm_dbg_window_open(deal)) return;
  // The trace does not grow the vectors, so it reads no further than their capacity.
  const int32_t n = std::min(clause->pr_nsegs, deal->items.rules.seg_work_cap);
  const double *amounts = section_amounts(deal);
  const double *ratios = section_ratios(deal);
  bool any = false;
  // Traced only when some section holds more than ten cents either way.
  for (int32_t s = 0; s < n; ++s) any = any || amounts[s] < -0.1 || amounts[s] > 0.1;
  if (!any) return;
  std::string text = std::string(label1) + "  " + label2 + " " + std::to_string(clause->pr_nsegs) +
                     " Argsects:";
  char cell[96];
  constexpr int32_t kProportion = 5; // the PROPORTION subject type
  for (int32_t s = 0; s < n; ++s) {
    if (clause->pr_subtype == kProportion)
      std::snprintf(cell, sizeof cell, "  $%.2f (%.5f%%) ;", amounts[s], ratios[s] * 100.0);
    else
      std::snprintf(cell, sizeof cell, "  $%.2f ;", amounts[s]);
    text += cell;
  }
  cm_rule_trace(deal, "%s\n", text.c_str());
}
