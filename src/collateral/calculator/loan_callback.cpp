// The one place the calculator raises the per-period loan callback from, and the hand-over of
// the loan's state to its loan-level model record.
#include "collateral/calculator/loan_callback.h"

#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/loan_work_balance.h"

int32_t cmbs_raise_cb(mb *block, const mb_work *w, int32_t code, double *value) {
  if (!w->fx.w_user_1per_fcn) return 0;
  return w->fx.w_user_1per_fcn(w->fx.w_user_cmop, w->fx.w_user_pip, block, code, value, 0);
}

void cmbs_hand_state_to_model(mb_work *w) {
  wad *m = w->w_wadp;
  if (!m) return;
  cm_work_keep_def_bal(w->fx);
  const mb_work_fixed &f = w->fx;
  const bool forb_out = f.w_cb_on[2] != 0;
  m->wad_prevbal = f.w_balance;
  m->wad_prev_nonpbal = cm_work_nonpbal(f);
  // The period's principal figures start afresh; the period end writes their final amounts.
  m->wad_sched_princ = m->wad_prep_amt = 0;
  m->wad_pipe_bal = f.w_swap_flag == 1 ? 0.0
                                        : f.w_pipe_def + f.w_pipe_def2 +
                                              (forb_out ? f.w_cb_amt[2] + f.w_cb_def[2] : 0.0);
  // The forbearance total at the period's beginning, while forbearance is on (the first
  // switch is the forbearance mode itself).
  m->wad_prev_forb_accum = f.w_cb_on[0] ? f.w_cb_amt[0] : 0.0;
  m->wad_perf_frac = f.w_perf_frac;
  m->wad_first_reset = f.w_rate_reset_per == 1 && f.w_arm_first_flag ? 1 : 0;
  // The period's adjustment amounts start afresh; the forborne base of the recoveries follows
  // the balance.
  for (double &v : m->wad_cfadj) v = 0;
  m->wad_addl_pmt_parts[0] = m->wad_addl_pmt_parts[1] = 0;
  m->wad_adj_base *= f.w_pmt_factor;
}
