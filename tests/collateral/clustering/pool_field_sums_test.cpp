// The pool fields a representative averages beside its rates and terms: the parse and previous
// factors, the second fee field, the initial periodic cap, the graduation term and numbers, the
// book-value and clamped ages and the three LTVs, each worked out by hand for a cluster of two or
// three pools; and the codes it takes from its first member that carries a balance.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "api/ocmo_currency.h"
#include "collateral/clustering/pool_accumulator.h"
#include "collateral/clustering/weighted_average.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/runstate/currencies.h"
#include "parser/features/derivative_assets.h"
#include "collateral/clustering/pool_deal_fixture.h"

namespace {

// What each member carries beside the fixture's fixed-rate figures.
struct Extra {
  double factor_pars, factor_prev, fee2, init_percap;
  int32_t prefund_mos;
  double grad1, grad2;
  int32_t bv_wala;
  float ltv, ltv2, cur_ltv;
};

struct PoolFieldSums : PoolDeal {
  pool *member(const FixedPool &f, const Extra &e) {
    pool *p = make(f);
    p->pi_factor_pars = e.factor_pars;
    p->pi_factor_prev = e.factor_prev;
    p->pi_gdi_servfee = e.fee2;
    p->pi_init_percap = e.init_percap;
    p->pi_prefund_mos = e.prefund_mos;
    p->pi_cftype32_val = e.grad1;
    p->pi_gtpm_val2 = e.grad2;
    p->pi_bv_wala = e.bv_wala;
    p->pi_ltv = e.ltv;
    p->pi_ltv2 = e.ltv2;
    p->pi_cur_ltv = e.cur_ltv;
    return p;
  }
};

// A: w = 1e6 x 0.5 = 5e5; B: w = 2e6 x 0.75 = 1.5e6; W = 2e6, original balances 3e6.
const FixedPool kA = {"A", 1, 1e6, 0.5, 5.0, 0.25, 360, 340, 20, 100.0, 100.0};
const FixedPool kB = {"B", 1, 2e6, 0.75, 5.0, 0.25, 360, 320, 40, 100.0, 100.0};
const Extra kExtraA = {0.6, 0.55, 0.1, 2.0, 12, 1.5, 3.0, 10, 80.0f, 0.0f, 60.0f};
const Extra kExtraB = {0.8, 0.78, 0.3, 1.0, 24, 2.5, 1.0, 31, 70.0f, 90.0f, 0.0f};

TEST_F(PoolFieldSums, FieldsAreWeightedMeansOfTheMembers) {
  std::vector<pool *> pools = {member(kA, kExtraA), member(kB, kExtraB)};
  pool *rep = cluster(pools);
  struct Case {
    const char *what;
    double got, want;
  };
  const Case cases[] = {
      // Weighted by original balance: (0.6 x 1e6 + 0.8 x 2e6) / 3e6.
      {"parse factor", rep->pi_factor_pars, 2.2 / 3.0},
      // Weighted by balance: (0.55 x 5e5 + 0.78 x 1.5e6) / 2e6.
      {"previous factor", rep->pi_factor_prev, 0.7225},
      // Interest-weighted with 100 percent interest: (0.1 x 5e5 + 0.3 x 1.5e6) / 2e6.
      {"second fee", rep->pi_gdi_servfee, 0.25},
      {"initial periodic cap", rep->pi_init_percap, (2.0 * 0.5 + 1.0 * 1.5) / 2.0},
      {"first graduation number", rep->pi_cftype32_val, (1.5 * 0.5 + 2.5 * 1.5) / 2.0},
      {"second graduation number", rep->pi_gtpm_val2, (3.0 * 0.5 + 1.0 * 1.5) / 2.0},
      // Each LTV over the members that have one: the second only B's; A's current 60 and, for
      // B without one, its second LTV 90.
      {"LTV", rep->pi_ltv, (80.0 * 0.5 + 70.0 * 1.5) / 2.0},
      {"second LTV", rep->pi_ltv2, 90.0},
      {"current LTV", rep->pi_cur_ltv, (60.0 * 0.5 + 90.0 * 1.5) / 2.0},
  };
  for (const Case &c : cases) EXPECT_NEAR(c.got, c.want, 1e-12) << c.what;
  struct IntCase {
    const char *what;
    int32_t got, want;
  };
  const IntCase ints[] = {
      // (12 x 5e5 + 24 x 1.5e6) / 2e6 = 21.
      {"prefund term", rep->pi_prefund_mos, 21},
      // (10 x 5e5 + 31 x 1.5e6) / (2e6 + 0.499999) = 25.75, rounded.
      {"book-value age", rep->pi_bv_wala, 26},
      // B's age 40 counts as the default clamp 30: (20 x 5e5 + 30 x 1.5e6) / 2e6 = 27.5, whose
      // half rounds toward zero.
      {"clamped age", rep->pi_pars_wala, 27},
      {"age", rep->pi_wala, 35},
  };
  for (const IntCase &c : ints) EXPECT_EQ(c.got, c.want) << c.what;
  pools.push_back(rep);
  release(pools);
}

TEST_F(PoolFieldSums, CodesComeFromTheFirstMemberWithABalance) {
  // A paid-down first member (factor 0) gives way to the next for the first-member codes.
  pool *gone = member({"Z", 1, 1e6, 0.0, 5.0, 0.25, 360, 300, 60, 100.0, 100.0}, kExtraB);
  pool *a = member(kA, kExtraA);
  pool *b = member(kB, kExtraB);
  const struct {
    pool *p;
    uint8_t pmt_kind;
    int8_t balloon_io, coupon, bday, serv_bday;
    uint8_t dc, serv_dc;
  } codes[] = {{gone, 2, 0, 1, 5, 6, DC_30360, DC_30360},
               {a, 1, 1, 2, 3, 4, DC_ACTUAL360, DC_ACTUAL365},
               {b, 2, 0, 1, 5, 6, DC_30360, DC_30360}};
  for (const auto &c : codes) {
    c.p->pi_gtpm_kind = c.pmt_kind;
    c.p->pi_balloon_io = c.balloon_io;
    c.p->pi_coupon_type = c.coupon;
    c.p->pi_businessday = c.bday;
    c.p->pi_serv_businessday = c.serv_bday;
    cmpiserv *s = nullptr;
    ASSERT_EQ(d.run([&] { s = cm_malloc_piservp(deal, c.p); }), 0) << d.msg();
    s->cmpiserv_daycount = std::make_unique<daycount>();
    s->cmpiserv_daycount->method = c.dc;
    s->cmpiserv_daycount_servfee = std::make_unique<daycount>();
    s->cmpiserv_daycount_servfee->method = c.serv_dc;
  }
  std::vector<pool *> pools = {gone, a, b};
  pool *rep = cluster(pools);
  EXPECT_EQ(rep->pi_gtpm_kind, 1);
  EXPECT_EQ(rep->pi_balloon_io, 1);
  EXPECT_EQ(rep->pi_coupon_type, 2);
  EXPECT_EQ(rep->pi_businessday, 3);
  EXPECT_EQ(rep->pi_serv_businessday, 4);
  EXPECT_EQ(rep->pi_daycount, DC_ACTUAL360);
  EXPECT_EQ(rep->pi_serv_daycount, DC_ACTUAL365);
  // The paid-down member still adds its original balance to the parse factor's weights:
  // (0.8 x 1e6 + 0.6 x 1e6 + 0.8 x 2e6) / 4e6.
  EXPECT_NEAR(rep->pi_factor_pars, 3.0 / 4.0, 1e-12);
  pools.push_back(rep);
  release(pools);
}

TEST_F(PoolFieldSums, PrefundingMembersAreSummedBeforeTheirPrefundingMonths) {
  // Before their prefunding months of 7 and 6 the ages are 5 and 4: (5 x 2e6 + 4 x 3e6) / 5e6 =
  // 4.4 gives 4, the prefunding months (7 x 2e6 + 6 x 3e6) / 5e6 = 6.4 give 6, so the
  // representative is 4 + 6 = 10 months old; the ages themselves would average 10.8, or 11.
  pool *a = make({"A", 1, 2e6, 1.0, 5.0, 0.25, 360, 348, 12, 100.0, 100.0});
  pool *b = make({"B", 1, 3e6, 1.0, 5.0, 0.25, 360, 350, 10, 100.0, 100.0});
  a->pi_prefund_mos = 7;
  b->pi_prefund_mos = 6;
  a->pi_gtpm_kind = b->pi_gtpm_kind = 4;
  std::vector<pool *> pools = {a, b};
  pool *rep = cluster(pools);
  EXPECT_EQ(rep->pi_gtpm_kind, 4);
  EXPECT_EQ(rep->pi_prefund_mos, 6);
  EXPECT_EQ(rep->pi_wala, 10);
  EXPECT_EQ(rep->pi_pars_wala, 10);
  EXPECT_EQ(a->pi_wala, 12) << "the members are put back";
  EXPECT_EQ(b->pi_origterm, 360);
  pools.push_back(rep);
  release(pools);
}

// Credit default swaps: a representative of CDS lines references itself, whole, as a CDS line
// without REF_PNUM does, and its servicing record asks for the per-period loan callback without
// keeping the representative out of clustering; one of another swap kind gets no reference.
TEST_F(PoolFieldSums, ARepresentativeOfCreditDefaultSwapsReferencesItself) {
  struct Case {
    const char *what;
    int32_t agency;
    bool references_itself;
  };
  const Case cases[] = {{"credit default swaps", CMO_AGENCY_CDS, true},
                        {"another swap kind", CMO_AGENCY_CPS, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<pool *> pools;
    for (const char *name : {"S1", "S2"}) {
      pool *p = make({name, 1, 1e6, 1.0, 5.0, 0.25, 360, 300, 60, 100.0, 100.0});
      p->pi_category = CMO_POOL_CAT_SWAP;
      p->pi_agency = c.agency;
      pools.push_back(p);
    }
    pool *rep = cluster(pools);
    pools.push_back(rep);
    const cmpiserv *s = rep->pi_cmpiservp;
    if (c.references_itself) {
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->serv_ref_pip, rep);
      EXPECT_DOUBLE_EQ(s->cmpiserv_ref_pct, 100.0);
      EXPECT_EQ(s->cmpiserv_flags & (CMO_SERV_FEATURES | CMO_SERV_NO_CLUSTER), CMO_SERV_FEATURES);
    } else {
      EXPECT_TRUE(!s || !s->serv_ref_pip);
    }
    release(pools);
  }
}

// The caller's exchange rates: 1.25 dollars to the euro at every date (0.8 euros to the dollar).
void euro_at_125(OCMO *h, currencyp from, currencyp to) {
  const int32_t dates[] = {0};
  const double rates[] = {std::strcmp(from->code, "EUR") == 0 ? 1.25 : 0.8};
  ocmo_currency_set(h, from, to, 0, dates, rates);
}

// Group 1 counts in dollars, group 2 in euros. A cluster of group 1 (its first member's) counts
// a group-2 member's balances at 1.25: W = 1e6 + 2e6 x 1.25 = 3.5e6 of an original 3.5e6, net
// (5 x 1e6 + 6 x 2.5e6) / 3.5e6 = 20 / 3.5. In a deal of one currency nothing is converted:
// W = 3e6 and (5 + 6 x 2) / 3.
TEST_F(PoolFieldSums, MembersOfAnotherCurrencyCountInTheClustersCurrency) {
  currency_rec *usd = nullptr;
  currency_rec *eur = nullptr;
  ASSERT_EQ(d.run([&] {
    usd = cmo_get_currency(deal, nullptr, "USD", 0, 1);
    currency_rec *list = cmo_alloc_record<currency_rec>(deal);
    list->code = cmo_copy_text(deal, "EUR");
    list->name = cmo_copy_text(deal, "Euro");
    cmo_merge_currency_list(deal, &list);
    eur = cmo_get_currency(deal, nullptr, "EUR", 0, 0);
  }), 0) << d.msg();
  ASSERT_NE(eur, nullptr);
  deal->run.deal_currency = usd;
  groups[1]->run.gp_currency = usd;
  groups[2]->run.gp_currency = eur;
  deal->run.ocmo_forex_fcn = euro_at_125;
  deal->clock.coll_per1_paydate = 20240125;
  deal->clock.collatper = 1;
  struct Case {
    const char *what;
    int32_t single_currency;
    double W, origbal, net;
  };
  const Case cases[] = {{"several currencies", -1, 3.5e6, 3.5e6, 20.0 / 3.5},
                        {"one currency", 0, 3e6, 3e6, 17.0 / 3.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    deal->run.cmo_single_currency = c.single_currency;
    std::vector<pool *> pools = {make({"D", 1, 1e6, 1.0, 5.0, 0.0, 360, 300, 60, 100.0, 100.0}),
                                 make({"E", 2, 2e6, 1.0, 6.0, 0.0, 360, 300, 60, 100.0, 100.0})};
    pool *rep = cluster(pools);
    pools.push_back(rep);
    EXPECT_EQ(rep->pi_groupno, 1);
    EXPECT_DOUBLE_EQ(rep->pi_curbal, c.W);
    EXPECT_DOUBLE_EQ(rep->pi_origbal, c.origbal);
    EXPECT_NEAR(rep->pi_wac, c.net, 1e-12);
    release(pools);
  }
  groups[1]->run.gp_currency = groups[2]->run.gp_currency = nullptr;
  deal->run.deal_currency = nullptr;
}

} // namespace
