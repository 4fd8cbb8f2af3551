// Payment of a student loan's interest subsidy (see collateral/studentloans/subsidy_payments.h).
#include "collateral/studentloans/subsidy_payments.h"

#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/items/standardized_vars.h"
#include "deal/runstate/memory_blocks.h"
#include "symbols/functions/stdvar_eval.h"

double cm_stl_loan_stdvar(cmop deal, const pool *pip, int32_t type, int32_t period) {
  const definevar *var = cm_find_stdvar(deal, type, pip->pi_groupno);
  if (!var) var = cm_find_stdvar(deal, type, 0);
  if (!var) return 0.0;
  // The evaluation only names the loan as the deal's current pool record; it does not change it.
  return cm_eval_stdvar(deal, var->symvar_slot, period, const_cast<pool *>(pip));
}

void cm_stl_process_isp_pmt(cmop deal, const pool *pip, const pistl &stl, wstl &rec, mb *mbp,
                            int32_t period) {
  rec.wstl_isp_pending = 0.0;
  rec.wstl_isp_pmt = 0.0;
  // The countdown falls before it is tested, so a counter of 3 pays on the third call; 0 or 1 pays
  // on this one.
  if (--rec.wstl_isp_nmon_to_pay <= 0) {
    rec.wstl_isp_nmon_to_pay = stl.pistl_isp_pay_period;
    rec.wstl_isp_pmt = rec.wstl_isp_accrued;
    rec.wstl_isp_accrued = 0.0;
  }
  // The pipeline must also step in months that pay nothing, or earlier amounts would stay in it.
  // With a lag of 2, a subsidy entered at period p comes out at p + 2.
  if (rec.wstl_isp_lag_n > 0)
    rec.wstl_isp_pmt =
        cm_stl_lag_step(rec.wstl_isp_lag, rec.wstl_isp_lag_n, rec.wstl_isp_pmt, &rec.wstl_isp_pending, false);
  if (rec.wstl_isp_pmt <= 0) return;
  // The haircut is the one in force when the money leaves the lag, so wstl_isp_pending is still
  // before haircut. A value of 5 turns 200 into 190.
  rec.wstl_isp_pmt *= 1.0 - cm_stl_loan_stdvar(deal, pip, CMO_STD_STL_ISP_HAIRCUT_PCT, period) * 0.01;
  mbp->mb_vinterest[period] += rec.wstl_isp_pmt;
  mbp->mb_vcashflow[period] += rec.wstl_isp_pmt;
}
