// The accumulator of a synthetic subset group (a subset group without a definition of its own,
// declared SYNTHETIC): instead of being fed with pools it receives the sums of its component
// groups' accumulators, and its weighted-average pool is averaged from those.
//
// Added from each component that has an accumulator: the member count, the balance, factor,
// LTV and ARM balances, the original balance, the gross, fee, term, percentage, initial-cap,
// age, graduation and LTV sums, the draw sums and the loan-status rows; copied (the last
// component's): agency, pool type, cash-flow type, payment kind, category, second business-day
// code and amortisation type; joined: the principal and balloon marks; the prepayment-history
// sums merged (a slot that met an unknown speed in a component stays unknown); the loan-status
// mark once a component has it. The other sums (the
// current payments, pay days, day lags, interest-only months, delay days, excess spreads and
// the servicing, penalty and ARM step sums) are not carried over. The cluster user callback
// (collateral/clustering/cluster_user_calls.h) is called once per component with the
// component's pool and balance.
#pragma once

#include "collateral/clustering/pool_accumulator.h"

struct group;

// True for a group whose accumulator is the sum of its component groups'.
bool cm_group_is_synthetic(const group *g);
// Sums the component groups' accumulators into the synthetic group's (`accs` by group number),
// building a component's weighted-average pool first when it has none.
void cm_cluster_accum_synthetic_pseudogroup(cmop deal, group *g, pclp *accs);
