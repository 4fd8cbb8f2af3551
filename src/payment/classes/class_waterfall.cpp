// Class waterfall allocation (see class_waterfall.h).
#include "payment/classes/class_waterfall.h"

#include <algorithm>
#include <cstdio>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "parser/front/tolerance_values.h"
#include "payment/period/bond_value.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"

const char CMO_MSG_WATERFALL_GROUND[] = "HANDLE_WATERFALL: ground class must be CLASSWTF_RULES";
const char CMO_MSG_WATERFALL_LEFT[] =
    "Month (%d): waterfall allocation $%.2f left in class (\"%s\")\n";

namespace {

constexpr double kPaidDown = 0.0005;
constexpr uint8_t kWaterfallShare = 2;
constexpr int32_t kRunModeWholeLoan = 12; // run mode whose tolerance is at least 1000.0

const char *name_of(const cmo_class *c) { return cm_longname(&c->class_name); }

// Adds x to the class's allocation and its running sum, and saves the new allocation.
void add_alloc(classp c, double x) {
  c->class_alloc_princ += x;
  c->class_pay.class_alloc_princ_sum += x;
  c->class_pay.class_alloc_princ_saved = c->class_alloc_princ;
}

// What was left in the class after its subtree took its shares is reported when above the
// limit (the whole-loan diagnostic decides how).
void report_left(cmop deal, classp c, double left) {
  if (!cm_errchk_applies(deal, 10)) return;
  double limit = cm_deal_tolerance(deal, CMO_TOL_WRITEDOWN_0LOSS);
  if (deal->items.rules.classes.run_mode == kRunModeWholeLoan) limit = std::max(limit, 1000.0);
  if (left <= limit) return;
  char msg[256];
  std::snprintf(msg, sizeof msg, CMO_MSG_WATERFALL_LEFT, deal->curper, left, name_of(c));
  test_whole_loan_if_xxxx(deal, msg, 7, 0);
}

// Hands the x allocated to the class on to its subclasses by their free balances; what they
// do not take is taken back from the class and, unless already by BALANCE, offered again by
// BALANCE.
void spread_to_subclasses(cmop deal, classp c, int32_t mode, double free, double x) {
  double left = x;
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    classp s = c->class_vsub[i];
    double share = get_waterfall_freebal(deal, s, mode) / free * x;
    left -= share;
    distr_waterfall_tree(deal, s, share);
    left += share;
  }
  if (left < kPaidDown) return;
  add_alloc(c, -left);
  if (mode != CMO_WTF_FREE_BALANCE) {
    const uint8_t saved = c->class_distrib_waterfall;
    c->class_distrib_waterfall = CMO_WTF_FREE_BALANCE;
    distr_waterfall_tree(deal, c, left);
    c->class_distrib_waterfall = saved;
  }
  report_left(deal, c, left);
}

// The excess of every subclass, collected from it; with `subord` each subclass is first offered
// what was freed above it.
double collect_from_subclasses(cmop deal, classp c, bool subord) {
  double freed = 0.0;
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    classp s = c->class_vsub[i];
    if (subord && freed > 0.0 && s->class_balance >= kPaidDown) distr_waterfall_tree(deal, s, freed);
    const double r = handle_waterfall_tree(deal, s);
    if (r > 0.0) {
      freed += r;
      collect_waterfall(deal, s, r);
    }
  }
  return freed;
}

} // namespace

double get_waterfall_freebal(cmop, classp c, int32_t mode) {
  if (mode == CMO_WTF_FREE_PRINCIPAL) return c->class_alloc_princ;
  if (mode == CMO_WTF_FREE_BALANCE) return c->class_balance - c->class_alloc_princ;
  return 0.0;
}

void collect_waterfall(cmop deal, classp c, double amount) {
  add_alloc(c, -amount);
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "Waterfall $%.2f collected from class %s\n", amount, name_of(c));
}

void distr_waterfall_tree(cmop deal, classp c, double &amount) {
  int32_t mode = c->class_distrib_waterfall;
  double free = get_waterfall_freebal(deal, c, mode);
  if (free < kPaidDown && mode != CMO_WTF_FREE_BALANCE) {
    mode = CMO_WTF_FREE_BALANCE;
    free = get_waterfall_freebal(deal, c, mode);
  }
  if (free < kPaidDown) return;
  const double x = std::min(amount, std::max(0.0, c->class_balance - c->class_alloc_princ));
  amount -= x;
  add_alloc(c, x);
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "Waterfall $%.2f allocated to class (\"%s\")\n", x, name_of(c));
  if (x > 0.0 && c->class_nsub > 0) spread_to_subclasses(deal, c, mode, free, x);
}

double handle_waterfall_tree(cmop deal, classp c) {
  if (c->class_nsub == 0 && c->class_waterfall != CMO_WATERFALL_RULES) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_WATERFALL_GROUND, "", "");
    return 0.0;
  }
  switch (c->class_waterfall) {
  case CMO_WATERFALL_SUBORD: return collect_from_subclasses(deal, c, true);
  case kWaterfallShare: {
    double freed = collect_from_subclasses(deal, c, false);
    collect_waterfall(deal, c, freed);
    distr_waterfall_tree(deal, c, freed);
    collect_waterfall(deal, c, -freed); // what the subtree could not take stays with the class
    return freed;
  }
  case CMO_WATERFALL_UP: return collect_from_subclasses(deal, c, false);
  case CMO_WATERFALL_RULES: return std::max(c->class_alloc_princ - c->class_balance, 0.0);
  case CMO_WATERFALL_ROOTLIST:
    for (int32_t i = 0; i < c->class_nsub; ++i) handle_waterfall_root(deal, c->class_vsub[i]);
    return 0.0;
  default: return 0.0;
  }
}

void handle_waterfall_root(cmop deal, classp c) {
  double r = handle_waterfall_tree(deal, c);
  if (r <= 0.0 || r >= cm_deal_tolerance(deal, CMO_TOL_ROOT_WATERFALL_CLEANUP)) return;
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal,
                  "Root class \"%s\" has small amount of waterfall $%.2f, cleaning up by "
                  "allocating to other classes\n",
                  name_of(c), r);
  collect_waterfall(deal, c, r);
  distr_waterfall_tree(deal, c, r);
}

void cm_handle_waterfall_roots(cmop deal) {
  for (int32_t i = 0; i < deal->items.cmo_ntop_classes; ++i) {
    classp c = deal->items.cmo_vtop_classes[i];
    if (c->class_waterfall) handle_waterfall_root(deal, c);
  }
}
