// Opening the deal-database index: modes, the directory, the CUSIP table, the tranche index with
// its header line and built-in format, data-history files, and the bad-handle stop.
#include "api/ocmodb.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../../support/temp_dir.h"

namespace {

const char *const kCusipTable = "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                                "SNAME____ SPOSMARK EPOSMARK LENGTH REPTYPE___\n"
                                "CUSIP     \"\"       \"|\"           9 CHAR\n"
                                "DEALNAME  :\"|\"     \"|\"          20 CHAR\n"
                                "TRNAME    :\"|\"     \"|\"          20 CHAR\n"
                                "=END\n"
                                "037833100|DEALA|A1\n";

// Two header comments (the second with the as-of date and the version), one skipped line, then
// records in the built-in layout.
const char *const kIndex =
    "! ORVEX TRANCHE INDEX\n"
    "!20240131 weekly build, version 7\n"
    "DEALNAME TRNAME TRCUSIP TRTYPE INDEXDEP COLTYPE NETRATE WAC WAM WALA RPSA PWAL ...\n"
    "DEALA A1 037833100 SEQ_FIX . FNMA 5.5 6.05 340 20 165 3.4 3/05-11/12 4.1 4/06-1/15 0 0\n"
    "DEALA  A2  .12345678 FLT_SUP mult FHLMG 5.25 6.05 340 20 165 7.5 0/05-11/20 8.2 1/07-2/22 "
    "120.5 300\n";

// The argument order differs from ocmodb_init, which takes load_all before the mode. The tests
// that walk ocmodb_reclist use the default of 1.
OCMODB *open_index(const TempDir &tmp, int32_t mode, int32_t load_all = 1) {
  return ocmodb_init(tmp.dir.string().c_str(), load_all, mode);
}

TEST(DbIndexOpen, TheTrancheIndexReadsWholeWithItsHeader) {
  TempDir tmp("ocmodb_index_whole");
  tmp.put("cmocusip.inf", kCusipTable);
  tmp.put("cmodbinf.inf", kIndex);
  OCMODB *db = open_index(tmp, OCMODB_INIT_CMODBINF);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->ocmodb_tag, OCMODB_TAG);
  EXPECT_EQ(db->ocmodb_asof_date, 20240131);
  EXPECT_EQ(db->ocmodb_version, 7);
  EXPECT_EQ(db->ocmodb_ids_only, 0);
  // The file was written as cmocusip.inf, yet the handle keeps the name as it was asked for, in
  // upper case, so the open works across letter case.
  EXPECT_EQ(std::string(db->ocmodb_cusip_fn), tmp.path("CMOCUSIP.INF"));
  EXPECT_EQ(std::string(db->ocmodb_inf_fn), tmp.path("cmodbinf.inf"));
  const OCMODBREC *a1 = db->ocmodb_reclist;
  ASSERT_NE(a1, nullptr);
  EXPECT_STREQ(a1->dealname, "DEALA");
  EXPECT_STREQ(a1->trname, "A1");
  EXPECT_STREQ(a1->trcusip, "037833100");
  EXPECT_STREQ(a1->trtype, "SEQ_FIX");
  EXPECT_EQ(a1->indexdep, -1);
  EXPECT_EQ(a1->coltype, 1); // FNMA
  EXPECT_DOUBLE_EQ(a1->netrate, 5.5);
  EXPECT_DOUBLE_EQ(a1->wac, 6.05);
  EXPECT_EQ(a1->wam, 340);
  EXPECT_EQ(a1->wala, 20);
  EXPECT_DOUBLE_EQ(a1->rpsa, 165);
  EXPECT_DOUBLE_EQ(a1->pwal, 3.4);
  // A month/year pair is stored as year * 100 + month without the century: 3/05 gives 503, 11/12
  // gives 1211 and 4/06 gives 604.
  EXPECT_EQ(a1->plock, 503);
  EXPECT_EQ(a1->pmatur, 1211);
  EXPECT_DOUBLE_EQ(a1->rwal, 4.1);
  EXPECT_EQ(a1->rlock, 604);
  EXPECT_EQ(a1->rmatur, 1501);
  // Records are linked in file order. A2's columns are separated by runs of blanks, so the
  // built-in layout goes by words and not by positions.
  const OCMODBREC *a2 = a1->next;
  ASSERT_NE(a2, nullptr);
  EXPECT_STREQ(a2->trname, "A2");
  EXPECT_STREQ(a2->trcusip, "") << "a CUSIP starting with '.' is none";
  EXPECT_EQ(a2->indexdep, -2) << "MULT in any letter case";
  EXPECT_EQ(a2->coltype, 8) << "FHLMG";
  EXPECT_EQ(a2->plock, 0) << "a month of 0 gives no window";
  // The end of the window is read on its own: 0/05-11/20 loses its start but keeps 2011.
  EXPECT_EQ(a2->pmatur, 2011);
  EXPECT_DOUBLE_EQ(a2->collarlo, 120.5);
  EXPECT_DOUBLE_EQ(a2->collarhi, 300);
  EXPECT_EQ(a2->next, nullptr) << "the skipped line is no record";
  ocmodb_free(&db);
  EXPECT_EQ(db, nullptr);
}

// The line without ! takes the place of the skipped header line. Just one line may be skipped, or
// the record after it would be lost and ocmodb_reclist would be null.
TEST(DbIndexOpen, ASecondLineThatIsNoCommentLeavesDateAndVersion) {
  TempDir tmp("ocmodb_index_nodate");
  tmp.put("cmocusip.inf", kCusipTable);
  tmp.put("cmodbinf.inf", "! ORVEX TRANCHE INDEX\nheader line\n"
                          "DEALA A1 037833100 SEQ_FIX . FNMA 5.5 6.05 340 20 165 3.4 3/05-11/12 4.1 "
                          "4/06-1/15 0 0\n");
  OCMODB *db = open_index(tmp, OCMODB_INIT_CMODBINF);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->ocmodb_asof_date, 0);
  EXPECT_EQ(db->ocmodb_version, 0);
  ASSERT_NE(db->ocmodb_reclist, nullptr);
  EXPECT_STREQ(db->ocmodb_reclist->trname, "A1");
  ocmodb_free(&db);
}

// The directory holds two CUSIP tables and abshist.inf. CMODBID and UMBSPOOL open with no more
// than these, while a missing cmodbinf.inf or cmbshist.inf fails the open.
TEST(DbIndexOpen, ModesAndTheirFiles) {
  TempDir tmp("ocmodb_index_modes");
  tmp.put("cmocusip.inf", kCusipTable);
  tmp.put("cmomusip.inf", kCusipTable);
  tmp.put("abshist.inf", "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                         "SNAME____ SPOSMARK EPOSMARK LENGTH REPTYPE___\n"
                         "DEALNAME  \"\"       \"|\"          20 CHAR\n"
                         "ITEMNAME  :\"|\"     \"|\"          40 CHAR\n=END\nDEALA|CDR\n");
  struct Case {
    int32_t mode;
    bool opens;
    int32_t ids_only;
    const char *reason;
  } cases[] = {
      {OCMODB_INIT_CUSIPS, true, 1, "identifier tables only"},
      {OCMODB_INIT_MUSIPS, true, 1, "the M-suffixed CUSIP table"},
      {OCMODB_INIT_CMODBID, true, 1, "no CUSIP table is needed"},
      {OCMODB_INIT_UMBSPOOL, true, 1, "the UMBS pool table alone"},
      {OCMODB_INIT_ABSHIST, true, 0, "the ABS data history"},
      {OCMODB_INIT_CMBSHIST, false, 0, "cmbshist.inf is missing"},
      {OCMODB_INIT_CMODBINF, false, 0, "cmodbinf.inf is missing"},
      {10, false, 0, "mode 10 is refused"},
      {12, false, 0, "mode 12 is refused"},
      {OCMODB_INIT_PERFDATA, false, 0, "performance data only through the settings record"},
  };
  for (const Case &c : cases) {
    OCMODB *db = open_index(tmp, c.mode);
    EXPECT_EQ(db != nullptr, c.opens) << c.reason;
    if (db) {
      EXPECT_EQ(db->ocmodb_ids_only, c.ids_only) << c.reason;
    }
    // Runs for the refused modes too, since freeing a null handle does nothing.
    ocmodb_free(&db);
  }
  TempDir empty("ocmodb_index_nocusip");
  OCMODB *db = open_index(empty, OCMODB_INIT_CUSIPS);
  EXPECT_EQ(db, nullptr) << "the CUSIP table must open";
}

// Either spelling must end in a single separator: a missing slash is added and an existing one is
// not doubled.
TEST(DbIndexOpen, TheDirectoryGetsItsSeparator) {
  TempDir tmp("ocmodb_index_dir");
  tmp.put("cmocusip.inf", kCusipTable);
  const std::string bare = tmp.dir.string();
  for (const std::string &path : {bare, bare + "/"}) {
    OCMODB *db = ocmodb_init(path.c_str(), 0, OCMODB_INIT_CUSIPS);
    ASSERT_NE(db, nullptr) << path;
    EXPECT_EQ(std::string(db->ocmodb_cusip_fn), bare + "/CMOCUSIP.INF") << path;
    ocmodb_free(&db);
  }
}

TEST(DbIndexOpen, ModeSixReadsTheFileItNames) {
  TempDir tmp("ocmodb_index_datahist");
  const std::string file =
      tmp.put("mine.hist", "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                           "SNAME____ SPOSMARK EPOSMARK LENGTH REPTYPE___\n"
                           "DEALNAME  \"\"       \"|\"          20 CHAR\n=END\nDEALA\n");
  // In this mode the first argument is the data file itself, not a directory, and the handle keeps
  // it unchanged.
  OCMODB *db = ocmodb_init(file.c_str(), 0, OCMODB_INIT_DATAHIST);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(std::string(db->ocmodb_inf_fn), file);
  ocmodb_free(&db);
}

// The caller's file-open callback resolves every name the index opens.
const char *redirect(void *userp, const char *path, const char *, int32_t, int32_t, int32_t) {
  // Static because the returned pointer must stay valid after the return. The next call overwrites
  // the text, so it holds one name at a time.
  static std::string out;
  const std::string name = path;
  // Keeps what follows the last slash: /no/such/dir/CMOCUSIP.INF becomes the target directory plus
  // CMOCUSIP.INF. Without a slash find_last_of gives npos, npos + 1 wraps to 0, and the whole name
  // is kept.
  out = *static_cast<std::string *>(userp) + name.substr(name.find_last_of('/') + 1);
  return out.c_str();
}

TEST(DbIndexOpen, TheSettingsRecordsCallbackResolvesTheFiles) {
  TempDir tmp("ocmodb_index_altfile");
  tmp.put("elsewhere/cmocusip.inf", kCusipTable);
  std::string target = tmp.path("elsewhere") + "/";
  OCMODB_INITARGS args{};
  args.mode = OCMODB_INIT_CUSIPS;
  // This directory does not exist, so the open can succeed only through the callback.
  args.path = "/no/such/dir";
  // The cast hides redirect's signature from the compiler, so its parameters have to be kept in
  // step with what the index passes by hand.
  args.altfile_fcn = reinterpret_cast<ocmo_callback_fcn>(&redirect);
  args.altfile_userp = &target;
  // With OCMODB_INIT_WITH_ARGS the first argument is the settings record instead of a path, and
  // the real mode comes from args.mode. The callback receives the address of target, which lives
  // until after the handle is freed.
  OCMODB *db = ocmodb_init(&args, 0, OCMODB_INIT_WITH_ARGS);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(std::string(db->ocmodb_cusip_fn), target + "CMOCUSIP.INF");
  char deal[OCMODB_NAME_SIZE], tranche[OCMODB_NAME_SIZE];
  EXPECT_EQ(ocmodb_cusip_to_bond(db, "037833100", deal, tranche), 1);
  EXPECT_STREQ(deal, "DEALA");
  ocmodb_free(&db);
}

void to_stderr() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }

TEST(DbIndexOpenDeathTest, FreeingABadHandleStops) {
  OCMODB *none = nullptr;
  // A null handle and a null address are both accepted, while the handle below, whose tag is not
  // OCMODB_TAG, stops the program.
  ocmodb_free(&none);
  ocmodb_free(nullptr);
  OCMODB stale{};
  stale.ocmodb_tag = 1;
  OCMODB *p = &stale;
  EXPECT_EXIT((to_stderr(), ocmodb_free(&p)), ::testing::ExitedWithCode(1),
              "OCMODB_FREE:  bad OCMODB pointer");
}

} // namespace
