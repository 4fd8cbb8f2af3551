// Speed of reading a deal's collateral lines: a deal of 1,000 loans (the loan calculator
// benchmark's portfolio) is opened through the public interface from a deal file written here
// and freed again, every iteration. Half the lines are fixed-rate, half adjustable with the
// loan's own master servicing and trustee fees, and the deal defines one STATIC LOANVAL variable,
// so that each line goes through the whole line completion: the coupon and fee netting, the ARM
// steps with the additional fees, the balloon and penalty checks and the static loan values.
// Reported in collateral lines per second; the deal's parse of its other records is the same
// small set in every iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "api/handle/open_fixture.h"
#include "support/level_pay_deal.h"
#include "support/temp_dir.h"

namespace {

// The loans' lines: even ones fixed-rate, odd ones a 6-month LIBOR ARM with MASTER_SERV and
// TRUSTEE, all in group 1.
std::string collateral_lines() {
  std::string t;
  char line[256];
  const auto &loans = level_pay::deal_loans();
  for (size_t i = 0; i < loans.size(); ++i) {
    const level_pay::loan &l = loans[i];
    const char *arm = i % 2 ? " ARM LIBOR_6MO 2.75 3 6 3 6 12 1 0 0 0 MASTER_SERV 0.02 TRUSTEE 0.01"
                            : "";
    std::snprintf(line, sizeof line, "M L%04zu FNMA 00 %.4f 1 %.2f %.4f %.4f 360 360 GROUP 1%s\n",
                  i, l.gross - l.serv, l.balance, l.serv, l.serv, arm);
    t += line;
  }
  return t + "PAYMENT_RULES\n";
}

std::string deal_text() {
  return "! OPENBENCH.CDI REVISED 20240101 #CMOVER_3.4E\n! Settlement date: 20240130\n"
         "TRANCHE \"A\" SEN_SEQ\nBLOCK 60000000 AT 5 DELAY 24 NEXT 20240125\n"
         "TRANCHE \"B\" SEN_SEQ\nBLOCK 40000000 AT 5.5\nGROUP 0\nGROUP 1\n"
         "DEFINE STATIC LOANVAL CLUSTER SUM #HALF_BAL = LOAN(\"ORIGBAL\") / 2\n"
         "COLLATERAL\nGNMA 20240101 1 0\n" +
         collateral_lines();
}

void BM_DealOpenCollateralLines(benchmark::State &state) {
  TempDir dir("ocmo_deal_open_bench");
  dir.put("openbench.cdi", deal_text());
  dir.put("por.idx", "DATE      LIBOR_6MO\n20231201  5.25\n20240101  5.25\n"); // the index resets
  const std::string dirs = dir.dir.string() + " " + dir.dir.string();
  OpenSlots slots;
  for (auto _ : state) {
    OCMOMISC s = quiet_settings();
    OCMO *h = ocmo_deal(&s, dirs.c_str(), "OPENBENCH", 0, 0, 0, 0, nullptr, nullptr);
    if (!h) {
      state.SkipWithError(s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "the deal did not open");
      break;
    }
    ocmo_free(&h);
  }
  state.SetItemsProcessed(state.iterations() * level_pay::kDealLoans);
}
BENCHMARK(BM_DealOpenCollateralLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
