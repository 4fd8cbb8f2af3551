// Tests of the pipeline clean-up for periods without history: the pipeline returns to the
// balance, the payment follows the balance, the performing fraction grows back, and pending
// loss amounts over the recovery lag are cleared.
#include "collateral/calculator/pipeline_cleanup.h"

#include <gtest/gtest.h>

#include <vector>

#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

struct pipe_loan {
  mb block{};
  mb_work w{};
  wad model{};
  std::vector<double> loss = std::vector<double>(40, 7.0);
  pipe_loan() {
    block.hd.mb_vectsize = 30;
    block.mb_vlossprincipal = loss.data();
    w.w_wadp = &model;
    mb_work_fixed &f = w.fx;
    f.w_balance = 800;
    f.w_pipe_def = 150;
    f.w_pipe_def2 = 50;
    f.w_pmt = 80;
    f.w_perf_frac = 0.8;
    f.w_mdr = 0.01;
    f.w_def_rate = 12;
    f.w_rec_lag = 3;
    f.w_nper = 20;
  }
};

TEST(PipelineCleanup, PipelineReturnsToTheBalance) {
  pipe_loan l;
  mb_work_fixed &f = l.w.fx;
  cmbs_def_cleanup_for_no_hist(&l.w, &l.block, 5);
  EXPECT_EQ(f.w_balance, 1000);
  EXPECT_EQ(f.w_pipe_def + f.w_pipe_def2, 0);
  EXPECT_EQ(f.w_mdr, 0);
  EXPECT_EQ(f.w_def_rate, 0);
  EXPECT_DOUBLE_EQ(f.w_pmt, 100) << "80 x 1000 / 800";
  EXPECT_DOUBLE_EQ(f.w_perf_frac, 1.0) << "0.8 / (1 - 200 / 1000)";
  EXPECT_EQ(l.model.wad_prevbal, 1000);
  EXPECT_EQ(l.model.wad_perf_frac, 1.0);
  for (int p = 5; p <= 8; ++p) EXPECT_EQ(l.loss[p], 0.0) << p;
  EXPECT_EQ(l.loss[4], 7.0) << "before the period";
  EXPECT_EQ(l.loss[9], 7.0) << "past the recovery lag";
}

TEST(PipelineCleanup, ForbearanceAndBalloon) {
  pipe_loan l;
  mb_work_fixed &f = l.w.fx;
  f.w_cb_on[2] = 1;
  f.w_cb_amt[2] = 30;
  f.w_cb_def[2] = 20;
  f.w_perf_frac = 0.5;
  cmbs_def_cleanup_for_no_hist(&l.w, &l.block, 5);
  EXPECT_EQ(f.w_balance, 1050) << "the forbearance taken out of the balance comes back too";
  EXPECT_EQ(f.w_cb_amt[2] + f.w_cb_def[2], 0);
  EXPECT_DOUBLE_EQ(f.w_perf_frac, 0.5 / (1.0 - 250.0 / 1050.0));
  pipe_loan b; // past the balloon nothing returns
  b.w.fx.w_balloon_per = 4;
  cmbs_def_cleanup_for_no_hist(&b.w, &b.block, 5);
  EXPECT_EQ(b.w.fx.w_balance, 800);
  EXPECT_EQ(b.w.fx.w_pipe_def, 0);
  EXPECT_DOUBLE_EQ(b.w.fx.w_pmt, 80);
}

} // namespace
