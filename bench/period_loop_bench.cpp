// Speed of a whole cash-flow run beside its collateral run alone: a deal of ten sequential
// tranches over 1,000 fixed-rate level-pay loans of 360 months (the loan calculator
// benchmark's portfolio) is opened through the public interface from a deal file written here.
// The whole-run case runs ocmo_cashflows at a constant 6 CPR with every tranche stored; the
// collateral case runs the set-up and the collateral run of the same deal. A run that stops at
// a service that is not built yet, that pays no period or no principal, is skipped with the
// reason. Reported in loan-periods per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/foundation/entry_shell.h"
#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/calculator/conversions.h"
#include "collateral/run/deal_run.h"
#include "collateral/run/run_setup.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "support/level_pay_portfolio.h"
#include "support/temp_dir.h"

namespace {

constexpr int kLoans = 1000;
constexpr int kTranches = 10;
constexpr double kCpr = 6.0;

const std::vector<level_pay::loan> &loans() {
  static const std::vector<level_pay::loan> v = level_pay::portfolio(kLoans);
  return v;
}

std::string tranche_name(int i) {
  char name[8];
  std::snprintf(name, sizeof name, "T%02d", i + 1);
  return name;
}

// The deal file: ten sequential tranches sharing the collateral's balance, the loans in group
// 0. The blocks draw their coupon interest from the collection account themselves; the one
// rule pays the period's bond value (the collateral principal) to the tranches in order. (An
// INTEREST rule without FROM in a deal without classes would pay the bond value as interest to
// the first tranche, and no tranche would ever be paid down.)
std::string deal_text() {
  double total = 0.0;
  for (const level_pay::loan &l : loans()) total += l.balance;
  std::string t = "! PERIODBENCH.CDI REVISED 20240101 #CMOVER_3.4E\n! Settlement date: 20240130\n"
                  "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240225\n";
  char line[160];
  for (int i = 0; i < kTranches; ++i) {
    std::snprintf(line, sizeof line, "TRANCHE \"%s\" SEN_SEQ\nBLOCK %.0f AT 5%s\n",
                  tranche_name(i).c_str(), total / kTranches,
                  i == 0 ? " DELAY 24 NEXT 20240225" : "");
    t += line;
  }
  t += "GROUP 0\nCOLLATERAL\nGNMA 20240101 1 0\n";
  for (int i = 0; i < kLoans; ++i) {
    const level_pay::loan &l = loans()[i];
    std::snprintf(line, sizeof line, "M L%04d FNMA 00 %.4f 1 %.2f %.4f %.4f 360 360\n", i,
                  l.gross - l.serv, l.balance, l.serv, l.serv);
    t += line;
  }
  std::string order;
  for (int i = 0; i < kTranches; ++i) order += (i ? " , \"" : "\"") + tranche_name(i) + "\"";
  return t + "PAYMENT_RULES\n---- PRINCIPAL\nPAY: SEQUENTIAL ( " + order + " )\n";
}

// Whether the run paid the first tranche principal in its first period, as its store shows.
bool pays_principal(cmop deal) {
  cm_read_tranche_extended(deal, 1, deal->clock.startper, 1.0, 0);
  return deal->store.dskio_rec[DSKIOFLD_PRINCIPAL] > 0.0;
}

// The opened deal of a benchmark case, freed at the end.
struct BenchDeal {
  TempDir dir{"ocmo_period_loop_bench"};
  OpenSlots slots;
  OCMOMISC settings = quiet_settings();
  OCMO *h = nullptr;
  std::string error;

  BenchDeal() {
    dir.put("periodbench.cdi", deal_text());
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&settings, dirs.c_str(), "PERIODBENCH", 0, 0, 0, 0, nullptr, nullptr);
    if (!h) {
      error = settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "the deal did not open";
      return;
    }
    h->ocmo_return_if_error = 1;
  }
  ~BenchDeal() {
    if (h) ocmo_free(&h);
  }
  // The message of the handle's last error, "" when there is none.
  std::string last_error() const {
    ERRINFO *info = ocmo_errinfo(h);
    if (!info) return "";
    std::free(info->errfile);
    return info->errmsg ? std::string(info->errmsg).substr(0, std::string(info->errmsg).find('\n'))
                        : "";
  }
};

void BM_WholeCashflowRun(benchmark::State &state) {
  BenchDeal d;
  if (!d.h) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  const cmo_clock &clock = d.h->ocmo_cmop->clock;
  double speeds[2] = {0.0, kCpr};
  for (auto _ : state) {
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    const std::string error = d.last_error();
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    // A run whose last period lies before its first pays no period, and one whose first
    // tranche keeps its balance pays no principal: nothing worth measuring.
    if (clock.endper < clock.startper) {
      state.SkipWithError("the run pays no period: the deal clock's last period is before its first");
      break;
    }
    if (!pays_principal(d.h->ocmo_cmop)) {
      state.SkipWithError("the run pays no principal: the first tranche keeps its balance");
      break;
    }
    benchmark::DoNotOptimize(d.h->ocmo_tr_start_bal);
  }
  state.SetItemsProcessed(state.iterations() * kLoans * level_pay::kTerm);
}
BENCHMARK(BM_WholeCashflowRun)->Unit(benchmark::kMillisecond);

void constant_cpr(void *, mb *block, int32_t, int32_t, pool *, int32_t) {
  block->hd.mb_prp_rate = kCpr;
}

void BM_CollateralRunAlone(benchmark::State &state) {
  BenchDeal d;
  if (!d.h) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  cmop deal = d.h->ocmo_cmop;
  deal->run.run_prp_type = CMBS_PRP_CPR;
  int32_t last = 0;
  for (auto _ : state) {
    const int rc = ocmo_entry(d.h, "BENCH", [&] {
      cmo_setup_collat_cf(deal, 1);
      last = cmo_collat_cf(deal, &constant_cpr, 1);
    });
    if (rc != 0) {
      state.SkipWithError(d.last_error().c_str());
      break;
    }
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * kLoans * level_pay::kTerm);
  state.counters["last_collper"] = last;
}
BENCHMARK(BM_CollateralRunAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
