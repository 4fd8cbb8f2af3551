// The posting on the plain fixture deal as opened through ocmo_deal (its parsed tranches, block
// links, class tree and clock), after a first period set by hand: A paid its interest and part
// of its principal, B and C their interest.
#include <gtest/gtest.h>

#include <memory>

#include "api/handle/open_fixture.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/store_formats.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/posting/posting_fixture.h"

namespace {

struct Expected {
  const char *name;
  double prin, interest, balance;
};

TEST(PlainRunPosting, TheFirstPeriodsRecordsCarryEachTranchesFlows) {
  OpenSlots slots;
  QuietSettings s;
  OCMO *h = open_fixture(&s, "PLAINRUN");
  ASSERT_NE(h, nullptr) << s.ocmomisc_err_msg1;
  cmop deal = h->ocmo_cmop;
  // A store for every tranche over the run's periods; fields 0..3 wanted.
  for (int32_t code = 0; code < 4; ++code) deal->store.vect_level[code] = 3;
  deal->store.v_scen_dskiop.resize(1);
  deal->store.n_scen_dskiop = 1;
  deal->store.v_scen_dskiop[0] = std::make_unique<scen_dskio>();
  const int32_t ntr = deal->items.cmo_ntranches + 1;
  deal->clock.endper = deal->clock.startper + 359;  // the run's 360 periods
  cm_setup_dskiofmt_list(deal, deal->store.v_scen_dskiop[0].get(), ntr, deal->clock.endper);
  const int32_t per = deal->clock.startper;
  deal->curper = per;
  deal->clock.collatper = 1;
  deal->items.rules.run.cmo_deal_cash = 1.0;  // cash left: the collateral is not paid down

  // The first period at the coupons of the deal file: A 5 %, B 5.25 %, C 5.5 %.
  const Expected expected[] = {
      {"A", 40000.0, 5000000.0 * 5.0 / 1200.0, 5000000.0 - 40000.0},
      {"B", 0.0, 3000000.0 * 5.25 / 1200.0, 3000000.0},
      {"C", 0.0, 2000000.0 * 5.5 / 1200.0, 2000000.0},
  };
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    for (const Expected &e : expected)
      if (b->blk_trp && std::string(b->blk_trp->t_name.text) == e.name) {
        b->blk_prin_paid = e.prin;
        b->blk_int_paid = e.interest;
        b->blk_curbal = e.balance;
      }
  int32_t result = -1;
  {
    TakingTrap trap(deal);
    result = pay_tranches(deal);
    EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
  }
  EXPECT_EQ(result, CMO_POSTED);
  int found = 0;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    for (const Expected &e : expected) {
      if (std::string(t->t_name.text) != e.name) continue;
      ++found;
      cm_read_tranche_extended(deal, t->t_trno, per, 1.0, 0);
      const double *rec = deal->store.dskio_rec;
      EXPECT_DOUBLE_EQ(rec[DSKIOFLD_PRINCIPAL], e.prin) << e.name;
      EXPECT_DOUBLE_EQ(rec[DSKIOFLD_INTEREST], e.interest) << e.name;
      EXPECT_DOUBLE_EQ(rec[DSKIOFLD_CASHFLOW], e.prin + e.interest) << e.name;
      EXPECT_DOUBLE_EQ(rec[DSKIOFLD_BALANCE], e.balance) << e.name;
      const cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
      EXPECT_EQ(m.first_prin_per, e.prin > 0.0 ? per : 0) << e.name;
      EXPECT_EQ(m.last_prin_per, per + 1) << e.name << ": open while it holds a balance";
      EXPECT_EQ(m.last_int_per, per) << e.name;
    }
  EXPECT_EQ(found, 3);
  // The deal balance summed from the blocks: every bond block counts.
  EXPECT_DOUBLE_EQ(cm_period_run(deal).posting.deal_blk_bal,
                   5000000.0 - 40000.0 + 3000000.0 + 2000000.0);
  ocmo_free(&h);
}

}  // namespace
