// Pool data requests end to end through the ONX fixture files: the FNMA ARM pool with its two
// sub-pools, the GNMA construction and project marks, and the request results.
#include "pooldata/requests/pool_requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "deal/items/pools.h"
#include "pooldata/connection_fixture.h"
#include "support/temp_dir.h"
#include "util/calendar.h"

namespace {

struct request {
  test_connection c;
  std::string dir = onx_data_dir();
  std::string pool;
  int32_t get(int32_t kind, int32_t agency, const std::string &number, int32_t access = 0) {
    pool = number;
    c->mpl_asof_date = 20050315;
    return pool_get_data(c.m, nullptr, kind, agency, dir.c_str(), pool.data(), access);
  }
};

TEST(PoolDataRequests, AnFnmaArmPoolComesWithItsSubPools) {
  request r;
  ASSERT_EQ(r.get(3, 1, "456789"), POOL_READ) << r.c.msg();
  mpl *m = r.c.m;
  EXPECT_EQ(m->mpl_asof_month, 2005 * 12 + 2);
  EXPECT_STREQ(m->mpl_prefix, "A1");
  EXPECT_DOUBLE_EQ(m->mpl_origbal, 2000000.00);
  EXPECT_DOUBLE_EQ(m->mpl_factors[0], 0.75);
  EXPECT_DOUBLE_EQ(m->mpl_curnet, 5.25);
  EXPECT_DOUBLE_EQ(m->mpl_origwac, 5.625);
  EXPECT_EQ(m->mpl_issue_month, 2003 * 12 + 0);
  EXPECT_EQ(m->mpl_curwam, 340);
  EXPECT_EQ(m->mpl_pooltype, 0); // "A1" is first in the FNMA pool-type list
  EXPECT_EQ(m->mpl_arm_state, 3);
  EXPECT_STREQ(m->mpl_poolnum, "456789"); // restored after the suffixed ARM searches
  const mpl_arm_entry *a = m->mpl_armp;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->next, nullptr);
  EXPECT_EQ(a->next->next, nullptr);
  // Sub-pool A: record index code 2, plan "243A": CMT_1YR, caps 2.0 and 5.0, lookback 45.
  EXPECT_EQ(a->arm_index_code, 5);
  EXPECT_DOUBLE_EQ(a->RESETCAP, 2.0);
  EXPECT_DOUBLE_EQ(a->INITRESETCAP, 5.0);
  EXPECT_EQ(a->LOOKBACK, 45);
  EXPECT_DOUBLE_EQ(a->MARGIN, 2.25);
  EXPECT_EQ(a->GROSSUSED, 0); // ONX margins are net
  EXPECT_DOUBLE_EQ(a->arm_sub_pct, 60.0);
  EXPECT_DOUBLE_EQ(a->ARMORIGPMT, 0.0065);
  // Sub-pool B: record index code 53 is the index list's code 3; the plan is not consulted.
  EXPECT_EQ(a->next->arm_index_code, 3);
  EXPECT_EQ(a->next->LOOKBACK, 30);
  EXPECT_DOUBLE_EQ(a->next->MARGIN, 1.75);
  const std::string msg = r.c.msg();
  EXPECT_NE(msg.find("NOTE: data file (" + r.dir + "/FNMA.TXT) opened for access\n"),
            std::string::npos);
  EXPECT_NE(msg.find("ERROR: data file (" + r.dir + "/FNMA.AR2) not found\n"), std::string::npos);
  EXPECT_NE(msg.find("NOTE: data file (" + r.dir + "/FNMA.ARM) opened for access\n"),
            std::string::npos);
}

TEST(PoolDataRequests, GnmaConstructionAndProjectPoolsAreMarked) {
  struct Case {
    const char *pool;
    int32_t construction, project;
  };
  const Case cases[] = {{"123456", 0, 0}, {"234567", 1, 0}, {"345678", 0, 1}};
  request r;
  for (const Case &k : cases) {
    ASSERT_EQ(r.get(3, 0, k.pool), POOL_READ) << k.pool;
    EXPECT_EQ(r.c->mpl_gnma_construction, k.construction) << k.pool;
    EXPECT_EQ(r.c->mpl_gnma_project, k.project) << k.pool;
  }
  EXPECT_STREQ(r.c->mpl_property, "");  // the last pool carries no construction code
}

TEST(PoolDataRequests, RequestResults) {
  request r;
  EXPECT_EQ(r.get(3, 0, "999999"), POOL_NOT_FOUND);
  EXPECT_EQ(r.c->mpl_n_factors, 1);
  EXPECT_EQ(r.get(3, 0, "*123456"), POOL_NOT_FOUND); // starred pools are not read
  EXPECT_EQ(r.c->mpl_poolnum_starred, 1);
  EXPECT_EQ(r.get(3, 2, "123456"), POOL_FILE_NOT_OPENED); // no FHLMC file in the directory
  EXPECT_NE(r.c.msg().find("ERROR: data file (" + r.dir + "/FHLMC.TXT) not found\n"),
            std::string::npos);
  EXPECT_EQ(r.get(99, 0, "123456"), POOL_FILE_NOT_OPENED);
  EXPECT_EQ(r.c.msg(), "ERROR: bad source type\n");
}

TEST(PoolDataRequests, AgenciesOutsideTheTableAreNotServed) {
  TempDir dir("ocmo_pooldata_requests");
  dir.put("rfc0503.dat", std::string(500, ' '));
  request r;
  r.dir = dir.dir.string();
  EXPECT_EQ(r.get(5, 11, "1"), POOL_FILE_NOT_OPENED); // no monthly loan file for RFC
  EXPECT_EQ(r.c.msg(), "ERROR: bad WL agency type\n");
}

TEST(PoolDataRequests, TheReaderRefusesFixedRecordFilesForPoolpipeKinds) {
  TempDir dir("ocmo_pooldata_col");
  dir.put("deal.col", "not a pool pipe");
  request r;
  r.dir = dir.dir.string();
  r.c->mpl_deal_name = "DEAL";
  // Kind 37 always opens its file as POOLPIPE; a file without the datapipe head does not open.
  EXPECT_EQ(r.get(37, 0, "1"), POOL_FILE_NOT_OPENED);
}

TEST(PoolDataRequests, GnmaConstructionTermsAreBlankedAndArmsNeedTheDealHandle) {
  test_connection c;
  c->mpl_agency = 0;
  std::strcpy(c->mpl_prefix, "CS");
  c->mpl_curwac = 7;
  c->mpl_curwam = 300;
  c->mpl_curwala = 60;
  c->mpl_prefundtype = 3;
  pool_adjust_gnma_const_proj(c.m);
  EXPECT_EQ(c->mpl_curwac, 0);
  EXPECT_EQ(c->mpl_curwam, 0);
  EXPECT_EQ(c->mpl_curwala, 999);
  EXPECT_EQ(c->mpl_prefundtype, 3); // a construction prefix is not a project prefix
  std::strcpy(c->mpl_prefix, "PN");
  pool_adjust_gnma_const_proj(c.m);
  EXPECT_EQ(c->mpl_prefundtype, 0);
  // The steps come from the allocation context of the pool's deal, reached through its handle.
  pool orphan{};
  pool_mpl_armp(c.m);
  EXPECT_THROW(pool_mplarm_to_piarm(c.m, &orphan), std::runtime_error);
  EXPECT_EQ(orphan.pi_armp, nullptr);
  pool_free_armp(&c->mpl_armp);
  EXPECT_NO_THROW(pool_mplarm_to_piarm(c.m, &orphan)) << "no entries, nothing to hand over";
}

} // namespace
