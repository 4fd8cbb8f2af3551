// Whether a student loan may prepay or default in a period. Each of the two has a permission
// 0..3 that moves with the deal's all-status setting (STL_PREP_ALL_STATUS, STL_DEF_ALL_STATUS)
// from period to period, and a table by status and permission says whether the loan's status
// allows it, some entries only once the period shift is over.
#pragma once

#include <cstdint>

// The permission after this period's setting v: 0 takes v (3 read as 0); 2 becomes 1 when v is
// 1; 3 takes v; 1 stays.
int32_t cm_stl_move_perm(int32_t perm, int32_t v);

// 1 when a loan in `status` with permission `perm` may prepay (or default) in loan period p
// under period shift `shift`:
//   status                     perm 0   1             2             3
//   SCHOOL, GRACE, DEFERRAL    off      after shift   after shift   off
//   FORBEARANCE                off      after shift   off           off
//   REPAY, POST_IBR            on       on            on            on
//   IN_IBR                     on       on            on            off
int32_t cm_stl_status_allows(int32_t status, int32_t perm, int32_t p, int32_t shift);
