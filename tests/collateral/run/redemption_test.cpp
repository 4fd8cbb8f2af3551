// Pool redemption at termination: the value at the price from the balance before or after the
// period, its posting in kinds 0 and 1, the first redemption period of the run, the value from
// the engine work record, and the pools whose redemption is not valued yet.
#include "collateral/run/redemption.h"

#include <gtest/gtest.h>

#include <cstring>

#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"
#include "parser/lexer/keywords.h"

namespace {

struct Redemption : RunFixture {
  mb *block = nullptr;
  pool pip{};
  cmpiserv serv{};
  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = 10;
    deal->clock.startper = 3;
    ASSERT_EQ(d.run([&] { block = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0); }), 0);
    std::strcpy(pip.pi_pnum, "P1");
    pip.pi_agency = CMO_AGENCY_FNMA;
    fill();
  }
  // A pool paying 100 of principal each period from 1000.
  void fill() {
    for (int32_t p = 0; p <= 10; ++p) block->mb_vbalance[p] = 1000.0 - 100.0 * p;
    for (int32_t p = 1; p <= 10; ++p) {
      block->mb_vprincipal[p] = block->mb_vschedprincipal[p] = 100.0;
      block->mb_vinterest[p] = 5.0;
      block->mb_vcashflow[p] = 105.0;
    }
  }
  void TearDown() override { cmo_mb_free_record(deal, &block); }
  double redeem(int32_t p, double price, int32_t kind, cm_redeem_work &w) {
    double first = -1.0, second = -2.0;
    EXPECT_EQ(d.run([&] {
      first = cm_redeem_collat(deal, &pip, block, block->mb_vbalance, p, price, kind, 0, &w);
      second = cm_redeem_collat(deal, &pip, block, block->mb_vbalance, p, price, kind, 1, &w);
    }), 0) << d.msg();
    EXPECT_EQ(first, second);
    return first;
  }
};

// Kind 0 at period 5 sells the balance after it (500) and adds to its principal; kind 1 sells
// the balance before it (600) and replaces its principal, scheduled principal cleared.
TEST_F(Redemption, AtTheEndAndAtTheStartOfThePeriod) {
  const struct {
    int32_t kind;
    double value, principal, cashflow, sched;
  } cases[] = {
      {CMO_REDEEM_AT_END, 500.0 * 0.98, 100.0 + 490.0, 105.0 + 490.0, 100.0},
      {CMO_REDEEM_AT_START, 600.0 * 0.98, 588.0, 105.0 - 100.0 + 588.0, 0.0},
  };
  for (const auto &c : cases) {
    fill();
    cm_redeem_work w;
    EXPECT_DOUBLE_EQ(redeem(5, 0.98, c.kind, w), c.value) << c.kind;
    EXPECT_DOUBLE_EQ(block->mb_vprincipal[5], c.principal) << c.kind;
    EXPECT_DOUBLE_EQ(block->mb_vcashflow[5], c.cashflow) << c.kind;
    EXPECT_EQ(block->mb_vschedprincipal[5], c.sched) << c.kind;
    EXPECT_EQ(block->mb_vbalance[5], 0.0) << "nothing left after the sale";
    EXPECT_EQ(block->mb_vprincipal[4], 100.0) << "other periods untouched";
    EXPECT_EQ(cm_collat_run(deal).first_redeem_per, 3 - 1 + 5) << "deal period of the sale";
    cm_collat_run(deal).first_redeem_per = 0;
  }
}

TEST_F(Redemption, EdgeCases) {
  cm_redeem_work w;
  EXPECT_DOUBLE_EQ(redeem(0, 0.5, CMO_REDEEM_AT_START, w), 500.0) << "kind 1 at period 0 reads cell 0";
  EXPECT_EQ(cm_collat_run(deal).first_redeem_per, 2);
  redeem(6, 0.5, CMO_REDEEM_AT_END, w);
  EXPECT_EQ(cm_collat_run(deal).first_redeem_per, 2) << "only the first redemption is recorded";
  EXPECT_DOUBLE_EQ(redeem(7, 0.0, CMO_REDEEM_AT_END, w), 0.0) << "price 0";
  w.io = 1;
  EXPECT_DOUBLE_EQ(redeem(8, 1.01, CMO_REDEEM_AT_END, w), 200.0 * 1.01)
      << "an interest-only pool: no defaulted part";
  EXPECT_EQ(w.def_bal, 0.0);
  // Without a balance vector the value comes from the engine work record; none gives 0.
  cm_redeem_work none;
  EXPECT_EQ(cm_redeem_collat(deal, &pip, nullptr, nullptr, 3, 0.9, 0, 0, &none), 0.0);
  mb_work work{};
  work.fx.w_balance = 250.0;
  cm_redeem_work from_work;
  from_work.workp = &work;
  EXPECT_DOUBLE_EQ(cm_redeem_collat(deal, &pip, nullptr, nullptr, 3, 0.9, 0, 0, &from_work), 225.0);
}

// A re-securitised pool, and one whose writedown treatment has no child deal to take
// writedowns from, sell their whole balance at the price.
TEST_F(Redemption, PoolsWithoutPikOrWritedownsSellAtThePrice) {
  pip.pi_cmpiservp = &serv;
  const struct {
    const char *why;
    uint32_t flags;
    bool child;
  } cases[] = {
      {"re-securitised pool", 0, true},
      {"writedown treatment without a child deal", 0x200, false},
  };
  for (const auto &c : cases) {
    fill();
    serv.cmpiserv_flags = c.flags;
    pip.pi_cmop = c.child ? deal : nullptr;
    cm_redeem_work w;
    EXPECT_DOUBLE_EQ(redeem(5, 0.98, CMO_REDEEM_AT_END, w), 490.0) << c.why;
    EXPECT_DOUBLE_EQ(block->mb_vprincipal[5], 590.0) << c.why;
  }
  pip.pi_cmop = nullptr;
  pip.pi_cmpiservp = nullptr;
}

TEST_F(Redemption, NotValuedYet) {
  struct Case {
    const char *why, *message;
    void (*arrange)(Redemption &);
  } cases[] = {
      {"whole-loan deal", "Redemption of whole-loan pool P1 is not supported yet",
       [](Redemption &t) { t.deal->items.cmo_whole_loan = 1; }},
      {"pseudo pool", "Redemption of PIK or written-down pool P1 is not supported yet",
       [](Redemption &t) { t.pip.pi_category = 13; }},
      {"PIK treatment", "Redemption of PIK or written-down pool P1 is not supported yet",
       [](Redemption &t) { t.serv.cmpiserv_flags = 0x1; }},
      {"re-securitised pool with writedown treatment",
       "Redemption of PIK or written-down pool P1 is not supported yet", [](Redemption &t) {
         t.serv.cmpiserv_flags = 0x200;
         t.pip.pi_cmop = t.deal;
       }},
  };
  for (const Case &c : cases) {
    pip.pi_cmpiservp = &serv;
    c.arrange(*this);
    cm_redeem_work w;
    EXPECT_NE(d.run([&] {
      cm_redeem_collat(deal, &pip, block, block->mb_vbalance, 5, 0.98, 0, 0, &w);
    }), 0) << c.why;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    deal->items.cmo_whole_loan = 0;
    pip.pi_category = 0;
    pip.pi_cmop = nullptr;
    serv.cmpiserv_flags = 0;
  }
  pip.pi_cmpiservp = nullptr;
  // A CDS asset without a reference name amortises its notional instead.
  for (int32_t i = 0; ocmoagency_name_mbs[i]; ++i)
    if (std::strcmp(ocmoagency_name_mbs[i], "CDS") == 0) pip.pi_agency = i;
  cm_redeem_work w;
  EXPECT_NE(d.run([&] {
    cm_redeem_collat(deal, &pip, block, block->mb_vbalance, 5, 0.98, 0, 0, &w);
    cm_redeem_collat(deal, &pip, block, block->mb_vbalance, 5, 0.98, 0, 1, &w);
  }), 0);
  EXPECT_NE(d.msg().find("Swap notional amortisation cm_update_cds_notional_amort is not "
                         "supported yet"),
            std::string::npos)
      << d.msg();
  EXPECT_EQ(block->mb_vprincipal[5], 100.0) << "not posted as principal";
}

} // namespace
