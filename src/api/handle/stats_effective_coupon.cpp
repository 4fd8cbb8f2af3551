// ocmo_effcoup_calc: the effective coupon of a caller's monthly stream. It has no deal handle,
// so it checks none and sets up no error record; a failure inside (running out of memory) ends
// the process through the host's ocmo_errdie, as the database services do.
#include "analytics/stats/effective_coupon.h"
#include "api/dbindex/index_errors.h"
#include "api/ocmo_effcoup.h"
#include "util/alloc.h"
#include "util/c_boundary.h"

extern "C" OCMO_API double ocmo_effcoup_calc(OCMO *, double price, double yield, int32_t n,
                                             double *principal, double *balance,
                                             int32_t accrued_days, int32_t delay_days) {
  return ocmo_c_boundary_or(
      [&] {
        return cm_effective_coupon(price, yield, n, principal, balance, accrued_days, delay_days);
      },
      []() -> double { cmodbinf_errdie(ocmo_current_exception_text(ORVEX_OUT_OF_MEMORY_MSG)); });
}
