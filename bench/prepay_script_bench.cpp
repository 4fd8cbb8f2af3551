// Speed of a PREPAY script run for one loan and period (cm_eval_prepayscript): the period's fresh
// start, the script's statements through the executor, and each keyword's store into the work
// record and the assumption vectors. The loan walks periods 2 to 360, so SERIES positions and
// vector entries change on every run. Two scripts: a one-statement SMM, and a typical credit
// script (a CPR conversion, a CDR series, a severity under an IF, a servicer-advance fraction).
// Measured on the development machine (Release, medians of 3, shared with other builds): the SMM
// script 57 ns a run, the credit script 231 ns.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "collateral/calculator/conversions.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "symbols/scripts/script_fixture.h" // tests/: a deal that parses and runs scripts
#include "symbols/scripts/script_loan.h"
#include "symbols/scripts/script_prepay.h"

namespace {

constexpr int32_t kPeriods = 360;

const char kSmmOnly[] = "SCRIPT_NAME = \"PP\"\nSCRIPT_TYPE = PREPAYMENT\n{\n SMM = 50;\n}\n";
const char kCredit[] =
    "SCRIPT_NAME = \"PP\"\nSCRIPT_TYPE = PREPAYMENT\n{\n"
    " VAR DOUBLE S = 35;\n"
    " CPR = 150;\n"
    " CDR = SERIES 0.5 FOR 12 1 FOR 24 2 FOR 24 1.5 XEND;\n"
    " IF (S > 30) { SEVERITY = S + 5; } ELSE { SEVERITY = S; }\n"
    " SERV_ADV_PRINC% = 80;\n"
    "}\n";

struct bench_loan : ScriptLoan {
  bench_loan() : ScriptLoan(kPeriods) {
    w.fx.w_def_type = 12; // the CDR of period 1
  }
};

void run_script(benchmark::State &state, const char *text) {
  ScriptDeal d;
  if (!d.parse(text)) {
    state.SkipWithError("the script did not parse");
    return;
  }
  bench_loan loan;
  int32_t p = 2;
  for (auto _ : state) {
    loan.w.fx.w_per = static_cast<int16_t>(p);
    cm_eval_prepayscript(&d.deal, d.h, &loan.pl, &loan.block);
    benchmark::DoNotOptimize(loan.w.fx.w_smm);
    p = p == kPeriods ? 2 : p + 1;
  }
}

void BM_PrepayScriptSmm(benchmark::State &state) { run_script(state, kSmmOnly); }
void BM_PrepayScriptCredit(benchmark::State &state) { run_script(state, kCredit); }

BENCHMARK(BM_PrepayScriptSmm);
BENCHMARK(BM_PrepayScriptCredit);

} // namespace

BENCHMARK_MAIN();
