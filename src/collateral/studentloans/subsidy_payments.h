// Payment of the interest subsidy (ISP) of a student loan or of one of its transfer cohorts:
// the subsidy accrues until its pay month, goes through the loan's payment lag, loses the
// deal's haircut and is added to the period's interest and cash flow. Also the reading of the
// loan's student-loan standardized variables (lags, haircuts), which these payments use.
#pragma once

#include <cstdint>

#include "collateral/studentloans/stl_work_state.h"

struct mb;
struct pool;

// The value of the loan's standardized variable of that type (STL_ISP_LAG,
// STL_ISP_HAIRCUT_PCT, ...) at loan period `period`: the deal's variable of the loan's group,
// else of group 0, evaluated for the loan; 0 when the deal defines none.
double cm_stl_loan_stdvar(cmop deal, const pool *pip, int32_t type, int32_t period);

// Standardized-variable types the student-loan models read (ocmo_standardvar_type_namelist).
enum : int32_t {
  CMO_STD_STL_ISP_LAG = 19,
  CMO_STD_STL_SAP_LAG = 20,
  CMO_STD_STL_SERVREJ_RATE = 21,
  CMO_STD_STL_CONSFEE_LAG = 49,
  CMO_STD_STL_ISP_HAIRCUT_PCT = 51,
  CMO_STD_STL_SAP_HAIRCUT_PCT = 52,
};

// Pays the record's subsidy at loan period `period`: clears wstl_isp_pending and wstl_isp_pmt;
// counts down wstl_isp_nmon_to_pay and at 0 renews it from ISP_PAY_PERIOD and takes the whole
// accrued subsidy as the payment; passes the payment through the lag pipeline (wstl_isp_pending
// gets what is still in it); cuts a positive payment by STL_ISP_HAIRCUT_PCT and adds it to the
// block's interest and cash flow at the period.
void cm_stl_process_isp_pmt(cmop deal, const pool *pip, const pistl &stl, wstl &rec, mb *mbp,
                            int32_t period);
