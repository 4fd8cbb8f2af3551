// Class allocations of group collateral and the tip of bucket (see class_allocations.h).
#include "payment/classes/class_allocations.h"

#include <algorithm>
#include <cmath>

#include "clock/deal_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/coll_item_lists.h"
#include "deal/items/lookups.h"
#include "parser/front/expr_eval.h"
#include "payment/classes/alloc_collateral.h"
#include "payment/classes/class_passdown.h"
#include "payment/classes/class_payments.h"
#include "payment/classes/class_waterfall.h"
#include "payment/rules/calc_variables.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/support/class_tree_refresh.h"
#include "symbols/collateral/shiftint_fraction.h"
#include "symbols/scripts/payrule_script.h"

// Turns the entries of a CALCULATE list into class shares of the period's collateral, then tips
// the accumulated result into the class trees. The deal's bucket_phase drives it: the first entry
// moves it from 0 to 1 and seeds the class interest, later entries add to the same totals, and the
// end of the list moves it from 1 to 2. Within a record the order is negative amortisation,
// interest, limit, principal, because the limit changes the value only for what follows.
const char CMO_MSG_ALLOC_NEEDS_CLASSES[] = "Calculate Shiftint: needs classes";
const char CMO_MSG_ALLOC_NON_PAYMONTH[] = "Allocation not allowed in non_paymonth_section";
const char CMO_MSG_ALLOC_AFTER_TIP[] = "Allocation after tip of bucket not allowed";
const char CMO_MSG_BAD_SHIFTINT_TYPE[] = "CMO_CALC: Bad Calculate Shiftint type of senior/sub %";
const char CMO_MSG_UNUSUAL_NEGAM[] =
    "Unusual negam amt allocated for class %s (line #%d), negam = %.2f, opt. int. = %.2f";
const char CMO_MSG_BAD_INTEREST_ALLOC[] =
    "Deal %.200s Bad CDI \"%s\" allocation rule: allocated $%.2f out of $%.2f on %ld";
const char CMO_MSG_BAD_PRINCIPAL_ALLOC[] =
    "Deal %.200s Bad CDI \"%s\" allocation rule at line #%d: allocated $%.2f out of $%.2f on %ld";

namespace {

constexpr double kNothing = 5e-5;
constexpr double kPaidDown = 0.0005;
constexpr int32_t kRefreshAtAllocation = 3;  // the class-tree refresh before the first entry
constexpr int32_t kRefreshAtTip = 48;        // and at the tip of bucket
constexpr int32_t kRecovered = 4;            // RECOVERED, capped by LIQUIDATED too
constexpr int32_t kLiquidated = 3;
constexpr uint8_t kNegOk = 2;                // bit of cmo_collat_alloc_flags

const char *name_of(const cmo_class *c) { return cm_longname(&c->class_name); }
// A deal with a parent reports its range checks at level 12 instead of 10.
int32_t check_level(cmop deal) { return deal->parent ? 12 : 10; }
const prap *location(const prp *e) { return cm_clause_section(e, 0); }

void trace_share(cmop deal, const cmo_class *c, const char *item, int32_t g, double amount,
                 double fraction) {
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "wlwl Calculate: %s share of %-10.10s grp#%d => $ %.2f  (%f%%)\n",
                  name_of(c), item, g, amount, fraction * 100.0);
}

// The checks before an entry's value and the first allocation of the period; false when the
// entry may not allocate.
bool allocation_allowed(cmop deal, const prp *e) {
  if (deal->items.cmo_nclasses == 0) {
    cm_prap_errdie(deal, location(e), CMO_MSG_ALLOC_NEEDS_CLASSES);
    return false;
  }
  if (!cm_is_payrule_per(deal, deal->curper, nullptr)) {
    cm_prap_errdie(deal, location(e), CMO_MSG_ALLOC_NON_PAYMONTH);
    return false;
  }
  uint8_t &phase = deal->items.rules.classes.bucket_phase;
  // This runs before any share is added, because the seeding overwrites class_alloc_int and would
  // wipe interest that earlier entries gave.
  if (phase == 0) {
    cm_refresh_class_trees(deal, nullptr, kRefreshAtAllocation);
    for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
      double due = 0.0;
      for (int32_t i = 0; i < c->class_nblocks; ++i) due += c->class_vblocks[i]->blk_int_due;
      c->class_alloc_int = due;
    }
    phase = 1;
  } else if (phase == 2) {
    cm_graded_errdief(deal, 10, "%s", CMO_MSG_ALLOC_AFTER_TIP);
  }
  return true;
}

// An allocated amount far outside the item it comes from (more than 1000 beyond either end).
bool out_of_range(double amount, double cap) {
  // For an item of 5000 the accepted amounts lie between -1000 and 6000, ends excluded; for one of
  // -5000 the range flips to between -6000 and 1000.
  if (cap >= 0.0) return amount <= -1000.0 || amount >= cap + 1000.0;
  return amount >= 1000.0 || amount <= cap - 1000.0;
}

// What the three allocators share for one record, built only once both its class and its group
// have been resolved.
struct entry_run {
  cmop deal;
  const prp *e;
  const cmo_pr_calc *rec;
  classp c;
  int32_t g;
};

bool allocate_negam(const entry_run &r, double value) {
  const double base = cm_alloc_coll_negam(r.deal, r.g);
  double fraction = 0.0, amount = 0.0;
  if (!cmo_calc_convert_pct(r.deal, r.e, r.rec->kind, base, value, fraction, amount)) return false;
  // Run mode 12 tolerates 1000 where the others tolerate a cent over the class's interest. Outside
  // it, negam of 100.50 against interest of 100 is reported, while 0.50 against no interest stays
  // under the floor of 1.
  const double tol = r.deal->items.rules.classes.run_mode == 12 ? 1000.0 : 0.01;
  const double floor = r.deal->items.rules.classes.run_mode == 12 ? 1000.0 : 1.0;
  const bool too_high = !r.deal->items.rules.run.negam_princ_only &&
                        amount > r.c->class_alloc_int + tol && amount > floor;
  if (amount < -floor || too_high)
    cm_graded_errdief(r.deal, check_level(r.deal), CMO_MSG_UNUSUAL_NEGAM, name_of(r.c),
                      r.e->pr_lineno, amount, r.c->class_alloc_int);
  r.c->class_alloc_negam += amount;
  trace_share(r.deal, r.c, "NEGAM", r.g, amount, fraction);
  return true;
}

bool allocate_interest(const entry_run &r, double value) {
  // The value applies to each chosen item separately, so an AMOUNT of 50 over two items adds 100.
  for (int32_t k = 0; k < CMO_SHIFT_N_INT_ITEMS; ++k) {
    if (!r.rec->i_items[k]) continue;
    const double base = cm_alloc_coll_i(r.deal, k, r.g);
    double fraction = 0.0, amount = 0.0;
    if (!cmo_calc_convert_pct(r.deal, r.e, r.rec->kind, base, value, fraction, amount)) return false;
    r.c->class_period.class_coll_i_alloc_item[k] += amount;
    r.c->class_alloc_int += amount;
    trace_share(r.deal, r.c, coll_i_list[k], r.g, amount, fraction);
    if (out_of_range(amount, base))
      cm_graded_errdief(r.deal, check_level(r.deal), CMO_MSG_BAD_INTEREST_ALLOC,
                        r.deal->deal_name.c_str(), coll_i_list[k], amount, base,
                        static_cast<long>(r.deal->curdate));
  }
  return true;
}

bool allocate_principal(const entry_run &r, double value) {
  cmo_class_run &k = r.deal->items.rules.classes;
  // A class with subclasses stays out of the deal's slots unless it passes to dummies, so a plain
  // parent's share is not added to the slot totals.
  const bool slots = r.c->class_nsub == 0 || passes_to_dummies(r.c);
  for (int32_t i = 0; i < CMO_N_COLL_P_ITEMS; ++i) {
    if (!r.rec->p_items[i]) continue;
    const double base = cm_alloc_coll_p(r.deal, i, r.g);
    double fraction = 0.0, amount = 0.0;
    if (!cmo_calc_convert_pct(r.deal, r.e, r.rec->kind, base, value, fraction, amount)) return false;
    // A zero share does not mark the slot as set.
    if (amount != 0.0) {
      r.c->class_alloc_princ += amount;
      r.c->class_pay.class_alloc_princ_sum += amount;
      r.c->class_period.class_coll_p_alloc_item[i] += amount;
      if (slots) k.calc_slots[i] += amount;
      k.calc_slot_set[i] = 1;
    }
    trace_share(r.deal, r.c, coll_p_list[i], r.g, amount, fraction);
    if (r.deal->sect.cmo_collat_alloc_flags[i] & kNegOk) continue;
    // With RECOVERED at 0 and LIQUIDATED at 5000, a share of 4000 is in range; against RECOVERED
    // alone it would be reported.
    const double cap = i == kRecovered ? std::max(base, cm_alloc_coll_p(r.deal, kLiquidated, r.g))
                                       : base;
    if (out_of_range(amount, cap))
      cm_graded_errdief(r.deal, check_level(r.deal), CMO_MSG_BAD_PRINCIPAL_ALLOC,
                        r.deal->deal_name.c_str(), coll_p_list[i], r.e->pr_lineno, amount, cap,
                        static_cast<long>(r.deal->curdate));
  }
  return true;
}

// An entry written with a REDUCE_WHEN test keeps its class's allocation as the one the later
// principal payments are limited to, and puts the allocation percentages in force until the tip
// of bucket (or a DISREGARD_PERCENTAGES entry). The period's rate figure that would also set
// `alloc_pct_high` is not kept by the deal, and nothing reads that mark, so it stays clear.
void switch_on_percentages(cmop deal, classp c) {
  c->class_pay.class_alloc_princ_saved = c->class_alloc_princ;
  deal->items.rules.run.alloc_pct_on = 1;
}

// One record of the entry: its class's shares of one group's items.
void allocate_record(cmop deal, const prp *e, const cmo_pr_calc *rec) {
  const double value0 = rec->formula ? cm_eval_expr(deal, rec->formula) : CMO_CALC_NO_EXPR_VALUE;
  double value = value0;
  classp c = cm_resolve_classno(deal, rec->class_no);
  if (!c) return;
  c->class_period.class_calc_alloc = 1;
  // A zero value skips only the item work; the percentage switch, the dummies and the variable
  // below still run.
  if (value == 0.0) {
    if (cm_dbg_window_open(deal))
      cm_rule_trace(deal,
                    "wlwl Calculate: %s shares of ??? (skipped for speed up: value is 0) grp#%d "
                    "=> $ 0.00  (0%%)\n",
                    name_of(c), rec->group_no);
  } else {
    if (!cm_resolve_groupno(deal, rec->group_no)) return;
    const entry_run r{deal, e, rec, c, rec->group_no};
    if (rec->negam && !allocate_negam(r, value)) return;
    if (!allocate_interest(r, value)) return;
    // Negam and interest have used the full value by now. The limited one goes to the principal
    // and into the variable.
    if (rec->limit) value = cm_calc_limit_num_val(deal, c, e, rec, value);
    if (!allocate_principal(r, value)) return;
  }
  // Comes after the principal so that the saved amount includes this record's share.
  if (rec->calc_opt == CMO_CALC_OPT_REDUCE_WHEN) switch_on_percentages(deal, c);
  if (passes_to_dummies(c)) cm_do_dummy_subclasses(deal, c);
  if (rec->calc_var >= 0) {
    cm_store_calcvar(deal, e, rec->calc_var, nullptr, value, 0);
  } else if (cm_dbg_window_open(deal) && deal->hdr.predefined.dbg_meta) {
    cm_rule_trace(deal, "<META: EOR>\n");
  }
}

} // namespace

bool cmo_calc_convert_pct(cmop deal, const prp *e, char kind, double base, double value,
                          double &fraction, double &amount) {
  // On a base of 2000, AMOUNT 500, FRACTION 0.25 and PERCENT 25 all yield a fraction of 0.25 and
  // an amount of 500. For AMOUNT, a tiny or negative base gives fraction 0 instead of a division.
  switch (kind) {
  case 'A':
    amount = value;
    fraction = base < kPaidDown ? 0.0 : value / base;
    return true;
  case 'F':
    fraction = value;
    amount = value * base;
    return true;
  case 'P':
    fraction = value * 0.01;
    amount = fraction * base;
    return true;
  default: cm_prap_errdie(deal, location(e), CMO_MSG_BAD_SHIFTINT_TYPE); return false;
  }
}

double calc_shiftint_limit(cmop deal, classp c, char kind, double base, double asked,
                           double value) {
  // With balance 1000, 700 allocated and 500 asked as 25 percent of 2000, the room is 300, so the
  // result is 300 / 2000 = 15 percent. A class allocated past its balance has room 0.
  const double room = std::max(c->class_balance - c->class_alloc_princ, 0.0);
  double a = asked;
  if (a >= 0.0) {
    if (room >= a) return value;
    a = room;
  } else {
    if (deal->items.rules.classes.shiftint_limit_allow_negative) return value;
    if (c->class_alloc_princ <= 0.0) a = 0.0;
    // With 200 allocated, asking for -500 gives back only those 200.
    if (-a > c->class_alloc_princ) a = -c->class_alloc_princ;
  }
  const double fraction = std::fabs(base) < kNothing ? 0.0 : a / base;
  if (kind == 'F') return fraction;
  if (kind == 'P') return fraction * 100.0;
  return a;
}

double cm_calc_limit_num_val(cmop deal, classp c, const prp *e, const cmo_pr_calc *rec,
                             double value) {
  // The limit works on the items together. At 25 percent of 1000 and 3000 the total asked is 1000;
  // room for 600 brings the percentage down to 15, and the items then get 150 and 450.
  double base = 0.0, asked = 0.0;
  for (int32_t i = 0; i < CMO_N_COLL_P_ITEMS; ++i) {
    if (!rec->p_items[i]) continue;
    const double b = cm_alloc_coll_p(deal, i, rec->group_no);
    double fraction = 0.0, amount = 0.0;
    if (!cmo_calc_convert_pct(deal, e, rec->kind, b, value, fraction, amount)) return value;
    base += b;
    asked += amount;
  }
  return calc_shiftint_limit(deal, c, rec->kind, base, asked, value);
}

void cm_calc_class_allocation(cmop deal, const prp *e) {
  if (!allocation_allowed(deal, e)) return;
  // A record that fails returns on its own, and the ones after it still run.
  for (const cmo_pr_calc *rec = e->pr_alloc; rec; rec = rec->next) allocate_record(deal, e, rec);
}

void cm_calc_allocations_end(cmop deal) {
  uint8_t &phase = deal->items.rules.classes.bucket_phase;
  // Phase 0 means no entry has allocated and phase 2 that the bucket has tipped, so a call in
  // either does nothing.
  if (phase != 1) return;
  if (!deal->items.cmo_root_classp) {
    phase = 2;
    return;
  }
  // A PAYRULE script that distributes the collection account itself leaves it to its statement.
  if (!script_distrib_collection(deal)) cm_tip_bucket(deal);
}

void cm_tip_bucket(cmop deal) {
  // The shifting-interest fractions of the pass are fixed before the bucket tips.
  if (deal->sect.cmo_has_shiftint_rules)
    for (int32_t g = 0; g <= deal->max_groupno; ++g)
      if (deal->v_groups && deal->v_groups[g]) cm_eval_shiftint_frac(deal, g);
  cmo_class_run &k = deal->items.rules.classes;
  cmo_rule_run &run = deal->items.rules.run;
  const classp root = deal->items.cmo_root_classp;
  // From here on an allocation entry is reported as coming after the tip.
  k.bucket_phase = 2;
  payback_allocshort_tree(deal, root);
  cm_refresh_class_trees(deal, nullptr, kRefreshAtTip);
  cm_handle_waterfall_roots(deal);
  // The cash moves into the root's account and is then cleared, so it is not counted twice. The
  // clearing waits for the trace, which prints the amount.
  root->class_account += run.cmo_deal_cash;
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "---- Paid %.2f to class %s as %s\n", run.cmo_deal_cash, name_of(root),
                  "collection account");
  run.cmo_deal_cash = 0.0;
  run.cmo_bv = 0.0;
  root->class_alloc_princ = 0.0;
  // Block payments after the tip are no longer cut by limit_to_class_princ_amt, until an entry
  // switches the percentages on again.
  run.alloc_pct_on = 0;
  // Custom negam allocation uses what the entries gave the root; otherwise group 0's whole figure
  // is available.
  root->class_negam_avail = k.custom_alloc_negam_amount ? root->class_alloc_negam
                                                        : cm_alloc_coll_negam(deal, 0);
  // The trees are distributed last, once the root's account, principal and available negam are in
  // place.
  for (int32_t i = 0; i < deal->items.cmo_ntop_classes; ++i)
    distr_class_account(deal, deal->items.cmo_vtop_classes[i], 0);
}
