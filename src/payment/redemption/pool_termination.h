// The termination of a group's collateral pool by pool, in a run whose pools are run one by one
// with an engine work record each (a payment-by-payment run): every pool still outstanding is
// sold at its termination price, the sale replaces the pool's period in its own block, and the
// period is added into the pool's group, so that the group's principal of the period carries
// the termination value beside the period's own principal.
#pragma once

#include <cstdint>

#include "collateral/run/redemption.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"

struct group;
struct pool;

// Readies the pool's sale: 1 when it has nothing to redeem (no engine work record, its engine
// has ended, or its work balance, the defaulted and non-principal forbearance amounts included,
// is below 0.0005); else 0, with `*flag` 0 when the pool carries principal (a positive
// principal share) and 1 when it does not, and `*rec` given the flag, both loss amounts 0 and
// the work record.
int32_t cm_setup_for_redeem_collat_as_termination(cmop deal, pool *pip, int32_t *flag,
                                                  cm_redeem_work *rec);

// Terminates the pools of group `g` at the current collateral period for redemption `o` and
// returns their total value; `accrued` (NULL: not asked for) gets the interest accrued on them
// that a deal allocating losses collects with the sale. A child-backed pool sells from the work
// record its period filled, whether or not the deal moves pool periods onto collateral periods.
double cm_terminate_group_pools(cmop deal, optrp o, group *g, double *accrued);

// The group's termination value at the current collateral period: what its pools still
// outstanding would fetch if the group were terminated now, each readied as for the sale and
// valued at its termination price. Nothing is sold or posted: the pools run on.
double cm_group_termination_value(cmop deal, const group *g);
