// Evaluation speed of a typical deal formula through the deal's door, cm_eval_expr (the deal's
// symbol and function callbacks, the string-result test and the magnitude bounds), beside the
// same parsed expression evaluated directly by the expression language with a bare host
// callback, so that the front end's own cost per evaluation shows. The deal clock's period
// changes between calls so that nothing is constant. A third case moves the clock to another
// period for each evaluation (cm_force_curper_eval_expr: sticky level, clock saved and put back).
// Measured on the development machine (Release, medians of 5, shared with other builds):
// cm_eval_expr 40 ns, the bare evaluation 32 ns, the forced period 67 ns (of which the define-
// variables' sticky level and the front-end state look-ups take most of the difference).
// A fourth case evaluates an exchange tranche's ceiling, the sum of its originals' balances by
// the block function BBAL (three calls, four arguments), so that the block family's frame
// (argument walk, lookups, near-zero rule, row table) shows: 95 ns on the same machine.
// A fifth case evaluates group functions over two groups (a balance-weighted excess interest
// rate and a sum of loss accumulations) with group queries that answer at once, so that the
// group family's frame (member table, argument walk, weighting) shows: 66-68 ns on the same
// machine.
#include <benchmark/benchmark.h>

#include <array>

#include "deal/input/temp_buffers.h"
#include "deal/items/blocks.h"
#include "deal/items/group_setup.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "symbols/functions/deal_callbacks.h"
#include "symbols/functions/group_fcn_services.h"

namespace {

// A coupon-style formula: a step-up after two years, capped and floored, read from the clock.
const char kFormula[] = "IF CURMONTH > 24 THEN MAX(0, MIN(0.08, (CURMONTH - 24) * 0.0125 + "
                        "COLLATPER / 360)) ELSE MIN(1, CURMONTH / 12) * 0.5";

struct bench_deal {
  cmoerr error_record;
  cmoenv env;
  cmo deal;
  exprp expr = nullptr;
  bench_deal() {
    deal.errp = &error_record;
    deal.envp = &env;
    deal.matriarch = &deal;
    deal.ctx = {&cmo_orvexsys_errdie, &deal, nullptr};
    deal.deal_name = "BENCH";
    deal.parse_status = CMO_PARSED;
    deal.clock.curper_anchor_date = 20240125;
    deal.clock.startper = 1;
    expr = cm_pars_expr_str(&deal, kFormula);
    cm_free_active_tmpbuffs(&deal);
  }
  ~bench_deal() { free_expr_unlink(expr); }
};

// A deal of two blocks whose balances the formula of an exchange tranche's ceiling adds up.
struct block_deal : bench_deal {
  std::array<block, 2> blocks;
  std::array<blkp, 3> vblocks{nullptr, &blocks[0], &blocks[1]};
  exprp ceiling = nullptr;
  block_deal() {
    for (int32_t n = 1; n <= 2; ++n) {
      blocks[n - 1].blk_no = n;
      blocks[n - 1].blk_curbal = 1000.0 * n;
    }
    blocks[0].blk_next = &blocks[1];
    deal.items.cmo_blkp_list = &blocks[0];
    deal.items.cmo_nblocks = 2;
    deal.items.cmo_blkp_vect = vblocks.data();
    deal.items.cmo_nblkp_vect = 2;
    ceiling = cm_pars_expr_str(&deal, kCeiling);
    cm_free_active_tmpbuffs(&deal);
  }
  ~block_deal() { free_expr_unlink(ceiling); }
  static constexpr char kCeiling[] = "MIN(BBAL(1) + BBAL(2), BBAL(1, 2)) * 0.5";
};

// A deal of two groups read through group queries that stand for the collateral.
struct group_deal : bench_deal {
  static double value(cmop, int32_t type, int32_t g) { return 10.0 * g + type; }
  static double prev_bal(cmop, int32_t g) { return 100.0 * g; }
  static double excessint(cmop, int32_t g, int32_t) { return 2.0 + g; }
  const cm_group_fcn_services queries{
      .loss_accum = value, .excessint = excessint, .prev_bal = prev_bal};
  exprp formula = nullptr;
  group_deal() {
    cm_setup_group(&deal, 1);
    cm_setup_group(&deal, 2);
    deal.creator = &deal; // stands for a deal whose collateral is there
    cm_install_group_fcn_services(&queries);
    formula = cm_pars_expr_str(&deal, kFormula);
    cm_free_active_tmpbuffs(&deal);
  }
  ~group_deal() {
    cm_install_group_fcn_services(nullptr);
    free_expr_unlink(formula);
    deal.creator = nullptr;
  }
  static constexpr char kFormula[] = "EXCESS_INT_RATE(1, 2) + HAZARD_LOSS_ACCUM(1, 2)";
};

// The bare host: the two symbols from a small array, no deal.
double bare_symbol(void *cbarg, int32_t symno, int32_t) {
  const auto *values = static_cast<const double *>(cbarg);
  return symno == CMO_SYM_CURMONTH ? values[0] : values[1];
}

void BM_DealEvalExpr(benchmark::State &state) {
  bench_deal b;
  int32_t turn = 0;
  for (auto _ : state) {
    b.deal.curper = 1 + (turn++ & 63);
    b.deal.clock.run_per = b.deal.curper;
    benchmark::DoNotOptimize(cm_eval_expr(&b.deal, b.expr));
  }
}
BENCHMARK(BM_DealEvalExpr);

void BM_BareEvalExpr(benchmark::State &state) {
  bench_deal b;
  double values[2];
  int32_t turn = 0;
  for (auto _ : state) {
    values[0] = values[1] = 1 + (turn++ & 63);
    benchmark::DoNotOptimize(
        eval_expr_full(values, b.expr, bare_symbol, nullptr, 0, nullptr, nullptr, 0.0));
  }
}
BENCHMARK(BM_BareEvalExpr);

void BM_ForceCurperEvalExpr(benchmark::State &state) {
  bench_deal b;
  b.deal.curper = 1;
  int32_t turn = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(cm_force_curper_eval_expr(&b.deal, 2 + (turn++ & 63), b.expr));
}
BENCHMARK(BM_ForceCurperEvalExpr);

void BM_DealEvalBlockFormula(benchmark::State &state) {
  block_deal b;
  int32_t turn = 0;
  for (auto _ : state) {
    b.blocks[0].blk_curbal = 1000.0 + (turn++ & 63);
    benchmark::DoNotOptimize(cm_eval_expr(&b.deal, b.ceiling));
  }
}
BENCHMARK(BM_DealEvalBlockFormula);

void BM_DealEvalGroupFormula(benchmark::State &state) {
  group_deal b;
  int32_t turn = 0;
  for (auto _ : state) {
    b.deal.curper = 1 + (turn++ & 63);
    benchmark::DoNotOptimize(cm_eval_expr(&b.deal, b.formula));
  }
}
BENCHMARK(BM_DealEvalGroupFormula);

} // namespace

BENCHMARK_MAIN();
