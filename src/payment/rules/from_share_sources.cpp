// FROM sources made of shares of listed items (see from_share_sources.h).
#include "payment/rules/from_share_sources.h"

#include <algorithm>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/items/rule_args.h"
#include "parser/rules/rule_arg_read.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/from_services.h"
#include "payment/rules/nsint_totals.h"
#include "payment/rules/rule_trace.h"
#include "payment/support/pay_rule_class.h"

// Adds up FROM sources written as lists of classes or blocks with optional percentages, and ties a
// subaccount to a class. each_share walks a list while the caller's lambda works out each item's
// amount, stores it in the item's pra_dblval and adds it to a total in the running rule's src. The
// class source and the subaccount binding share src_class_clause and src_class_account, so the
// order in which a rule's clauses are read affects the result.
const char CMO_MSG_CLASS_AFTER_PCT[] = "class# expected after percentage";
const char CMO_MSG_NSIS_BLOCK_AFTER_PCT[] = "block# expected after percentage";
const char CMO_MSG_BAD_CLASS_FRACTION[] = "bad from: class fraction arg (%f) at CDI line %d";
const char CMO_MSG_FROM_CLASS_NAME[] = "Expecting Class name after:  \"from: CLASS\"";
const char CMO_MSG_SUBACCT_NO_CLASS[] =
    "Unable to use rule with SUBACCOUNT; need explicit CLASS in  from: SUBACCOUNT()";
const char CMO_MSG_SUBACCT_SIMPLER_CLASS[] =
    "Need simpler \"from: CLASS\" prior to \"from: SUBACCOUNT\"";
const char CMO_MSG_SUBACCT_CLASS_NAME[] =
    "Expecting Class name after:  \"from: SUBACCOUNT( Vx, CLASS\"";
const char CMO_MSG_SUBACCT_WITHOUT_CLASS[] =
    "SUBACCOUNT from rule without CLASS should be handled in parser";

namespace {

// Must stay equal to CMO_PW_NEGAM in expectations.h.
constexpr int8_t kPaywhatNegam = 16;
constexpr uint8_t kFromClass = 6; // the CLASS code of from_list

// Walks every item argument of the clause with its share fraction: an argument whose code is
// no item number (1..`count`) is a percentage for the item after it. `item` takes the item's
// argument and fraction; `fraction` may check and correct a percentage's fraction. False when
// a percentage ends a section (the error was reported).
template <class Fraction, class Item>
bool each_share(cmop deal, const prp *clause, int32_t count, const char *missing,
                Fraction fraction, Item item) {
  for (int32_t s = 0; s < clause->pr_nsegs; ++s)
    for (prap *a = cm_clause_section(clause, s); a; a = a->pra_next) {
      double f = 1.0;
      // An argument of 25 outside the item numbers, followed by class 3, gives class 3 the
      // fraction 0.25. An item without a percentage before it keeps 1.0.
      if (a->pra_code < 1 || a->pra_code > count) {
        f = fraction(cm_rule_arg_value(deal, a) * 0.01);
        if (!a->pra_next) {
          cm_prap_errdie(deal, cm_clause_section(clause, 0), missing);
          return false;
        }
        // Steps onto the item itself, so the loop's own step then goes past the pair. The item's
        // code is not range-checked here; the callers' lookups deal with it.
        a = a->pra_next;
      }
      if (!item(a, f)) return false;
    }
  return true;
}

// The graded check of a class share fraction, then the fraction within 0..1.
double checked_class_fraction(cmop deal, const prp *clause, double f) {
  if (f < 0.0 || f > 1.0) {
    // The grade depends on whether the deal has a parent. If the check lets the run go on, the
    // clamp below makes 150 percent count as 1.0.
    const int32_t grade = deal->parent ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_MODERATE;
    cm_graded_errdief(deal, grade, CMO_MSG_BAD_CLASS_FRACTION, f * 100.0, clause->pr_lineno);
  }
  return std::clamp(f, 0.0, 1.0);
}

} // namespace

double cm_from_class_source(cmop deal, const payrule *rule, const prp *clause) {
  cmo_rule_sources &src = deal->items.rules.run.src;
  src.src_class_clause = clause;
  // An amount already gathered is not gathered again, so a further call adds nothing. The clause
  // has been recorded by then, even though 0 is returned.
  if (src.src_class_account > 0.0) return 0.0;
  const bool negam = rule && rule->pb_pay && rule->pb_pay->pr_paywhat == kPaywhatNegam;
  const auto fraction = [&](double f) { return checked_class_fraction(deal, clause, f); };
  const auto share = [&](prap *a, double f) {
    const classp c = cm_resolve_classno(deal, a->pra_code);
    if (!c) return false;
    // The share goes into the class's own argument and the percentage argument stays as it was: 50
    // percent of a class_account of 800 stores 400.
    a->pra_dblval = f * (negam ? c->class_negam_avail : c->class_account);
    src.src_class_account += a->pra_dblval;
    if (cm_dbg_window_open(deal))
      cm_rule_trace(deal, "Pay from class %s, class_account = %.2f\n", cm_longname(&c->class_name),
                    a->pra_dblval);
    return true;
  };
  each_share(deal, clause, deal->items.cmo_nclasses, CMO_MSG_CLASS_AFTER_PCT, fraction, share);
  return src.src_class_account;
}

double cm_from_nsints_source(cmop deal, const prp *clause) {
  cmo_rule_sources &src = deal->items.rules.run.src;
  src.src_nsis_clause = clause;
  // Unlike the class source, this total restarts on each call, so reading the clause again does
  // not double it.
  src.src_nsints_amt = 0.0;
  const auto share = [&](prap *a, double f) {
    const blkp b = pra_block(deal, a->pra_code);
    if (!b) return false;
    a->pra_dblval = f * cm_blk_nsints_total(deal, b);
    src.src_nsints_amt += a->pra_dblval;
    return true;
  };
  // Block fractions pass through without a check or clamp, so 150 percent counts as 1.5.
  each_share(deal, clause, deal->items.cmo_nblocks, CMO_MSG_NSIS_BLOCK_AFTER_PCT,
             [](double f) { return f; }, share);
  return src.src_nsints_amt;
}

classp deduce_class_from_alloc_block(cmop deal, const payrule *rule) {
  if (!rule) return nullptr;
  for (const prp *c = rule->pb_from; c; c = c->pr_next) {
    // The first FROM CLASS clause settles the answer, and the PAY side is consulted just when the
    // rule has none.
    if (c->pr_subtype != kFromClass) continue;
    const prap *first = cm_clause_section(c, 0);
    if (!first) {
      cm_prap_errdie(deal, first, CMO_MSG_FROM_CLASS_NAME);
      return nullptr;
    }
    return cm_resolve_classno(deal, first->pra_code);
  }
  const classp c = cm_deduce_class_from_pay_rule(deal, rule);
  // A class deduced from the rule may be replaced by cm_go_up_if_dummy, while one named in FROM
  // CLASS is returned as resolved.
  return c ? cm_go_up_if_dummy(deal, c, rule->pb_pay) : nullptr;
}

namespace {

// The error of a class binding written without its class.
void binding_without_class(cmop deal, const payrule *rule, const prp *clause) {
  // Every path through here ends in an error; the tests merely choose the message that fits the
  // rule.
  const cmo_rule_sources &src = deal->items.rules.run.src;
  const prap *first = cm_clause_section(clause, 0);
  if (!src.src_class_clause) {
    if (!deduce_class_from_alloc_block(deal, rule)) {
      cm_prap_errdie(deal, first, CMO_MSG_SUBACCT_NO_CLASS);
      return;
    }
  } else {
    const prp *k = src.src_class_clause;
    const prap *only = cm_clause_section(k, 0);
    // Simple means one section holding a single class number, with no percentage and no second
    // class.
    const bool simple = k->pr_nsegs == 1 && only && !only->pra_next && only->pra_code >= 1 &&
                        only->pra_code <= deal->items.cmo_nclasses;
    if (!simple) {
      cm_prap_errdie(deal, first, CMO_MSG_SUBACCT_SIMPLER_CLASS);
      return;
    }
  }
  cm_errdie(deal, 0, nullptr, CMO_MSG_SUBACCT_WITHOUT_CLASS, "", "");
}

} // namespace

double cm_from_subaccount_class_source(cmop deal, const payrule *rule, const prp *clause,
                                       const prap *x, double v, double &total) {
  if (!x) {
    binding_without_class(deal, rule, clause);
    return 0.0;
  }
  prap *named = x->pra_next;
  if (!named) {
    cm_prap_errdie(deal, cm_clause_section(clause, 0), CMO_MSG_SUBACCT_CLASS_NAME);
    return 0.0;
  }
  // The class is resolved before anything is stored, so a failed lookup leaves src and `total`
  // unchanged.
  const classp c = cm_resolve_classno(deal, named->pra_code);
  if (!c) return 0.0;
  // The subaccount's value is held to the class's account, so 500 against an account of 300 gives
  // 300. Writedown and notional rules skip this cap.
  if (!rule->pb_writedown_pay && !rule->pb_notional_pay) v = std::min(v, c->class_account);
  cmo_rule_sources &src = deal->items.rules.run.src;
  src.src_class_clause = clause;
  // The binding replaces an earlier class amount instead of adding to it. With a total of 700, of
  // which 200 came from the class, `total` drops to 500 and the new amount is returned separately.
  if (src.src_class_account != 0.0) total -= src.src_class_account;
  src.src_class_account = v;
  named->pra_dblval = v;
  return v;
}
