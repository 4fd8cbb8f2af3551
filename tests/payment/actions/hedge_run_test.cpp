// A hedge deal through whole cash-flow runs: HEDGERUN's swap has one leg that the deal pays, the
// interest tranche B is paid each period, and the rule pays it out of 10,000 a period. Each
// period's leg state is read at the period's end through the per-period information callback
// and the amounts are worked out here from B's interest in the tranche store: the leg owes B's
// interest plus what it carried in, is paid at most 10,000, and carries the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/period_watch.h"
#include "deal/items/block_principal.h"
#include "deal/items/hedges.h"
#include "deal/items/lookups.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/writedowns/block_writedown.h"

namespace {

const std::string kActionDirs = std::string(OCMO_TEST_DATA) + "/payment/actions " +
                                std::string(OCMO_TEST_DATA) + "/payment/actions";

constexpr double kRuleCash = 10'000.0; // FROM: NOWHERE(10000)
constexpr int32_t kTrancheB = 2;

struct LegState {
  int32_t period;
  double paid, shortfall;
};

double interest_of(cmop deal, int32_t trno, int32_t per) {
  cm_read_tranche_extended(deal, trno, per, 1.0, 0);
  return deal->store.dskio_rec[DSKIOFLD_INTEREST];
}

} // namespace

// Without pseudo tranches (the settings' collateral-tranche switch off) the hedge keeps its leg's
// block without a tranche: the deal opens and runs. B's interest is 3,000,000 at 5.25 % a month,
// 13,125, while its balance stands; each period the leg is paid 10,000 and carries the rest, so
// the carried amount grows by 3,125 a period.
TEST(HedgeRun, LegPaysOutOfTheRuleCashAndCarriesTheRest) {
  OpenedDeal d("HEDGERUN", kActionDirs);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  cmop deal = d.deal();
  const hedge *h = deal->items.records.hedges;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->hg_legs->hl_block, 0) << "no tranche was made for the leg";
  std::vector<LegState> states;
  run_watching_periods(d, 6.0, [&](cmop, int32_t period) {
    states.push_back({period, h->hg_legs->hleg_paid, h->hg_legs->hleg_shortfall});
  });
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  ASSERT_GE(states.size(), 12u);
  double carried = 0.0;
  for (size_t k = 0; k < 12; ++k) {
    const LegState &s = states[k];
    SCOPED_TRACE(s.period);
    const double owed = interest_of(deal, kTrancheB, s.period) + carried;
    if (k < 3) {
      EXPECT_NEAR(interest_of(deal, kTrancheB, s.period), 13'125.0, 1e-6);
    }
    const double paid = owed < kRuleCash ? owed : kRuleCash;
    EXPECT_NEAR(s.paid, paid, 1e-6);
    EXPECT_NEAR(s.shortfall, owed - paid, 1e-6);
    carried = owed - paid;
  }
  EXPECT_NEAR(states[11].shortfall, 12 * 3'125.0, 1e-6);
}

// With pseudo tranches the hedge and its leg get tranches of their own, linked to the leg's
// block: the deal opens with the hedge tranche and the leg tranche named "SW_FIX".
TEST(HedgeRun, PseudoTranchesLinkTheLegsBlock) {
  OpenSlots slots;
  QuietSettings s;
  s.ocmomisc_make_collat_tranche = 1;
  OCMO *h = ocmo_deal(&s, kActionDirs.c_str(), "HEDGERUN", 0, 0, 0, 0, nullptr, nullptr);
  ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
  cmop deal = h->ocmo_cmop;
  const hedge *hg = deal->items.records.hedges;
  const tranche *hedge_tr = cmo_trancheno_p(deal, hg->hg_balance_block);
  const tranche *leg_tr = cmo_trancheno_p(deal, hg->hg_legs->hl_block);
  ASSERT_NE(hedge_tr, nullptr);
  ASSERT_NE(leg_tr, nullptr);
  EXPECT_EQ(hedge_tr->t_hedgep, hg);
  EXPECT_EQ(leg_tr->t_hedge_legp, hg->hg_legs);
  EXPECT_STREQ(cm_longname(&leg_tr->t_name), "SW_FIX");
  ASSERT_NE(leg_tr->t_blocks, nullptr);
  EXPECT_EQ(leg_tr->t_blocks->blk_no, 4) << "the leg's own block, after the three tranches' ones";
  ocmo_free(&h);
}

// A hedge's own blocks (its leg's block, in both tranche settings) belong to no bond: they pay no
// principal and take no writedowns, while the three tranches' blocks do both.
TEST(HedgeRun, TheHedgesBlocksPayNoPrincipal) {
  for (const int32_t pseudo_tranches : {0, 1}) {
    SCOPED_TRACE(pseudo_tranches);
    OpenSlots slots;
    QuietSettings s;
    s.ocmomisc_make_collat_tranche = pseudo_tranches;
    OCMO *h = ocmo_deal(&s, kActionDirs.c_str(), "HEDGERUN", 0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
    int32_t hedge_blocks = 0, bond_blocks = 0;
    for (const block *b = h->ocmo_cmop->items.cmo_blkp_list; b; b = b->blk_next) {
      const bool hedges = b->blk_pseudo_kind == CMO_PSEUDO_BLOCK_HEDGE_LEG;
      const tranche *t = b->blk_trp;
      const bool bond = t && t->t_kind == CMO_TK_ORDINARY && t->t_trno > 0;
      if (!hedges && !bond) continue;
      (hedges ? hedge_blocks : bond_blocks) += 1;
      EXPECT_EQ(cm_blk_pays_principal(b), bond) << "block " << b->blk_no;
      EXPECT_EQ(cm_block_takes_writedowns(b) != 0, bond) << "block " << b->blk_no;
    }
    EXPECT_EQ(hedge_blocks, 1);
    EXPECT_EQ(bond_blocks, 3);
    ocmo_free(&h);
  }
}

// With pseudo tranches the whole run posts the leg's tranche: each period it shows the 10,000
// the leg was paid as its interest and cash flow, no balance, and B's interest, which the leg
// owes before what it carries, as its optimal interest.
TEST(HedgeRun, TheLegsTrancheShowsWhatTheLegWasPaid) {
  OpenSlots slots;
  QuietSettings s;
  s.ocmomisc_make_collat_tranche = 1;
  OCMO *h = ocmo_deal(&s, kActionDirs.c_str(), "HEDGERUN", 0, 0, 0, 0, nullptr, nullptr);
  ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
  h->ocmo_return_if_error = 1;
  for (int32_t code = 0; ocmotv_name_list[code]; ++code)  // the optimal interest kept too
    if (std::string(ocmotv_name_list[code]) == "OPTIMALINTEREST")
      h->ocmo_cmop->run.select_ocmot_vectors[code] = 1;
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(h->ocmo_run_stage, 4) << handle_last_error(h);
  cmop deal = h->ocmo_cmop;
  const int32_t leg_trno = deal->items.records.hedges->hg_legs->hl_block;
  for (int32_t per = deal->clock.startper; per < deal->clock.startper + 12; ++per) {
    SCOPED_TRACE(per);
    const double owed = interest_of(deal, kTrancheB, per);
    cm_read_tranche_extended(deal, leg_trno, per, 1.0, 0);
    const double *rec = deal->store.dskio_rec;
    EXPECT_NEAR(rec[DSKIOFLD_INTEREST], kRuleCash, 1e-6);
    EXPECT_NEAR(rec[DSKIOFLD_CASHFLOW], kRuleCash, 1e-6);
    EXPECT_NEAR(rec[DSKIOFLD_BALANCE], 0.0, 1e-9);
    EXPECT_NEAR(rec[DSKIOFLD_OPTIMALINTEREST], owed, 1e-6);
  }
  ocmo_free(&h);
}
