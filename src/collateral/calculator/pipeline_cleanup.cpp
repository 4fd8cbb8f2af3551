// The clean-up of the default pipeline for periods without history.
#include "collateral/calculator/pipeline_cleanup.h"

#include <algorithm>

#include "collateral/calculator/work_setup.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

void cmbs_def_cleanup_for_no_hist(mb_work *w, mb *block, int32_t per) {
  mb_work_fixed &f = w->fx;
  f.w_mdr = f.w_def_rate = 0;
  const double before = f.w_balance;
  // The pipeline, with the forbearance taken out of the balance when that part is on; nothing
  // returns once the balloon has passed.
  double pipe = f.w_pipe_def + f.w_pipe_def2;
  if (f.w_cb_on[2]) pipe += f.w_cb_amt[2] + f.w_cb_def[2];
  if (f.w_balloon_per > 0 && per > f.w_balloon_per) pipe = 0;
  f.w_balance += pipe;
  f.w_pipe_def = f.w_pipe_def2 = 0;
  std::fill(std::begin(f.w_cb_amt), std::end(f.w_cb_amt), 0.0);
  std::fill(std::begin(f.w_cb_def), std::end(f.w_cb_def), 0.0);
  if (before > 1e-5) f.w_pmt *= f.w_balance / before;
  if (pipe < f.w_balance && f.w_balance > 1e-5)
    f.w_perf_frac = std::min(f.w_perf_frac / (1.0 - pipe / f.w_balance), 1.0);
  else if (pipe >= f.w_balance)
    f.w_perf_frac = 1.0;
  if (wad *m = w->w_wadp) {
    m->wad_prevbal = f.w_balance;
    m->wad_pipe_bal = 0;
    m->wad_prev_forb_accum = 0;
    m->wad_perf_frac = f.w_perf_frac;
  }
  if (cmbs_losses_on(block))
    cmbs_init_lagged_vects(block, w, per, std::min<int32_t>(per + f.w_rec_lag, f.w_nper));
}
