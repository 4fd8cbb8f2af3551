// A full run converted to payment by payment (ocmo_cashflows_force_conv2pmt): the plain and the
// loss fixture deals give the same stored tranche cash flows and handle results as the ordinary
// run, the switch reads back as the caller left it, the handle ends as after a full run, and
// what the conversion cannot run yet stops the run with a message naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "api/handle/loss_assumptions.h"
#include "api/handle/pmt_to_pmt_callbacks.h"
#include "api/handle/recorded_deal.h"
#include "api/handle/settled_deal.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "deal/items/pools.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/period/pmt_to_pmt_switch.h"
#include "support/temp_dir.h"

namespace {

using scenario = loss_scenario;

// The run's speed and loss vectors, which the handle points at for the length of the run.
struct assumptions : LossAssumptions {
  double speeds[2] = {0.0, 0.0};
  void apply(OCMO *h, const scenario &s) {
    speeds[1] = s.smm_pct;
    LossAssumptions::apply(h, s.cdr_pct, s.severity_pct, s.recovery_lag);
  }
};

// Every stored period's principal, interest, cash flow and balance of every tranche, then the
// handle's per-tranche first and last periods and start balances.
std::vector<double> results(SettledDeal &d) {
  cmop deal = d.deal();
  std::vector<double> out;
  for (int32_t per = deal->clock.startper; per <= deal->clock.endper; ++per)
    for (int32_t t = 0; t <= deal->items.cmo_ntranches; ++t) {
      cm_read_tranche_extended(deal, t, per, 1.0, 0);
      const double *r = deal->store.dskio_rec;
      for (int f : {DSKIOFLD_PRINCIPAL, DSKIOFLD_INTEREST, DSKIOFLD_CASHFLOW, DSKIOFLD_BALANCE})
        out.push_back(r[f]);
    }
  for (int32_t t = 0; t <= d.h->ocmo_max_trancheno; ++t) {
    out.push_back(d.h->ocmo_tr_vfirst_per[t]);
    out.push_back(d.h->ocmo_tr_vlast_prin_per[t]);
    out.push_back(d.h->ocmo_tr_vlast_cf_per[t]);
    out.push_back(d.h->ocmo_tr_start_bal[t]);
  }
  return out;
}

// The scenario's run, converted when `force` is set, with the storage code `storage`.
std::vector<double> run(const scenario &s, int32_t force, int32_t storage = OCMOCFS_MEMSTORE) {
  SettledDeal d(s.deal, 0, 0);
  EXPECT_NE(d.h, nullptr) << d.message();
  if (!d.h) return {};
  assumptions a;
  a.apply(d.h, s);
  d.h->ocmo_cashflows_force_conv2pmt = force;
  ocmo_cashflows(d.h, 0, OCMOSPDT_SMM, 1, a.speeds, nullptr, nullptr, storage, nullptr);
  EXPECT_EQ(handle_last_error(d.h), "");
  EXPECT_EQ(d.h->ocmo_cashflows_force_conv2pmt, force) << "the switch reads as the caller set it";
  EXPECT_EQ(d.h->ocmo_run_stage, 4);
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_mode, 0);
  return results(d);
}

// One run at a single speed, converted when `force` is set.
void run_at(OCMO *h, int32_t force, int32_t speed_type, double speed) {
  double speeds[2] = {0.0, speed};
  h->ocmo_cashflows_force_conv2pmt = force;
  ocmo_cashflows(h, 0, speed_type, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
}

bool same(double got, double want) {
  return std::fabs(got - want) <= 1e-9 * std::max(std::fabs(want), 1.0);
}

TEST(Conv2PmtRun, ConvertedRunEqualsTheFullRun) {
  const scenario cases[] = {
      {"no prepayment", "PLAINRUN", 0.0, 0.0, 0.0, 0},
      {"1 SMM", "PLAINRUN", 1.0, 0.0, 0.0, 0},
      {"pro-rata waterfall", "PRORATARUN", 1.0, 0.0, 0.0, 0},
      {"reserve fund", "CREDITRUN", 1.0, 0.0, 0.0, 0},
      {"loss deal, no prepayment", "LOSSRUN2", 0.0, 0.0, 0.0, 0},
      {"1 SMM and 12 CDR, 40 % severity, 6 months to recovery", "LOSSRUN2", 1.0, 12.0, 40.0, 6},
      {"3 SMM and 5 CDR recovered at once", "LOSSRUN2", 3.0, 5.0, 30.0, 0},
      {"shortfall records every period, 2 SMM and 12 CDR", "LOSSRUN", 2.0, 12.0, 40.0, 12},
  };
  for (const scenario &s : cases) {
    SCOPED_TRACE(s.name);
    const std::vector<double> full = run(s, 0);
    const std::vector<double> converted = run(s, 1);
    ASSERT_FALSE(full.empty());
    ASSERT_EQ(converted.size(), full.size());
    ASSERT_LT(static_cast<size_t>(std::count(full.begin(), full.end(), 0.0)), full.size());
    for (size_t i = 0; i < full.size(); ++i)
      ASSERT_TRUE(same(converted[i], full[i])) << "value " << i << ": " << converted[i]
                                               << " against " << full[i];
  }
}

// The caller's speed callback sets each pool's speed in the run's speed vector: 1 SMM for the
// first pool, 3 SMM for the others. Run once per pool at its first period, it gives the
// converted run the full run's speeds.
void per_pool_speed(OCMO *h, void *p, int32_t, int32_t, int32_t, double *vspeeds) {
  vspeeds[1] = static_cast<pool *>(p) == h->ocmo_cmop->run.pools ? 1.0 : 3.0;
}

TEST(Conv2PmtRun, SpeedCallbackGivesThePoolsTheirSpeeds) {
  std::vector<double> runs[2];
  for (int32_t force : {0, 1}) {
    SettledDeal d("PLAINRUN", 0, 0);
    ASSERT_NE(d.h, nullptr) << d.message();
    double speeds[2] = {0.0, 0.0};
    d.h->ocmo_cashflows_force_conv2pmt = force;
    ocmo_cashflows(d.h, 0, OCMOSPDT_SMM, 1, speeds, per_pool_speed, nullptr, OCMOCFS_MEMSTORE,
                   nullptr);
    ASSERT_EQ(handle_last_error(d.h), "") << "converted " << force;
    runs[force] = results(d);
  }
  ASSERT_EQ(runs[1].size(), runs[0].size());
  for (size_t i = 0; i < runs[0].size(); ++i)
    ASSERT_TRUE(same(runs[1][i], runs[0][i])) << "value " << i;
  const scenario one_smm{"1 SMM", "PLAINRUN", 1.0, 0.0, 0.0, 0};
  EXPECT_NE(runs[0], run(one_smm, 0)) << "the second pool runs at its own speed";
}

void refusing_speed(OCMO *h, void *, int32_t, int32_t, int32_t, double *) {
  static char text[] = "no speed for this pool";
  ERRINFO info{};
  info.errmsg = text;
  ocmo_raise_errdie(h, &info);
}

// An error the speed callback raises ends the converted run with the callback's message, and
// the next run goes again.
TEST(Conv2PmtRun, AnErrorOfTheSpeedCallbackEndsTheRun) {
  SettledDeal d("PLAINRUN", 0, 0);
  ASSERT_NE(d.h, nullptr) << d.message();
  double speeds[2] = {0.0, 1.0};
  d.h->ocmo_cashflows_force_conv2pmt = 1;
  ocmo_cashflows(d.h, 0, OCMOSPDT_SMM, 1, speeds, refusing_speed, nullptr, OCMOCFS_MEMSTORE,
                 nullptr);
  EXPECT_EQ(handle_last_error(d.h), "no speed for this pool");
  run_at(d.h, 1, OCMOSPDT_SMM, 1.0);
  EXPECT_EQ(handle_last_error(d.h), "");
  EXPECT_EQ(d.h->ocmo_run_stage, 4);
}

// Any negative storage code keeps every tranche, as OCMOCFS_MEMSTORE does.
TEST(Conv2PmtRun, NegativeStorageCodeKeepsEveryTranche) {
  const scenario s{"1 SMM", "PLAINRUN", 1.0, 0.0, 0.0, 0};
  EXPECT_EQ(run(s, 1, -5), run(s, 0));
}

// The converted run leaves the deal in payment-by-payment mode with the library's own
// prepayment function; the next ordinary run takes it out of the mode again.
TEST(Conv2PmtRun, TheModeIsRecognisedAndLeftByTheNextRun) {
  SettledDeal d("PLAINRUN", 0, 0);
  ASSERT_NE(d.h, nullptr) << d.message();
  run_at(d.h, 1, OCMOSPDT_SMM, 1.0);
  ASSERT_EQ(handle_last_error(d.h), "");
  EXPECT_TRUE(cm_is_conv2pmt_run(d.deal()));
  run_at(d.h, 0, OCMOSPDT_SMM, 1.0);
  ASSERT_EQ(handle_last_error(d.h), "");
  EXPECT_FALSE(cm_is_conv2pmt_run(d.deal()));
}

// A recorded converted run is one recorded cash-flow call: the set-up the run makes with the
// library's own prepayment function and the periods it pays are not recorded.
TEST(Conv2PmtRun, RecordingHoldsOnlyTheCashflowsCall) {
  TempDir tmp("ocmo_conv2pmt_recording");
  const std::string file = tmp.path("converted.isr");
  {
    RecordedDeal d(file, "PLAINRUN");
    ASSERT_NE(d.h, nullptr) << d.open_error();
    run_at(d.h, 1, OCMOSPDT_SMM, 1.0);
    EXPECT_EQ(handle_last_error(d.h), "");
  }
  const std::string recorded = recorded_text(file);
  EXPECT_NE(recorded.find("\nCALL===ocmo_cashflows==="), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("\nEND_CALL===ocmo_cashflows==="), std::string::npos) << recorded;
  // Only the run's first set-up, which takes the deal out of the mode (no prepayment function),
  // is recorded inside the cash-flow call.
  const std::string set_up = " CALL===ocmo_set_pmt_to_pmt_mode===";
  const size_t first = recorded.find(set_up);
  ASSERT_NE(first, std::string::npos) << recorded;
  EXPECT_EQ(recorded.find(set_up, first + 1), std::string::npos) << recorded;
  const size_t args = first + set_up.size();
  const std::string line = recorded.substr(args, recorded.find('\n', args) - args);
  EXPECT_TRUE(std::regex_match(line, std::regex("0x[0-9a-f]+,0,0,0,-2,0==="))) << line;
  EXPECT_EQ(recorded.find("ocmo_pay_1period"), std::string::npos) << recorded;
}

// Speeds in a unit other than SMM need the prepayment-rate conversion, not built yet.
TEST(Conv2PmtRun, OtherSpeedUnitsAreASeam) {
  SettledDeal d("PLAINRUN", 0, 0);
  ASSERT_NE(d.h, nullptr) << d.message();
  run_at(d.h, 1, OCMOSPDT_CPR, 6.0);
  EXPECT_EQ(handle_last_error(d.h),
            "Speed units other than SMM of a converted run cm_convert_prep_rate is not supported "
            "yet");
}

} // namespace
