// Class payment pass-down and allocation shortfall payback (see class_passdown.h).
#include "payment/classes/class_passdown.h"

#include <algorithm>

#include "deal/items/lookups.h"
#include "deal/items/pay_whats.h"
#include "payment/actions/block_cleanup.h"
#include "payment/actions/pay_block.h"
#include "payment/classes/class_payments.h"
#include "payment/period/bond_value.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/expectations.h"
#include "payment/rules/from_sources.h"
#include "payment/rules/rule_trace.h"

// The deal's FROM CLASS clause: one section of two arguments, the percentage (100) and the
// class with the amount it gives.
struct cmo_class_from_source {
  prp clause;
  argsect sections[1] = {};
  prap pct;
  prap cls;
};

namespace {

constexpr double kPaidDown = 0.0005;

// There is one record per deal, built on the first call and reused, so each set-up overwrites the
// class and amount of the one before. Its parts point at each other (clause to sections to `pct`
// to `cls`), so it must stay at one address; a copy would still point into the original.
cmo_class_from_source &from_source(cmop deal) {
  std::shared_ptr<cmo_class_from_source> &s = deal->items.rules.classes.class_from;
  if (!s) {
    s = std::make_shared<cmo_class_from_source>();
    s->pct.pra_code = PRA_CODE_AMOUNT;
    s->pct.pra_amount = 100.0;
    s->pct.pra_next = &s->cls;
    s->sections[0] = &s->pct;
    s->clause.pr_nsegs = 1;
    s->clause.pr_segs = s->sections;
  }
  return *s;
}

// The rule's FROM state, put back when the pass-down ends. The whole source record is kept, not
// only the class source: the pass-down's FROM set-up makes the sources everything the period
// has, and the rule that queued the payment goes on with its own sources afterwards.
struct from_state_keeper {
  cmo_rule_run &run;
  cmo_rule_sources src;
  double from_amt;
  uint8_t payout_pct_on;
  explicit from_state_keeper(cmo_rule_run &r)
      : run(r), src(r.src), from_amt(r.cmo_from_amt), payout_pct_on(r.payout_pct_on) {}
  ~from_state_keeper() {
    run.src = src;
    run.cmo_from_amt = from_amt;
    run.payout_pct_on = payout_pct_on;
  }
  // A copy would put the state back a second time, when it is itself destroyed.
  from_state_keeper(const from_state_keeper &) = delete;
  from_state_keeper &operator=(const from_state_keeper &) = delete;
};

// Counts only subclasses still queued; one already marked passed does not count.
bool any_sub_pending(const cmo_class *c) {
  for (int32_t i = 0; i < c->class_nsub; ++i)
    if (c->class_vsub[i]->class_pay.class_pending_flag == CMO_PENDING_QUEUED) return true;
  return false;
}

} // namespace

bool passes_to_dummies(const cmo_class *c) {
  return c->class_nsub > 0 && (c->class_vsub[0]->class_role_bits & CMO_CLASS_DUMMY);
}

void setup_from_class_list(cmop deal, classp c, double amount) {
  cmo_class_from_source &s = from_source(deal);
  s.cls.pra_code = c->class_no;
  s.cls.pra_dblval = amount;
  s.pct.pra_dblval = 100.0;
  // Has to run before the total and the class source are set, because it resets the sources and
  // would overwrite the amount.
  cmo_from(deal, nullptr);
  cmo_rule_run &run = deal->items.rules.run;
  run.cmo_from_amt = amount;
  run.src.src_class_account = amount;
  run.src.src_class_clause = &s.clause;
}

void setup_from_class_list_1(cmop deal, classp c) {
  setup_from_class_list(deal, c, c->class_account);
}

int32_t cm_class_pass_payment(cmop deal, classp c) {
  cmo_class_pay &p = c->class_pay;
  if (p.class_pending_flag != CMO_PENDING_QUEUED) return 0;
  int32_t result = 0;
  // The index is the pay-what kind itself, and `class_pending_max` is the highest kind queued, so
  // the bound is inclusive.
  for (int32_t k = 0; k <= p.class_pending_max; ++k) {
    if (p.class_pending[k] > 0.0 && cm_class_pass_one_payment(deal, c, p.class_pending[k], k))
      result = 1;
    // Cleared whatever the level below took: an untaken remainder is not queued again.
    p.class_pending[k] = 0.0;
  }
  p.class_pending_max = -1;
  // Not set back to CMO_PENDING_NONE: `queue_pending` lists a class in `pending_classes` only from
  // that state, so a class paid again after passing is requeued without a second entry.
  p.class_pending_flag = CMO_PENDING_PASSED;
  return result;
}

int32_t cm_class_pass_one_payment(cmop deal, classp c, double amount, int32_t kind) {
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "!!!! Starting to PROPAGATE %s payment of $%.2f for class \"%s\"\n",
                  paywhat_list[kind], amount, cm_longname(&c->class_name));
  cmo_rule_run &run = deal->items.rules.run;
  // Must be taken before the set-up below changes the sources; it also covers the early return.
  const from_state_keeper keep(run);
  setup_from_class_list(deal, c, amount);
  run.payout_pct_on = 0;
  if (c->class_nsub > 0) {
    if (c->class_distrib_class == CMO_CS_PRORATA) {
      distr_prorata_to_subclasses(deal, c, kind);
    } else if (c->class_distrib_class == CMO_CS_SUBORD) {
      // Subclass order is priority: each may take all it expects from what is left. With 100
      // queued and subclasses expecting 70 and 50, the first gets 70 and the second 30.
      for (int32_t i = 0; i < c->class_nsub; ++i)
        distr_to_one_subclass(deal, c, c->class_vsub[i], kind, 1.0);
    } else {
      // Under any other mode nothing is passed down, yet `cm_class_pass_payment` still clears the
      // amount and marks the class passed.
      return 0;
    }
    return any_sub_pending(c) ? 1 : 0;
  }
  distr_prorata_to_blocks(deal, c, kind);
  // Penalties and deferred interest that the blocks do not expect go to the first block.
  if ((kind == CMO_PW_PREPAYPENALTY || kind == CMO_PW_DEFERINT) && run.cmo_from_amt >= kPaidDown &&
      c->class_nblocks > 0)
    pay_one_block_prap(deal, nullptr, nullptr, c->class_vblocks[0], run.cmo_from_amt, kind);
  return 0;
}

void payback_allocshort_tree(cmop deal, classp c) {
  // A class with real subclasses only recurses; its own carried shortfall is left alone.
  if (c->class_nsub > 0 && !passes_to_dummies(c)) {
    for (int32_t i = 0; i < c->class_nsub; ++i) payback_allocshort_tree(deal, c->class_vsub[i]);
    return;
  }
  // Without payback the shortfall stays carried, as this returns before the clearing at the end.
  if (c->class_shortfalls_payback[CMO_SHORTFALL_ALLOCATION] == CMO_PAYBACK_FALSE) return;
  double &shortfall = c->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION];
  const double room = c->class_balance - c->class_alloc_princ;
  // With a shortfall of 120, a balance of 1000 and an allocation of 900, the room is 100 and so is
  // the payback. An allocation above the balance makes the room negative, which counts as 0.
  const double payback = std::max(std::min(shortfall, room), 0.0);
  if (payback >= kPaidDown) {
    c->class_alloc_princ += payback;
    c->class_pay.class_alloc_princ_sum += payback;
    c->class_pay.class_alloc_princ_saved += payback;
    if (cm_dbg_window_open(deal))
      cm_rule_trace(deal,
                    "PAYBACK: ALLOCATION SHORTFALL: \n    $%.2f is added to class (\"%s\") "
                    "optimal allocation ( $%.2f )\n",
                    payback, cm_longname(&c->class_name), c->class_alloc_princ);
    // Comes after the additions, so that the dummies are handled with the raised allocation in
    // place.
    if (passes_to_dummies(c)) cm_do_dummy_subclasses(deal, c);
  }
  // `shortfall` is a reference, so this clears the class's own field, including any part that
  // found no room (20 in the example above).
  shortfall = 0.0;
}
