// Child fractions.
#include "parser/collateral/child_fraction.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/dealrefs.h"
#include "parser/lexer/item_names.h"

// Weighs the pools through which a parent deal holds a child deal and turns them into the child's
// held fraction. Setting that fraction starts from the parent's own, so the parent's must be
// settled first. For a pass-through child, each matching link adds its pools' shares to one
// running sum, which is then divided by the child's deal amount.
const char CMO_MSG_TRANCHE_NOT_IN_DEAL[] = "Tranche %s not in deal %.200s";

namespace {

bool is_pass_thru(const cmo *deal) {
  return deal->hdr.agency_pool_deal || deal->hdr.pass_thru_tranche;
}

// The number of holding pools of the link.
int count_pools(const cmo_dealref &r) {
  int n = 0;
  while (n < CMO_DEALREF_MAX_POOLS && r.dr_pools[n]) ++n;
  return n;
}

// The child's tranche the pool names, NULL (after the error) when there is none.
trp named_tranche(cmop child, const pool *pip) {
  trp t = get_tranche_trp_choice(child, pip->pi_pooltype);
  if (!t)
    cm_errdief(child, CMO_ERRCHK_FATAL, CMO_MSG_TRANCHE_NOT_IN_DEAL, pip->pi_pooltype,
               child->deal_name.c_str());
  return t;
}

// Adds the link's share to sum; false when a pool names no PASS_THRU tranche of the child.
bool add_link(cmop child, const cmo_dealref &r, double &sum) {
  const int n = count_pools(r);
  bool use_pct = false;
  // One pool with a positive pi_pct switches the whole link, so a pool at 0 then adds nothing.
  for (int i = 0; i < n; ++i) use_pct = use_pct || r.dr_pools[i]->pi_pct > 0;
  // Checked before anything is added, so a link refused here leaves the sum untouched.
  if (!child->hdr.agency_pool_deal) {
    for (int i = 0; i < n; ++i) {
      trp t = get_tranche_trp_choice(child, r.dr_pools[i]->pi_pooltype);
      if (!t || !t->t_pass_thru) return false;
    }
  }
  for (int i = 0; i < n; ++i) {
    const pool *pip = r.dr_pools[i];
    double face = pip->pi_origbal;
    if (face < 0) {
      trp t = named_tranche(child, pip);
      if (!t) return false;
      face = t->t_origbal;
    }
    // A face of 2,000,000 at 25 percent adds 500,000; over a deal amount of 1,000,000 that is 0.5.
    sum += face * (use_pct ? pip->pi_pct : pip->pi_int_pct) * 0.01;
  }
  return true;
}

} // namespace

double cm_calc_child_frac_to_parent(cmop parent, cmop child) {
  if (!child->parent || !is_pass_thru(child)) return 1.0;
  double sum = 0.0;
  for (const auto &r : parent->coll.dealrefs) {
    if (r->dr_name != child->deal_name) continue;
    // Shares already summed still count after the stop.
    if (!add_link(child, *r, sum)) break;
  }
  if (sum > 0 && child->hdr.deal_amount != 0) return sum / child->hdr.deal_amount;
  return 1.0;
}

void cm_set_child_held_frac(cmop deal) {
  cmop parent = deal->parent;
  // The parent is dereferenced unchecked, so callers must test for one.
  double held = parent->coll.held_frac;
  if (is_pass_thru(deal)) held *= cm_calc_child_frac_to_parent(parent, deal);
  // A link's fraction replaces the product: 0.5 x 0.4 gives 0.2, and a link at 0.3 raises it to
  // 0.3.
  for (const auto &r : parent->coll.dealrefs)
    if (r->dr_name == deal->deal_name && r->dr_in_use && r->dr_frac > held) held = r->dr_frac;
  deal->coll.held_frac = held;
  deal->coll.parsed_frac = held;
}
