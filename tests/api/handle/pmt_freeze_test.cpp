// The public snapshots of a payment-by-payment run, used between two periods of a run of
// LOSSRULES (a reserve fund and a class tree): freeze, pay on, thaw back (twice), and the
// periods after the frozen one pay as in an uninterrupted run; a refreeze moves the saved point;
// a deal grown since its freeze gets a snapshot sized anew; the argument checks, the refusals of
// an outsourced handle and of a whole-loan CDO (CCPCALL), and the toss.
#include "api/ocmo_pmt_freeze.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/handle/period_watch.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/snapshots.h"
#include "parser/lexer/keywords.h"
#include "support/stored_records.h"

namespace {

std::string dirs(const char *folder) {
  const std::string d = std::string(OCMO_TEST_DATA) + "/" + folder;
  return d + " " + d;
}

struct Fixture : OpenedDeal {
  explicit Fixture(const char *name = "LOSSRULES", const char *folder = "payment/actions")
      : OpenedDeal(name, dirs(folder)) {}
  std::vector<double> records_from(int32_t first) { return stored_records_from(deal(), first); }
};

// Runs the public call with the handle in payment-by-payment mode for its length only, as a
// caller between two months sees it.
template <class F> void in_pmt_mode(OCMO *h, F &&call) {
  const int32_t mode = h->ocmo_pmt_to_pmt_mode;
  h->ocmo_pmt_to_pmt_mode = 1;
  call();
  h->ocmo_pmt_to_pmt_mode = mode;
}

// The snapshot is frozen at the end of period 2 and refrozen at the end of period 3 (the month
// counter then 3); thawed twice at the end of period 5, the run goes back to the end of period 3
// each time, the handle's last month is 3 again, and every period after 3 pays as without them.
TEST(PmtFreeze, ThawedBetweenPeriodsTheRunPaysOnAsUninterrupted) {
  Fixture plain;
  ASSERT_NE(plain.h, nullptr) << plain.settings.ocmomisc_err_msg1;
  run_watching_periods(plain, 6.0, [](cmop, int32_t) {});
  ASSERT_EQ(plain.h->ocmo_run_stage, 4) << plain.last_error();
  const std::vector<double> want = plain.records_from(plain.deal()->clock.startper + 3);

  Fixture d;
  void *snap = nullptr;
  int thaws = 0;
  int32_t frozen_curper = 0;
  run_watching_periods(d, 6.0, [&](cmop deal, int32_t period) {
    deal->pmt2pmt_month = period;
    if (period == 2) {
      in_pmt_mode(d.h, [&] { snap = ocmo_pmt_to_pmt_freeze(d.h); });
      EXPECT_NE(snap, nullptr) << d.last_error();
    }
    if (period == 3) {
      in_pmt_mode(d.h, [&] { ocmo_pmt_to_pmt_refreeze(d.h, snap); });
      frozen_curper = deal->curper;
    }
    if (period == 5 && thaws < 2) {
      in_pmt_mode(d.h, [&] { ocmo_pmt_to_pmt_thaw(d.h, snap); });
      ++thaws;
      EXPECT_EQ(d.h->ocmo_pmt_to_pmt_last_month, 3);
      EXPECT_EQ(deal->curper, frozen_curper);
    }
  });
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_EQ(thaws, 2);
  EXPECT_EQ(d.deal()->pmt2pmt_frozen, 1);
  const std::vector<double> got = d.records_from(d.deal()->clock.startper + 3);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k)
    ASSERT_NEAR(got[k], want[k], 1e-6) << "tranche record " << k / CMO_DSKIO_NFLDS << ", field "
                                       << k % CMO_DSKIO_NFLDS;
  ocmo_pmt_to_pmt_toss(&snap);
  EXPECT_EQ(snap, nullptr);
}

// A symbol variable added after the freeze marks the deal grown: the refreeze sizes the snapshot
// for it (the same head), and a thaw puts its value back.
TEST(PmtFreeze, ARefreezeOfAGrownDealSizesTheSnapshotAnew) {
  Fixture d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  cmop deal = d.deal();
  void *snap = nullptr;
  in_pmt_mode(d.h, [&] { snap = ocmo_pmt_to_pmt_freeze(d.h); });
  ASSERT_NE(snap, nullptr) << d.last_error();
  EXPECT_EQ(deal->pmt2pmt_grown_since_freeze, 0);
  const int32_t before = static_cast<cmcpy_mod *>(snap)->shape.n_symvars;
  const int32_t slot = cm_addnew_symvar(deal, "SNAPVAR", 1.5);
  EXPECT_EQ(deal->pmt2pmt_grown_since_freeze, 1);
  in_pmt_mode(d.h, [&] { ocmo_pmt_to_pmt_refreeze(d.h, snap); });
  EXPECT_EQ(static_cast<cmcpy_mod *>(snap)->shape.n_symvars, before + 1) << d.last_error();
  cm_symvar_entry(deal, slot)->sv_value = 7.0;
  in_pmt_mode(d.h, [&] { ocmo_pmt_to_pmt_thaw(d.h, snap); });
  EXPECT_EQ(cm_symvar_entry(deal, slot)->sv_value, 1.5) << d.last_error();
  ocmo_pmt_to_pmt_toss(&snap);
}

TEST(PmtFreeze, TheArgumentChecks) {
  Fixture d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  cmop deal = d.deal();
  // handle_last_error reads the message up to its first line's end.
  const std::string freeze_msg = "OCMO_PMT_TO_PMT_FREEZE:  prerequisite is  ";
  const std::string thaw_msg = "OCMO_PMT_THAW:  prerequisite is  ";
  const std::string refreeze_msg = "OCMO_PMT_REFREEZE:  prereq is OCMO_SET_PMT_TO_PMT_FREEZE";

  EXPECT_EQ(ocmo_pmt_to_pmt_freeze(d.h), nullptr) << "mode not set";
  EXPECT_EQ(d.last_error(), freeze_msg);
  EXPECT_EQ(deal->pmt2pmt_frozen, 0) << "a failed freeze leaves the flag";

  void *snap = nullptr;
  in_pmt_mode(d.h, [&] { snap = ocmo_pmt_to_pmt_freeze(d.h); });
  ASSERT_NE(snap, nullptr) << d.last_error();
  struct Case {
    bool mode;
    void *snapshot;
    const char *why;
  } cases[] = {{false, snap, "mode not set"}, {true, nullptr, "no snapshot"}};
  for (const Case &c : cases) {
    d.h->ocmo_pmt_to_pmt_mode = c.mode ? 1 : 0;
    d.h->ocmo_pmt_to_pmt_last_month = 42;
    ocmo_pmt_to_pmt_thaw(d.h, c.snapshot);
    EXPECT_EQ(d.last_error(), thaw_msg) << c.why;
    EXPECT_EQ(d.h->ocmo_pmt_to_pmt_last_month, 42) << c.why;
    ocmo_pmt_to_pmt_refreeze(d.h, c.snapshot);
    EXPECT_EQ(d.last_error(), refreeze_msg) << c.why;
  }
  d.h->ocmo_pmt_to_pmt_mode = 0;
  ocmo_pmt_to_pmt_toss(&snap);
  EXPECT_EQ(snap, nullptr);
  ocmo_pmt_to_pmt_toss(&snap);
  ocmo_pmt_to_pmt_toss(nullptr);
}

// An outsourced handle is refused by all three: nothing is frozen or thawed.
TEST(PmtFreeze, RefusedOnAnOutsourcedHandle) {
  Fixture d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  void *snap = nullptr;
  in_pmt_mode(d.h, [&] { snap = ocmo_pmt_to_pmt_freeze(d.h); });
  ASSERT_NE(snap, nullptr) << d.last_error();
  OUTSRC_FCNS table{};
  d.h->ocmo_outsrc = 1;
  d.h->ocmo_outsrc_fcns = &table;
  d.h->ocmo_pmt_to_pmt_last_month = 42;
  void *none = &none;
  struct Case {
    const char *name;
    std::function<void()> call;
  } cases[] = {
      {"ocmo_pmt_to_pmt_freeze", [&] { none = ocmo_pmt_to_pmt_freeze(d.h); }},
      {"ocmo_pmt_to_pmt_refreeze", [&] { ocmo_pmt_to_pmt_refreeze(d.h, snap); }},
      {"ocmo_pmt_to_pmt_thaw", [&] { ocmo_pmt_to_pmt_thaw(d.h, snap); }},
  };
  for (const Case &c : cases) {
    in_pmt_mode(d.h, c.call);
    EXPECT_EQ(d.last_error(), std::string("OUTSRC_FCNS: this Orvex function (") + c.name +
                                  ") is presently not outsourced");
  }
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(d.h->ocmo_pmt_to_pmt_last_month, 42) << "no thaw";
  d.h->ocmo_outsrc = 0;
  d.h->ocmo_outsrc_fcns = nullptr;
  ocmo_pmt_to_pmt_toss(&snap);
}

// CCPCALL is a whole-loan deal whose primary asset type is CDO.
TEST(PmtFreeze, AWholeLoanCdoIsRefused) {
  Fixture d("CCPCALL", "payment/holdbacks");
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  ASSERT_EQ(d.deal()->deal_category, CMO_CATEGORY_WL);
  void *cdo = &cdo;
  in_pmt_mode(d.h, [&] { cdo = ocmo_pmt_to_pmt_freeze(d.h); });
  EXPECT_EQ(cdo, nullptr);
  EXPECT_EQ(d.last_error(), "OCMO_PMT_TO_PMT_FREEZE:  cannot be used for CDOs");
  EXPECT_EQ(d.deal()->pmt2pmt_frozen, 0);
}

} // namespace
