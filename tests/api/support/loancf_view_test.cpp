// The pool multiplier of the loan cash-flow view: in a deal whose pools count with a
// participation sign, each pool shows its sign times its participation fraction by collateral
// period; in a deal in several currencies, times the exchange rate from its group's currency to
// that of group 0; in any other deal, and without a pool callback, no multiplier at all.
#include "api/support/loancf_view.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "api/ocmo_currency.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/runstate/currencies.h"
#include "deal/runstate/currency_file.h"
#include "deal/runstate/forex.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"

namespace {

constexpr int16_t kNper = 4;

void no_callback() {}

struct PoolMultiplier : RunFixture {
  mb block{};
  pool pl{};
  group g0{}, g1{};
  group *table[2] = {&g0, &g1};
  std::string dirs = "/cdi /cdu";
  void SetUp() override {
    ASSERT_EQ(d.setup(&settings, dirs.c_str()), 0) << d.msg();
    deal = d.deal;
    deal->ctx.hooks = &hooks;
    d.handle.ocmo_pool_cf_fcn = no_callback;
    block.hd.mb_last_cf_per = kNper;
    deal->v_groups = table;
    deal->top_groupno = deal->max_groupno = 1;
  }
  void TearDown() override {
    deal->v_groups = nullptr;
    deal->top_groupno = deal->max_groupno = -1;
  }
  void participates(int8_t code, double fraction) {
    deal->grp.cmo_pool_participation = 1;
    pl.pi_part = {code, static_cast<uint8_t>(fraction != 0), fraction};
  }
  const double *prepare(int32_t period = 0) {
    EXPECT_EQ(d.run([&] { cmo_prepare_pool_cf(&d.handle, &block, &pl, period); }), 0) << d.msg();
    return d.handle.ocmo_poolcf_vpool_mult;
  }
};

// The multiplier of a pool by its participation; every period 0 to the block's count holds it.
TEST_F(PoolMultiplier, SignTimesParticipationFraction) {
  struct Case {
    const char *why;
    int8_t code;
    double fraction; // 0: none given
    double expected;
  } cases[] = {
      {"an ordinary pool counts whole", 0, 0, 1.0},
      {"an ordinary pool with a fraction", 0, 0.5, 0.5},
      {"a short position pool with participation 0.25", 2, 0.25, -0.25},
      {"a short position pool without a fraction", 2, 0, -1.0},
      {"any other code counts nothing", 1, 0.75, 0.0},
  };
  for (const Case &c : cases) {
    participates(c.code, c.fraction);
    const double *m = prepare();
    ASSERT_NE(m, nullptr) << c.why;
    for (int32_t p = 0; p <= kNper; ++p) EXPECT_EQ(m[p], c.expected) << c.why << ", period " << p;
    EXPECT_EQ(d.handle.ocmo_poolcf_nper, kNper) << "the block's period count";
  }
}

// A period handed over alone fills that period only; a later pool of the same deal overwrites
// it with its own multiplier.
TEST_F(PoolMultiplier, OnePeriodFillsThatPeriodOnly) {
  participates(0, 0.5);
  const double *all = prepare();
  ASSERT_NE(all, nullptr);
  participates(2, 0);
  const double *m = prepare(3);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m[3], -1.0);
  EXPECT_EQ(m[2], 0.5) << "other periods keep what the last whole fill left";
  EXPECT_EQ(m[4], 0.5);
}

// The host may keep the multiplier it was shown: a later call for a period past the block's
// count fills the same vector instead of moving it.
TEST_F(PoolMultiplier, ALaterPeriodKeepsTheVectorInPlace) {
  participates(0, 0.5);
  const double *first = prepare();
  ASSERT_NE(first, nullptr);
  const double *later = prepare(kNper + 300);
  EXPECT_EQ(later, first);
  EXPECT_EQ(later[kNper + 300], 0.5);
}

// A deal without participation signs or several currencies has no multiplier, and neither has
// a view without a pool callback.
TEST_F(PoolMultiplier, NoneWhereTheDealHasNone) {
  EXPECT_EQ(prepare(), nullptr) << "a plain deal";
  participates(2, 0.25);
  d.handle.ocmo_pool_cf_fcn = nullptr;
  EXPECT_EQ(prepare(), nullptr) << "no pool callback: no view";
}

// The caller's foreign-exchange callback: EUR to USD at 1.5 before 2024-03-01, 2.0 from then on.
void eur_usd(OCMO *h, currencyp from, currencyp to) {
  const int32_t dates[] = {0, 20240301};
  const double rates[] = {1.5, 2.0};
  ocmo_currency_set(h, from, to, 1, dates, rates);
}

// A deal in several currencies: group 1 is in EUR, group 0 (and the deal) in USD.
struct CurrencyMultiplier : PoolMultiplier {
  std::string dir;
  currency_rec *usd = nullptr, *eur = nullptr;
  void SetUp() override {
    dir = "/tmp/ocmo_poolmult_" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    write_currency_file(dir + "/currency.idl", "EUR,Euro,978\n");
    dirs = dir + " " + dir;
    PoolMultiplier::SetUp();
    ASSERT_EQ(d.run([&] {
      eur = cmo_get_currency(deal, nullptr, "EUR", 1, 1);
      usd = cmo_get_currency(deal, nullptr, "USD", 1, 1);
    }), 0) << d.msg();
    ASSERT_NE(eur, nullptr);
    ASSERT_NE(usd, nullptr);
    deal->run.cmo_single_currency = -1;
    deal->run.deal_currency = deal->run.first_currency = usd;
    g1.run.gp_currency = eur;
    pl.pi_groupno = 1;
    deal->clock.coll_per1_paydate = 20240125; // period p pays p - 1 months later
  }
  void TearDown() override {
    PoolMultiplier::TearDown();
    std::remove((dir + "/currency.idl").c_str());
    std::remove(dir.c_str());
  }
};

TEST_F(CurrencyMultiplier, ExchangeRateOfEachPeriod) {
  deal->run.ocmo_forex_fcn = eur_usd;
  ASSERT_EQ(d.run([&] { cmo_forex_get_data(deal, nullptr, eur, usd, 1); }), 0) << d.msg();
  participates(2, 0.25);
  const double *m = prepare();
  ASSERT_NE(m, nullptr);
  // Periods 0 to 2 pay on 2023-12-25, 2024-01-25 and 2024-02-25; 3 and 4 from 2024-03-25.
  const double expected[kNper + 1] = {-0.375, -0.375, -0.375, -0.5, -0.5};
  for (int32_t p = 0; p <= kNper; ++p) EXPECT_DOUBLE_EQ(m[p], expected[p]) << p;
  pl.pi_groupno = 0;
  m = prepare();
  for (int32_t p = 0; p <= kNper; ++p) EXPECT_EQ(m[p], -0.25) << "group 0's own currency";
  deal->run.ocmo_forex_fcn = nullptr;
}

// Without rates of the pair and without a foreign-exchange callback the view stops as every
// exchange does; pools of group 0's currency need no rates.
TEST_F(CurrencyMultiplier, NoRatesNoCallbackStops) {
  EXPECT_NE(d.run([&] { cmo_prepare_pool_cf(&d.handle, &block, &pl, 0); }), 0);
  EXPECT_NE(d.msg().find("no forex function is registered"), std::string::npos) << d.msg();
  pl.pi_groupno = 0;
  const double *m = prepare();
  ASSERT_NE(m, nullptr);
  for (int32_t p = 0; p <= kNper; ++p) EXPECT_EQ(m[p], 1.0) << p;
}

} // namespace
