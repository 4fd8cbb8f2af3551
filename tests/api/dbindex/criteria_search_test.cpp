// Criteria search of the deal-database index: the tranche index vocabulary (type tokens, WAL
// bands, collars, agency and deal kinds, windows from the as-of date), records without a pricing
// window, parse errors, data-history searches by a sought key, and the bond lookup.
#include "api/ocmodb.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../../support/temp_dir.h"

namespace {

// A CUSIP table with one column and no rows. It only has to open: the searches take their deals
// and tranches from cmodbinf.inf.
const char *const kCusipTable = "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                                "SNAME____ SPOSMARK EPOSMARK LENGTH REPTYPE___\n"
                                "CUSIP     \"\"       \"|\"           9 CHAR\n=END\n";

// As-of date January 2024. Columns: deal, tranche, CUSIP, type, index, collateral, net, WAC,
// WAM, WALA, speed, pricing WAL, pricing window, WAL, window, collars.
const char *const kIndex =
    "!\n!20240101 VERSION 3\nheader\n"
    "FNM0401 A1 111111111 PAC2_FIX . FNMA 5 6 340 20 165 3 3/05-11/12 5.0 1/26-1/30 100 250\n"
    "FNM0401 A2 111111112 SUP_FIX . FNMA 5 6 340 20 165 3 3/05-11/12 5.0 1/26-1/30 9999 9999\n"
    "GNM0402 B1 222222221 PAC_FLT LIBOR_1MO GNM2 5 6 340 20 165 3 0/05-11/12 5.5 1/25-6/28 0 0\n"
    "FHL0403 C1 333333331 PZ_FIX . FHLMG 5 6 340 20 165 3 3/05-11/12 4.0 1/24-1/27 0 0\n"
    "PRIV040 R1 444444441 SEQ_FIX . WL 5 6 340 20 165 3 3/05-11/12 7.0 1/27-1/34 0 0\n";

// Sets up the criteria and drains the search into deal/tranche names. A failed set-up is reported
// without ending the test; the loop still runs, and ocmodb_find then returns 0, which gives an
// empty list.
std::vector<std::string> found(OCMODB *db, const char *criteria) {
  char msg[201] = "junk";
  EXPECT_EQ(ocmodb_find_init(db, criteria, msg), 0) << criteria << ": " << msg;
  std::vector<std::string> names;
  OCMODBREC rec{};
  while (ocmodb_find(db, &rec)) names.push_back(std::string(rec.dealname) + "/" + rec.trname);
  return names;
}

using Names = std::vector<std::string>;

class IndexSearch : public ::testing::TestWithParam<int32_t> {
protected:
  TempDir tmp{"ocmodb_find"};
  OCMODB *db = nullptr;
  // Both tables must be written before ocmodb_init opens them. If the open fails, the fatal
  // assertion keeps the test body from running on a null handle; TearDown still runs, and
  // ocmodb_free accepts one.
  void SetUp() override {
    tmp.put("cmocusip.inf", kCusipTable);
    tmp.put("cmodbinf.inf", kIndex);
    db = ocmodb_init(tmp.dir.string().c_str(), GetParam(), OCMODB_INIT_CMODBINF);
    ASSERT_NE(db, nullptr);
  }
  void TearDown() override { ocmodb_free(&db); }
};

// The rows all have the pricing WAL 3, so the WAL bands must come from the later WAL column: 5.0,
// 4.0 and 7.0. PAC_WIDTH is the distance between the collars, 250 - 100 = 150, and 9999 9999 gives
// 0. LOCKOUT and MATURES count years from the as-of date to the window: 1/26-1/30 against January
// 2024 gives 2 and 6.
TEST_P(IndexSearch, TheVocabulary) {
  struct Case {
    const char *criteria;
    Names want;
  } cases[] = {
      {"PAC && WAL_5YR", {"FNM0401/A1"}},
      {"Z", {"FHL0403/C1"}},
      {"GNMA", {}},
      {"FHLMC && FHLMC_DEAL && FHLMCG_DEAL", {"FHL0403/C1"}},
      {"FNMA_DEAL && PAC_WIDTH == 150", {"FNM0401/A1"}},
      {"SUP && PAC_WIDTH == 0", {"FNM0401/A2"}},
      {"RES && WL && PRIVATE_DEAL == 0 && WHOLE_LOAN_DEAL", {"PRIV040/R1"}},
      {"LOCKOUT == 2 && MATURES == 6", {"FNM0401/A1", "FNM0401/A2"}},
      {"WAL_4YR", {"FHL0403/C1"}},
      {"WAL_7YR && NET == 5 && WAC == 6 && WAM == 340 && WALA == 20 && PSA == 165", {"PRIV040/R1"}},
  };
  for (const Case &c : cases) EXPECT_EQ(found(db, c.criteria), c.want) << c.criteria;
  // Set only after the loop, where GNMA must find nothing: B1's pricing window starts with month
  // 0, which keeps B1 out until this switch is on.
  db->ocmodb_include_all = 1;
  EXPECT_EQ(found(db, "GNMA && LIBOR_1MO && PAC"), Names{"GNM0402/B1"})
      << "GNM2 counts as GNMA; a record without a pricing window only with include_all";
}

TEST_P(IndexSearch, ParseErrorsAndNoCriteria) {
  char msg[201] = "";
  // msg starts empty, so the check below shows that the failed parse wrote a message. The failed
  // set-up also leaves nothing to find.
  EXPECT_EQ(ocmodb_find_init(db, "PAC && & WAL", msg), 1);
  EXPECT_STRNE(msg, "");
  OCMODBREC rec{};
  EXPECT_EQ(ocmodb_find(db, &rec), 0);
  EXPECT_EQ(ocmodb_find_init(db, "NOSUCHSYMBOL", msg), 1);
  EXPECT_EQ(ocmodb_find_init(db, nullptr, msg), 1);
  EXPECT_EQ(ocmodb_find(db, &rec), 0);
}

TEST_P(IndexSearch, BondInfo) {
  OCMODBREC rec{};
  // Eight characters match 222222221 without its last digit. B1 has no pricing window, yet the
  // lookup finds it without ocmodb_include_all.
  EXPECT_EQ(ocmodb_bond_info(db, "22222222", nullptr, nullptr, &rec), 1);
  EXPECT_STREQ(rec.trname, "B1");
  EXPECT_EQ(ocmodb_bond_info(db, nullptr, "fhl0403  ", "c1", &rec), 1);
  EXPECT_STREQ(rec.trcusip, "333333331");
  EXPECT_EQ(ocmodb_bond_info(db, nullptr, "FNM0401", "A3", &rec), 0);
  // The first nine characters are A1's CUSIP, so a lookup that merely cut the text would find a
  // tranche here.
  EXPECT_EQ(ocmodb_bond_info(db, "1111111111", nullptr, nullptr, &rec), 0) << "ten characters";
  // A search set up before goes on under its own criteria once set up again.
  EXPECT_EQ(found(db, "Z"), Names{"FHL0403/C1"});
}

// The parameter goes to ocmodb_init as load_all: 1 keeps the records in memory, 0 reads them from
// the file. Both must give the same results.
INSTANTIATE_TEST_SUITE_P(InMemoryAndFromTheFile, IndexSearch, ::testing::Values(1, 0));

// DEALB's row lies between the two DEALA rows, so the search has to pass over it and still reach
// the second match.
TEST(DataHistorySearch, AnAssignedDealIsSought) {
  TempDir tmp("ocmodb_find_hist");
  tmp.put("abshist.inf", "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                         "SNAME_______ SPOSMARK EPOSMARK LENGTH REPTYPE___\n"
                         "DEALNAME     \"\"       \"|\"          20 CHAR\n"
                         "ITEMNAME     :\"|\"     \"|\"          40 CHAR\n"
                         "LATESTDATE   :\"|\"     \"|\"           8 INT\n"
                         "DATAVAL_N    :\"|\"     \"|\"           4 INT\n"
                         "DATAVAL[1]   :\"|\"     \"|\"          12 FLOAT\n"
                         "DATAVAL[2]   :\"|\"     \"|\"          12 FLOAT\n"
                         "=END\n"
                         "DEALA|CDR|20240101|2|1.5|2.5\n"
                         "DEALB|CDR|20240101|1|9|\n"
                         "DEALA|CPR|20231201|2|7|\n");
  OCMODB *db = ocmodb_init(tmp.dir.string().c_str(), 0, OCMODB_INIT_ABSHIST);
  ASSERT_NE(db, nullptr);
  char msg[201];
  ASSERT_EQ(ocmodb_find_init(db, "DEALNAME := \"DEALA\"", msg), 0) << msg;
  OCMODBREC rec{};
  ASSERT_EQ(ocmodb_find(db, &rec), 1);
  EXPECT_STREQ(rec.itemname, "CDR");
  EXPECT_EQ(rec.latestdate, 20240101);
  ASSERT_EQ(rec.dataval_n, 2);
  EXPECT_DOUBLE_EQ(rec.histvals[0], 1.5);
  EXPECT_DOUBLE_EQ(rec.histvals[1], 2.5);
  ASSERT_EQ(ocmodb_find(db, &rec), 1);
  EXPECT_STREQ(rec.itemname, "CPR");
  // This row declares two values but gives only 7, so the second reads as -1.
  EXPECT_DOUBLE_EQ(rec.histvals[1], -1.0) << "an empty value";
  EXPECT_EQ(ocmodb_find(db, &rec), 0);
  ocmodbrec_datahist_clean(&rec);
  EXPECT_EQ(rec.histvals, nullptr);
  ocmodb_free(&db);
}

// Death tests match their pattern against stderr, so stdout is sent there to catch the stop
// messages. EXPECT_EXIT runs its statement in a child process, which leaves the test program's own
// stdout alone.
void to_stderr() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }

TEST(CriteriaSearchDeathTest, MisuseStops) {
  TempDir tmp("ocmodb_find_death");
  tmp.put("cmocusip.inf", kCusipTable);
  OCMODB *ids = ocmodb_init(tmp.dir.string().c_str(), 0, OCMODB_INIT_CUSIPS);
  ASSERT_NE(ids, nullptr);
  EXPECT_EXIT((to_stderr(), ocmodb_find_init(ids, "PAC", nullptr)), ::testing::ExitedWithCode(1),
              "OCMODB_FIND_INIT:  can't run due to only Cusips parsed");
  EXPECT_EXIT((to_stderr(), ocmodb_bond_info(ids, "11111111", nullptr, nullptr, nullptr)),
              ::testing::ExitedWithCode(1), "OCMODB_BOND_INFO:  ocmodbrecp is NULL");
  OCMODB stale{};
  OCMODBREC rec{};
  EXPECT_EXIT((to_stderr(), ocmodb_find(&stale, &rec)), ::testing::ExitedWithCode(1),
              "OCMODB_FIND:  bad OCMODB pointer");
  ocmodb_free(&ids);
}

} // namespace
