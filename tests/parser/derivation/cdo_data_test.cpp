// Derived CDO collateral data: the facts that make a deal ask for it, and the derivation of the
// reinvestment pools' industry codes, agency ratings and raw tenant names into their standard
// forms through small reference tables (tests/data/cdo_data), with the messages of a missing
// table, a missing column, a key not found and a failed derivation let pass.
#include "parser/derivation/cdo_data.h"

#include <gtest/gtest.h>

#include <string>

#include "api/ocmo.h"
#include "deal/items/loan_data.h"
#include "parser/collateral/collat_fixture.h"
#include "support/taking_trap.h"

namespace {

std::string line(const std::string &name, const std::string &loandata = "") {
  return "M " + name + " FNMA 00 6.5 1 1000 0.25 0.25 300 290" +
         (loandata.empty() ? "" : " COMMERCIAL_OP " + loandata + " ;") + "\n";
}

std::string table_dir(const char *which) {
  return std::string(OCMO_TEST_DATA) + "/cdo_data/" + which + "/";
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

// A collateral deal reading its reference tables from one fixture folder, asking for standard
// tenant names, every graded report taken and kept.
struct CdoDeal : CollatDeal {
  OCMOMISC_ALTERCOLLAT collat{};
  OCMOMISC_ALTEROPT opt{};
  OCMOMISC_ALTERCOLLAT *saved_collat;
  explicit CdoDeal(const char *dir, int32_t level = 1) : CollatDeal(level) {
    deal.conv.idl_dir = table_dir(dir);
    collat.altc_tenantname_info = 1;
    saved_collat = deal.cmo_altercollatp;
    deal.cmo_altercollatp = &collat;
    deal.alteropt = &opt;
  }
  ~CdoDeal() {
    deal.cmo_altercollatp = saved_collat;
    deal.alteropt = nullptr;
  }
  // Parses a reinvestment section of the lines; the jump value.
  int reinvest(const std::string &lines) {
    return parse("REINV_COLLATERAL\n" + lines + "COLLATERAL\nGNMA 20240101 1 0\n");
  }
  const cmo_loandata *item(int32_t pool_no, const char *name) {
    if (pool_no >= static_cast<int32_t>(deal.coll.v_reinv.size())) return nullptr;
    const cmo_loandata_item *e = cmo_find_pi_loandatap(&deal, deal.coll.v_reinv[pool_no], -1, name);
    return e ? &e->ld : nullptr;
  }
};

constexpr double kNoNumber = -1; // the item has no number

// Each kind of item of a reinvestment pool in its standard form. Industry codes take the
// agency's name from INDNAMES; ratings the RATING_CODE of their agency's column (the built-in
// agencies: RATING_MOODY reads RATING_MD) or of an additional column of the same name, flagged
// as derived (2); tenants are looked up upper-cased up to a '|' and keep what follows it.
TEST(CdoData, ReinvestmentItemsTakeTheirStandardForm) {
  CdoDeal d("full");
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.reinvest(line("L1", "INDUSTRY_MOODY 12 INDUSTRY_S&P 27 RATING_MOODY \"Aa2\" "
                                  "RATING_S&P \"BBB-\" IRATING_S&P \"AAA\" "
                                  "TENANT_1 \"Acme Stores|north wing\"") +
                       line("L2", "INDUSTRY_FITCH 27 INDUSTRY_MOODY_X 12 TENANT_2 \"wal mart\" "
                                  "TENANT_3 \"Corner Shop\"")),
            0)
      << d.msg();
  for (const std::string &m : trap.messages) ADD_FAILURE() << m;
  const struct {
    int32_t pool;
    const char *name;
    double number;
    uint8_t numflag;
    const char *text; // nullptr: no text
    const char *why;
  } cases[] = {
      {0, "INDUSTRY_MOODY", 12, 1, "Aerospace & Defense", "Moody's name of code 12"},
      {0, "INDUSTRY_S&P", 27, 1, "Health Care SP", "the S&P column of the same table"},
      {0, "RATING_MOODY", 3, 2, "Aa2", "Moody's Aa2 is code 3; the text stays"},
      {0, "RATING_S&P", 10, 2, "BBB-", "S&P reads RATING_SP"},
      {0, "IRATING_S&P", 1, 2, "AAA", "an additional name reads its own column"},
      {0, "TENANT_1", kNoNumber, 0, "Acme Stores Inc.|north wing", "suffix kept as written"},
      {1, "INDUSTRY_FITCH", 27, 1, "Health Care", "Fitch name"},
      {1, "INDUSTRY_MOODY_X", 12, 1, nullptr, "a longer name is no industry row"},
      {1, "TENANT_2", kNoNumber, 0, "Walmart Inc.", "looked up upper-cased"},
      {1, "TENANT_3", kNoNumber, 0, "Corner Shop", "unknown tenant: unchanged, no message"},
  };
  for (const auto &c : cases) {
    const cmo_loandata *v = d.item(c.pool, c.name);
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_EQ(v->ld_numeric, c.numflag) << c.why;
    if (c.number != kNoNumber) {
      EXPECT_DOUBLE_EQ(v->ld_value, c.number) << c.why;
    }
    EXPECT_STREQ(v->ld_strval ? v->ld_strval : "(none)", c.text ? c.text : "(none)") << c.why;
  }
  // Derived texts are the deal's interned copies: one copy serves every item with the name.
  EXPECT_EQ(d.item(0, "INDUSTRY_MOODY")->ld_strval,
            cm_intern_loandata_text(&d.deal, "Aerospace & Defense"));
}

// The failures of the tables and keys: reported at level SERIOUS with their texts, passed over
// below it, and the item left as it was either way. An unknown tenant is never an error.
TEST(CdoData, MissingTablesFieldsAndKeys) {
  const struct {
    const char *dir;
    int32_t level;
    const char *items;
    const char *name;   // the item that stays as read
    const char *message; // "" nothing reported; %s stands for the table folder
  } cases[] = {
      {"bare", 1, "RATING_MOODY \"Aa2\"", "RATING_MOODY", "Missing or bad file: \"%sRATINGS.IDL\""},
      {"bare", 0, "RATING_MOODY \"Aa2\"", "RATING_MOODY", ""},
      {"full", 1, "RATING_FITCH \"AA\"", "RATING_FITCH",
       "Missing field \"RATING_FT\" in file \"%sRATINGS.IDL\""},
      {"bare", 1, "INDUSTRY_MOODY 12", "INDUSTRY_MOODY",
       "Missing field \"IND_NAME_MO\" in file \"%sINDNAMES.IDL\""},
      {"full", 1, "INDUSTRY_MOODY 99", "INDUSTRY_MOODY",
       "Can't find \"IND_CODE\" = 99 in file: \"%sINDNAMES.IDL\""},
      {"full", 0, "INDUSTRY_MOODY 99", "INDUSTRY_MOODY", ""},
      {"full", 1, "RATING_MOODY \"Zz9\"", "RATING_MOODY",
       "Can't find \"RATING_MD\" = \"Zz9\" in file: \"%sRATINGS.IDL\""},
      {"full", 1, "TENANT_1 \"Nobody\"", "TENANT_1", ""},
      {"bare", 1, "TENANT_1 \"Acme Stores\"", "TENANT_1", "Missing or bad file: \"%sTENANTS.IDL\""},
  };
  for (const auto &c : cases) {
    CdoDeal d(c.dir, c.level);
    d.deal.loandata.has_tenant_ld = 1;
    d.deal.loandata.has_industry_ld = 1; // every case asks for derived data at level 0 too
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.reinvest(line("L1", c.items)), 0) << c.items << ": " << d.msg();
    const cmo_loandata *v = d.item(0, c.name);
    ASSERT_NE(v, nullptr) << c.items;
    EXPECT_NE(v->ld_numeric, 2) << c.items;
    const std::string text = v->ld_strval ? v->ld_strval : "";
    EXPECT_NE(std::string(c.items).find(text), std::string::npos) << c.items << " became " << text;
    std::string expected = c.message;
    if (const size_t at = expected.find("%s"); at != std::string::npos)
      expected.replace(at, 2, table_dir(c.dir));
    ASSERT_EQ(trap.messages.size(), expected.empty() ? 0u : 1u) << c.items;
    if (!expected.empty()) {
      EXPECT_EQ(message_text(trap.messages[0]), expected);
    }
  }
}

// A failure the error trap lets pass ends the derivation: the names after it match nothing.
TEST(CdoData, LetPassErrorEndsTheCall) {
  CdoDeal d("full");
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.reinvest(line("L1", "RATING_MOODY \"Zz9\" INDUSTRY_MOODY 12") +
                       line("L2", "RATING_MOODY \"Aa2\"")),
            0)
      << d.msg();
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(d.item(0, "INDUSTRY_MOODY")->ld_strval, nullptr);
  EXPECT_EQ(d.item(1, "RATING_MOODY")->ld_numeric, 2) << "the item in hand is finished";
}

// Settings that ignore descriptive data skip the derivation unless a name is required at level
// 2; a forecast call for an item without a forecast does nothing. The pools are read at level 0
// (the reinvestment section derives nothing there) and derived by a direct call.
TEST(CdoData, IgnoredDescriptiveDataAndForecastlessItems) {
  const struct {
    int32_t ignore_bits;
    int32_t required2;
    bool derived;
  } cases[] = {{0, 0, true}, {2, 0, false}, {2, 1, true}, {1, 0, true}};
  for (const auto &c : cases) {
    CdoDeal d("full", 0);
    ASSERT_EQ(d.reinvest(line("L1", "INDUSTRY_MOODY 12")), 0) << d.msg();
    ASSERT_EQ(d.item(0, "INDUSTRY_MOODY")->ld_strval, nullptr);
    d.err()->errchk_level = 1;
    d.opt.alto_ignore_descriptive_info = c.ignore_bits;
    d.deal.loandata.n_req_loandata2 = c.required2;
    cmo_derive_cdo_data(&d.deal, d.deal.coll.reinv_pools, 0, nullptr);
    EXPECT_EQ(d.item(0, "INDUSTRY_MOODY")->ld_strval != nullptr, c.derived)
        << "bits " << c.ignore_bits << " required " << c.required2;
    d.deal.loandata.n_req_loandata2 = 0;
  }
  CdoDeal d("full", 0);
  ASSERT_EQ(d.reinvest(line("L1", "INDUSTRY_MOODY 12")), 0) << d.msg();
  cmo_loandata_item *item =
      cmo_find_pi_loandatap(&d.deal, d.deal.coll.v_reinv[0], -1, "INDUSTRY_MOODY");
  cmo_derive_cdo_data(&d.deal, nullptr, 3, item);
  EXPECT_EQ(item->ld.ld_strval, nullptr) << "no forecast: the item's own value is not derived";
}

// The reinvestment pools reach the derivation at level SERIOUS and above, and only when the
// deal asks for it: a tenant item asks only while the settings want standard tenant names.
TEST(CdoData, ReinvestmentPoolsReachTheDerivation) {
  const struct {
    int32_t level;
    int32_t tenantname_info;
    bool derived;
  } cases[] = {
      {1, 1, true},
      {12, 1, true},
      {0, 1, false},
      {1, 0, false},
  };
  for (const auto &c : cases) {
    CdoDeal d("full", c.level);
    d.collat.altc_tenantname_info = c.tenantname_info;
    ASSERT_EQ(d.reinvest(line("L1", "TENANT_1 \"wal mart\"")), 0) << d.msg();
    EXPECT_EQ(d.deal.coll.n_reinv, 1);
    EXPECT_STREQ(d.item(0, "TENANT_1")->ld_strval, c.derived ? "Walmart Inc." : "wal mart")
        << "level " << c.level << " tenant names " << c.tenantname_info;
  }
}

} // namespace
