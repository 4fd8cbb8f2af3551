// Posting all periods of a pool into its groups, and the group's paid-down period: the later of
// the last collateral period with a cash flow and the period after the last one that ends with
// a balance.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

class cmo_post_record;
struct group;
struct mb;
struct pool;

// Adds periods 0 .. n of the pool into its group (cleaning the group first unless `cleaned`)
// and updates the group's paid-down period (set to n with `force_paiddown` or for a pseudo
// pool). `end_per` is the run's last period for the END rate items.
void cm_pool_to_coll(cmop deal, int32_t n, pool *pip, mb *block, mb *rate_block, int32_t cleaned,
                     int32_t force_paiddown, int32_t end_per);
// The postings of periods 0 .. n of the pool, recorded instead of made (cm_post_recordable
// holds, n is at least 1; the group was cleaned for the run). May run beside other pools'
// recordings and applications.
void cm_pool_to_coll_record(cmop deal, int32_t n, pool *pip, mb *block, mb *rate_block,
                            cmo_post_record &record);
// Applies a pool's recorded postings to group `g` and, when it is the pool's own group, updates
// the group's last cash-flow and paid-down periods as cm_pool_to_coll does. Applied for every
// group the record touches, in pool order within each group, it gives the bits of posting the
// pools directly; different groups may be applied at the same time.
void cm_pool_to_coll_apply_group(cmop deal, int32_t n, pool *pip, const cmo_post_record &record,
                                 group *g);
// Periods first .. last of a student-loan pool: once for the whole pool and, from the period its
// transfers split it by status on, once more per status cohort into the plain subset groups
// (collateral/groups/student_loan_posting.cpp).
void cm_stl_pool_to_coll_nper(cmop deal, int32_t first, int32_t last, pool *pip, mb *block,
                              mb *rate_block, group *g, int32_t cleaned, int32_t end_flag);
// The paid-down period after period q: `final` 0 is the incremental form after each pool, 1
// the final one.
void cm_update_group_paid_down_collatper_for_tranches(cmop deal, group *g, int32_t q, int32_t final);
