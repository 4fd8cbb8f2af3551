// The shares of a loan's period amounts that its subset groups take: the loan's memberships are
// worked out when it has none, exclusion formulas re-evaluated once a period, and each subset
// group with a share is handed to the caller's posting.
#pragma once

#include <functional>

#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"

// Which change of membership in the period still counts: amounts of the period's start count
// a loan that was in the group before (codes 1 and 2), amounts of its end one that is in it
// now (codes 1 and 3). Amounts posted whatever the change (payment delinquencies, student-loan
// amounts) count a loan in every group whose code is not 0.
enum class cmo_subset_convention { period_start, period_end, any_member };

// Calls `post` with every subset group of the loan at loan period `per` and the share of the
// loan's amount it takes (never 0): a band strip the loan's fraction of its band (the block's
// fractions, else the pool's), a WACIO strip the part of the loan's rate above the strip rate
// over that rate, a group tied to pass-through notes the whole amount when the loan is no note
// pool and none of its notes is named by the group, any other group the whole amount when the
// convention counts the loan. A list made for this walk is released afterwards.
void cm_walk_loan_subset_shares(cmop deal, pool *pip, const mb *block, int32_t per,
                                cmo_subset_convention conv,
                                const std::function<void(group &, double)> &post);

// The same walk, handing `post` the loan's membership code in the group as well (1 in both
// periods, 2 excluded now, 3 newly included; 1 before the first period), for postings whose
// amounts depend on it.
void cm_walk_loan_subset_codes(cmop deal, pool *pip, const mb *block, int32_t per,
                               cmo_subset_convention conv,
                               const std::function<void(group &, double, int8_t)> &post);
