// A parent deal whose tranches pay SAMEAS the tranches of a child deal, opened from deal files
// in a scratch directory through the public interface and run as a time series: P pays like
// child tranche A, Q like child tranche B, and the parent holds both child tranches whole as
// its collateral. The child is run for the parent with the parent's speeds, and each parent
// tranche's stored record is the child tranche's, period by period.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_tranchenum.h"
#include "clock/child_clock.h"
#include "deal/items/dealrefs.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "support/kid_deal.h"
#include "support/temp_dir.h"

namespace {

// The same child a month earlier: settled 20231230, paying first on 20240225, so that each
// parent period is the child's next one.
std::string earlier_child() {
  std::string t = kid_deal::kText;
  for (auto [from, to] : {std::pair{"20240130", "20231230"}, std::pair{"20240325", "20240225"},
                          std::pair{"GNMA 20240101", "GNMA 20231201"}})
    t.replace(t.find(from), std::strlen(from), to);
  return t;
}

// The parent; P's coupon is given (the child's A pays 5).
std::string parent_text(const char *p_coupon) {
  return std::string(R"(! SAMEDEAL.CDI REVISED 20240101 #CMOVER_3.4E
! Settlement date: 20240130
TRANCHE "P" SEN_SEQ
BLOCK 600000 AT )") + p_coupon + R"( DELAY 24 NEXT 20240325
TRANCHE "Q" SEN_SEQ
BLOCK 400000 AT 5.5
GROUP 0
COLLATERAL
GNMA 20240101 1 0
C KIDDEAL FNMA A 600000
C KIDDEAL FNMA B 400000
PAYMENT_RULES
---- P
PAY: SAMEAS ( "P" BY "A" OF "KIDDEAL" )
---- Q
PAY: SAMEAS ( "Q" BY "B" OF "KIDDEAL" )
)";
}

struct Opened {
  OpenSlots slots;
  TempDir dir{"sameas_run"};
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  explicit Opened(const char *p_coupon = "5", const std::string &child = kid_deal::kText) {
    dir.put("kiddeal.cdi", child);
    dir.put("samedeal.cdi", parent_text(p_coupon));
    // The first-period interest check looks only at deals that accept the extended index list.
    s.ocmomisc_accept_extended_index_list = 1;
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&s, dirs.c_str(), "SAMEDEAL", 0, 0, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  // A time-series run at a flat CPR into the memory store; true when it completed.
  bool run(double cpr) {
    double speeds[2] = {0.0, cpr};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage == 4;
  }
  ~Opened() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
};

// The stored record of tranche trno for period per.
std::vector<double> record(cmop deal, int32_t trno, int32_t per) {
  cm_read_tranche_extended(deal, trno, per, 1.0, 0);
  return {deal->store.dskio_rec, deal->store.dskio_rec + CMO_DSKIO_NFLDS};
}

// Hand check of the first period: A earns 600,000 x 5 / 1200 = 2,500.00 and B 400,000 x 5.5 /
// 1200 = 1,833.33. A pays off well before the end (B, paid after it, runs to the last
// period); from then on P shows nothing, like A.
TEST(SameasRun, TheParentsTranchesPayWhatTheChildTranchesPay) {
  Opened o;
  ASSERT_NE(o.h, nullptr) << o.error();
  ASSERT_TRUE(o.run(6.0)) << handle_last_error(o.h);
  cmop deal = o.h->ocmo_cmop;
  cmop child = deal->coll.dealrefs.front()->dr_child;
  ASSERT_NE(child, nullptr);
  const int32_t first = deal->clock.startper, last = deal->clock.endper;
  struct Pair {
    const char *own, *theirs;
    double first_interest;
    bool pays_off_early;
  } pairs[] = {{"P", "A", 2500.0, true}, {"Q", "B", 400000.0 * 5.5 / 1200.0, false}};
  // The fields the parent's store keeps (this run asks for no optional field).
  const int32_t fields[] = {DSKIOFLD_PRINCIPAL, DSKIOFLD_INTEREST, DSKIOFLD_CASHFLOW,
                            DSKIOFLD_BALANCE, DSKIOFLD_WRITEDOWN};
  for (const Pair &p : pairs) {
    const int32_t own = ocmo_tranchenum(o.h, p.own);
    const int32_t theirs = ocmo_tranchenum(child->ocmop, p.theirs);
    EXPECT_NEAR(record(deal, own, first)[DSKIOFLD_INTEREST], p.first_interest, 1e-9) << p.own;
    int32_t paid_off = 0;
    for (int32_t per = first; per <= last; ++per) {
      SCOPED_TRACE(std::string(p.own) + " period " + std::to_string(per));
      const std::vector<double> mine = record(deal, own, per), src = record(child, theirs, per);
      for (int32_t f : fields) EXPECT_EQ(mine[f], src[f]) << "field " << f;
      if (paid_off) {
        EXPECT_EQ(mine[DSKIOFLD_CASHFLOW], 0.0) << "paid off in " << paid_off;
      }
      if (!paid_off && src[DSKIOFLD_BALANCE] < 0.005) paid_off = per;
    }
    EXPECT_GT(paid_off, first) << p.own;
    EXPECT_EQ(paid_off < last - 1, p.pays_off_early) << p.own << " paid off in " << paid_off;
  }
}

// A child a month ahead of its parent: parent period n pays what the child pays in its period
// n + 1, through to the child's last period.
TEST(SameasRun, AChildAheadOfItsParentIsReadAtItsOwnPeriod) {
  Opened o("5", earlier_child());
  ASSERT_NE(o.h, nullptr) << o.error();
  ASSERT_TRUE(o.run(6.0)) << handle_last_error(o.h);
  cmop deal = o.h->ocmo_cmop;
  cmop child = deal->coll.dealrefs.front()->dr_child;
  ASSERT_EQ(cmo_diff_curper_to_child(deal, child), 1);
  const int32_t own = ocmo_tranchenum(o.h, "P"), theirs = ocmo_tranchenum(child->ocmop, "A");
  EXPECT_LT(record(deal, own, deal->clock.startper)[DSKIOFLD_INTEREST], 2500.0 - 1.0)
      << "P's first period is A's second, on a balance A has begun to pay down";
  for (int32_t per = deal->clock.startper; per + 1 <= child->clock.endper; ++per) {
    SCOPED_TRACE(per);
    const std::vector<double> mine = record(deal, own, per), src = record(child, theirs, per + 1);
    EXPECT_EQ(mine[DSKIOFLD_PRINCIPAL], src[DSKIOFLD_PRINCIPAL]);
    EXPECT_EQ(mine[DSKIOFLD_INTEREST], src[DSKIOFLD_INTEREST]);
    EXPECT_EQ(mine[DSKIOFLD_BALANCE], src[DSKIOFLD_BALANCE]);
  }
}

// A second run at another speed runs the child again: the parent's tranche follows the child's
// new flows, not those the child kept from the first run.
TEST(SameasRun, ASecondRunFollowsTheChildsNewFlows) {
  Opened o;
  ASSERT_NE(o.h, nullptr) << o.error();
  cmop deal = o.h->ocmo_cmop;
  cmop child = deal->coll.dealrefs.front()->dr_child;
  const int32_t own = ocmo_tranchenum(o.h, "P"), theirs = ocmo_tranchenum(child->ocmop, "A");
  double principal[2] = {};
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(o.run(run ? 25.0 : 6.0)) << handle_last_error(o.h);
    const int32_t per = deal->clock.startper + 2;
    principal[run] = record(deal, own, per)[DSKIOFLD_PRINCIPAL];
    EXPECT_EQ(principal[run], record(child, theirs, per)[DSKIOFLD_PRINCIPAL]) << "run " << run;
  }
  EXPECT_GT(principal[1], principal[0] * 2) << "25 CPR pays A faster than 6 CPR";
}

// In the run's first period the parent works out its own interest for P and compares it with
// the child's A: at the highest error-checking level a difference above a dollar is reported.
// P at 5.5 earns 600,000 x 5.5 / 1200 = 2,750.00 against A's 2,500.00.
TEST(SameasRun, TheFirstPeriodInterestCheck) {
  struct Case {
    const char *p_coupon;
    int32_t level;
    bool reported;
  } cases[] = {{"5.5", 12, true}, {"5", 12, false}, {"5.5", 10, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.p_coupon) + " at level " + std::to_string(c.level));
    Opened o(c.p_coupon);
    ASSERT_NE(o.h, nullptr) << o.error();
    // Raised after the open, whose checks at that level need the tranche-type tables.
    cm_thread_get_cmoerrp(o.h->ocmo_cmop)->errchk_level = c.level;
    const bool completed = o.run(6.0);
    const std::string error = handle_last_error(o.h);
    EXPECT_EQ(completed, !c.reported) << error;
    if (c.reported) {
      EXPECT_NE(error.find("For deal SAMEDEAL first period interest calculation (2750.00) for PAY "
                           "SAMEAS P is not the same as for \"A\" OF \"KIDDEAL\" (2500.00)"),
                std::string::npos)
          << error;
    }
  }
}

} // namespace
