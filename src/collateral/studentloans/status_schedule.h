// The status schedule of a student loan: which schedule entry is in force in a period (the
// parsed status changes moved by the loan's period shift, or the single REPAY entry once status
// transfers have started), whether the loan pays in a non-repay status, and how many paying
// months a span of the schedule holds.
#pragma once

#include <cstdint>

#include "collateral/studentloans/stl_work_state.h"

struct pool;

// 1 for the paying statuses REPAY, IN_IBR and POST_IBR.
inline bool cm_stl_paying_status(int32_t status) {
  return status >= CMO_STL_REPAY && status <= CMO_STL_POST_IBR;
}

// The schedule entry in force at `period`, or NULL (then the loan's STATUS holds). Once
// transfers have started, the transfer entry holds after its period. Otherwise an entry of
// period k holds from period k + wstl_shift + 1 until the next entry takes over.
const stl_status_change *cm_get_cur_stchgp(cmop deal, const wstl &w, int32_t period);

// 1 when the loan pays something in the non-repay `status`: never when the deal excludes it;
// yes with a positive MINPMT_AMT of the status, or when interest is not deferred and the loan
// has no subsidy; no when principal is deferred; else yes.
int32_t cm_non_repay_status_with_payment(cmop deal, const pool *pip, const pistl &stl,
                                         const wstl &w, int32_t status);

// The number of paying months in [from, to) of the unshifted schedule that starts with the
// loan's STATUS at period 0 and continues with the parsed entries.
int32_t cm_count_n_month_payments_made(cmop deal, const pool *pip, const pistl &stl,
                                       const wstl &w, int32_t from, int32_t to);
