// The plain-collateral test of optimal clustering: each deal-wide or pool feature that blocks it
// gives 0 without a message; a deal that passes every built test stops at the tests not built.
#include "collateral/clustering/plain_collat.h"

#include <gtest/gtest.h>

#include <string>

#include "collateral/clustering/pool_deal_fixture.h"
#include "support/taking_trap.h"

namespace {

struct PlainCollat : PoolDeal {
  void SetUp() override {
    PoolDeal::SetUp();
    add({"P1", 1, 1e6, 1.0, 6.0, 0.5, 360, 360, 0, 100.0, 100.0});
    add({"P2", 2, 2e6, 1.0, 5.5, 0.5, 300, 300, 0, 100.0, 100.0});
    deal->coll.plain_collat = 1;
  }
  // Back to the plain deal of SetUp.
  void unmark() {
    deal->hdr.asset_types_declared = 0;
    deal->coll.plain_collat = 1;
    deal->front.uses_coll_gross = 0;
    deal->coll.cmo_coll_has_arm = 0;
    deal->coll.cmo_coll_has_piserv_info = 0;
    deal->coll.n_reinv = 0;
    deal->run.pools->pi_next->pi_component = 0;
  }
};

TEST_F(PlainCollat, EachBlockingFeatureMakesTheCollateralNotPlain) {
  struct Case {
    const char *what;
    void (*mark)(cmo *);
  };
  const Case cases[] = {
      {"asset types", [](cmo *c) { c->hdr.asset_types_declared = 1; }},
      {"no ordinary pool lines", [](cmo *c) { c->coll.plain_collat = 0; }},
      {"gross collateral rates", [](cmo *c) { c->front.uses_coll_gross = 1; }},
      {"ARM records", [](cmo *c) { c->coll.cmo_coll_has_arm = 1; }},
      {"servicing records", [](cmo *c) { c->coll.cmo_coll_has_piserv_info = 1; }},
      {"reinvestment pools", [](cmo *c) { c->coll.n_reinv = 1; }},
      {"a component loan", [](cmo *c) { c->run.pools->pi_next->pi_component = 1; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.mark(deal);
    {
      TakingTrap trap(deal, true);
      int plain = -1;
      ASSERT_EQ(d.run([&] { plain = cm_plain_collat_deal(deal); }), 0) << d.msg();
      EXPECT_EQ(plain, 0);
      EXPECT_TRUE(trap.messages.empty());
    }
    unmark();
  }
}

TEST_F(PlainCollat, APlainDealStopsAtTheTestsNotBuilt) {
  int plain = -1;
  EXPECT_NE(d.run([&] { plain = cm_plain_collat_deal(deal); }), 0);
  EXPECT_EQ(d.msg(), "Optimal clustering of collateral without servicing records for deal "
                     "TESTDEAL is not supported yet");
  // A trap that takes the error leaves the collateral not plain.
  TakingTrap trap(deal);
  ASSERT_EQ(d.run([&] { plain = cm_plain_collat_deal(deal); }), 0) << d.msg();
  EXPECT_EQ(plain, 0);
}

} // namespace
