// The CDO opname table: its rows from the rating-agency table, the row limit, and the matching
// of loan-data names to rows.
#include "parser/derivation/cdo_opnames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "api/ocmo.h"
#include "parser/collateral/collat_fixture.h"
#include "support/taking_trap.h"

namespace {

// A deal reading its agencies from the folder, asking for the TENANT row or not.
struct TableDeal : CollatDeal {
  OCMOMISC_ALTERCOLLAT collat{};
  OCMOMISC_ALTERCOLLAT *saved;
  TableDeal(const std::string &dir, int32_t tenantname_info) : CollatDeal(1) {
    deal.conv.idl_dir = dir;
    collat.altc_tenantname_info = tenantname_info;
    saved = deal.cmo_altercollatp;
    deal.cmo_altercollatp = &collat;
  }
  ~TableDeal() { deal.cmo_altercollatp = saved; }
};

std::string full_dir() { return std::string(OCMO_TEST_DATA) + "/cdo_data/full/"; }

// The rows in order: industries, the agencies with a commercial-op name (KR has none), the
// additional name, the tenant row.
TEST(CdoOpnames, RowsFromTheAgencyTable) {
  TableDeal d(full_dir(), 1);
  cdo_opname_table t;
  cm_build_cdo_opnames(&d.deal, t);
  const struct {
    const char *opname, *table, *key, *value;
    uint8_t kind;
  } rows[] = {
      {"INDUSTRY_MOODY", "INDNAMES", "IND_CODE", "IND_NAME_MO", CDOOP_INDUSTRY},
      {"INDUSTRY_FITCH", "INDNAMES", "IND_CODE", "IND_NAME_FT", CDOOP_INDUSTRY},
      {"INDUSTRY_S&P", "INDNAMES", "IND_CODE", "IND_NAME_SP", CDOOP_INDUSTRY},
      {"RATING_MOODY", "RATINGS", "RATING_MD", "RATING_CODE", CDOOP_RATING},
      {"RATING_S&P", "RATINGS", "RATING_SP", "RATING_CODE", CDOOP_RATING},
      {"RATING_FITCH", "RATINGS", "RATING_FT", "RATING_CODE", CDOOP_RATING},
      {"IRATING_S&P", "RATINGS", "IRATING_S&P", "RATING_CODE", CDOOP_RATING},
      {"TENANT", "TENANTS", "RAW_NAME", "STANDARD_NAME", CDOOP_TENANT},
  };
  ASSERT_EQ(t.rows.size(), std::size(rows));
  for (size_t i = 0; i < t.rows.size(); ++i) {
    EXPECT_EQ(t.rows[i].opname, rows[i].opname) << i;
    EXPECT_EQ(t.rows[i].table, rows[i].table) << i;
    EXPECT_EQ(t.rows[i].key_field, rows[i].key) << i;
    EXPECT_EQ(t.rows[i].value_field, rows[i].value) << i;
    EXPECT_EQ(t.rows[i].kind, rows[i].kind) << i;
  }
  TableDeal without(full_dir(), 2);
  cm_build_cdo_opnames(&without.deal, t);
  EXPECT_EQ(t.rows.back().opname, "IRATING_S&P") << "no TENANT row unless asked for with 1";
}

// Industry and rating rows match only whole names, and a longer name that one of them begins is
// matched by nothing (no later row is tried); the TENANT row takes every TENANT... name.
TEST(CdoOpnames, MatchingNames) {
  TableDeal d(full_dir(), 1);
  cdo_opname_table t;
  cm_build_cdo_opnames(&d.deal, t);
  const struct {
    const char *name;
    int32_t row;
  } cases[] = {
      {"INDUSTRY_MOODY", 0}, {"INDUSTRY_S&P", 2},  {"INDUSTRY_MOODY_2", -1},
      {"RATING_FITCH", 5},   {"RATING_FITCHX", -1}, {"rating_fitch", -1},
      {"IRATING_S&P", 6},    {"TENANT", 7},         {"TENANT_12", 7},
      {"TENAN", -1},         {"NOI", -1},           {"", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(cm_match_cdo_opname(t, c.name), c.row) << c.name;
  cm_release_cdo_opnames(t);
  EXPECT_EQ(cm_match_cdo_opname(t, "INDUSTRY_MOODY"), -1) << "a released table matches nothing";
}

// 494 agencies and 3 additional names give 497 rating rows: with the industries the table is
// full at 500, and the TENANT row asked for as well is the fatal 501st.
TEST(CdoOpnames, FiveHundredRowsAtMost) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "cdo_opnames_many";
  std::filesystem::create_directories(dir);
  {
    std::ofstream f(dir / "rat_agcy.idl");
    f << "=MAX_RECORD_LENGTH 80\n=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
         " SNAME_______________ SPOSMARK EPOSMARK LENGTH REPTYPE\n"
         " AGENCY_CODES         \"\"       \"|\"          12 CHAR\n"
         " AGENCY_FULLNAME      :\"|\"     \"|\"          20 CHAR\n"
         " AGENCY_SHORTNAME     :\"|\"     \"|\"          20 CHAR\n"
         " AGENCY_COPNAMES      :\"|\"     \"|\"          20 CHAR\n"
         " AGENCY_ADDL_COPNAMES :\"|\"     \"|\"          20 CHAR\n=END\n";
    for (int i = 0; i < 494; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "A%03d", i);
      f << code << "|Agency " << code << "||RATING_" << code << "|"
        << (i < 3 ? "XRATING_" + std::string(code) : "") << "\n";
    }
  }
  for (const int32_t tenant : {0, 1}) {
    TableDeal d(dir.string() + "/", tenant);
    TakingTrap trap(&d.deal);
    cdo_opname_table t;
    cm_build_cdo_opnames(&d.deal, t);
    EXPECT_EQ(t.rows.size(), static_cast<size_t>(MAX_N_CDO_OPNAMES)) << "tenant " << tenant;
    EXPECT_EQ(trap.took("MAX_N_CDO_OPNAMES exceeded"), tenant == 1);
    EXPECT_EQ(trap.messages.size(), tenant == 1 ? 1u : 0u);
  }
  std::filesystem::remove_all(dir);
}

} // namespace
