// The ARM group of the record conversion: the flag that switches the group off, the base stage
// and the appended stages of a pool's records, their defaults and zero fills, cut texts and
// replaced formulas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pooldata/pipe/field_rows.h"
#include "pooldata/pipe/poolpipe_files.h"

namespace {

// The vector holds pointers into the pool's own list and no copies, so it has to be built again
// after the reader moves to another pool.
std::vector<const rpi_arm *> stages(const rpi *r) {
  std::vector<const rpi_arm *> out;
  for (const rpi_arm *a = r->arm_list; a; a = a->next) out.push_back(a);
  return out;
}

// The rows in the tests give their values in this order, separated by bars. The text columns are
// declared wider than the stored fields, so the cuts to 20, 24 and 4 characters happen in the
// conversion and not in the file.
const std::vector<PpField> kArmFields = {
    {"POOLNUM", "CHAR", 8},        {"ARMFLAG", "INT", 4},         {"ARM_STAGE_START_MO", "INT", 4},
    {"MARGIN", "FLOAT", 8},        {"RESETPER", "INT", 4},        {"NEXTRESETDATE", "YYYYMMDD", 8},
    {"MARGIN_FORMULA", "CHAR", 30}, {"INDEXNAME", "CHAR", 30},    {"INDEXSUBNAME", "CHAR", 30},
    {"FNMARM_SUBTYPE", "CHAR", 8}};

// P1 has four records. The first has start month 0 and fills the base stage; the other three have
// a start month other than 0, and each adds a stage at the end, a negative month included. The
// months need not ascend, as 12, -3, 24 shows.
TEST(PoolpipeArmFields, StagesFollowTheStartMonthsOfThePoolsRecords) {
  TempDir dir("pp45_arm_stages");
  const std::string path = dir.put(
      "a.pp", pp_file_text(kArmFields, {"P1|1|0|2.25|12|20250101|MARGIN+1|CMT_1YR_AND_A_LONG_NAME|"
                                        "SUBNAME_OF_TWENTY_FIVE_CH|ABCDEF",
                                        "P1||12|2.5||||||", "P1||-3|||||||", "P1||24|2.75|6|||||",
                                        "P2|1||||||||", "P2|||3.0|||MARGIN+2|||"}));
  PpReader rd(path);
  ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
  ASSERT_EQ(rd.next(), 0);
  std::vector<const rpi_arm *> s = stages(rd.r());
  ASSERT_EQ(s.size(), 4u) << "start months 12, -3 and 24 each append a stage";
  EXPECT_EQ(s[0]->arm_stage_start_mo, 0) << "a start month of 0 is stored";
  EXPECT_EQ(s[1]->arm_stage_start_mo, 12);
  EXPECT_EQ(s[2]->arm_stage_start_mo, -3);
  EXPECT_EQ(s[3]->arm_stage_start_mo, 24);
  EXPECT_DOUBLE_EQ(s[0]->margin, 2.25);
  EXPECT_EQ(s[0]->resetper, 12);
  EXPECT_EQ(s[0]->nextresetdate, 20250101);
  EXPECT_STREQ(s[0]->margin_formula, "MARGIN+1");
  EXPECT_STREQ(s[0]->indexname, "CMT_1YR_AND_A_LONG_N") << "cut to 20";
  EXPECT_STREQ(s[0]->indexsubname, "SUBNAME_OF_TWENTY_FIVE_C") << "cut to 24";
  EXPECT_STREQ(s[0]->fnmarm_subtype, "ABCD") << "cut to 4";
  EXPECT_EQ(s[0]->lifecap, DP_NA_DBL) << "the first record's defaults";
  EXPECT_EQ(s[0]->recastper, DP_NA_INT);
  // An appended stage holds zeros where its record gives nothing.
  EXPECT_DOUBLE_EQ(s[1]->margin, 2.5);
  EXPECT_EQ(s[1]->resetper, 0);
  EXPECT_EQ(s[1]->lifecap, 0.0);
  // The formula is a pointer, so one that was not given is null, while the index name is an empty
  // text inside the stage.
  EXPECT_EQ(s[1]->margin_formula, nullptr);
  EXPECT_STREQ(s[1]->indexname, "");
  EXPECT_EQ(s[3]->resetper, 6);

  // Pool P2: a record without a start month updates the base stage only.
  ASSERT_EQ(rd.next(), 0);
  // The earlier pointers belonged to P1, so the stages are collected anew for P2.
  s = stages(rd.r());
  ASSERT_EQ(s.size(), 1u);
  // The missing marker is not taken for a start month, although it is not 0: neither record of P2
  // appends a stage. The margin and the formula of the second record go into the base stage.
  EXPECT_EQ(s[0]->arm_stage_start_mo, DP_NA_INT);
  EXPECT_DOUBLE_EQ(s[0]->margin, 3.0);
  EXPECT_STREQ(s[0]->margin_formula, "MARGIN+2");
  EXPECT_EQ(s[0]->resetper, DP_NA_INT) << "defaults stay where no record gave a value";
  EXPECT_EQ(rd.msgs.all(), "");
}

// The first three records build a base stage and two more, for months 12 and 24. The fourth has no
// start month: its margin of 2.1 replaces the 2.0 of the base stage, and the two appended stages
// go.
TEST(PoolpipeArmFields, AStartlessRecordCutsTheListBackToTheBaseStage) {
  TempDir dir("pp45_arm_cut");
  const std::string path = dir.put(
      "a.pp", pp_file_text(kArmFields, {"P1|1|0|2.0||||||", "P1||12|2.5||||||",
                                        "P1||24|2.75||||||", "P1|||2.1||0|NEW|||"}));
  PpReader rd(path);
  ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
  ASSERT_EQ(rd.next(), 0);
  const std::vector<const rpi_arm *> s = stages(rd.r());
  ASSERT_EQ(s.size(), 1u) << "the appended stages were released";
  EXPECT_DOUBLE_EQ(s[0]->margin, 2.1);
  EXPECT_EQ(s[0]->nextresetdate, 0) << "a date of 0 stores nothing";
  EXPECT_STREQ(s[0]->margin_formula, "NEW");
}

// The flag of 0 from P1's first record stays in force when the second leaves it blank, so neither
// X nor Y is read as a margin.
TEST(PoolpipeArmFields, AFlagOfZeroSkipsTheGroupOnLaterRecordsToo) {
  TempDir dir("pp45_arm_flag");
  // The margin is given as a text: were the group read, the mismatch would be reported.
  const std::vector<PpField> fields = {
      {"POOLNUM", "CHAR", 8}, {"ARMFLAG", "INT", 4}, {"MARGIN", "CHAR", 8}};
  const std::string path = dir.put("a.pp", pp_file_text(fields, {"P1|0|X", "P1||Y", "P2||Z"}));
  PpReader rd(path);
  ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
  ASSERT_EQ(rd.next(), 0);
  EXPECT_EQ(rd.r()->armflag, 0);
  EXPECT_EQ(rd.r()->arm_list, nullptr);
  EXPECT_TRUE(rd.msgs.seen.empty()) << rd.msgs.all();
  // A pool without the flag reads the group: the missing marker is not 0.
  ASSERT_EQ(rd.next(), 0);
  EXPECT_EQ(rd.r()->armflag, DP_NA_INT);
  ASSERT_NE(rd.r()->arm_list, nullptr);
  EXPECT_EQ(rd.r()->arm_list->next, nullptr);
  EXPECT_EQ(rd.r()->arm_list->margin, DP_NA_DBL);
  // The single message belongs to P2, whose margin was read. P1 would have added two more had its
  // group not been skipped.
  EXPECT_EQ(rd.msgs.seen, std::vector<std::string>{"ERROR: DP_GET_DATAVAL: data type mismatch"});
}

TEST(PoolpipeArmFields, AMismatchedStartMonthIsReportedByBothReads) {
  TempDir dir("pp45_arm_start_kind");
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"ARM_STAGE_START_MO", "CHAR", 4}};
  const std::string path = dir.put("a.pp", pp_file_text(fields, {"P1|12"}));
  PpReader rd(path);
  ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
  ASSERT_EQ(rd.next(), 0);
  ASSERT_NE(rd.r()->arm_list, nullptr);
  // The text 12 is not converted to a number. A column of the wrong kind counts as missing, so the
  // base stage keeps its marker.
  EXPECT_EQ(rd.r()->arm_list->arm_stage_start_mo, DP_NA_INT);
  // One record gives two messages because the start month is looked up twice while it is
  // converted.
  EXPECT_EQ(rd.msgs.seen, std::vector<std::string>(2, "ERROR: DP_GET_DATAVAL: data type mismatch"));
}

} // namespace
