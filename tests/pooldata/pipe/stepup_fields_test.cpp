// The step-up and component groups of the record conversion: steps added by a term or a date,
// components by a component number, new elements and records at their missing markers, and
// both groups read whatever the ARM flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pooldata/pipe/field_rows.h"
#include "pooldata/pipe/poolpipe_files.h"

namespace {

// Records with the same pool number in a row are read as one: a single next() gathers the four P1
// rows, and each row with a term or a date appends one entry to the parallel step arrays.
TEST(PoolpipeStepupFields, ATermOrADateAddsAStep) {
  TempDir dir("pp45_stepup");
  // The rate value is a text: a record that adds no step must not read it.
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},
                                       {"ARMFLAG", "INT", 4},
                                       {"STEPUP_RATE_TERM", "INT", 4},
                                       {"STEPUP_RATE_DATE", "YYYYMMDD", 8},
                                       {"STEPUP_RATE_VALUE", "FLOAT", 8},
                                       {"STEPUP_RATE_WAC_VALUE", "FLOAT", 8}};
  // Row 1 has term 0, which counts as a term, so it gives the first step. Row 2 has neither term
  // nor date, so its 6.0 is dropped. Row 3 gives a step by its date alone and row 4 by its term
  // 24. P2 has no step at all.
  const std::string path = dir.put(
      "s.pp", pp_file_text(fields, {"P1|0|0||5.0|5.5", "P1||||6.0|", "P1|||20070101||6.5",
                                    "P1||24||7.0|7.5", "P2|0||||"}));
  PpReader rd(path);
  ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
  ASSERT_EQ(rd.next(), 0);
  // The pointer belongs to the reader's current record, so everything is checked through it before
  // the second next() moves on to P2.
  const rpi_stepup_info *s = rd.r()->stepup_info;
  ASSERT_NE(s, nullptr) << "collected with ARMFLAG 0";
  ASSERT_EQ(s->n_steps, 3) << "a value without a term or date adds no step";
  // The missing markers differ by field: a blank term becomes DP_NA_INT and a blank value
  // DP_NA_DBL, but a blank date becomes 0.
  const struct {
    int32_t term, date;
    double value, wac;
  } expected[] = {{0, 0, 5.0, 5.5}, {DP_NA_INT, 20070101, DP_NA_DBL, 6.5}, {24, 0, 7.0, 7.5}};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s->stepup_rate_term[i], expected[i].term) << i;
    EXPECT_EQ(s->stepup_rate_date[i], expected[i].date) << i;
    EXPECT_EQ(s->stepup_rate_value[i], expected[i].value) << i;
    EXPECT_EQ(s->stepup_rate_wac_value[i], expected[i].wac) << i;
  }
  ASSERT_EQ(rd.next(), 0);
  EXPECT_EQ(rd.r()->stepup_info, nullptr) << "a pool without steps";
  EXPECT_EQ(rd.msgs.all(), "");
}

TEST(PoolpipeStepupFields, AComponentNumberAddsAComponent) {
  TempDir dir("pp45_armc");
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},     {"COMPNUM", "CHAR", 30},
                                       {"COMPPCT", "FLOAT", 8},     {"COMPCOUPON", "FLOAT", 8},
                                       {"COMPRESETDATE", "YYYYMMDD", 8}, {"COMPINTEASER", "INT", 4}};
  // Row 2 has no component number, so its 60 and 6.0 must not reach any component. Row 3 repeats
  // C1 and still makes a component of its own instead of updating the first. The last number has
  // 24 characters and fits the file's field of 30, so the cut to 20 comes from the conversion.
  const std::string path = dir.put(
      "c.pp", pp_file_text(fields, {"P1|C1|40|5.0|20060101|1", "P1||60|6.0||",
                                    "P1|C1|60|||", "P1|COMPONENT_NUMBER_OF_25CH|10|||"}));
  PpReader rd(path);
  ASSERT_NE(rd.pp, nullptr) << rd.msgs.all();
  ASSERT_EQ(rd.next(), 0);
  std::vector<const rpi_armc *> c;
  for (const rpi_armc *k = rd.r()->armc_list; k; k = k->next) c.push_back(k);
  // This check is fatal because the lines below index three entries, in the order of the rows.
  ASSERT_EQ(c.size(), 3u) << "no number, no component; the same number twice, two";
  EXPECT_STREQ(c[0]->compnum, "C1");
  EXPECT_EQ(c[0]->compresetdate, 20060101);
  EXPECT_EQ(c[0]->compinteaser, 1);
  EXPECT_STREQ(c[1]->compnum, "C1");
  EXPECT_EQ(c[1]->comppct, 60);
  EXPECT_EQ(c[1]->compcoupon, DP_NA_DBL) << "missing on a continuation's component too";
  EXPECT_EQ(c[1]->compresetdate, 0);
  EXPECT_EQ(c[1]->compinteaser, DP_NA_INT);
  EXPECT_STREQ(c[2]->compnum, "COMPONENT_NUMBER_OF_") << "cut to 20";
}

} // namespace
