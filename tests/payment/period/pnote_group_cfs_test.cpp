// The note group of PNOTEDEAL through a whole run: loan L1 (10,000,000 at 6.5 %) is split into
// notes NA and NB, which back tranches A (6,000,000 at 7 %) and B (4,000,000 at 8 %); group 3 names
// the two notes. At the end of every period the group holds what the two tranches were paid,
// while group 1 keeps the loan's own flows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "api/handle/period_watch.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/period/pnote_group_cfs.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kNoteGroup = 3;
constexpr int32_t kLoanGroup = 1;

struct Cells {
  int32_t period;
  double balance, principal, interest;
  double loan_balance; // group 1's
};

Cells cells_of(cmop deal, int32_t period) {
  const int32_t q = deal->clock.collatper;
  const mb &notes = cm_group_at(deal, kNoteGroup)->run.gp_mb;
  const mb &loan = cm_group_at(deal, kLoanGroup)->run.gp_mb;
  return {period, notes.mb_vbalance[q], notes.mb_vprincipal[q], notes.mb_vinterest[q],
          loan.mb_vbalance[q]};
}

// Field `f` of tranches A and B's stored records of the period, added.
double both_tranches(cmop deal, int32_t period, int32_t f) {
  double sum = 0.0;
  for (int32_t trno : {1, 2}) {
    cm_read_tranche_extended(deal, trno, period, 1.0, 0);
    sum += deal->store.dskio_rec[f];
  }
  return sum;
}

TEST(PnoteGroupCfs, TheNoteGroupHoldsWhatItsTranchesWerePaid) {
  OpenedDeal d("PNOTEDEAL");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  std::vector<Cells> seen;
  run_watching_periods(d, 6.0, [&](cmop deal, int32_t period) { seen.push_back(cells_of(deal, period)); });
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  ASSERT_GT(seen.size(), 12u);
  // By hand, the first period: a month of each tranche's coupon on its whole balance.
  EXPECT_NEAR(seen[0].interest, 6'000'000 * 0.07 / 12 + 4'000'000 * 0.08 / 12, 0.005);
  for (const Cells &c : seen) {
    SCOPED_TRACE(c.period);
    EXPECT_NEAR(c.balance, both_tranches(deal, c.period, DSKIOFLD_BALANCE), 1e-6);
    EXPECT_NEAR(c.principal, both_tranches(deal, c.period, DSKIOFLD_PRINCIPAL), 1e-6);
    EXPECT_NEAR(c.interest, both_tranches(deal, c.period, DSKIOFLD_INTEREST), 1e-6);
    if (c.balance > 1.0) {
      EXPECT_GT(std::fabs(c.loan_balance - c.balance), 1.0) << "group 1 keeps the loan's flows";
    }
  }
  EXPECT_NEAR(cm_group_at(deal, kNoteGroup)->run.gp_mb.mb_vbalance[0], 10'000'000.0, 1e-6)
      << "period 0 holds the tranches' balances at settlement, once";
}

int32_t hook(OCMO *, mb *, int32_t, pool *, int32_t, int32_t) { return 0; }

// A caller's pool cash-flow hook would be handed the note pools too: not built yet.
TEST(PnoteGroupCfs, APoolCashFlowHookIsRefusedByName) {
  OpenedDeal d("PNOTEDEAL");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  cmop deal = d.deal();
  cm_collat_run(deal).ovrd.ipool_cf_fcn = &hook;
  TakingTrap trap(deal);
  cm_update_pnote_group_cfs(deal);
  EXPECT_TRUE(trap.took(
      "Pool cash-flow hook of promissory-note pools for deal PNOTEDEAL is not supported yet"));
  cm_collat_run(deal).ovrd.ipool_cf_fcn = nullptr;
}

} // namespace
