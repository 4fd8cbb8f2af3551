// The repayment periods of a student loan's run (see collateral/studentloans/repay_periods.h).
#include "collateral/studentloans/repay_periods.h"

#include "parser/features/student_loan_timeline.h"

// The interrupted months are counted once, over the span before extension: with repay_per 6 and
// io_nmon 24, end is 29, and 3 interrupted months move it to 32.
int32_t cm_stl_io_end_per(cmop deal, const pistl &stl, int32_t repay_per, int32_t io_nmon) {
  if (io_nmon <= 0) return repay_per;
  const int32_t end = repay_per + io_nmon - 1;
  return end + cm_interupted_repay_pers(deal, &stl.pistl_wstl, 0, end);
}

void cm_stl_init_repay_pers(cmop deal, const pistl &stl, wstl &w, int32_t io_nmon) {
  int32_t repay = stl.pistl_nmon_to_repay;
  if (stl.pistl_status != CMO_STL_REPAY) {
    for (const stl_status_change *e = stl.pistl_wstl.status_changes; e; e = e->next) {
      if (e->status != CMO_STL_REPAY) continue;
      repay = e->period;
      break;
    }
  }
  w.wstl_repay_per = repay;
  // A negative repay period is netted off because the payment count adds the months since
  // repay_per itself: 30 payments made and repay -24 leave 6.
  const int32_t before = stl.pistl_payments_made + (repay < 0 ? repay : 0);
  w.wstl_npay_before = before < 0 ? 0 : before;
  w.wstl_io_end_per = cm_stl_io_end_per(deal, stl, repay, io_nmon);
}
