// Balloon and payment-shape keywords of pool lines: the balloon schedule and its defaults, the
// once-only balloon month, balloon extensions with their limits, GPM and TPM, and the keywords
// whose readers are still to come.
#include "parser/collateral/shape_keywords.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/pool_side_records.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "parser/collateral/keyword_mutations.h"
#include "parser/collateral/pool_keyword_lists.h"
#include "parser/driver/deal_header.h"
#include "parser/features/amortisation_terms.h"
#include "support/taking_trap.h"

namespace {

// The schedule a BALLOON stores: its word, else the deal's default for a new pool, else the
// pool's own for an update line.
TEST(ShapeKeywords, BalloonSchedule) {
  struct Case {
    const char *text;
    int is_new;
    int8_t deal_default;
    int8_t before;
    int8_t sched;
    int8_t io;
    const char *why;
  } cases[] = {
      {"BALLOON 84", 1, CMO_BALLOON_SCHED_ZERO, 0, 3, 0, "a new pool of an ordinary deal"},
      {"BALLOON 84", 1, CMO_BALLOON_SCHED_ALL, 0, 4, 0, "a new pool of an AGENCY deal"},
      {"BALLOON 84", 0, CMO_BALLOON_SCHED_ALL, 1, 1, 0, "an update line keeps its schedule"},
      {"BALLOON SCHED_REMAINING 84", 1, 3, 0, 1, 0, "a prefix of the word, the rest skipped"},
      {"BALLOON IO REAL SCHED_BOTH REAL 84", 1, 3, 0, 2, 1, "every item in its place"},
      {"BALLOON SCHED_AMORT 84", 0, 3, 4, 0, 0, "an update line's own word"},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    l.deal.coll.default_balloon_sched = c.deal_default;
    l.pip->pi_balloon_sched = c.before;
    ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN, nullptr, c.is_new), 0) << c.why << ": " << l.msg();
    EXPECT_EQ(l.pip->pi_balloon_sched, c.sched) << c.why;
    EXPECT_EQ(l.pip->pi_balloon_io, c.io) << c.why;
    EXPECT_EQ(l.pip->pi_balloon, 84) << c.why;
  }
}

// The deal file's first line sets the default: SCHED_ALL for AGENCY, SCHED_ZERO otherwise.
TEST(ShapeKeywords, DefaultScheduleFromTheDealFile) {
  struct Case {
    const char *first_line;
    int8_t sched;
  } cases[] = {
      {"! DEAL1 AGENCY", CMO_BALLOON_SCHED_ALL},
      {"! DEAL1 PRIVATE", CMO_BALLOON_SCHED_ZERO},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.first_line);
    l.deal.coll.default_balloon_sched = -1;
    ASSERT_EQ(l.land([&] { cm_pars_first_line(&l.deal); }), 0) << l.msg();
    EXPECT_EQ(l.deal.coll.default_balloon_sched, c.sched) << c.first_line;
  }
}

// The once-only balloon month: SERIOUS in the deal file, LIGHT in update files; the new month is
// stored when the report is skipped, and the copy of an update line follows.
TEST(ShapeKeywords, BalloonMonthOnceOnly) {
  struct Case {
    const char *text;
    uint8_t file_kind;
    int32_t level;
    bool reported;
    int32_t balloon;
  } cases[] = {
      {"BALLOON 84 BALLOON 84", CMO_PARSE_DEAL_FILE, 20, false, 84},
      {"BALLOON 84 BALLOON 90", CMO_PARSE_DEAL_FILE, 1, true, 90},
      {"BALLOON 84 BALLOON 90", CMO_PARSE_DEAL_FILE, 0, false, 90},
      {"BALLOON 84 BALLOON 90", CMO_PARSE_UPDATE_FILE, 10, false, 90},
      {"BALLOON 84 BALLOON 90", CMO_PARSE_UPDATE_FILE, 20, true, 90},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text, c.level, c.file_kind);
    l.skip_non_fatal();
    pool copy = *l.pip;
    l.run(CMO_PK_MODE_PLAIN, nullptr, 0, &copy);
    EXPECT_EQ(l.msg().find("BALLOON set too late or twice. If referred in the preceding formula, "
                           "use INIT there") != std::string::npos,
              c.reported)
        << c.text << " " << c.level << ": " << l.msg();
    EXPECT_EQ(l.pip->pi_balloon, c.balloon);
    EXPECT_EQ(copy.pi_balloon, c.balloon);
  }
}

TEST(ShapeKeywords, BalloonExtensionEntries) {
  KeywordLine l("BALLOON 84 EXTEND 12 100 DEFAULT NEXT_EXTEND 6 50.5 FULLY_AM EXTFEE_PCT 1.5 "
                "NOLAG GPM 7 12 0");
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
  const loanattr *la = l.pip->pi_loanattrp;
  ASSERT_NE(la, nullptr);
  ASSERT_EQ(la->la_n_balloonext, 2);
  const cm_balloonext &a = la->la_balloonext[0];
  EXPECT_EQ(a.be_months, 12);
  EXPECT_EQ(a.be_value, 100.0);
  EXPECT_EQ(a.be_amort_type, CMO_BALLOONEXT_DEFAULT_TYPE);
  EXPECT_EQ(a.be_pct, 100.0);
  EXPECT_EQ(a.be_extfee_pct, 0.0);
  EXPECT_EQ(a.be_nolag, 0);
  EXPECT_EQ(a.be_spare, -1);
  const cm_balloonext &b = la->la_balloonext[1];
  EXPECT_EQ(b.be_months, 6);
  EXPECT_EQ(b.be_value, 50.5);
  EXPECT_EQ(b.be_amort_type, CMO_AMORT_FULLY_AM);
  EXPECT_EQ(b.be_extfee_pct, 1.5);
  EXPECT_EQ(b.be_nolag, 1);
  EXPECT_EQ(l.deal.coll.max_balloonext_months, 18);
  EXPECT_EQ(l.pip->pi_gtpm_kind, 1); // the line goes on after the entries
}

// The count limit (10 entries, FATAL) and the months limit (1200 in total, EXTENDED); the deal's
// longest extension follows the total either way.
TEST(ShapeKeywords, BalloonExtensionLimits) {
  auto entries = [](int n, int months) {
    std::string text = "BALLOON 84";
    for (int i = 0; i < n; ++i)
      text += std::string(i ? " NEXT_EXTEND " : " EXTEND ") + std::to_string(months) + " 1 DEFAULT";
    return text;
  };
  struct Case {
    std::string text;
    int32_t level;
    const char *message;
    int32_t count, max_months;
  } cases[] = {
      {entries(10, 12), 20, nullptr, 10, 120},
      {entries(11, 12), 20, "OCMO_MAX_BALLOON_EXTENSIONS (10) exceeded", 0, 0},
      {"BALLOON 84 EXTEND 600 1 DEFAULT NEXT_EXTEND 601 1 DEFAULT", 10, nullptr, 2, 1201},
      {"BALLOON 84 EXTEND 600 1 DEFAULT NEXT_EXTEND 601 1 DEFAULT", 12,
       "asset P1 has balloon extension months (1201) exceeding max months in deal (1200)", 2, 1201},
      {"BALLOON 84 EXTEND 600 1 DEFAULT NEXT_EXTEND 600 1 DEFAULT", 12, nullptr, 2, 1200},
      {"BALLOON 84 EXTEND 6 1 PCT_PER_ANNUM", 20,
       "Not a valid keyword PCT_PER_ANNUM correct is DEFAULT or REGULAR", 0, 0},
      {"BALLOON 84 EXTEND 6 1 LATER", 20, "Not a valid keyword LATER correct is DEFAULT or", 0, 0},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text.c_str(), c.level);
    l.skip_non_fatal();
    l.run(CMO_PK_MODE_PLAIN);
    if (c.message)
      EXPECT_NE(l.msg().find(c.message), std::string::npos) << c.text << ": " << l.msg();
    else
      EXPECT_EQ(l.msg(), "") << c.text;
    const loanattr *la = l.pip->pi_loanattrp;
    EXPECT_EQ(la ? la->la_n_balloonext : 0, c.count) << c.text;
    EXPECT_EQ(l.deal.coll.max_balloonext_months, c.max_months) << c.text;
  }
}

// The eleventh entry is refused before it is read: when the refusal comes back nothing is written
// past the ten entries and the loan keeps no table.
TEST(ShapeKeywords, EleventhExtensionWithTakenError) {
  std::string text = "BALLOON 84 EXTEND 1 1 DEFAULT";
  for (int i = 0; i < 12; ++i) text += " NEXT_EXTEND 1 1 DEFAULT";
  KeywordLine l(text.c_str());
  TakingTrap trap(&l.deal);
  l.run(CMO_PK_MODE_PLAIN);
  EXPECT_TRUE(trap.took("OCMO_MAX_BALLOON_EXTENSIONS (10) exceeded"));
  ASSERT_NE(l.pip->pi_loanattrp, nullptr);
  EXPECT_EQ(l.pip->pi_loanattrp->la_n_balloonext, 0);
  EXPECT_EQ(l.pip->pi_loanattrp->la_balloonext, nullptr);
}

TEST(ShapeKeywords, SecondExtensionReplacesTheFirst) {
  KeywordLine l("BALLOON 84 EXTEND 12 1 DEFAULT NEXT_EXTEND 12 1 DEFAULT BALLOON 84 EXTEND 3 2 "
                "NONE");
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
  ASSERT_EQ(l.pip->pi_loanattrp->la_n_balloonext, 1);
  EXPECT_EQ(l.pip->pi_loanattrp->la_balloonext[0].be_months, 3);
  EXPECT_EQ(l.pip->pi_loanattrp->la_balloonext[0].be_amort_type, CMO_AMORT_NONE);
  EXPECT_EQ(l.deal.coll.max_balloonext_months, 24);
}

// A gross coupon's servicing fee comes off the graduation rate; the term is once-only.
TEST(ShapeKeywords, GraduatedAndTieredPayments) {
  struct Case {
    const char *text;
    int8_t coupon_type;
    double servfee;
    int32_t level;
    uint8_t kind;
    double rate;
    int32_t term;
    double third;
    const char *message;
  } cases[] = {
      {"GPM 7.5 120 0.5", 1, 0.25, 0, 1, 7.25, 120, 0.5, nullptr},
      {"TPM 7.5 120 0.5", 0, 0.25, 0, 2, 7.5, 120, 0.5, nullptr},
      {"GPM 7.5 120 0.5", 1, CMO_PI_UNSET_DBL, 0, 1, 7.5, 120, 0.5, nullptr},
      {"GPM 7.5 120 0 GPM 7.5 120 0", 0, 0.0, 1, 1, 7.5, 120, 0.0, nullptr},
      {"GPM 7.5 120 0 TPM 7.5 60 0", 0, 0.0, 1, 2, 7.5, 60, 0.0,
       "GPM/TPM loan can not have a prefund or GPM TERM not set but needed in one of the "
       "formulas"},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text, c.level);
    l.skip_non_fatal();
    l.pip->pi_coupon_type = c.coupon_type;
    l.pip->pi_servfee = c.servfee;
    l.run(CMO_PK_MODE_PLAIN);
    if (c.message)
      EXPECT_NE(l.msg().find(c.message), std::string::npos) << c.text << ": " << l.msg();
    else
      EXPECT_EQ(l.msg(), "") << c.text;
    EXPECT_EQ(l.pip->pi_gtpm_kind, c.kind) << c.text;
    EXPECT_DOUBLE_EQ(l.pip->pi_cftype32_val, c.rate) << c.text;
    EXPECT_EQ(l.pip->pi_prefund_mos, c.term) << c.text;
    EXPECT_EQ(l.pip->pi_gtpm_val2, c.third) << c.text;
    if (c.coupon_type) {
      EXPECT_NE(l.pip->pi_servfee, CMO_PI_UNSET_DBL) << c.text;
    }
  }
}

// CURPMT as a formula is kept on the loan's servicing record, to be evaluated period by period;
// the line's value is then the unset marker, as for no CURPMT.
TEST(ShapeKeywords, CurrentPaymentFormula) {
  KeywordLine l("CURPMT (CURMONTH*10+600) FACTOR 0.5");
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
  ASSERT_NE(l.pip->pi_cmpiservp, nullptr);
  EXPECT_NE(l.pip->pi_cmpiservp->cmpiserv_expr_curpmt, nullptr);
  EXPECT_DOUBLE_EQ(l.pip->pi_factor, 0.5) << "the line goes on after the formula";
}

TEST(ShapeKeywords, UnknownLoanStatus) {
  KeywordLine l("LOANSTAT X");
  EXPECT_NE(l.run(CMO_PK_MODE_PLAIN), 0);
  EXPECT_NE(l.msg().find("LOANSTAT key??"), std::string::npos) << l.msg();
}

// STEPUP makes the loan's step-up record, which the line's later ARM keywords set; a loan past
// its last step has none, and a later ARM keyword finds no record to set.
TEST(ShapeKeywords, StepupIsTheLinesArmRecord) {
  KeywordLine l("STEPUP 0.5 36 NEXTSTEP 0.75 60 LIFE_CAP 9");
  l.pip->pi_origterm = 360;
  l.pip->pi_pars_wala = 0;
  l.pip->pi_wala = 12;
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
  ASSERT_NE(l.pip->pi_armp, nullptr);
  EXPECT_EQ(l.pip->pi_armp->arm_stepup, 1);
  EXPECT_EQ(l.pip->pi_armp->piarm_ntill_intreset, 25) << "the step at 36, 36 - 12 + 1 months away";
  EXPECT_EQ(l.pip->pi_armp->piarm_life_cap, 9.0) << "LIFE_CAP sets the step-up record";
  KeywordLine past("STEPUP 0.5 36");
  past.pip->pi_origterm = 360;
  past.pip->pi_pars_wala = 0;
  past.pip->pi_wala = 40;
  ASSERT_EQ(past.run(CMO_PK_MODE_PLAIN), 0) << past.msg();
  EXPECT_EQ(past.pip->pi_armp, nullptr) << "every step lies in the past";
}

} // namespace

namespace {

TEST(ShapeKeywords, MutatedLines) {
  run_mutated_lines({"BALLOON IO REAL SCHED_BOTH 84 EXTEND 12 1 DEFAULT NEXT_EXTEND 6 2 NONE",
                     "BALLOON 84 EXTEND 600 1 FULLY_AM EXTFEE_PCT 1 NOLAG GPM 7.5 120 0.5",
                     "TPM 7 60 1 CURPMT 599.55 AMORT NONE FOR 12 FULLY_AM 240 FOR 60",
                     "AMORT IO_PCT 10 TO_MATURITY ORIGTERM NONE FOR 6 LEVEL_PRINC 100 FOR 12 ;",
                     "AMORT ZEROPMT FOR 3 MINPMT 200 FOR 3 PCT_PER_ANNUM 5 FOR 2",
                     "AMORT CONSTANT_PMT (599.55 NO_NEGAM CUR_REMTERM 300) BALLOON 60",
                     "AMORT REGULAR (FREQ Q) AMORT SCHEDULE ; AMORT NONE NONE NONE REGULAR",
                     "AMORT FULLY_AM 2147483647 FOR 12 LEVEL_PRINC 2147483647 FOR 1",
                     "BALLOON 1 EXTEND 2147483647 1 DEFAULT NEXT_EXTEND 2147483647 1 DEFAULT"},
                    20261228, 3000);
}

} // namespace
