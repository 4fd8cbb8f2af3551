// Multi-substitution files: the walk of a file over successive requests and its cycle, the
// record filter of each mode, the factor history behind a chosen record, and the refusals of a
// missing file, a file without fitting records and a file name that would leave the directory.
#include "pooldata/requests/multi_substitution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pooldata/connection_fixture.h"
#include "pooldata/pipe/poolpipe_files.h"
#include "support/temp_dir.h"
#include "util/calendar.h"

namespace {

const std::vector<PpField> kFields = {{"POOLNUM", "CHAR", 8},        {"DEALNAME", "CHAR", 8},
                                      {"SUBST_DATE", "YYYYMMDD", 8}, {"SUBST_FLAG", "INT", 4},
                                      {"SUBST_HIST_NMON", "INT", 4}, {"FACTOR", "FLOAT", 8}};

// A connection of deal DEAL as of March 2005 with the multi-substitution directory.
struct subst_request {
  // The directory is declared first because dirname is built from it, and since members are
  // destroyed in reverse order it also outlives the connection.
  TempDir dir{"ocmo_multsubst"};
  test_connection c;
  std::string dirname = dir.dir.string();
  std::string number;
  // The file is written and the connection filled in here, but nothing is read until the first
  // request. Mode 0 is the strictest filter.
  explicit subst_request(const std::vector<std::string> &rows, int32_t mode = 0) {
    dir.put("subst.pp", pp_file_text(kFields, rows));
    c->mpl_multsubst_dir = dirname.c_str();
    c->mpl_multsubst_mode = mode;
    c->mpl_deal_name = "DEAL";
    c->mpl_asof_date = 20050315;
    c->mpl_asof_month = yyyymmdd_calc(20050315);
    c->mpl_request_kind = 37;
    c->mpl_agency = MPL_RFC;
  }
  // One request of `name`: the result and the pool number it leaves.
  std::pair<int32_t, std::string> request(const std::string &name = "MULT:subst.pp") {
    // The name is copied into a member because the connection gets a writable pointer to its
    // characters, which must stay valid after the call. The answer is read back through
    // mpl_poolnum, the same field that carried the name in.
    number = name;
    c->mpl_poolnum = number.data();
    const int32_t rc = pool_handle_multsubst_loans(c.m);
    return {rc, c->mpl_poolnum};
  }
};

// Each request hands out the loan found by the one before and looks ahead for the next, so the
// position lives in the connection between calls. The first gives L1 and passes over L9 to find
// L2.
TEST(MultiSubstitution, SuccessiveRequestsWalkTheFileInACycle) {
  subst_request s({"L1|DEAL|20050301|2||", "L9|OTHER|20050301|2||", "L2|DEAL|20050310|2||"});
  EXPECT_EQ(s.request(), std::make_pair(0, std::string("L1")));
  EXPECT_STREQ(s.c->mpl_multsubst_next, "L2") << "the look-ahead skips another deal's loan";
  // Both prefixes, MULT: and MT:, name a file, and changing from one to the other continues the
  // same walk.
  EXPECT_EQ(s.request("MT:subst.pp"), std::make_pair(0, std::string("L2")));
  EXPECT_EQ(s.c->mpl_multsubst_pp, nullptr) << "the look-ahead reached the end";
  EXPECT_EQ(s.request(), std::make_pair(0, std::string("L1"))) << "the file starts over";
  EXPECT_EQ(s.c.msg(), "");
  // A pool number without a prefix passes through unchanged with result 0.
  EXPECT_EQ(s.request("123456"), std::make_pair(0, std::string("123456"))) << "no file named";
}

TEST(MultiSubstitution, TheModesFilterByDealMonthAndFlag) {
  // Each row but the last fails mode 0 for one reason: E1 names no deal, N1 has no date or flag,
  // and O1 is dated February while the request is for March. Mode 2 lets E1 pass but not N1 or O1,
  // so its second loan is D1.
  const std::vector<std::string> rows = {"E1||20050301|2||", "N1|DEAL|||", "O1|DEAL|20050201|2||",
                                         "D1|DEAL|20050301|2||"};
  struct Case {
    int32_t mode;
    const char *first, *second;
    const char *why;
  } cases[] = {
      {0, "D1", "", "only this deal's loans of this month"},
      {1, "E1", "N1", "a record may leave deal, month and flag out"},
      {2, "E1", "D1", "a record may leave the deal out"},
      {7, "E1", "N1", "any other mode takes every record"},
  };
  for (const Case &k : cases) {
    // Every mode needs a new connection, since the walk's state would carry over from the case
    // before.
    subst_request s(rows, k.mode);
    EXPECT_EQ(s.request(), std::make_pair(0, std::string(k.first))) << k.why;
    EXPECT_STREQ(s.c->mpl_multsubst_next, k.second) << k.why;
  }
}

// SUBST_HIST_NMON is the index into mpl_factors: 0 marks a loan's own record, and 1 and 2 give the
// factors of its history. The run must be unbroken, so the L1 row with 0.99 after L2 is not taken
// and entry 3 stays 0.
TEST(MultiSubstitution, HistoryRecordsGiveTheChosenLoansEarlierFactors) {
  subst_request s({"L1|DEAL|20050301|2|0|0.9", "L1||||1|0.95", "L1|DEAL|||2|0.97",
                   "L2||||3|0.5", "L1||||3|0.99", "L3|DEAL|20050301|2|0|0.8"});
  EXPECT_EQ(s.request(), std::make_pair(0, std::string("L1"))) << s.c.msg();
  EXPECT_DOUBLE_EQ(s.c->mpl_factors[0], 0.9);
  EXPECT_DOUBLE_EQ(s.c->mpl_factors[1], 0.95);
  EXPECT_DOUBLE_EQ(s.c->mpl_factors[2], 0.97);
  EXPECT_DOUBLE_EQ(s.c->mpl_factors[3], 0.0) << "another pool's record ended the history";
  EXPECT_STREQ(s.c->mpl_multsubst_next, "L3") << "history records are never chosen";
}

TEST(MultiSubstitution, MissingFilesEmptyFilesAndUnsafeNamesAreRefused) {
  subst_request missing({"L1|DEAL|20050301|2||"});
  // On a refusal the pool number keeps the name that was passed in.
  EXPECT_EQ(missing.request("MULT:none.pp"), std::make_pair(1, std::string("MULT:none.pp")));
  EXPECT_EQ(missing.c.msg(), "ERROR: multi-subst file not found: " + missing.dirname + "/none.pp");

  subst_request empty({"L1|OTHER|20050301|2||"});
  EXPECT_EQ(empty.request().first, 1);
  EXPECT_EQ(empty.c.msg(), "ERROR: no multi-subst pools found in file " + empty.dirname +
                               "/subst.pp");
  // The same file fails in mode 0 but gives result 0 and an empty pool number in mode 1. The loan
  // itself is still turned down, because leaving the deal out is allowed and naming another is
  // not.
  subst_request lenient({"L1|OTHER|20050301|2||"}, 1);
  EXPECT_EQ(lenient.request(), std::make_pair(0, std::string(""))) << "mode 1 goes on";

  subst_request unsafe({"L1|DEAL|20050301|2||"});
  // The name is refused for its path part even though it has the .pp ending, and the message
  // quotes it without the MT: prefix.
  EXPECT_EQ(unsafe.request("MT:../subst.pp"), std::make_pair(1, std::string("MT:../subst.pp")));
  EXPECT_EQ(unsafe.c.msg(), "ERROR: multi-subst file name (../subst.pp) is not a plain file name\n");
}

} // namespace
