// Deal-state snapshots on whole runs of fixture deals: frozen at the end of a period, thawed a
// few periods later, the run pays the periods after the frozen one again and every tranche's
// records of them equal those of an uninterrupted run; a snapshot thawed twice gives the same
// again. A thaw across the rules' collateral trades is refused.
#include "deal/runstate/snapshots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/handle/period_watch.h"
#include "deal/items/blocks.h"
#include "deal/items/pools.h"
#include "support/temp_dir.h"
#include "support/stored_records.h"

namespace {

std::string dirs(const char *folder) {
  const std::string d = std::string(OCMO_TEST_DATA) + "/" + folder;
  return d + " " + d;
}

// The snapshot is made at the end of period `frozen_end` (from 1) and thawed at the end of
// period `thaw_at`.
struct Case {
  const char *folder, *name;
  int32_t frozen_end, thaw_at;
  const char *why;
};

const Case kDeals[] = {
    {"payment/holdbacks", "CCPCALL", 3, 5, "a class tree with an optional redemption"},
    {"payment/actions", "LOSSRULES", 3, 5, "a reserve fund and a class tree"},
    {"payment/actions", "RULEDEAL", 3, 5, "payment rules"},
    {"payment/actions", "HEDGERUN", 3, 5, "a hedge"},
    {"payment/actions", "ZACCRUE", 3, 5, "an accrual tranche"},
    {"payment/stages", "STAGERUN", 4, 10, "a dated stage (June) and a WHEN stage (period 9) "
                                          "started after the freeze"},
    {"payment/trading", "TRADEBUY", 3, 5, "a pool sold and one bought before the freeze"},
    {"api/handle", "CREDITRUN", 3, 5, "a reserve fund that earns interest and is capped"},
    {"api/handle", "EXPENSERUN", 3, 5, "expenses, one carrying its unpaid part with interest"},
    {"api/handle", "LOSSRUN2", 3, 5, "a class tree with default classes"},
    {"api/handle", "REINVRUN", 3, 5, "a collection account that earns reinvestment income"},
    {"payment/holdbacks", "HBGROUPS", 3, 5, "two groups under group 0"},
    {"payment/stages", "STAGETRIG", 6, 11, "a stage that starts when a trigger fails (period 9)"},
    {"payment/forecasts", "CDORESET", 3, 5, "an OC trigger, a fee and a call"},
    {"payment/period", "EXCHRUN", 3, 5, "exchanges between tranches"},
    {"e2e", "PASSTHRU", 12, 30, "a seasoned pass-through, later in its run"},
};

// The records after the frozen period: of an uninterrupted run when `thaws` is 0, else of a run
// frozen and thawed `thaws` times.
std::vector<double> run(const Case &c, int thaws, std::string &error) {
  OpenedDeal d(c.name, dirs(c.folder));
  if (!d.h) {
    error = "not opened";
    return {};
  }
  cmcpy_mod *snap = nullptr;
  int thawed = 0;
  int32_t frozen_per = 0;
  run_watching_periods(d, 6.0, [&](cmop deal, int32_t period) {
    if (!thaws) return;
    if (period == c.frozen_end && !snap) {
      snap = cmcpy_malloc_mod(deal, nullptr);
      frozen_per = deal->curper;
    } else if (period == c.thaw_at && snap && thawed < thaws) {
      cmcpy_thaw(deal, snap);
      ++thawed;
      EXPECT_EQ(deal->curper, frozen_per) << c.name;
    }
  });
  if (d.h->ocmo_run_stage != 4) error = d.last_error();
  if (error.empty() && thaws && thawed != thaws) error = "thawed " + std::to_string(thawed) + " times";
  cmop deal = d.deal();
  std::vector<double> recs = stored_records_from(deal, deal->clock.startper + c.frozen_end);
  cmcpy_free_mod(deal, &snap, 1);
  return recs;
}

TEST(SnapshotRun, ThePeriodsAfterAThawPayAsAnUninterruptedRun) {
  for (const Case &c : kDeals) {
    std::string error;
    const std::vector<double> plain = run(c, 0, error);
    ASSERT_EQ(error, "") << c.name << " (" << c.why << ")";
    ASSERT_FALSE(plain.empty()) << c.name;
    for (int thaws : {1, 2}) {
      const std::vector<double> replayed = run(c, thaws, error);
      ASSERT_EQ(error, "") << c.name << " (" << c.why << ")";
      ASSERT_EQ(replayed.size(), plain.size()) << c.name;
      for (size_t k = 0; k < plain.size(); ++k)
        ASSERT_NEAR(replayed[k], plain[k], 1e-6)
            << c.name << " (" << c.why << "), thawed " << thaws << " times: tranche record "
            << k / CMO_DSKIO_NFLDS << ", field " << k % CMO_DSKIO_NFLDS;
    }
  }
}

// The rules' trades post into the groups' later periods, which a snapshot does not keep: a thaw
// after a sale and a purchase in period 3 is refused, and the run stops there.
TEST(SnapshotRun, AThawAcrossCollateralTradesIsRefused) {
  const Case c{"payment/trading", "TRADEBUY", 2, 4, "a pool sold and one bought after the freeze"};
  std::string error;
  run(c, 1, error);
  EXPECT_NE(error.find("Thawing a snapshot across collateral trades of the rules cmcpy_thaw is "
                       "not supported yet"),
            std::string::npos)
      << error;
}

// A parent whose one pool line stands for a child deal keeps a child snapshot for the line: made
// by the first freeze, refrozen in place by later freezes, and thawed with the parent.
TEST(SnapshotRun, APoolLineOfAChildDealKeepsAChildSnapshot) {
  TempDir dir("snapshot_child");
  dir.put("snapkid.cdi", "! SNAPKID.CDI REVISED 20240101 #CMOVER_3.4E\n! Settlement date: 20240130\n"
                         "TRANCHE \"K\" SEN_SEQ\nBLOCK 500000 AT 5 DELAY 24 NEXT 20240325\n"
                         "GROUP 0\nCOLLATERAL\nGNMA 20240101 1 0\n"
                         "M K1 FNMA 00 5.5 1 500000 0.25 0.25 360 358\n"
                         "PAYMENT_RULES\n---- PRINCIPAL\nPAY: SEQUENTIAL ( \"K\" )\n");
  dir.put("snapparent.cdi", "! SNAPPARENT.CDI REVISED 20240101 #CMOVER_3.4E\n"
                            "! Settlement date: 20240130\nTRANCHE \"P\" SEN_SEQ\n"
                            "BLOCK 250000 AT 5 DELAY 24 NEXT 20240325\nGROUP 0\nCOLLATERAL\n"
                            "GNMA 20240101 1 0\nC SNAPKID FNMA K 250000\n"
                            "PAYMENT_RULES\n---- PRINCIPAL\nPAY: SEQUENTIAL ( \"P\" )\n");
  OpenedDeal d("SNAPPARENT", dir.dir.string() + " " + dir.dir.string());
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  run_watching_periods(d, 6.0, [](cmop, int32_t) {});
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  ASSERT_TRUE(deal->run.cmo_coll_has_cmo);
  const pool *line = deal->run.pools;
  ASSERT_NE(line, nullptr);
  ASSERT_NE(line->pi_cmop, nullptr);
  blkp kid_block = line->pi_cmop->items.cmo_blkp_list;
  const double kid_balance = kid_block->blk_curbal;

  cmcpy_mod *snap = cmcpy_malloc_mod(deal, nullptr);
  ASSERT_NE(snap, nullptr) << d.last_error();
  auto *children = static_cast<cmcpy_mod **>(snap->slot[CMCPY_CHILDREN]);
  ASSERT_NE(children, nullptr);
  cmcpy_mod *child = children[0];
  ASSERT_NE(child, nullptr) << "the first freeze makes the child snapshot";
  cmcpy_freeze(deal, snap);
  EXPECT_EQ(children[0], child) << "a later freeze refreezes it in place";
  kid_block->blk_curbal = kid_balance / 2;
  ASSERT_TRUE(cmcpy_thaw(deal, snap));
  EXPECT_EQ(kid_block->blk_curbal, kid_balance) << "the child deal is thawed with its parent";
  cmcpy_free_mod(deal, &snap, 1);
}

} // namespace
