// Override files laid over a pool read from a deal's collateral file, in file order and with
// the deal-name filter, and the factor history of substituted loans.
#include <gtest/gtest.h>

#include <string>

#include "pooldata/connection_fixture.h"
#include "pooldata/convert/rpi_to_mpl.h"
#include "pooldata/pipe/poolpipe_files.h"
#include "pooldata/requests/pool_requests.h"
#include "support/temp_dir.h"

namespace {

std::string convert_dir() { return std::string(OCMO_TEST_DATA) + "/pooldata/convert"; }

// The pool L1001 of the deal's collateral file, and a slot whose override readers the case
// fills; the readers are released with the slot.
struct override_case {
  test_connection c;
  std::string dir = convert_dir();
  std::string pool = "L1001";
  TempDir tmp{"ocmo_override_files"};
  mplfile slot{};
  override_case() {
    c->mpl_deal_name = "DEAL";
    c->mpl_asof_date = 20050315;
    EXPECT_EQ(pool_get_data(c.m, nullptr, 37, MPL_RFC, dir.c_str(), pool.data(), 0), POOL_READ)
        << c.msg();
  }
  ~override_case() {
    for (poolpipe *&pp : slot.mplfile_ovr_pp) pp_free_poolpipe(&pp);
  }
  override_case(const override_case &) = delete;
  override_case &operator=(const override_case &) = delete;
  void open(int i, const std::string &path) {
    slot.mplfile_ovr_pp[i] = pp_init_poolpipe(path.c_str(), nullptr, nullptr, nullptr);
    ASSERT_NE(slot.mplfile_ovr_pp[i], nullptr) << path;
  }
  void open_text(int i, const std::string &name, const std::string &text) {
    tmp.put(name, text);
    open(i, (tmp.dir / name).string());
  }
};

const std::vector<PpField> kOverrideFields = {{"POOLNUM", "CHAR", 8}, {"DEALNAME", "CHAR", 8},
                                              {"CURWAC", "FLOAT", 8}, {"ORIG_LTV", "FLOAT", 8},
                                              {"FORBEARANCE_TREATMENT", "CHAR", 12}};

TEST(OverrideFiles, LaterFilesWinAndOnlyTheDealsRecordsApply) {
  override_case k;
  k.open(0, convert_dir() + "/deal.ovr");
  // File 3: the other deal's record comes first and must be skipped.
  k.open_text(3, "third.pp",
              pp_file_text(kOverrideFields, {"L1001|OTHER|9.9|99.0|", "L1001|DEAL|5.5||"}));
  ASSERT_EQ(pool_get_override_info(k.c.m, &k.slot), 0) << k.c.msg();
  const mpl *m = k.c.m;
  EXPECT_DOUBLE_EQ(m->mpl_curwac, 5.5);           // file 3 over file 0's 6.0
  EXPECT_DOUBLE_EQ(m->mpl_factor_base, 500000.0); // file 0 only
  EXPECT_DOUBLE_EQ(m->mpl_orig_ltv, 80.0);        // the other deal's 99.0 is not applied
  EXPECT_EQ(m->mpl_ovr_slot, 3);
}

TEST(OverrideFiles, AFailingRecordStopsTheLaterFiles) {
  override_case k;
  k.open_text(1, "first.pp", pp_file_text(kOverrideFields, {"L1001|DEAL|6.1||SOMETIMES"}));
  k.open_text(2, "second.pp", pp_file_text(kOverrideFields, {"L1001|DEAL|5.5||"}));
  EXPECT_EQ(pool_get_override_info(k.c.m, &k.slot), 1);
  EXPECT_DOUBLE_EQ(k.c->mpl_curwac, 6.1); // written before the failing text
  EXPECT_EQ(k.c->mpl_ovr_slot, 1);
  EXPECT_NE(k.c.msg().find("Invalid value for FORBEARANCE_TREATMENT on pool L1001: SOMETIMES"),
            std::string::npos);
}

TEST(OverrideFiles, HighAgenciesAndPoolsMissingFromTheFiles) {
  override_case k;
  k.open(0, convert_dir() + "/deal.ovr");
  k.c->mpl_agency = 100;
  EXPECT_EQ(pool_get_override_info(k.c.m, &k.slot), 0);
  EXPECT_DOUBLE_EQ(k.c->mpl_factor_base, 250000.0);
  k.c->mpl_agency = MPL_RFC;
  k.pool = "L1002";
  k.c->mpl_poolnum = k.pool.data();
  EXPECT_EQ(pool_get_override_info(k.c.m, &k.slot), 0);
  EXPECT_DOUBLE_EQ(k.c->mpl_factor_base, 250000.0);
}

TEST(SubstitutedLoanHistory, EarlierMonthsFillTheFactorHistory) {
  test_connection c;
  c->mpl_factor_base = 1000.0;
  c->mpl_n_factors = 24;
  for (int i = 0; i < 24; ++i) c->mpl_factors[i] = 1.0 - i / 100.0;
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"FACTOR", "FLOAT", 8},
                                       {"CURBAL", "FLOAT", 8}};
  TempDir tmp("ocmo_subst_hist");
  tmp.put("hist.pp", pp_file_text(fields, {"A|0.61|500", "B||500", "C||"}));
  PpReader reader((tmp.dir / "hist.pp").string());
  ASSERT_EQ(reader.next(), 0);
  pool_rpi_to_mpl_subst_hist(c.m, reader.r(), 70);
  ASSERT_EQ(c->mpl_n_factors, 71);
  for (int i = 0; i < 24; ++i) EXPECT_DOUBLE_EQ(c->mpl_factors[i], 1.0 - i / 100.0) << i;
  for (int i = 24; i < 70; ++i) EXPECT_DOUBLE_EQ(c->mpl_factors[i], 0.0) << i;
  EXPECT_DOUBLE_EQ(c->mpl_factors[70], 0.61); // FACTOR wins over CURBAL
  EXPECT_EQ(c->mpl_subst_hist, 1);
  ASSERT_EQ(reader.next(), 0);
  pool_rpi_to_mpl_subst_hist(c.m, reader.r(), 5);
  EXPECT_DOUBLE_EQ(c->mpl_factors[5], 500.0 / 1000.0);
  EXPECT_EQ(c->mpl_n_factors, 71);
  ASSERT_EQ(reader.next(), 0);
  pool_rpi_to_mpl_subst_hist(c.m, reader.r(), 6);
  EXPECT_DOUBLE_EQ(c->mpl_factors[6], 0.0);
}

} // namespace
