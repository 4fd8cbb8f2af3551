// A parent deal whose tranches pay SAMEAS the tranches of a child deal, paid month by month: the
// parent runs its own loan and, at each SAMEAS rule, runs the child payment by payment as far as
// the parent has come. Each month's records of the parent's and the child's tranches are those of
// the ordinary run at the same speed; a second call for a period the child has paid pays nothing
// again; an error of the child's run is the month's error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_tranchenum.h"
#include "clock/child_clock.h"
#include "collateral/run/child_runs.h"
#include "deal/items/dealrefs.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "support/kid_deal.h"
#include "support/temp_dir.h"

namespace {

// The parent pays P like the child's A and Q like its B. Its collateral backs nothing the rules
// pay, so that every tranche figure comes from the child: a loan of its own, or the two child
// tranches whole, whose pools run the child for the same periods as the rules do.
const char kOwnLoan[] = "M L1 FNMA 00 5 1 1000000 0.25 0.25 360 358 GROUP 1";
const char kChildTranches[] = "C KIDDEAL FNMA A 600000 GROUP 1\nC KIDDEAL FNMA B 400000 GROUP 1";

std::string parent_text(const char *collateral) {
  return std::string(R"(! SAMEPMT.CDI REVISED 20240101 #CMOVER_3.4E
! Settlement date: 20240130
TRANCHE "P" SEN_SEQ
BLOCK 600000 AT 5 DELAY 24 NEXT 20240325
TRANCHE "Q" SEN_SEQ
BLOCK 400000 AT 5.5
GROUP 0
GROUP 1
COLLATERAL
GNMA 20240101 1 0
)") + collateral + R"(
PAYMENT_RULES
---- P
PAY: SAMEAS ( "P" BY "A" OF "KIDDEAL" )
---- Q
PAY: SAMEAS ( "Q" BY "B" OF "KIDDEAL" )
)";
}

double g_smm = 0.0;
double constant_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return g_smm; }

// Refuses a speed for the child's loan F1 in its third period.
double refusing_child_smm(OCMO *h, void *p, int32_t, int32_t period, int32_t, int32_t) {
  if (period == 3 && std::strcmp(static_cast<pool *>(p)->pi_pnum, "F1") == 0) {
    static char text[] = "no speed for F1 in period 3";
    ERRINFO info{};
    info.errmsg = text;
    ocmo_raise_errdie(h, &info);
  }
  return 0.01;
}

struct Opened {
  OpenSlots slots;
  TempDir dir{"sameas_pmt"};
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  explicit Opened(const char *collateral = kOwnLoan) {
    dir.put("kiddeal.cdi", kid_deal::kText);
    dir.put("samepmt.cdi", parent_text(collateral));
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&s, dirs.c_str(), "SAMEPMT", 0, 0, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~Opened() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
  cmop deal() const { return h->ocmo_cmop; }
  cmop kid() const { return deal()->coll.dealrefs.front()->dr_child; }
  bool ordinary_run(double smm_pct) {
    double speeds[2] = {0.0, smm_pct};
    ocmo_cashflows(h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage == 4;
  }
  void set_up(ocmo_pmt_prepay_fcn_t prepay) {
    ocmo_set_pmt_to_pmt_mode(h, 0, prepay, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
  // Months from 1 until the run says it is complete.
  void pay_all() {
    int m = 1;
    while (m <= 400 && ocmo_pay_1period(h, m, nullptr, nullptr, nullptr, nullptr) == 0) ++m;
  }
};

// Principal, interest, cash flow and balance of the named tranche's stored record of `per`.
std::vector<double> record(cmop deal, const char *name, int32_t per) {
  cm_read_tranche_extended(deal, ocmo_tranchenum(deal->ocmop, name), per, 1.0, 0);
  const double *r = deal->store.dskio_rec;
  return {r[DSKIOFLD_PRINCIPAL], r[DSKIOFLD_INTEREST], r[DSKIOFLD_CASHFLOW], r[DSKIOFLD_BALANCE]};
}

struct Tranche {
  bool of_child;
  const char *name;
};
const Tranche kTranches[] = {{false, "P"}, {false, "Q"}, {true, "A"}, {true, "B"}};

// Every stored period of the four tranches, from the parent's first period to its last.
std::vector<std::vector<double>> stored(const Opened &o) {
  std::vector<std::vector<double>> out;
  const int32_t d = cmo_diff_curper_to_child(o.deal(), o.kid());
  for (int32_t per = o.deal()->clock.startper; per <= o.deal()->clock.endper; ++per)
    for (const Tranche &t : kTranches)
      out.push_back(t.of_child ? record(o.kid(), t.name, per + d) : record(o.deal(), t.name, per));
  return out;
}

bool same(double got, double want) {
  return std::fabs(got - want) <= 1e-9 * std::max(std::fabs(want), 1.0);
}

TEST(SameasPmtToPmt, MonthsPayAsTheOrdinaryRun) {
  struct Case {
    const char *collateral;
    double smm;
  } cases[] = {{kOwnLoan, 0.0}, {kOwnLoan, 1.0}, {kOwnLoan, 4.0}, {kChildTranches, 2.0}};
  for (const Case &c : cases) {
    const double smm = c.smm;
    SCOPED_TRACE(std::string(c.collateral) + " at SMM " + std::to_string(smm));
    Opened full(c.collateral);
    ASSERT_NE(full.h, nullptr) << full.error();
    ASSERT_TRUE(full.ordinary_run(smm)) << handle_last_error(full.h);
    const auto want = stored(full);

    Opened pmt(c.collateral);
    ASSERT_NE(pmt.h, nullptr) << pmt.error();
    g_smm = smm / 100.0;
    pmt.set_up(constant_smm);
    ASSERT_EQ(handle_last_error(pmt.h), "");
    pmt.pay_all();
    ASSERT_EQ(handle_last_error(pmt.h), "");
    const auto got = stored(pmt);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
      const Tranche &t = kTranches[k % 4];
      for (size_t f = 0; f < got[k].size(); ++f)
        EXPECT_TRUE(same(got[k][f], want[k][f]))
            << t.name << " period " << k / 4 << " field " << f << ": " << got[k][f] << " against "
            << want[k][f];
    }
    EXPECT_GT(want[0][1], 0.0) << "P earns interest in its first period";
  }
}

// The child has paid its periods through the parent's month; a second call for one of them
// leaves its clock, its last period run and its tranches' balances as they are.
TEST(SameasPmtToPmt, APeriodAlreadyPaidIsNotPaidAgain) {
  Opened o;
  ASSERT_NE(o.h, nullptr) << o.error();
  g_smm = 0.02;
  o.set_up(constant_smm);
  for (int m = 1; m <= 3; ++m) ocmo_pay_1period(o.h, m, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(handle_last_error(o.h), "");
  cmop kid = o.kid();
  const cmo_collat_run &run = cm_collat_run(kid);
  const int32_t paid = run.cmo_cf_run_per;
  EXPECT_EQ(paid, o.deal()->clock.startper + 2 + cmo_diff_curper_to_child(o.deal(), kid));
  const int32_t clock = kid->curper;
  const double a_balance = record(kid, "A", paid)[3];
  for (int32_t per : {paid, paid - 1}) {
    EXPECT_TRUE(cm_run_pmt_to_pmt_child_cf(kid, per));
    EXPECT_EQ(run.cmo_cf_run_per, paid);
    EXPECT_EQ(kid->curper, clock);
    EXPECT_EQ(record(kid, "A", paid)[3], a_balance);
  }
  // The next period is paid once, and the month after it goes on from there.
  EXPECT_TRUE(cm_run_pmt_to_pmt_child_cf(kid, paid + 1));
  EXPECT_EQ(run.cmo_cf_run_per, paid + 1);
  EXPECT_LT(record(kid, "A", paid + 1)[3], a_balance);
}

TEST(SameasPmtToPmt, AnErrorOfTheChildsRunIsTheMonthsError) {
  Opened o;
  ASSERT_NE(o.h, nullptr) << o.error();
  o.set_up(refusing_child_smm);
  ASSERT_EQ(handle_last_error(o.h), "");
  EXPECT_EQ(ocmo_pay_1period(o.h, 1, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ocmo_pay_1period(o.h, 2, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(handle_last_error(o.h), "");
  EXPECT_EQ(ocmo_pay_1period(o.h, 3, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(handle_last_error(o.h), "no speed for F1 in period 3");
}

} // namespace
