// The ARM stages of POOLPIPE pools in the connection's ARM entries: stages by start month, reset
// floors and flags, reset dates as months, the teaser and initial reset period, unknown index
// names, the next stage, formula texts, and the ARM flag's rule in the pool conversion.
#include "pooldata/convert/arm_conversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "deal/record/environment.h"
#include "pooldata/convert/raw_pool.h"
#include "pooldata/convert/rpi_to_mpl.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/pool_types.h"
#include "pooldata/pipe/pool_connection.h"
#include "util/calendar.h"

namespace {

// A raw pool handed to the ARM conversion.
struct arm_pool : raw_pool {
  using raw_pool::raw_pool;
  // Runs the ARM stage alone on the record that was read, so a value that the wider pool
  // conversion would have stored first, such as the issue month, must be put on the connection by
  // the test. A successful read() has to come before it.
  int32_t arm() { return pool_arm_rpi_to_mpl(c.m, r()); }
  // Follows the connection's list from its head, so the order checked by the tests is the list's
  // own. The pointers are borrowed: they are collected after the conversion and are good only
  // while the pool object lives and its list is not rebuilt.
  std::vector<const mpl_arm_entry *> entries() const {
    std::vector<const mpl_arm_entry *> out;
    for (const mpl_arm_entry *e = c->mpl_armp; e; e = e->next) out.push_back(e);
    return out;
  }
};

// A plain copy of an entry without its owned parts, as a second entry of a test list.
mpl_arm_entry *copy_for_test(const mpl_arm_entry &from) {
  // Zeroed memory leaves next, the index text and the step-up pointer null, so the copy shares
  // nothing that its source owns. A whole-struct copy would give two entries the same owned parts.
  // Once linked into a connection's list, the entry belongs to that list and the test does not
  // free it.
  auto *e = static_cast<mpl_arm_entry *>(std::calloc(1, sizeof(mpl_arm_entry)));
  e->MARGIN = from.MARGIN;
  return e;
}

// The values between the bars of a row follow this order, and nothing between two bars means that
// the value is missing. Inserting a field here shifts the columns of each row that uses the list.
const std::vector<PpField> kStageFields = {
    {"POOLNUM", "CHAR", 8},        {"ARMFLAG", "INT", 4},       {"ARM_STAGE_START_MO", "INT", 4},
    {"MARGIN", "FLOAT", 8},        {"RESETCAP", "FLOAT", 8},    {"RESETFLR", "FLOAT", 8},
    {"NEXTRESETDATE", "YYYYMMDD", 8}, {"MAXNEGAM", "FLOAT", 8}, {"PAYMRESETCAP", "FLOAT", 8},
    {"GROSSUSED", "INT", 4}};

// Four stages with the start months 0, 60, 60 and 120 give three entries, because the start month
// is the key: a repeated month writes over the entry it finds. Margin 2.75 from the third row
// therefore replaces 2.5 in the entry of month 60.
TEST(PoolArmRpiToMpl, StagesFillTheEntriesOfTheirStartMonths) {
  arm_pool p(kStageFields, {"123456|1|0|2.25|2.0||20050815|||", "123456||60|2.5|1.0|0.5||110||0",
                            "123456||60|2.75||||||", "123456||120|3.0|||||1.5|"});
  ASSERT_TRUE(p.read()) << p.reader->msgs.all();
  ASSERT_EQ(p.arm(), 0) << p.c.msg();
  const std::vector<const mpl_arm_entry *> e = p.entries();
  ASSERT_EQ(e.size(), 3u) << "the second stage of month 60 updates its entry";
  EXPECT_EQ(e[0]->arm_stage_month, 0);
  EXPECT_EQ(e[1]->arm_stage_month, 60);
  EXPECT_EQ(e[2]->arm_stage_month, 120);
  EXPECT_DOUBLE_EQ(e[0]->MARGIN, 2.25);
  EXPECT_DOUBLE_EQ(e[1]->MARGIN, 2.75);
  EXPECT_DOUBLE_EQ(e[2]->MARGIN, 3.0);
  // The first row gives a cap of 2.0 and leaves the floor blank, so the floor takes the cap's
  // value. This holds for a value missing from the first record, unlike the zeros checked for
  // month 60 below.
  EXPECT_DOUBLE_EQ(e[0]->RESETFLR, 2.0) << "no floor given: the cap";
  EXPECT_EQ(e[0]->GROSSUSED, 1) << "a missing flag counts as set";
  EXPECT_EQ(e[0]->MONTHTORESET, 5) << "March to August 2005";
  EXPECT_EQ(e[0]->arm_negam_flag, 0);
  // A stage that a continuation record appends holds zeros where the record is silent, and a
  // zero is a given value: the second stage of month 60 sets the floor and the caps to 0.
  EXPECT_DOUBLE_EQ(e[1]->RESETFLR, 0.0);
  EXPECT_DOUBLE_EQ(e[1]->RESETCAP, 0.0);
  EXPECT_EQ(e[1]->GROSSUSED, 0);
  // The 110 in MAXNEGAM of the second row sets the flag, and the later stage of the same month,
  // silent on MAXNEGAM, does not clear it although it does reset the floor and the caps.
  EXPECT_EQ(e[1]->arm_negam_flag, 1);
  EXPECT_DOUBLE_EQ(e[2]->PAYMRESETCAP, 1.5);
  EXPECT_EQ(e[2]->arm_index_subname, nullptr) << "a new entry takes none of the head's texts";
}

// The initial period is one month less than the distance from issue to first reset, and is kept
// only when longer than the reset period: January 2003 to January 2006 is 36 months, giving 35
// against a period of 12, but 0 against 36. Without a given flag, the teaser depends on whether
// the first reset is still ahead of the as-of month, March 2005.
TEST(PoolArmRpiToMpl, TeaserAndInitialResetPeriodFromTheFirstReset) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},        {"ISSUEDATE", "YYYYMMDD", 8},
                                       {"RESETPER", "INT", 4},        {"FRSTRESETDATE", "YYYYMMDD", 8},
                                       {"INITRESETPER", "INT", 4},    {"INTEASER", "INT", 4}};
  struct Case {
    const char *row;
    int32_t initresetper, inteaser;
    const char *why;
  } cases[] = {
      {"123456|20030101|12|20060101||", 35, 1, "36 months after issue, reset still ahead"},
      {"123456|20030101|36|20060101||", 0, 1, "not longer than the reset period"},
      {"123456|20030101|12|20040101||", 0, 0, "12 months: no initial period; reset passed"},
      {"123456|20030101|12|20060101||0", 35, 0, "a given teaser flag wins"},
      {"123456|20030101|12||60|", 60, 1, "an initial period alone: reset at month 61"},
      {"123456|20000101|12||24|", 24, 0, "an initial period long past"},
  };
  for (const Case &k : cases) {
    arm_pool p(fields, {k.row});
    ASSERT_TRUE(p.read()) << p.reader->msgs.all();
    // The ARM stage measures from the connection's issue month, which is set here by hand. The
    // pool number and its bar take 7 characters, so the 8 digits of ISSUEDATE start at offset 7; a
    // pool number of another length would break this.
    p.c->mpl_issue_month = yyyymmdd_calc(std::stoi(std::string(k.row).substr(7, 8)));
    ASSERT_EQ(p.arm(), 0) << k.why;
    EXPECT_EQ(p.c->mpl_armp->INITRESETPER, k.initresetper) << k.why;
    EXPECT_EQ(p.c->mpl_armp->INTEASER, k.inteaser) << k.why;
  }
}

// Two pools show the two outcomes: names that are accepted, where the stages all become entries,
// and a name that is not found, where the conversion returns 1 and leaves a partly filled list
// behind.
TEST(PoolArmRpiToMpl, IndexNamesGiveCodesAndAnUnknownOneStopsThePool) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"ARM_STAGE_START_MO", "INT", 4},
                                       {"INDEXNAME", "CHAR", 20}, {"INDEXSUBNAME", "CHAR", 20},
                                       {"MARGIN", "FLOAT", 8}};
  arm_pool known(fields, {"123456|0|CMT_1YR|WEEKLY|2.0", "123456|12|DUMMY||2.5"});
  ASSERT_TRUE(known.read());
  ASSERT_EQ(known.arm(), 0);
  const std::vector<const mpl_arm_entry *> e = known.entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0]->arm_index_code, pool_type_position(index_list, "CMT_1YR"));
  EXPECT_STREQ(e[0]->arm_index_subname, "WEEKLY");
  // DUMMY is accepted without an error but has no place in the index list, so its code is -999 and
  // not a position.
  EXPECT_EQ(e[1]->arm_index_code, -999);
  EXPECT_EQ(known.c->mpl_ext_index_given, 1);

  arm_pool unknown(fields, {"123456|0|NO_SUCH|SUB|2.0", "123456|12|CMT_1YR||2.5"});
  ASSERT_TRUE(unknown.read());
  // Puts a text in the message buffer first, so that the check below can tell an error that
  // replaces the buffer from one that is appended to it.
  mpl_add_msg(unknown.c.m, "NOTE: an earlier line\n");
  EXPECT_EQ(unknown.arm(), 1);
  EXPECT_EQ(unknown.c.msg(), "ERROR: unknown INDEX name NO_SUCH") << "the message replaces all";
  EXPECT_EQ(unknown.c->mpl_msg_flag, 1);
  const std::vector<const mpl_arm_entry *> u = unknown.entries();
  ASSERT_EQ(u.size(), 1u) << "the later stages are not converted";
  // The failing stage's entry already exists when the name is looked up, and it is left with the
  // code of MISC_1. The stage of month 12 is never reached, though its own index name is valid.
  EXPECT_EQ(u[0]->arm_index_code, pool_type_position(index_list, "MISC_1"));
  EXPECT_EQ(u[0]->arm_index_subname, nullptr) << "nothing of the stage after its index";
}

// One row can describe a current stage and the one after it. The NEXTSTAGE fields become a second
// entry only when the record has a single stage; three pools cover derived values, given values
// and a pool whose stages are already listed.
TEST(PoolArmRpiToMpl, ASingleStageGetsTheRecordsNextStage) {
  const std::vector<PpField> fields = {
      {"POOLNUM", "CHAR", 8},           {"ARM_STAGE_START_MO", "INT", 4},
      {"MARGIN", "FLOAT", 8},           {"RESETPER", "INT", 4},
      {"NEXTSTAGE_RESETDATE", "YYYYMMDD", 8}, {"NEXTSTAGE_STARTDATE", "YYYYMMDD", 8},
      {"NEXTSTAGE_MARGIN", "FLOAT", 8}, {"NEXTSTAGE_PAYMFREQ", "INT", 4},
      {"NEXTSTAGE_RESETPER", "INT", 4}, {"NEXTSTAGE_DAYCOUNTNAME", "CHAR", 12},
      {"NEXTSTAGE_INDEXNAME", "CHAR", 20}, {"NEXTSTAGE_MARGIN_FORMULA", "CHAR", 20}};
  arm_pool p(fields, {"123456|0|2.0|12|20070301|20070401|2.5|2||ACTUAL360|NO_SUCH|MARGIN+1 ;;"});
  ASSERT_TRUE(p.read()) << p.reader->msgs.all();
  ASSERT_EQ(p.arm(), 0) << "an unknown next-stage index does not stop the pool";
  std::vector<const mpl_arm_entry *> e = p.entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1]->arm_first_reset_month, yyyymmdd_calc(20070401)) << "the start date wins";
  // The months to reset come from NEXTSTAGE_RESETDATE, March 2005 to March 2007, while the first
  // reset month above comes from the start date in April. The two dates must not be swapped.
  EXPECT_EQ(e[1]->MONTHTORESET, 24);
  EXPECT_DOUBLE_EQ(e[1]->MARGIN, 2.5);
  EXPECT_DOUBLE_EQ(e[0]->MARGIN, 2.0);
  // With NEXTSTAGE_RESETPER blank, the period is derived from the payment frequency: 12 months / 2
  // = 6.
  EXPECT_EQ(e[1]->RESETPER, 6) << "twice a year";
  EXPECT_EQ(e[1]->arm_index_code, pool_type_position(index_list, "MISC_1"));
  // The message is stored even though the conversion returned 0, so a result of 0 does not mean an
  // empty message. An unknown index of a current stage, in contrast, returns 1.
  EXPECT_EQ(p.c.msg(), "ERROR: unknown INDEX name NO_SUCH");
  EXPECT_NE(e[1]->arm_nextstage_margin_formula, nullptr);
  EXPECT_EQ(p.c->mpl_nextstage_daycount, 1);
  EXPECT_EQ(p.c->mpl_nextstage_paymfreq, 2);

  // The start date is blank here, so the first reset month falls back to the reset date. An
  // unknown day count name gives 0 and is not an error.
  arm_pool given(fields, {"123456|0|2.0|12|20070301||2.5|2|3|NO_DAYCOUNT||"});
  ASSERT_TRUE(given.read());
  ASSERT_EQ(given.arm(), 0);
  e = given.entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1]->RESETPER, 3) << "a given reset period wins over the frequency";
  EXPECT_EQ(e[1]->arm_first_reset_month, yyyymmdd_calc(20070301));
  EXPECT_EQ(given.c->mpl_nextstage_daycount, 0);

  arm_pool staged(fields, {"123456|0|2.0|12|20070301||2.5|2|||", "123456|60|3.0||||||||"});
  ASSERT_TRUE(staged.read());
  ASSERT_EQ(staged.arm(), 0);
  // The two entries are those of months 0 and 60. Had the NEXTSTAGE values of the first row been
  // used as well, there would be three.
  EXPECT_EQ(staged.entries().size(), 2u) << "a pool with stages gets no next stage";
}

// Blanks, tabs, line ends and semicolons are removed from the end in any mixture until another
// character is met. A semicolon inside the text stays, as in "A;B;" giving "A;B", and a text of
// nothing else becomes empty.
TEST(PoolFormulaText, TrailingBlanksAndSemicolonsAreStripped) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"A+1 ;;", "A+1"},  {"A;B;", "A;B"}, {"A+1\t\n", "A+1"},
      {"A ; ; ", "A"},    {";;", ""},      {"A+1", "A+1"},
  };
  for (const auto &k : cases) EXPECT_EQ(pool_formula_text(k.in), k.out) << k.in;
}

// The ARM flag in the pool conversion: 0 is a fixed-rate pool, a missing flag leaves the
// stages the reader made unused, and a six-character agency pool's single entry is the pool.
TEST(RawPoolToMasterList, TheArmFlagDecidesWhetherStagesAreConverted) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"ARMFLAG", "INT", 4},
                                       {"MARGIN", "FLOAT", 8},  {"CURWAC", "FLOAT", 8},
                                       {"CURSERV", "FLOAT", 8}};
  // A margin of 8888888.0 is expected where the record's 2.0 must not reach the entry. The last
  // three rows share one record, so their different states and shares come from the agency and the
  // request kind alone.
  struct Case {
    const char *row;
    int32_t agency, kind, arm_state;
    double margin, sub_pct;
    const char *why;
  } cases[] = {
      {"123456|0|2.0|6.0|0.5", MPL_RFC, 37, 5, 8888888.0, 0.0, "a fixed-rate pool"},
      {"123456||2.0|6.0|0.5", MPL_RFC, 37, 0, 8888888.0, 0.0, "no flag: no ARM data"},
      {"123456|1|2.0|6.0|0.5", MPL_RFC, 37, 3, 2.0, 0.0, "an issuer ARM pool"},
      {"123456|1|2.0|6.0|0.5", MPL_RFC, 32, 1, 2.0, 0.0, "a history header request"},
      {"123456|1|2.0|6.0|0.5", MPL_FNMA, 37, 3, 2.0, 100.0, "an agency pool's single entry"},
  };
  for (const Case &k : cases) {
    arm_pool p(fields, {k.row});
    ASSERT_TRUE(p.read()) << k.why;
    // Agency and request kind steer the conversion and must be in place before it runs.
    p.c->mpl_agency = k.agency;
    p.c->mpl_request_kind = k.kind;
    ASSERT_EQ(pool_rpi_to_mpl_maybe_ovr(p.c.m, p.r(), 0), 0) << k.why << p.c.msg();
    EXPECT_EQ(p.c->mpl_arm_state, k.arm_state) << k.why;
    // The list has a head entry even for a fixed-rate pool, so the presence of an entry does not
    // show that ARM data was converted; the state does.
    ASSERT_NE(p.c->mpl_armp, nullptr);
    EXPECT_DOUBLE_EQ(p.c->mpl_armp->MARGIN, k.margin) << k.why;
    EXPECT_DOUBLE_EQ(p.c->mpl_armp->arm_sub_pct, k.sub_pct) << k.why;
    if (k.sub_pct > 0) {
      EXPECT_DOUBLE_EQ(p.c->mpl_armp->arm_netcpn, p.c->mpl_curnet) << k.why;
      EXPECT_DOUBLE_EQ(p.c->mpl_armp->arm_serv, p.c->mpl_curserv) << k.why;
    }
  }
}

} // namespace

namespace {

// One step is given by its term and the other by its date, and both end up as months of pool age.
// The steps hang from one entry with index code -1, and the other entries of the list are removed.
TEST(PoolStepRpiToMpl, RateStepsBecomeOneStepUpEntry) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},
                                       {"STEPUP_RATE_TERM", "INT", 4},
                                       {"STEPUP_RATE_DATE", "YYYYMMDD", 8},
                                       {"STEPUP_RATE_VALUE", "FLOAT", 8},
                                       {"STEPUP_RATE_WAC_VALUE", "FLOAT", 8}};
  arm_pool p(fields, {"123456|12||5.0|5.5", "123456||20060131|6.0|6.5"});
  ASSERT_TRUE(p.read());
  // The steps are stored relative to the pool's current rates, and a dated step needs the current
  // age, so these three must be set before the call.
  p.c->mpl_curwac = 4.5;
  p.c->mpl_curnet = 4.0;
  p.c->mpl_curwala = 24;
  pool_mpl_armp(p.c.m)->MARGIN = 2.0;
  pool_mpl_armp(p.c.m)->next = copy_for_test(*p.c->mpl_armp); // a second entry is dropped
  EXPECT_EQ(pool_step_rpi_to_mpl(p.c.m, p.r()), 0);
  const std::vector<const mpl_arm_entry *> e = p.entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]->arm_index_code, -1);
  EXPECT_DOUBLE_EQ(e[0]->MARGIN, 2.0) << "the head's values are kept";
  const mpl_arm_stepup *u = e[0]->arm_stepup;
  ASSERT_NE(u, nullptr);
  // The count covers the two real steps only. The dates and spreads hold one more element behind
  // them, the closing one, so a copy sized by the count would lose it.
  ASSERT_EQ(u->n, 2);
  EXPECT_EQ(u->months[0], 12);
  // A step given by its term has no date, which is stored as 0.
  EXPECT_EQ(u->dates[0], 0);
  EXPECT_EQ(u->months[1], 24 + 10) << "age 24 plus March 2005 to January 2006";
  EXPECT_EQ(u->dates[1], 20060228) << "a month after the date, on a valid day";
  EXPECT_EQ(u->dates[2], 20990101);
  EXPECT_DOUBLE_EQ(u->rates[0], 0.5);
  EXPECT_DOUBLE_EQ(u->rates[1], 1.0);
  const double spreads[] = {0.5, -0.5, -0.5};
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(u->spreads[i], spreads[i]) << i;
}

// The head entry serves as a template: each component starts from its values and overrides what
// its own row gives. C2 thus keeps margin 2.0, while C3 has its own 2.5.
TEST(PoolArmcRpiToMpl, ComponentsBecomeEntriesWithTheirShares) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8},      {"COMPNUM", "CHAR", 4},
                                       {"COMPCURBAL", "FLOAT", 12}, {"COMPPCT", "FLOAT", 8},
                                       {"COMPCOUPON", "FLOAT", 8},  {"COMPWAC", "FLOAT", 8},
                                       {"COMPSERV", "FLOAT", 8},    {"COMPMARGIN", "FLOAT", 8},
                                       {"COMPRESETDATE", "YYYYMMDD", 8},
                                       {"COMPPAYMRESETDATE", "YYYYMMDD", 8}};
  arm_pool p(fields, {"123456|C1|40000||5.0||||20050915|", "123456|C2||30|5.5|6.0|||20051015|20060315",
                      "123456|C3|||||0.25|2.5||"});
  ASSERT_TRUE(p.read());
  // The current balance is the original one times the factor, 100000 * 0.8 = 80000, so the 40000
  // of C1 is a share of 50 percent. Taken against the original balance it would be 40.
  p.c->mpl_factors[0] = 0.8;
  p.c->mpl_origbal = 100000;
  p.c->mpl_curserv = 0.375;
  mpl_arm_entry *head = pool_mpl_armp(p.c.m);
  head->MARGIN = 2.0;
  // The text is allocated because the entry owns it and the connection releases it; a string
  // literal must not be put here.
  head->arm_index_subname = strdup("WEEKLY");
  EXPECT_EQ(pool_armc_rpi_to_mpl(p.c.m, p.r()), 0);
  const std::vector<const mpl_arm_entry *> e = p.entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_DOUBLE_EQ(e[0]->arm_sub_pct, 50.0) << "half of the current balance";
  EXPECT_DOUBLE_EQ(e[0]->arm_netcpn, 5.0);
  EXPECT_DOUBLE_EQ(e[0]->arm_serv, 0.375) << "the pool's servicing without a component WAC";
  EXPECT_EQ(e[0]->MONTHTORESET, 6);
  // C1 has no payment reset date, so its months to payment reset follow the rate reset, March to
  // September 2005. C2 gives March 2006 and gets 12.
  EXPECT_EQ(e[0]->MONTHTOPAYMRESET, 6);
  EXPECT_DOUBLE_EQ(e[1]->arm_sub_pct, 30.0) << "the percentage when no balance is given";
  EXPECT_DOUBLE_EQ(e[1]->arm_serv, 0.5) << "the component's WAC over its coupon";
  EXPECT_EQ(e[1]->MONTHTOPAYMRESET, 12);
  EXPECT_DOUBLE_EQ(e[2]->arm_serv, 0.25) << "a given servicing wins";
  EXPECT_DOUBLE_EQ(e[2]->MARGIN, 2.5);
  EXPECT_DOUBLE_EQ(e[1]->MARGIN, 2.0) << "the template's margin";
  for (const mpl_arm_entry *x : e) {
    ASSERT_NE(x->arm_index_subname, nullptr);
    EXPECT_STREQ(x->arm_index_subname, "WEEKLY");
    // The first entry is only checked for being non-null, and each later one is compared with the
    // first. A shared pointer would be released more than once.
    EXPECT_NE(x->arm_index_subname, e[0] == x ? nullptr : e[0]->arm_index_subname)
        << "each entry owns its copy";
  }
}

} // namespace
