// A deal's agency pool line, opened with the settings that ask for extended agency data, is
// looked up through the agency pool loop in the FNMA master deal beside it: the loan data of the
// pool's POOLPIPE header join the deal's pool, their texts in the deal's own string table. A
// pool the master file lacks gets nothing; an error of the loop fails the open.
#include "api/agencyloop/pool_line_loop.h"
#include "parser/collateral/extended_agency_data.h"
#include "deal/items/pools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "deal/items/loan_data.h"
#include "deal/runstate/engine_services.h"
#include "pooldata/pipe/poolpipe_files.h"
#include "support/agency_pool_deal.h"

namespace {

// Settings bit of `alto_use_mbspool_addl_files` that asks for the extended agency data.
constexpr int32_t kExtendedAgencyData = 16;

// The FNMA history tree with its header in POOLPIPE form: pool 123457 carries a text and a
// number of loan data, pool 200001 none.
void put_header_with_loan_data(const TempDir &data) {
  data.put("mbspools/fnma.hdr",
           pp_file_text({{"POOLNUM", "CHAR", 12},
                         {"ISSUEDATE", "YYYYMMDD", 8},
                         {"ORIGBAL", "FLOAT", 14},
                         {"POOLTYPE", "CHAR", 4},
                         {"@LD_SELLER", "CHAR", 12},
                         {"@LD_MULTIFAMILY", "INT", 4}},
                        {"123457|20230101|1000000|CT|ACME BANK|2",
                         "200001|20221101|2500000|CT||"}));
}

struct PoolLineLoop : AgencyPoolDeal {
  void SetUp() override {
    AgencyPoolDeal::SetUp();
    put_fnma_master_deal(data);
    put_header_with_loan_data(data);
    settings.ocmomisc_alteropt.alto_use_mbspool_addl_files = kExtendedAgencyData;
  }
  const cmo_loandata_item *item(const char *name) const {
    const cmop deal = h->ocmo_cmop;
    return cmo_find_pi_loandatap(deal, deal->run.pools, -1, name);
  }
};

TEST_F(PoolLineLoop, EngineServesTheParsersConnection) {
  const cm_engine_services &s = cm_engine_services_table();
  EXPECT_EQ(s.ocmo_mbspool_loop, &cm_mbspool_conn_loop);
  EXPECT_NE(s.pool_ldp_set_strval, nullptr);
}

// The parser's connection asked for a pool of the May 2023 data (the test deal has no update
// file, whose month the parser would ask for): the pool's loan data join the deal's pool.
TEST_F(PoolLineLoop, FoundLoanDataJoinTheDealsPool) {
  settings.ocmomisc_alteropt.alto_use_mbspool_addl_files = 0;
  ASSERT_NE(open_text("LOOKUP", fnma_pool_line_deal_text("LOOKUP", "123457")), nullptr)
      << open_error();
  struct Case {
    const char *poolnum;
    int32_t found;
    bool loan_data;
    const char *why;
  } cases[] = {
      {"654321", 0, false, "the master file has no such pool"},
      {"200001", 1, false, "the found pool has no loan data"},
      {"123457", 1, true, "the found pool's loan data"},
  };
  for (const Case &c : cases) {
    cmo_mbspool_conn conn;
    conn.pnum = c.poolnum;
    conn.target = h->ocmo_cmop->run.pools;
    conn.deal = h->ocmo_cmop;
    conn.settings = &settings;
    conn.pool_ldp_set_strval = cm_engine_services_table().pool_ldp_set_strval;
    settings.ocmomisc_opening_ocmop = h;
    EXPECT_EQ(cm_mbspool_conn_loop(&conn, data.dir.c_str(), CMO_AGENCY_FNMA, 2305,
                                   cm_pars_poolinfo_fcn),
              c.found)
        << c.why;
    EXPECT_EQ(settings.ocmomisc_opening_ocmop, h) << c.why << ": still the parsed deal's";
    EXPECT_EQ(item("SELLER") != nullptr, c.loan_data) << c.why;
  }
  settings.ocmomisc_opening_ocmop = nullptr;
  const cmo_loandata_item *seller = item("SELLER");
  ASSERT_NE(seller, nullptr);
  ASSERT_NE(seller->ld.ld_strval, nullptr);
  EXPECT_STREQ(seller->ld.ld_strval, "ACME BANK");
  EXPECT_EQ(seller->ld.ld_strval, cm_intern_loandata_text(h->ocmo_cmop, "ACME BANK"))
      << "the text lives in the deal's own string table, not the freed master deal's";
  const cmo_loandata_item *mf = item("MULTIFAMILY");
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(mf->ld.ld_numeric, 1);
  EXPECT_DOUBLE_EQ(mf->ld.ld_value, 2.0);
}

// Opened with the setting, the deal's pool line runs the loop; without it, nothing is looked up
// (the master deal, removed here, would fail the open).
TEST_F(PoolLineLoop, TheSettingAsksForTheLookUp) {
  std::filesystem::remove(data.path("m#master.cdi"));
  settings.ocmomisc_alteropt.alto_use_mbspool_addl_files = 0;
  ASSERT_NE(open_text("NOLOOKUP", fnma_pool_line_deal_text("NOLOOKUP", "123457")), nullptr)
      << open_error();
  EXPECT_EQ(item("SELLER"), nullptr);
  close();
  settings.ocmomisc_alteropt.alto_use_mbspool_addl_files = kExtendedAgencyData;
  EXPECT_EQ(open_text("LOOKUP", fnma_pool_line_deal_text("LOOKUP", "123457")), nullptr);
  EXPECT_FALSE(open_error().empty()) << "the loop's error fails the open";
}

} // namespace
