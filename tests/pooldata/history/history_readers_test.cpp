// The history readers read back from a small FNMA history tree: header and CUSIP-table requests
// through the connector's front door, a pool's whole year from a version-1 file with a version
// line, and the latest month with data of a year's file with and without a version line.
#include "pooldata/history/history_readers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pooldata/files/file_slots.h"
#include "pooldata/requests/pool_requests.h"
#include "pooldata/connection_fixture.h"
#include "pooldata/pipe/poolpipe_files.h"
#include "support/temp_dir.h"

namespace {

// FNMA history root: fnma.hdr and cmocusip.inf at the root, 2023/fnma.dat (version 1, version
// line with as-of month 5) and 2024/fnma.dat (version 0, no version line, data January to April).
std::string history_root() { return std::string(OCMO_TEST_DATA) + "/pooldata/history"; }

// The same running month number as the connection's month fields: January 2023 is 2023 * 12 + 0 =
// 24276.
int32_t month_count(int32_t year, int32_t month) { return year * 12 + month - 1; }

TEST(HistoryReaders, HeaderRequestReadsThePoolOrReportsItMissing) {
  const std::string root = history_root();
  test_connection c;
  char found[] = "200001";
  ASSERT_EQ(pool_get_data(c.m, nullptr, 32, MPL_FNMA, root.c_str(), found, 0), POOL_READ)
      << c.msg();
  EXPECT_EQ(c->mpl_poolnum_value, 200001);
  EXPECT_DOUBLE_EQ(c->mpl_curnet, 4.0);
  EXPECT_EQ(c->mpl_issue_month, month_count(2022, 11));
  EXPECT_EQ(c->mpl_matur_month, month_count(2052, 11));
  EXPECT_DOUBLE_EQ(c->mpl_origwac, 4.75);
  EXPECT_DOUBLE_EQ(c->mpl_origbal, 250000.50);
  EXPECT_STREQ(c->mpl_cusip, "31400XYZ9");
  EXPECT_STREQ(c->mpl_prefix, "CI");

  // 150000 lies between 123457 and 200001, two pools that have headers, so the miss falls inside
  // the range of the file and not past its end. The connection is used again without a clean.
  char missing[] = "150000";
  EXPECT_EQ(pool_get_data(c.m, nullptr, 32, MPL_FNMA, root.c_str(), missing, 0), POOL_NOT_FOUND);
}

TEST(HistoryReaders, CusipTableRequestChecksTheKeyBeforeSearching) {
  const std::string root = history_root();
  struct Case {
    const char *key;
    int32_t result;
    const char *name, *name2;
    const char *why;
  } cases[] = {
      {"31400ABC1", POOL_READ, "FN123457", "CL", "9-character CUSIP in the table"},
      {"31400XYZ9", POOL_READ, "FN200001", "CI", "last record of the table"},
      {"31400ZZZ9", POOL_NOT_FOUND, "", "", "well-formed CUSIP not in the table"},
      {"3140ABC", POOL_NOT_FOUND, "", "", "7 characters: refused without a search"},
      {" 1400ABC1", POOL_NOT_FOUND, "", "", "leading space: refused"},
  };
  for (const Case &k : cases) {
    test_connection c;
    // The result buffers belong to the caller and reach the reader through the connection. They
    // start empty so that a refused or unknown key can be seen to write no name.
    char name[21] = "", name2[21] = "";
    c->cusiptbl_name = name;
    c->cusiptbl_name2 = name2;
    std::string key = k.key;
    EXPECT_EQ(pool_get_data(c.m, nullptr, 34, MPL_FNMA, root.c_str(), key.data(), 0), k.result)
        << k.why << ": " << c.msg();
    EXPECT_STREQ(name, k.name) << k.why;
    EXPECT_STREQ(name2, k.name2) << k.why;
  }
}

TEST(HistoryReaders, WholeYearFillsTwelveMonthsNewestFirst) {
  const std::string dir = history_root() + "/2023";
  test_connection c;
  char poolnum[] = "123457";
  c->mpl_request_kind = 31;
  c->mpl_agency = MPL_FNMA;
  c->mpl_data_path = dir.c_str();
  c->mpl_poolnum = poolnum;
  // January as the as-of month does not shorten the result: this request reads all twelve cells.
  // Month m lands at index 12 - m, so January is 11, May 7 and June 6.
  c->mpl_asof_month = month_count(2023, 1);
  c->mpl_factors[40] = 0.5; // months beyond the year are cleared
  mplfile *slot = pool_get_mplfile(c.m, 1);
  ASSERT_NE(slot, nullptr) << c.msg();
  EXPECT_EQ(slot->mplfile_version, 1);
  ASSERT_EQ(pool_get_hist_telhist(c.m, slot), 0);
  EXPECT_EQ(c->mpl_n_factors, 12);
  EXPECT_DOUBLE_EQ(c->mpl_factors[11], 1.0) << "January";
  EXPECT_DOUBLE_EQ(c->mpl_factors[7], 0.96) << "May";
  EXPECT_DOUBLE_EQ(c->mpl_factors[6], 0.0) << "June has no data";
  EXPECT_DOUBLE_EQ(c->mpl_factors[40], 0.0);

  char absent[] = "150000";
  // The slot serves a second pool by a change of the number alone; a miss comes back as the
  // reader's own code, kTelhistNotFound.
  c->mpl_poolnum = absent;
  EXPECT_EQ(pool_get_hist_telhist(c.m, slot), kTelhistNotFound);
}

TEST(HistoryReaders, LatestMonthWithData) {
  const std::string root = history_root();
  struct Case {
    // The tree has no 1994 directory, so the 12 must come from the year alone, while the equally
    // absent 2025 gives 0.
    int32_t year;
    int32_t latest;
    const char *why;
  } cases[] = {
      {1994, 12, "years before 1995 are taken as complete"},
      {2023, 5, "as-of month of the version line"},
      {2024, 4, "no version line: months from January with a factor"},
      {2025, 0, "no file for the year"},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(pool_latest_telhist_yymm(MPL_FNMA, root.c_str(), k.year, 'X'), k.latest) << k.why;
    // The second call differs in the closing slash and in the letter; neither may change the
    // month.
    EXPECT_EQ(pool_latest_telhist_yymm(MPL_FNMA, (root + "/").c_str(), k.year, 'C'), k.latest)
        << k.why << ", directory ending with /";
  }
}

} // namespace

namespace {

// A history request of the FNMA fixture pool through the connector's front door.
struct telhist_case {
  const char *poolnum;
  int32_t access_flag; // 4 takes the first pool at or after the number
  int32_t asof_date;
  // An amount above zero lets December of the year before stand in when the as-of year has no
  // file; at zero the same request fails with 3.
  double pool_amount;
  int32_t result;
  int32_t asof_month;
  int32_t n_factors;
  double latest_factor;
  const char *why;
};

TEST(HistoryRequest, PoolHistoryAsOfAMonth) {
  // A month directory below the history root: the request has to cut this path back to the root
  // before it can reach the year directories, 2024 included.
  const std::string root = history_root() + "/2023/2305";
  const telhist_case cases[] = {
      {"123457", 4, 20230501, 0, POOL_READ, month_count(2023, 5), 5, 0.96,
       "as-of May of a version-1 year file: five months, May first"},
      {"123457", 0, 20230301, 0, POOL_READ, month_count(2023, 3), 3, 0.98, "as-of March"},
      {"200001", 0, 20230501, 0, POOL_NOT_FOUND, month_count(2023, 5), 0, 0.0,
       "header but no record in the year file"},
      {"150000", 0, 20230501, 0, 12, month_count(2023, 5), 0, 0.0,
       "neither header nor new-issue file"},
      {"123457", 4, 20250301, 0, 3, month_count(2025, 3), 0, 0.0, "no file for 2025"},
      {"123457", 4, 20250301, 1000.0, POOL_READ, month_count(2024, 12), 12, 0.0,
       "with a pool amount December 2024 stands in; that file has data to April only"},
  };
  for (const telhist_case &k : cases) {
    test_connection c;
    std::string poolnum = k.poolnum;
    // Only the date is set; the as-of month checked below is worked out by the request.
    c->mpl_asof_date = k.asof_date;
    c->pool_amount = k.pool_amount;
    const int32_t r = pool_get_data(c.m, nullptr, 4, MPL_FNMA, root.c_str(), poolnum.data(),
                                   k.access_flag);
    EXPECT_EQ(r, k.result) << k.why << ": " << c.msg();
    EXPECT_EQ(c->mpl_request_kind, 4) << k.why;
    // Compares the pointers, not the text: the caller's own pointer has to be back in place, after
    // failed requests too.
    EXPECT_EQ(c->mpl_data_path, root.c_str()) << k.why << ": the caller's directory is back";
    EXPECT_EQ(c->mpl_access_flag, k.access_flag) << k.why;
    if (r != POOL_READ) continue;
    EXPECT_EQ(c->mpl_asof_month, k.asof_month) << k.why;
    EXPECT_EQ(c->mpl_n_factors, k.n_factors) << k.why;
    EXPECT_DOUBLE_EQ(c->mpl_factors[0], k.latest_factor) << k.why;
  }
}

TEST(HistoryRequest, CurrentValuesAreRestatedToTheIssueMonth) {
  const std::string root = history_root();
  test_connection c;
  char poolnum[] = "123457";
  c->mpl_asof_date = 20230501;
  ASSERT_EQ(pool_get_data(c.m, nullptr, 4, MPL_FNMA, root.c_str(), poolnum, 0), POOL_READ)
      << c.msg();
  // WAC, WAM and WALA come from May's cell in the year file, issue month and CUSIP from the
  // header: one request joins both.
  EXPECT_DOUBLE_EQ(c->mpl_curwac, 7.104);
  EXPECT_EQ(c->curwam_iss, 354 + 4) << "May's WAM plus the four months since January's issue";
  EXPECT_EQ(c->mpl_curwala, 6);
  EXPECT_EQ(c->mpl_issue_month, month_count(2023, 1)) << "from the header";
  EXPECT_STREQ(c->mpl_cusip, "31400ABC1");
}

TEST(HistoryRequest, DirectoryWithoutHistoryRootIsRefused) {
  // This holds only while OCMO_TEST_DATA itself contains none of the directory names that mark a
  // history root; otherwise the path would be cut there and accepted.
  const std::string dir = std::string(OCMO_TEST_DATA) + "/pooldata/onx";
  test_connection c;
  char poolnum[] = "123457";
  c->mpl_asof_date = 20230501;
  EXPECT_EQ(pool_get_data(c.m, nullptr, 4, MPL_FNMA, dir.c_str(), poolnum, 0), 27);
  EXPECT_NE(c.msg().find("ERROR: bad path for HISTORY, "), std::string::npos) << c.msg();
  EXPECT_EQ(c->mpl_data_path, dir.c_str());
}

} // namespace

namespace {

TEST(HistoryRequest, NewIssuePoolsComeFromTheNewIssueFile) {
  const std::string root = history_root();
  struct Case {
    const char *poolnum;
    // The new-issue file serves a pool only in its issue month: 300001 is found as of March 2023
    // and no longer in May.
    int32_t asof_date;
    int32_t result;
    const char *why;
  } cases[] = {
      {"123457", 20230101, POOL_READ, "header found, as-of month is the issue month"},
      {"300001", 20230301, POOL_READ, "no header, new-issue record of its issue month"},
      {"300001", 20230501, POOL_NOT_FOUND, "no header and past its issue month"},
  };
  for (const Case &k : cases) {
    test_connection c;
    std::string poolnum = k.poolnum;
    c->mpl_asof_date = k.asof_date;
    EXPECT_EQ(pool_get_data(c.m, nullptr, 4, MPL_FNMA, root.c_str(), poolnum.data(), 0), k.result)
        << k.why << ": " << c.msg();
    // Checked before the result is looked at: even the request refused as past the issue month
    // leaves 1.0 in the first factor.
    EXPECT_DOUBLE_EQ(c->mpl_factors[0], 1.0) << k.why;
    if (k.result != POOL_READ) continue;
    EXPECT_EQ(c->mpl_arm_state, 0) << k.why << ": no ARM information on this path";
    EXPECT_EQ(c->mpl_geo_state, 4) << k.why << ": geographic information not asked for";
    EXPECT_EQ(c->www_state, 4) << k.why;
  }
}

} // namespace

namespace {

TEST(FactorHistory, MissingYearIsSkippedAndTheNextYearFilled) {
  std::string hist_dir = history_root();
  test_connection c;
  char poolnum[] = "123457";
  c->mpl_agency = MPL_FNMA;
  c->mpl_poolnum = poolnum;
  c->mpl_issue_month = month_count(2022, 1);
  // February 2024 lies outside the months requested below, so a value left over from the walk
  // would show up in the check that it is restored.
  c->mpl_asof_month = month_count(2024, 2);
  c->mpl_file_letter = 'A';
  c->hist_dir = hist_dir.data();
  c->mpl_n_hist_req = 18;
  c->mpl_xfactors = static_cast<double *>(std::calloc(30, sizeof(double)));
  // July 2022 to December 2023: the 2022 file is missing, so its six months are skipped.
  EXPECT_EQ(telhist(c.m, 20220701, 18, 18), 5);
  EXPECT_NE(c.msg().find("ERROR: telerate hist file for 2022 not found\n"), std::string::npos)
      << c.msg();
  // A month lands at length - 1 - months since the start. With start July 2022 and length 18,
  // January 2023 is 17 - 6 = 11 and May 17 - 10 = 7. The 5 returned above reports the missing 2022
  // although 2023 was filled.
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[11], 1.0) << "January 2023";
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[7], 0.96) << "May 2023";
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[6], 0.0) << "June 2023 has no data";
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[12], 0.0) << "the skipped 2022 months stay empty";
  EXPECT_EQ(c->mpl_asof_month, month_count(2024, 2)) << "restored";
  EXPECT_EQ(c->mpl_file_letter, 'A') << "restored";

  // More months than the output length: the latest months would land before position 0 and
  // are not written.
  EXPECT_EQ(telhist(c.m, 20230101, 12, 4), 0);
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[3], 1.0) << "January 2023 at position 3";
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[0], 0.97) << "April 2023 at position 0";

  c->hist_dir = nullptr;
  EXPECT_EQ(telhist(c.m, 20230101, 12, 12), 5) << "no history directory";
}

} // namespace

namespace {

// A history tree whose header is in POOLPIPE form with loan data: pool 200001 was paid down in
// March 2023 and is a multifamily pool, so that a request past its last year record still
// reads it (its history empty); pool 123457 carries no marks.
TEST(HistoryRequest, HeaderLoanDataMarksThePool) {
  // A private copy, because the header is overwritten below. Its name mbspools also gives the path
  // a history root to be cut back to.
  TempDir data{"ocmo_header_loan_data"};
  std::filesystem::copy(history_root(), data.path("mbspools"),
                        std::filesystem::copy_options::recursive);
  // Only the header changes form; the year files stay as they were, as each file's form is found
  // from its own head. The empty fields of 123457, after 1000000, read as 0.
  data.put("mbspools/fnma.hdr",
           pp_file_text({{"POOLNUM", "CHAR", 12},
                         {"ISSUEDATE", "YYYYMMDD", 8},
                         {"ORIGBAL", "FLOAT", 14},
                         {"@LD_PAIDDOWNDATE", "INT", 8},
                         {"@LD_MULTIFAMILY", "INT", 4}},
                        {"123457|20230101|1000000||", "200001|20221101|2500000|20230315|2"}));
  const std::string root = data.path("mbspools");
  struct Case {
    const char *poolnum;
    int32_t result;
    int32_t paiddown;
    int32_t multifamily;
    double factor;
    const char *why;
  } cases[] = {
      {"123457", POOL_READ, 0, 0, 0.96, "a live pool reads its May record"},
      {"200001", POOL_READ, 20230315, 2, 0.0, "paid down: no year record, the history empty"},
  };
  for (const Case &k : cases) {
    test_connection c;
    std::string poolnum = k.poolnum;
    c->mpl_asof_date = 20230501;
    // With the plain header, 200001 as of May 2023 gives POOL_NOT_FOUND, since the year file has
    // no record for it; the loan data in this header turns that into a read with an empty history.
    EXPECT_EQ(pool_get_data(c.m, nullptr, 4, MPL_FNMA, root.c_str(), poolnum.data(), 0), k.result)
        << k.why << ": " << c.msg();
    EXPECT_EQ(c->paiddown_date, k.paiddown) << k.why;
    EXPECT_EQ(c->multifamily, k.multifamily) << k.why;
    EXPECT_EQ(c->umbs, 0) << k.why;
    EXPECT_DOUBLE_EQ(c->mpl_factors[0], k.factor) << k.why;
    // The full clean is needed here: pool_clean_mpl alone keeps these marks.
    pool_clean_mpl_all(c.m);
    EXPECT_EQ(c->paiddown_date, 0) << k.why << ": the marks belong to the pool read";
    EXPECT_EQ(c->multifamily, 0) << k.why;
  }
}

} // namespace
