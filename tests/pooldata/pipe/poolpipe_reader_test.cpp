// The pool-pipe reader: opening and its refusals, reading pool by pool in the three modes, the
// deal-name and alternate-id filters, one record per pool, and freeing chains of readers.
#include "pooldata/pipe/poolpipe_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pooldata/pipe/poolpipe_files.h"

namespace {

// A pool's later records overwrite the value, so where ORIGBAL numbers the rows this tells which
// row was converted last.
double origbal(const PpReader &rd) { return rd.r()->origbal; }

// Each case writes a file with a format and no rows, since field names are judged at opening,
// before a record is read.
TEST(PoolpipeOpen, RefusesBadFieldNamesWithTheFirstFaultsMessage) {
  // These names sit exactly on the limits, 40 characters for loan data and 100 for loan values.
  // The cases append one more letter to step over them.
  const std::string ld40(40, 'X'), lv100(100, 'V');
  struct Case {
    std::vector<std::string> extra; // fields beside POOLNUM (or in its place)
    bool with_poolnum;
    std::string message;            // empty: the file opens
    const char *why;
  };
  // The row with two bad names also leaves out POOLNUM and still expects the loan-data message.
  // That fixes the order of the checks: loan data comes before both loan values and the missing
  // POOLNUM.
  const std::vector<Case> cases = {
      {{}, true, "", "POOLNUM alone"},
      {{"ORIGBAL"}, false, "ERROR: POOLNUM field missing in override file", "no POOLNUM"},
      {{"@LD_" + ld40}, true, "", "40 characters after @LD_"},
      {{"@LD_" + ld40 + "Y"}, true, "ERROR: LOANDATA field name too long (@LD_" + ld40 + "Y)\n",
       "41 characters after @LD_"},
      {{"@LDX_" + ld40}, true, "", "40 characters after @LDX_"},
      {{"@LDX_" + ld40 + "Y"}, true, "ERROR: LOANDATA field name too long (@LDX_" + ld40 + "Y)\n",
       "41 characters after @LDX_"},
      {{"@LV_" + lv100}, true, "", "100 characters after @LV_"},
      {{"@LV_" + lv100 + "W"}, true, "ERROR: LOANVAL field name too long (@LV_" + lv100 + "W)\n",
       "101 characters after @LV_"},
      {{"@LV_" + lv100 + "W", "@LD_" + ld40 + "Y"}, false,
       "ERROR: LOANDATA field name too long (@LD_" + ld40 + "Y)\n",
       "the loan-data check runs first, whatever the field order"},
      {{"SERVICER_ISSUER_NAME", "WB_CURVAL"}, true, "", "keywords no conversion reads"},
      {{"WB_EXPENSE_NAME"}, true,
       "ERROR: POOLPIPE field WB_EXPENSE_NAME pp_dpp_to_rpi is not supported yet\n",
       "a field group whose conversion is not built"},
      {{"ARMFLAG", "MARGIN", "ARM_STAGE_START_MO"}, true, "", "the ARM fields"},
  };
  TempDir dir("pp45_open_names");
  for (const Case &c : cases) {
    std::vector<PpField> fields;
    if (c.with_poolnum) fields.push_back({"POOLNUM", "CHAR", 8});
    for (const std::string &name : c.extra) fields.push_back({name, "CHAR", 8});
    const std::string path = dir.put("f.pp", pp_file_text(fields, {}));
    PpReader rd(path);
    // A null reader still goes through the PpReader destructor, which relies on pp_free_poolpipe
    // accepting a pointer to null.
    if (c.message.empty()) {
      EXPECT_NE(rd.pp, nullptr) << c.why << "\n" << rd.msgs.all();
      continue;
    }
    EXPECT_EQ(rd.pp, nullptr) << c.why;
    // Comparing the whole list also proves that the opening stops at the first fault, because a
    // second message would make the vectors differ.
    EXPECT_EQ(rd.msgs.seen, std::vector<std::string>{c.message}) << c.why;
    // Without a hook the same refusal is silent.
    EXPECT_EQ(pp_init_poolpipe(path.c_str(), nullptr, nullptr, nullptr), nullptr) << c.why;
  }
}

TEST(PoolpipeOpen, MissingFileAndUnreadableFormatGiveNull) {
  PpMessages msgs;
  // The sink is passed here so that silence can be told apart from a hook that was not installed.
  EXPECT_EQ(pp_init_poolpipe("/nonexistent/pools.pp", nullptr, PpMessages::hook, &msgs), nullptr);
  EXPECT_TRUE(msgs.seen.empty()) << "an inaccessible file is refused without a message";
  TempDir dir("pp45_open_bad");
  const std::string path = dir.put("bad.pp", "no format here\n");
  PpReader rd(path);
  EXPECT_EQ(rd.pp, nullptr);
  EXPECT_FALSE(rd.msgs.seen.empty()) << "the datapipe reports through the reader's hook";
}

// The three sources of the format read the same records.
TEST(PoolpipeOpen, FormatFromFileTextOrHead) {
  // ORIGBAL is the second field, so the mapping checked below has a column other than 0 to find.
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"ORIGBAL", "FLOAT", 10}};
  TempDir dir("pp45_open_fmt");
  const std::string fmt = pp_format_text(fields);
  // The bare file holds rows alone. It can be read only when the format comes from the separate
  // file or from the text argument.
  const std::string bare = dir.put("bare.pp", pp_rows_text({"P1|7", "P2|8"}));
  const std::string fmt_file = dir.put("pools.fmt", fmt);
  const std::string headed = dir.put("headed.pp", pp_file_text(fields, {"P1|7", "P2|8"}));
  PpReader by_file(bare, nullptr, fmt_file.c_str());
  PpReader by_text(bare, fmt.c_str());
  PpReader by_head(headed);
  for (PpReader *rd : {&by_file, &by_text, &by_head}) {
    ASSERT_NE(rd->pp, nullptr) << rd->msgs.all();
    // Asking for the second row makes all three readers use POOLNUM as a search key, which shows
    // that the format was understood and not merely accepted.
    std::string n = "P2";
    ASSERT_EQ(rd->read(PP_READ_BY_NUMBER, n), 0);
    EXPECT_EQ(rd->r()->origbal, 8);
    // fldno is indexed by keyword code and holds the field's column in the file, counted from 0,
    // or -1 when the file has no such field.
    EXPECT_EQ(rd->pp->fldno[PP_KW_POOLNUM], 0);
    EXPECT_EQ(rd->pp->fldno[8], 1) << "ORIGBAL, keyword code 8";
    EXPECT_EQ(rd->pp->fldno[9], -1) << "ORIGWAC is not in the file";
  }
}

TEST(PoolpipeRead, NextPoolTakesConsecutiveRecords) {
  PpReader rd(pp_fixture("pools.pp"));
  ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
  struct Step {
    const char *number;
    int records; // loan-data records = records of the pool
  };
  // The rows of A001 must be merged into one pool and the reading must stop before A002, so the
  // record counts 3, 1 and 2 check the pool's borders as well as its number.
  for (const Step &s : {Step{"A001", 3}, Step{"A002", 1}, Step{"A003", 2}}) {
    std::string n;
    ASSERT_EQ(rd.read(PP_READ_NEXT, n), 0) << s.number;
    EXPECT_EQ(n, s.number);
    EXPECT_STREQ(rd.r()->poolnum, s.number);
    EXPECT_EQ(loandata_count(rd.r()), s.records) << s.number;
  }
  // The file is now at its end. The buffer starts with a text that is no pool number, so that any
  // write to it would show.
  std::string n = "untouched";
  EXPECT_EQ(rd.read(PP_READ_NEXT, n), 1);
  EXPECT_EQ(n, "untouched") << "a read that finds no pool leaves the buffer";
  EXPECT_STREQ(rd.r()->poolnum, "A003") << "and the record keeps the last pool";
  // Mode 0 needs no key, so a null buffer of size 0 is accepted and the result is still the plain
  // end of data.
  EXPECT_EQ(pp_read_one_pool(rd.pp, nullptr, 0, PP_READ_NEXT), 1);
}

TEST(PoolpipeRead, ByNumberReadsThatPoolAndStopsAtTheNext) {
  PpReader rd(pp_fixture("pools.pp"));
  ASSERT_NE(rd.pp, nullptr);
  // Mode 0 first, so that the datapipe's value array has gone to the loan data and the keyed
  // search has to make a fresh one.
  ASSERT_EQ(rd.next(), 0);
  std::string n = "A002";
  ASSERT_EQ(rd.read(PP_READ_BY_NUMBER, n), 0);
  EXPECT_EQ(n, "A002");
  EXPECT_STREQ(rd.r()->poolnum, "A002");
  EXPECT_EQ(loandata_count(rd.r()), 1);
  // To know that A002 has ended, the reader must have met the first record of A003. This read
  // shows that the record was kept for the next call and not lost.
  ASSERT_EQ(rd.next(), 0);
  EXPECT_STREQ(rd.r()->poolnum, "A003") << "the datapipe stood at the next pool's first record";
  n = "A001";
  ASSERT_EQ(rd.read(PP_READ_BY_NUMBER, n), 0) << "a search starts from the file's head";
  EXPECT_EQ(loandata_count(rd.r()), 3);
  // A number that is absent from the file gives 1 and leaves the earlier pool, A001, in the
  // record.
  n = "A009";
  EXPECT_EQ(rd.read(PP_READ_BY_NUMBER, n), 1);
  EXPECT_STREQ(rd.r()->poolnum, "A001");
  EXPECT_EQ(pp_read_one_pool(rd.pp, nullptr, 0, PP_READ_BY_NUMBER), 1) << "no number to seek";
  EXPECT_EQ(pp_read_one_pool(rd.pp, nullptr, 0, 3), 1) << "an unknown mode";
  EXPECT_TRUE(rd.msgs.seen.empty()) << rd.msgs.all();
}

// deals.pp: B001 ALPHA1 ID1 (1); B002 ALPHA1 ID1 (2), BETA22 ID1 (3), BETA22 ID2 (4),
// ALPHA1 ID1 (5); B003 BETA22 ID1 (6). ORIGBAL tells the records apart.
TEST(PoolpipeRead, FiltersChooseTheFirstRecordAndEndThePool) {
  // For each filter setting, one keyed read of B002 is followed by a probe read that finds out
  // where the datapipe was left.
  struct Case {
    const char *deal;
    const char *prefix;
    const char *alt;
    double first;   // ORIGBAL of the pool's first record
    double last;    // ORIGBAL after its last record
    int records;
    double next;    // ORIGBAL of the record a following mode-0 read takes first
    const char *why;
  };
  // In the BETA22 row, record 2 is skipped, 3 and 4 are taken, and 5 (ALPHA1) ends the pool
  // although its number is still B002. The probe must then find 5. With ALPHA1 and the prefix BET,
  // records 2 to 5 all match and the probe finds 6.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 2, 5, 4, 6, "no filter: every B002 record"},
      {"BETA22", nullptr, nullptr, 3, 4, 2, 5,
       "records of another deal are passed over; the first that does not match ends the pool"},
      {"ALPHA1", nullptr, nullptr, 2, 2, 1, 3, "the second record is of another deal"},
      {"ALPHA1", "BET", nullptr, 2, 5, 4, 6, "a deal name that begins with the prefix matches"},
      {nullptr, "BET", nullptr, 2, 5, 4, 6, "the prefix alone does not filter"},
      {nullptr, nullptr, "ID2", 4, 4, 1, 5, "the alternate id chooses and ends as the deal does"},
      {"BETA22", nullptr, "ID1", 3, 3, 1, 4, "both filters must pass"},
  };
  // The post-record hook notes the pool's first ORIGBAL and counts its records.
  struct Seen : PpMessages {
    int records = 0;
    double first = 0;
  };
  for (const Case &c : cases) {
    Seen seen;
    // The same object serves both hooks through msg_arg: the message hook uses its PpMessages
    // part, the record hook the counters.
    poolpipe *pp = pp_init_poolpipe(pp_fixture("deals.pp").c_str(), nullptr, PpMessages::hook, &seen);
    ASSERT_NE(pp, nullptr) << seen.all();
    pp->dealname_filter = c.deal;
    pp->dealname_prefix = c.prefix;
    pp->alternate_id_filter = c.alt;
    // The hook is a plain function pointer, so the lambda may capture nothing and has to reach its
    // counters through msg_arg.
    pp->post_record_fcn = [](poolpipe *p, int32_t continuation) {
      auto *s = static_cast<Seen *>(p->msg_arg);
      // The flag is 0 on a pool's first record. By the time the read returns, later records have
      // replaced ORIGBAL, so the first value must be noted here.
      if (!continuation) s->first = p->rpi->origbal;
      ++s->records;
    };
    char number[8] = "B002";
    ASSERT_EQ(pp_read_one_pool(pp, number, sizeof number, PP_READ_BY_NUMBER), 0) << c.why;
    EXPECT_STREQ(number, "B002");
    EXPECT_EQ(seen.first, c.first) << c.why;
    EXPECT_EQ(seen.records, c.records) << c.why;
    EXPECT_EQ(pp->rpi->origbal, c.last) << c.why;
    // The hook and the filters are removed before the probe, so that the probe neither changes the
    // counts nor passes over a record.
    pp->post_record_fcn = nullptr;
    pp->dealname_filter = pp->dealname_prefix = pp->alternate_id_filter = nullptr;
    // Without this the probe would run on to the pool's end. In the ALPHA1 case it would start at
    // record 3 but report 5.
    pp->one_rec_per_pool = 1;
    ASSERT_EQ(pp_read_one_pool(pp, nullptr, 0, PP_READ_NEXT), 0) << c.why;
    EXPECT_EQ(pp->rpi->origbal, c.next) << c.why << ": the datapipe stood at the record that ended the pool";
    EXPECT_TRUE(seen.seen.empty()) << seen.all();
    pp_free_poolpipe(&pp);
  }
}

TEST(PoolpipeRead, FilteredSearchWithNoMatchFindsNoPool) {
  PpReader rd(pp_fixture("deals.pp"));
  ASSERT_NE(rd.pp, nullptr);
  rd.pp->dealname_filter = "GAMMA";
  std::string n = "B002";
  EXPECT_EQ(rd.read(PP_READ_BY_NUMBER, n), 1);
  // Nothing was converted since the opening, so the number is still null. A record skipped by the
  // filter must not leave traces in it.
  EXPECT_EQ(rd.r()->poolnum, nullptr) << "the record is unchanged";
}

TEST(PoolpipeRead, AtOrAfterTakesTheFollowingPool) {
  PpReader rd(pp_fixture("deals.pp"));
  ASSERT_NE(rd.pp, nullptr);
  // The filter does not choose the first record in this mode, but it still ends the pool.
  rd.pp->dealname_filter = "BETA22";
  // B0015 sorts after B001 and before B002, so no pool equals it and the search has to settle on
  // the following one.
  std::string n = "B0015";
  ASSERT_EQ(rd.read(PP_READ_AT_OR_AFTER, n), 0);
  EXPECT_EQ(n, "B002") << "the number read goes to the buffer";
  EXPECT_EQ(origbal(rd), 4) << "records 2 (ALPHA1), 3 and 4 (BETA22); record 5 (ALPHA1) ends it";
  rd.pp->dealname_filter = nullptr;
  n = "B003";
  ASSERT_EQ(rd.read(PP_READ_AT_OR_AFTER, n), 0) << "an equal number is taken";
  EXPECT_EQ(origbal(rd), 6);
  // C sorts after all the B numbers, so the search runs through the file without a match.
  n = "C";
  EXPECT_EQ(rd.read(PP_READ_AT_OR_AFTER, n), 1);
  EXPECT_EQ(rd.next(), 1) << "a failed search leaves the datapipe at its end";
}

TEST(PoolpipeRead, CallerBufferGetsTheNumberCutToItsSize) {
  PpReader rd(pp_fixture("pools.pp"));
  ASSERT_NE(rd.pp, nullptr);
  // The array starts without a terminating zero, so the comparison below also shows that the
  // reader writes one: three bytes hold two characters and the zero.
  char small[3] = {'x', 'x', 'x'};
  ASSERT_EQ(pp_read_one_pool(rd.pp, small, sizeof small, PP_READ_NEXT), 0);
  EXPECT_STREQ(small, "A0");
  EXPECT_EQ(loandata_count(rd.r()), 3) << "the pool still ends by its whole number";
}

TEST(PoolpipeRead, OneRecordPerPoolAndEmptyNumbers) {
  TempDir dir("pp45_read_single");
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"ORIGBAL", "FLOAT", 10}};
  // The two P1 rows test joining by an equal number. The two rows with an empty number are equal
  // as well but must not be joined.
  const std::string path = dir.put("p.pp", pp_file_text(fields, {"P1|1", "P1|2", "|3", "|4"}));
  {
    PpReader rd(path);
    ASSERT_NE(rd.pp, nullptr);
    // With this flag set the reader does not compare numbers at all and returns after a single
    // record.
    rd.pp->one_rec_per_pool = 1;
    ASSERT_EQ(rd.next(), 0);
    EXPECT_EQ(origbal(rd), 1);
    ASSERT_EQ(rd.next(), 0);
    EXPECT_EQ(origbal(rd), 2) << "the second record of P1 is a pool of its own";
  }
  // A second reader starts again at the file's head with the flag left unset, so both P1 rows now
  // make one pool and ORIGBAL ends at 2.
  PpReader rd(path);
  ASSERT_NE(rd.pp, nullptr);
  ASSERT_EQ(rd.next(), 0);
  EXPECT_EQ(origbal(rd), 2);
  for (double expected : {3.0, 4.0}) {
    // The buffer starts non-empty to show that an empty number is written to it, unlike a read
    // that finds no pool.
    std::string n = "x";
    ASSERT_EQ(rd.read(PP_READ_NEXT, n), 0);
    EXPECT_EQ(n, "") << "a record with an empty number is a pool by itself";
    EXPECT_EQ(origbal(rd), expected);
    EXPECT_EQ(rd.r()->poolnum, nullptr);
  }
  EXPECT_EQ(rd.next(), 1);
}

// A CHAR field of length 1 is held as a single character and not as a string. The search key is
// set as a string, so the kinds clash.
TEST(PoolpipeRead, KeyedSearchNeedsAStringPoolnum) {
  TempDir dir("pp45_read_charkey");
  const std::string path =
      dir.put("c.pp", pp_file_text({{"POOLNUM", "CHAR", 1}, {"ORIGBAL", "FLOAT", 10}}, {"A|1", "B|2"}));
  PpReader rd(path);
  ASSERT_NE(rd.pp, nullptr);
  std::string n = "B";
  EXPECT_EQ(rd.read(PP_READ_BY_NUMBER, n), 1);
  EXPECT_TRUE(rd.msgs.has("ERROR: DP_SET_DATAVAL: data type mismatch")) << rd.msgs.all();
  // The refused search used up no record, so the next read still gets the first pool, A, and not
  // the B left in the buffer.
  ASSERT_EQ(rd.read(PP_READ_NEXT, n), 0) << "a one-character number reads as a text";
  EXPECT_EQ(n, "A");
  EXPECT_EQ(origbal(rd), 1);
}

TEST(PoolpipeFree, FreesTheChainAndClearsThePointer) {
  poolpipe *first = pp_init_poolpipe(pp_fixture("pools.pp").c_str(), nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  // The second reader now belongs to the first through next, and the single free call below must
  // release both.
  first->next = pp_init_poolpipe(pp_fixture("deals.pp").c_str(), nullptr, nullptr, nullptr);
  ASSERT_NE(first->next, nullptr);
  // Both readers load a pool first, so that their records hold texts of their own to release when
  // the chain is freed.
  ASSERT_EQ(pp_read_one_pool(first, nullptr, 0, PP_READ_NEXT), 0);
  ASSERT_EQ(pp_read_one_pool(first->next, nullptr, 0, PP_READ_NEXT), 0);
  pp_free_poolpipe(&first);
  EXPECT_EQ(first, nullptr);
  // The call above set the pointer to null, so a repeated call finds nothing to free. A null
  // address is accepted too.
  pp_free_poolpipe(&first);
  pp_free_poolpipe(nullptr);
}

} // namespace
