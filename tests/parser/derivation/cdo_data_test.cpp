// Derived CDO collateral data: the facts that make a deal ask for it, and the reinvestment
// section that asks for it at level SERIOUS, where the derivation is not built yet.
#include "parser/derivation/cdo_data.h"

#include <gtest/gtest.h>

#include <string>

#include "api/ocmo.h"
#include "parser/collateral/collat_fixture.h"
#include "support/taking_trap.h"

namespace {

constexpr const char kSeam[] =
    "Derived CDO collateral data (industry, rating and tenant codes) is not supported yet";

std::string line(const std::string &name) {
  return "M " + name + " FNMA 00 6.5 1 1000 0.25 0.25 300 290\n";
}

enum Fact { kNone, kCdoTest, kCopName, kAgencyItem, kIndustryItem, kTenantItem };

void set_fact(cmop deal, Fact fact) {
  switch (fact) {
  case kNone: break;
  case kCdoTest: deal->items.records.cdotests_on = 1; break;
  case kCopName: deal->items.cmo_uses_copnames = 1; break;
  case kAgencyItem: deal->loandata.has_rating_agency_ld = 1; break;
  case kIndustryItem: deal->loandata.has_industry_ld = 1; break;
  case kTenantItem: deal->loandata.has_tenant_ld = 1; break;
  }
}

// A TENANT item counts only while the caller asks for standard tenant names (exactly 1).
TEST(CdoData, FactsThatAskForDerivedData) {
  const struct {
    Fact fact;
    int32_t tenantname_info; // -1: the deal has no copy of the caller's settings
    bool wanted;
  } cases[] = {
      {kNone, 1, false},        {kCdoTest, -1, true},     {kCopName, -1, true},
      {kAgencyItem, -1, true},  {kIndustryItem, -1, true}, {kTenantItem, -1, false},
      {kTenantItem, 0, false},  {kTenantItem, 2, false},  {kTenantItem, 1, true},
  };
  for (const auto &c : cases) {
    CollatDeal d;
    OCMOMISC_ALTERCOLLAT settings{};
    settings.altc_tenantname_info = c.tenantname_info;
    OCMOMISC_ALTERCOLLAT *const saved = d.deal.cmo_altercollatp;
    d.deal.cmo_altercollatp = c.tenantname_info >= 0 ? &settings : nullptr;
    set_fact(&d.deal, c.fact);
    EXPECT_EQ(cm_deal_wants_cdo_data(&d.deal), c.wanted)
        << "fact " << c.fact << " tenant names " << c.tenantname_info;
    d.deal.cmo_altercollatp = saved;
  }
}

// The reinvestment pools of a deal that asks for derived data reach the derivation at level
// SERIOUS and above; below it, without the facts, or without pools, the section ends as before.
TEST(CdoData, ReinvestmentPoolsReachTheDerivation) {
  const struct {
    int32_t level;
    Fact fact;
    bool pools;
    bool derived;
  } cases[] = {
      {1, kIndustryItem, true, true},
      {12, kCdoTest, true, true},
      {0, kIndustryItem, true, false},
      {1, kNone, true, false},
      {1, kIndustryItem, false, false},
  };
  for (const auto &c : cases) {
    CollatDeal d(c.level);
    set_fact(&d.deal, c.fact);
    TakingTrap trap(&d.deal, true);
    const std::string section =
        "REINV_COLLATERAL\n" + (c.pools ? line("L1") + line("L2") : "") + "COLLATERAL\n";
    ASSERT_EQ(d.parse(section), 0) << d.msg();
    EXPECT_EQ(trap.took(kSeam), c.derived) << "level " << c.level << " fact " << c.fact;
    EXPECT_EQ(d.deal.coll.n_reinv, c.pools ? 2 : 0);
    EXPECT_EQ(d.deal.coll.v_reinv.size(), c.pools ? 3u : 1u) << "the vector is built after it";
  }
}

// The seam stops a parse whose error is not taken, the pools read so far kept for the teardown.
TEST(CdoData, UntakenSeamStopsTheParse) {
  CollatDeal d(1);
  set_fact(&d.deal, kCopName);
  EXPECT_NE(d.parse("REINV_COLLATERAL\n" + line("L1") + "COLLATERAL\n"), 0);
  EXPECT_EQ(d.text(), kSeam);
  EXPECT_EQ(d.deal.coll.n_reinv, 1);
}

} // namespace
