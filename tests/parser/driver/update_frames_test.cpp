// Update-file frames and CDA collections: a month's update file read from its own file and from
// the collection give the same records; the frame's checks and messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "deal/items/loan_data.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/pool_record.h"
#include "parser/driver/drive_fixture.h"
#include "parser/driver/update_frames.h"
#include "parser/records/records_fixture.h"

namespace {

// Runs the month's read inside land, so a stop in the parser comes back as a non-zero value that
// the test can compare, with the text in msg(). The deal needs its slots attached first, since
// records() reads what their handlers logged.
int read_cdu(DriveDeal &d, int32_t month) {
  return d.land([&] { cm_pars_cdu(&d.deal, month); });
}

// Copies the log in order without the entries that start with '@', so the expected lists hold
// records only. The copy lets a test compare one run with a later one.
std::vector<std::string> records() {
  std::vector<std::string> out;
  for (const std::string &s : drive_log())
    if (s[0] != '@') out.push_back(s);
  return out;
}

} // namespace

TEST(UpdateFrames, CdaSectionGivesTheSameRecordsAsTheFile) {
  // Both lists live outside the blocks because each reading has slots and a deal of its own, and
  // the results are compared only after both are gone.
  std::vector<std::string> from_file, from_cda;
  {
    TestSlots slots;
    DriveDeal d("cdu");
    slots.attach(d.deal);
    ASSERT_EQ(read_cdu(d, 20240301), 0) << d.msg();
    from_file = records();
    // The month came from its own file, so the collection mode must still be off after the read.
    EXPECT_EQ(d.deal.hdr.cda_mode, 0);
    EXPECT_EQ(d.deal.settle_date, 0) << "a settlement line of an update file is a comment";
  }
  {
    TestSlots slots;
    DriveDeal d("cda");
    slots.attach(d.deal);
    ASSERT_EQ(read_cdu(d, 20240301), 0) << d.msg();
    from_cda = records();
    // The control number and version must reach the frame from the collection's section just as
    // they would from a separate file.
    EXPECT_EQ(d.deal.hdr.cdu.ctrlno, 77);
    EXPECT_EQ(d.deal.hdr.cdu.version, 2);
  }
  const std::vector<std::string> expected = {"TRANCHE FACTOR A 0.9", "TRANCHE FACTOR B 0.8"};
  EXPECT_EQ(from_file, expected);
  EXPECT_EQ(from_cda, expected) << "the section ends at the next header or the end";
  {
    // Here the reader has to pass over the 2401 section and also stop at the 2403 header. Running
    // on would add the factors 0.9 and 0.8 to the single 0.95 expected.
    TestSlots slots;
    DriveDeal d("cda");
    slots.attach(d.deal);
    ASSERT_EQ(read_cdu(d, 20240201), 0) << d.msg();
    EXPECT_EQ(records(), std::vector<std::string>{"TRANCHE FACTOR A 0.95"}) << "a middle section";
    EXPECT_EQ(d.deal.hdr.cdu.cmo_cdu_variance_kind, CMO_CDU_VARIANCE_AUTO);
  }
}

TEST(UpdateFrames, FrameFields) {
  TestSlots slots;
  DriveDeal d("partial");
  slots.attach(d.deal);
  // Must be set before the read, because the collateral age is counted from it. Only year and
  // month count: (2024 - 2023) * 12 + 3 - 9 = 6, although from the 15th to the 1st fewer than six
  // full months have passed.
  d.deal.hdr.deal_file_settle_date = 20230915;
  ASSERT_EQ(read_cdu(d, 20240301), 0) << d.msg();
  EXPECT_EQ(d.deal.coll.cdu_start_age, 6) << "September 2023 to March 2024: the collateral age";
  const cmo_cdu_frame &f = d.deal.hdr.cdu;
  EXPECT_EQ(f.partial, 1);
  // Stops the test before the list is indexed if the count is wrong. Groups 1 and 3 leave a gap,
  // so a list that was read as a range would show.
  ASSERT_EQ(f.n_partial_groups, 2);
  EXPECT_EQ(f.partial_groups[0], 1);
  EXPECT_EQ(f.partial_groups[1], 3);
  EXPECT_EQ(f.portfolio, 1);
  // The three dates differ in their day, so a value stored in the wrong field is noticed.
  EXPECT_EQ(f.asof_date, 20240325);
  EXPECT_EQ(f.asof_date2, 20240320);
  EXPECT_EQ(f.determination_date, 20240315);
  EXPECT_DOUBLE_EQ(f.cmo_cdu_variance, 12.5);
  EXPECT_EQ(f.cmo_cdu_variance_kind, CMO_CDU_VARIANCE_FLASH);
  EXPECT_EQ(f.max_tranche_pct_name, "A");
  EXPECT_DOUBLE_EQ(f.max_tranche_pct, 0.25);
  EXPECT_EQ(d.deal.clock.cdu_date, 20240301);
}

TEST(UpdateFrames, FrameErrors) {
  struct Case {
    const char *dir;
    int32_t month;
    const char *message;
    const char *reason;
  };
  // Each message is a fragment that must occur in the full text. Where a month is quoted as four
  // digits it is the yymm form: 20231201 appears as 2312, and the directory of 20240301 as 2403.
  const Case cases[] = {
      {"bad", 20240201, "incomplete ( no CDU variance line at the end)!", "no variance line"},
      {"bad", 20240301, "incomplete ( no CDU variance line at the end)!",
       "the variance line is not the last record"},
      {"asof", 20240301, "For deal DRIVEDEAL line ! AS OF 02/25/2024 CDU/CDA date conflicts with "
                         "directory 2403",
       "AS OF in another month"},
      {"partial", 20240401, "List of groups for PARTIAL CDU should be closed by GROUPS keyword in: ",
       "PARTIAL not closed"},
      {"partial", 20240501, "List of groups for PARTIAL CDU should have at least one group: ",
       "PARTIAL without groups"},
      {"cda", 20231201, "CM_POSITION_CDA: 2312 CDU not found in ", "month not in the CDA"},
      {"cdu", 20241301, "For deal DRIVEDEAL incorrect for CDU 20241301 ", "no such month"},
      {"none", 20240301, "For deal DRIVEDEAL CDU file ", "neither file nor collection"},
  };
  for (const Case &c : cases) {
    // Slots and deal are made anew for each case, so nothing that a refused frame left half read
    // can reach the next one.
    TestSlots slots;
    DriveDeal d(c.dir);
    slots.attach(d.deal);
    // Any non-zero value counts as a refusal here; the message below tells which check made it.
    EXPECT_NE(read_cdu(d, c.month), 0) << c.reason;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.reason << ": " << d.msg();
  }
}

TEST(UpdateFrames, CdaDatesAndHeader) {
  DriveDeal d("cda");
  struct Case {
    int32_t month;
    int32_t in_range;
  };
  // The collection holds 2401 (kind 3), 2402 and 2403: the earliest month taken is 2402.
  const Case cases[] = {{20240301, 1}, {20240201, 1}, {20240101, 0}, {20240401, 0}};
  // The range is reported even when the month asked for lies outside it. For 20240401 the result
  // is 0, yet latest and earliest are still 20240301 and 20240201. Starting both at -1 proves that
  // the call wrote them.
  for (const Case &c : cases) {
    int32_t latest = -1, earliest = -1;
    EXPECT_EQ(cm_get_cda_dates(&d.deal, c.month, &latest, &earliest), c.in_range) << c.month;
    EXPECT_EQ(latest, 20240301);
    EXPECT_EQ(earliest, 20240201);
  }
  DriveDeal none("none");
  int32_t latest = -1, earliest = -1;
  // Without a collection the call sets both dates to 0 and does not leave the caller's -1 in
  // place.
  EXPECT_EQ(cm_get_cda_dates(&none.deal, 20240301, &latest, &earliest), 0);
  EXPECT_EQ(latest, 0);
  EXPECT_EQ(earliest, 0);

  char buf[256];
  // The header is built in capitals whatever the case of the deal name, and 20081115 is cut to
  // 0811. The returned length is 5 for the mark and its space, 9 for the name, 1 for a space and 4
  // for the month, 19 in all.
  d.deal.deal_name = "DrIvEdEaL";
  EXPECT_EQ(cmo_build_cda_header(&d.deal, buf, 20081115), 19);
  EXPECT_STREQ(buf, "!CDA DRIVEDEAL 0811");
  EXPECT_TRUE(cm_is_cda_header(buf));
  // The mark has to end as a word: a further letter directly after !CDA makes the line something
  // else.
  EXPECT_FALSE(cm_is_cda_header("!CDAX 1"));
}

// A collection written by hand may carry any digits after the deal name: a header whose month is
// not four digits is no header, however long the digit run (the month must not overflow).
TEST(UpdateFrames, CdaHeadersWithLongDigitRunsAreNoHeaders) {
  // The collection is looked for in the history directory below cdu_dir, under the deal name in
  // small letters, so the test builds that layout in the temporary directory.
  const std::string dir = std::string(::testing::TempDir()) + "cda_long_digits/";
  ::mkdir(dir.c_str(), 0755);
  ::mkdir((dir + "history").c_str(), 0755);
  {
    // The stream lives in a block of its own so that it is flushed and closed before the
    // collection is read. The first long run is too large even for 64 bits; the second starts with
    // 2403, so reading just its first four digits would take it for a month.
    std::ofstream out(dir + "history/drivedeal.cda");
    out << "!CDA DRIVEDEAL 2402\n"
        << "!CDA DRIVEDEAL 99999999999999999999 KIND 1\n"
        << "!CDA DRIVEDEAL 240300000000000000000000\n"
        << "!CDA DRIVEDEAL 2403\n";
  }
  DriveDeal d("cda");
  // The deal's directory is exchanged using the same allocator and context for the release of the
  // old string and the copy of the new one. The new path keeps its closing slash.
  orvexsys_free(d.deal.cdu_dir, 0, &d.deal.ctx);
  d.deal.cdu_dir = orvexsys_cpymalloc(dir.c_str(), &d.deal.ctx);
  int32_t latest = -1, earliest = -1;
  // Only the two proper headers count, so the range is 2402 to 2403. The run of nines must neither
  // become the latest month nor stop the scan.
  EXPECT_EQ(cm_get_cda_dates(&d.deal, 20240301, &latest, &earliest), 1);
  EXPECT_EQ(latest, 20240301);
  EXPECT_EQ(earliest, 20240201);
}

namespace {

// Logs TRANCHE FACTOR records, the second-pass ones marked "3 ".
int factor_logger(cmop deal, int32_t rectype) {
  // The record has to be logged first: the mark is then put in front of the newest entry, which is
  // this record's own.
  record_logger(deal, rectype);
  if (deal->hdr.two_in_one_pass) drive_log().back().insert(0, "3 ");
  return 0;
}

// A TRANCHE_ADDLPMT_INFO handler that leaves cmo_two_in_one_cdu alone: the dispatcher clears
// it, so explicit additional payments still replace the derived ones.
int addlpmt_logger(cmop deal, int32_t rectype) { return record_logger(deal, rectype); }

// A CDU_END stage that asks for the two-in-one payments once more: they must not run again.
void cdu_end_repeats_pass(cmop deal) { cm_pars_cdu_two_in_one_addl_pmts(deal); }

// The store is indexed directly by yymm, so it is given its full size on first use, and yymm must
// be below CMO_CDU_SUP_INFO_MONTHS. Appending keeps the arrival order that the reparse test relies
// on.
void add_sup_info(cmop deal, int32_t yymm, int32_t ctrlno, const char *text) {
  auto &store = deal->hdr.v_cdu_sup_infos;
  if (store.empty()) store.resize(CMO_CDU_SUP_INFO_MONTHS);
  store[static_cast<size_t>(yymm)].push_back({ctrlno, text});
}

} // namespace

TEST(UpdateFrames, TwoInOneSecondPass) {
  struct Case {
    const char *dir;
    int32_t month;
    std::vector<std::string> expected;
    int8_t two_in_one;
    const char *reason;
  };
  // The value after each list is the mark left when the file is done: 2 where the second pass has
  // run, 0 where explicit additional payments cleared it, and 1 for an ordinary file.
  const Case cases[] = {
      {"twoinone", 20240301,
       {"TRANCHE FACTOR A 0.9", "TRANCHE FACTOR B 0.8", "TRANCHE CUSIP B 123",
        "TRANCHE FACTOR C 0.7", "3 TRANCHE FACTOR B 0.8", "3 TRANCHE FACTOR C 0.7"},
       2,
       "the section's factors are read again in mode 3, once although CDU_END asks again; the "
       "one before CDU_START: and the CUSIP record are not; the repeated AS OF line is passed "
       "over"},
      {"twoinone", 20240401,
       {"TRANCHE FACTOR B 0.8", "TRANCHE_ADDLPMT_INFO B 20240425 1.0"},
       0,
       "TRANCHE_ADDLPMT_INFO clears the mark (the dispatcher, not the handler): no second pass"},
      {"cdu", 20240301, {"TRANCHE FACTOR A 0.9", "TRANCHE FACTOR B 0.8"}, 1,
       "an ordinary update file has no second pass"},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    // Replaces the plain logger for factors, since only factor_logger makes a record of the second
    // pass distinguishable from the same record in the first.
    slots.table.record[CMO_RT_TRANCHE_FACTOR] = &factor_logger;
    slots.table.record[CMO_RT_TRANCHE_ADDLPMT_INFO] = &addlpmt_logger;
    slots.table.stage[CM_STAGE_CDU_END] = &cdu_end_repeats_pass;
    DriveDeal d(c.dir);
    slots.attach(d.deal);
    ASSERT_EQ(read_cdu(d, c.month), 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(records(), c.expected) << c.reason;
    EXPECT_EQ(d.deal.hdr.two_in_one_cdu, c.two_in_one) << c.reason;
    // The pass flag has to be back at 0 in every case, also after a second pass, or later records
    // would be handled as part of that pass.
    EXPECT_EQ(d.deal.hdr.two_in_one_pass, 0) << c.reason;
  }
}

TEST(UpdateFrames, TwoInOneRepeatedAsOfIsChecked) {
  TestSlots slots;
  DriveDeal d("twoinone");
  slots.attach(d.deal);
  // Passing over a repeated AS OF line does not exempt it from the month check: one dated in
  // another month still stops the read.
  EXPECT_NE(read_cdu(d, 20240501), 0);
  EXPECT_NE(d.msg().find("CDU/CDA date conflicts with directory 2405"), std::string::npos)
      << d.msg();
}

// The month's supplementary records above the file's CTRLNO are parsed as records of the file,
// after its own records and in arrival order; other months and lower numbers are not.
TEST(UpdateFrames, CduSupInfoReparse) {
  struct Case {
    const char *dir;
    std::vector<std::string> expected;
    const char *reason;
  };
  // The comparison with CTRLNO is strict, so with 77 in the file entry 77 is left out and 78 is
  // taken. With CTRLNO 5 entry 12 qualifies as well and stays behind 78, because entries are not
  // sorted by number.
  const Case cases[] = {
      {"cdu",
       {"TRANCHE FACTOR A 0.9", "TRANCHE FACTOR B 0.8", "TRANCHE CUSIP A 999",
        "TRANCHE FACTOR B 0.5"},
       "CTRLNO 77: entries 78 and 80 are parsed, 77 and 12 are not"},
      {"twoinone",
       {"TRANCHE FACTOR A 0.9", "TRANCHE FACTOR B 0.8", "TRANCHE CUSIP B 123",
        "TRANCHE FACTOR C 0.7", "TRANCHE CUSIP A 999", "TRANCHE CUSIP A 12",
        "TRANCHE FACTOR B 0.5", "3 TRANCHE FACTOR B 0.8", "3 TRANCHE FACTOR C 0.7"},
       "CTRLNO 5: 78, 12 and 80 are parsed, 4 is not; they come before the second pass and are "
       "not read again in mode 3"},
  };
  for (const Case &c : cases) {
    TestSlots slots;
    slots.table.record[CMO_RT_TRANCHE_FACTOR] = &factor_logger;
    DriveDeal d(c.dir);
    slots.attach(d.deal);
    add_sup_info(&d.deal, 2403, 77, " TRANCHE CUSIP A 777");
    add_sup_info(&d.deal, 2403, 78, " TRANCHE CUSIP A 999");
    add_sup_info(&d.deal, 2403, 12, " TRANCHE CUSIP A 12");
    // Written in small letters on purpose: the log shows it in capitals, like a record read from
    // the file.
    add_sup_info(&d.deal, 2403, 80, " tranche factor b 0.5");
    // The number is high enough for both files, so only its month, 2402, keeps this entry out.
    add_sup_info(&d.deal, 2402, 99, " TRANCHE CUSIP A 402");
    if (std::string(c.dir) == "twoinone") {
      // Entry 77 was added first, so begin() is that entry. It would exceed CTRLNO 5 and be
      // parsed; in its place comes number 4, which lies below.
      d.deal.hdr.v_cdu_sup_infos[2403].erase(d.deal.hdr.v_cdu_sup_infos[2403].begin());
      add_sup_info(&d.deal, 2403, 4, " TRANCHE CUSIP A 4");
    }
    ASSERT_EQ(read_cdu(d, 20240301), 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(records(), c.expected) << c.reason;
  }
}

// CDU VARIANCE by itself: the amount, a kind given as a whole word, or the kind kept.
TEST(UpdateFrames, VarianceRecord) {
  struct Case {
    const char *text;
    double amount;
    int8_t kind;
    const char *reason;
  } cases[] = {
      {" 0", 0.0, CMO_CDU_VARIANCE_FLASH, "no kind: the previous kind stays"},
      {" 12.5 FLASH", 12.5, CMO_CDU_VARIANCE_FLASH, "FLASH is kind 2"},
      {" 3 NOTIONAL", 3.0, CMO_CDU_VARIANCE_NOTIONAL, "NOTIONAL is kind 3"},
      {" 1 EECOL", 1.0, CMO_CDU_VARIANCE_EECOL, "the last kind"},
      {" 1 NOTIONALS", 1.0, CMO_CDU_VARIANCE_FLASH, "a longer word is no kind"},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    // The kind is set beforehand so that a text without a valid kind can be seen to leave it
    // alone: both " 0" and " 1 NOTIONALS" must end with FLASH.
    d.deal.hdr.cdu.cmo_cdu_variance_kind = CMO_CDU_VARIANCE_FLASH;
    ASSERT_EQ(d.parse(&cm_pars_cdu_variance, c.text), 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(d.deal.hdr.cdu.cmo_cdu_variance, c.amount) << c.reason;
    EXPECT_EQ(d.deal.hdr.cdu.cmo_cdu_variance_kind, c.kind) << c.reason;
  }
}

// An update file's start frees the COMMON_ASSET_VALUES template with its loan data: it serves
// the deal file's assets only (ASan sees the release).
TEST(UpdateFrames, StartFreesTheCommonAssetTemplate) {
  TestSlots slots;
  DriveDeal d("cdu");
  slots.attach(d.deal);
  pool *common = cm_new_pip(&d.deal);
  // Gives the template loan data of its own, so freeing it has to release the attached entry too
  // and not just the pool.
  cmo_addto_pi_loandata_ext_list(&d.deal, common, "REGION")->ld.ld_value = 1.0;
  d.deal.coll.common_asset_pip = common;
  ASSERT_EQ(read_cdu(d, 20240301), 0) << d.msg();
  // The pointer must be cleared along with the release, or later code would find a template that
  // no longer exists.
  EXPECT_EQ(d.deal.coll.common_asset_pip, nullptr);
  // The start of the update file takes only the template; the table and the hash of loan-data
  // names are still there and are released by the test.
  cmo_free_loandata_table(&d.deal);
  Orvexsys_free_hash_table(&d.deal.loandata_names, &d.deal.ctx);
}
