// The AMORT clause of loan lines: type words, the interest-only lead-in, stage vectors with the
// codes of their months, the 1,200-month limit of FOR, TO_MATURITY, precedence of a second
// clause, schedule references, constant payments and interest-only portions.
#include "parser/features/amortisation_terms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "parser/collateral/pool_keyword_lists.h"
#include "parser/driver/deal_header_fields.h"
#include "support/taking_trap.h"

namespace {

// A loan of 360 months (remaining 360, age 0) with the AMORT text read in plain mode.
struct AmortLine : KeywordLine {
  // The terms are set in the constructor because the clause is read against them later, in run().
  // pi_noamort_mos is not set here: tests that compare it choose their own starting value, since
  // that decides whether an untouched field can be told from a written one.
  explicit AmortLine(const char *text, int32_t level = 0) : KeywordLine(text, level) {
    pip->pi_remterm = 360;
    pip->pi_wala = 0;
  }
  // serv() and info() follow the pointers without a check, so they may be called only after a
  // clause that creates the servicing record and its amortisation part.
  const cmpiserv &serv() const { return *pip->pi_cmpiservp; }
  const amort_info &info() const { return *pip->pi_cmpiservp->cmpiserv_amortp; }
  // The parser's vector counts months from 1, so element 0 is skipped and the copy ends at 1 +
  // length. In the result index 0 is month 1. A loan without a record or vector gives an empty
  // list, which lets the cases expect {} for clauses that need no vector.
  std::vector<double> vect() const {
    const cmpiserv *s = pip->pi_cmpiservp;
    if (!s || !s->serv_amort_vect) return {};
    return std::vector<double>(s->serv_amort_vect + 1,
                               s->serv_amort_vect + 1 + s->serv_amort_vect_len);
  }
};

// A vector from (first month, last month, value) runs, written out by hand.
std::vector<double> runs(std::initializer_list<std::tuple<int, int, double>> parts) {
  // Months are counted from 1 and both ends of a run are included. The list grows to the last
  // month named, and months that no run covers stay 0. For example {1, 3, IO}, {4, 4, 360} gives
  // four entries, the last one 360.
  std::vector<double> v;
  for (const auto &[from, to, value] : parts) {
    if (static_cast<int>(v.size()) < to) v.resize(static_cast<size_t>(to), 0.0);
    for (int m = from; m <= to; ++m)
      v[static_cast<size_t>(m - 1)] = value;
  }
  return v;
}

constexpr double IO = CMO_AMORT_VECT_IO;

TEST(AmortisationTerms, StageVectors) {
  // In the expected vectors a stage's first month carries its code and the following months the
  // same code negated; interest-only months all carry IO. The code is a base for the type plus a
  // term counted from month 1: FULLY_AM 120 from month 1 is 20000 + 120, MINPMT 200 from month 4
  // is 10000 + 200 - 1 + 4 = 10203. With ORIGTERM the term is not shifted, so FULLY_AM 100 from
  // month 7 stays 20100 and does not become 20106.
  struct Case {
    const char *text;
    uint8_t type;
    // CMO_PI_UNSET_INT means that the clause had no interest-only lead-in and left the field
    // alone. A bare AMORT NONE does write it, as 0.
    int32_t noamort;
    // Empty when type and lead-in already say everything. A vector appears together with the type
    // CMO_AMORT_MIXED, even for the single stage of PCT_PER_ANNUM.
    std::vector<double> vect;
    const char *why;
  } cases[] = {
      // 240 - 1 + 13 = 252 for FULLY_AM from month 13, the closing REGULAR at 73.
      {"AMORT NONE FOR 12 FULLY_AM 240 FOR 60", CMO_AMORT_MIXED, 12,
       runs({{1, 12, IO}, {13, 13, 20252}, {14, 72, -20252}, {73, 73, 360}}),
       "interest only for a year, then fully amortising over 240 months"},
      {"AMORT NONE", CMO_AMORT_NONE, 0, {}, "interest only for life"},
      {"AMORT NONE FOR 24 REGULAR ;", CMO_AMORT_REGULAR, 24, {}, "a lead-in before REGULAR"},
      {"AMORT NONE FOR 24 LEVEL_PRINC",
       CMO_AMORT_LEVEL_PRINC,
       24,
       {},
       "a lead-in before LEVEL_PRINC"},
      {"AMORT NONE FOR 18", CMO_AMORT_NONE, 18, {}, "a lead-in and nothing after"},
      {"AMORT LEVEL_PMT", CMO_AMORT_REGULAR, CMO_PI_UNSET_INT, {}, "LEVEL_PMT is REGULAR"},
      {"AMORT FULLY_AMORTIZING ;",
       CMO_AMORT_FULLY_AM,
       CMO_PI_UNSET_INT,
       {},
       "a prefix of the word"},
      // the second stage 108 - 1 + 13 = 120 continues the first: one stage.
      {"AMORT FULLY_AM 120 FOR 12 FULLY_AM 108 FOR 12", CMO_AMORT_MIXED, CMO_PI_UNSET_INT,
       runs({{1, 1, 20120}, {2, 24, -20120}, {25, 25, 360}}), "equal stages merge"},
      {"AMORT ORIGTERM NONE FOR 6 FULLY_AM 100", CMO_AMORT_MIXED, 6,
       runs({{1, 6, IO}, {7, 7, 20100}}), "ORIGTERM terms as written, no closing stage"},
      {"AMORT PCT_PER_ANNUM 5",
       CMO_AMORT_MIXED,
       CMO_PI_UNSET_INT,
       {40005},
       "PCT_PER_ANNUM is always a vector"},
      {"AMORT NONE NONE NONE REGULAR", CMO_AMORT_MIXED, 3, runs({{1, 3, IO}, {4, 4, 360}}),
       "one-month NONE stages count up"},
      {"AMORT ZEROPMT FOR 3 MINPMT 200 FOR 3", CMO_AMORT_MIXED, CMO_PI_UNSET_INT,
       runs({{1, 1, 50000}, {2, 3, -50000}, {4, 4, 10203}, {5, 6, -10203}, {7, 7, 360}}),
       "ZEROPMT and MINPMT codes; MINPMT 200 from month 4 has term 203"},
  };
  for (const Case &c : cases) {
    AmortLine l(c.text);
    // Starts as unset so that a clause writing 0 differs from a clause that writes nothing.
    l.pip->pi_noamort_mos = CMO_PI_UNSET_INT;
    ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << c.why << ": " << l.msg();
    EXPECT_EQ(l.pip->pi_amort_type, c.type) << c.why;
    EXPECT_EQ(l.pip->pi_noamort_mos, c.noamort) << c.why;
    EXPECT_EQ(l.vect(), c.vect) << c.why;
  }
}

TEST(AmortisationTerms, Messages) {
  struct Case {
    const char *text;
    // Some conflicts are refused only from a certain level on. AMORT SCHEDULE followed by AMORT
    // FORMULA gives its message here at level 10, while the Formula test reads the same text at
    // level 0 without one.
    int32_t level;
    const char *message;
  } cases[] = {
      {"AMORT MIXED", 0, "For deal TESTDEAL loan P1 incorrect syntax AMORT MIXED"},
      {"AMORT PCT_PER_ANNUM -5", 0, "PCT_PER_ANNUM pct can't be negative"},
      {"AMORT LATER", 0, "Not a valid keyword"},
      {"AMORT FULLY_AM 120 FOR 6 FORMULA", 0,
       "For loan P1 AMORT with mixed types/terms does not allow \"FORMULA\""},
      {"AMORT FULLY_AM 120 FOR -3 NONE", 0,
       "For loan P1 AMORT with mixed types/terms incorrect date/value after FOR "},
      // FOR counts size the vector: none may reach past month 1200.
      {"AMORT NONE FOR 1201 REGULAR", 0,
       "For loan P1 AMORT with mixed types/terms incorrect date/value after FOR "},
      {"AMORT FULLY_AM 120 FOR 600 LEVEL_PRINC 100 FOR 601", 0,
       "For loan P1 AMORT with mixed types/terms incorrect date/value after FOR "},
      {"AMORT FULLY_AM 120 FOR 1300 NONE", 0,
       "For loan P1 AMORT with mixed types/terms incorrect date/value after FOR "},
      {"AMORT FULLY_AM 120 FOR 12 ; AMORT FULLY_AM 100", 0,
       "For deal TESTDEAL loan P1 has duplicated AMORT types"},
      {"AMORT FULLY_AM 120 FOR 12 ; AMORT SCHEDULE ;", 0,
       "For deal TESTDEAL loan P1 AMORT SCHEDULE should precede other AMORT types"},
      {"AMORT FULLY_AM 120 FOR 12 ; AMORT FORMULA (1)", 0,
       "For deal TESTDEAL loan P1 AMORT FORMULA should precede other AMORT types"},
      {"AMORT NONE FOR 12 AMORT FULLY_AM 120 FOR 12", 10,
       "For deal TESTDEAL loan P1 has AMORT vector following AMORT NONE for n"},
      {"AMORT TO_MATURITY FORMULA (1)", 10,
       "For loan: P1 AMORT TO_MATURITY could not be combined with AMORT SCHEDULE or AMORT "
       "FORMULA"},
      {"AMORT SCHEDULE ; AMORT MINPMT 500 FOR 12", 0,
       "For deal TESTDEAL loan P1 AMORT vector with AMORT_MIPMT is not compatible with AMORT "
       "FORMULA, "
       "AMORT CURPMT or AMORT SCHEDULE"},
      {"AMORT SCHEDULE ; AMORT FORMULA (CURMONTH*10)", 10,
       "For deal TESTDEAL loan P1 can't have both AMORT SCHEDULE; and AMORT FORMULA"},
      {"CURPMT (CURMONTH+1) AMORT FORMULA (CURMONTH*10)", 10,
       "For deal TESTDEAL loan P1 can't have both CURPMT (expr) and AMORT FORMULA"},
      {"AMORT FORMULA (CURMONTH*10) AMORT FORMULA (CURMONTH*20)", 10,
       "For deal TESTDEAL loan P1 has duplicated AMORT FORMULA"},
      {"AMORT FORMULA (LOAN(\"NETRATE\")*10)", 10,
       "LOAN(\"NETRATE\") should not be referred to in AMORT formula for loan P1"},
  };
  // The limit on FOR applies to the month reached, not to each count alone: 600 and 601 are each
  // below 1200, but the second stage would end at month 1201 and is refused.
  for (const Case &c : cases) {
    AmortLine l(c.text, c.level);
    l.skip_non_fatal();
    // The result of the run is not compared; the message alone decides, because the cases cover
    // both levels.
    l.run(CMO_PK_MODE_PLAIN);
    EXPECT_NE(l.msg().find(c.message), std::string::npos) << c.text << ": " << l.msg();
  }
}

// AMORT FORMULA: the loan keeps the formula the run takes its principal from, with its text for
// a rebuild; interest-only months make the loan NONE; the clause text is not kept beside it. The
// conflicts: an AMORT SCHEDULE before it is refused only at MODERATE while parsing, and a
// CURPMT formula is dropped.
TEST(AmortisationTerms, Formula) {
  struct Case {
    const char *text;
    // Interest-only months the loan has before the clause is read, not something the clause sets.
    // With 12 of them the type becomes NONE, yet the formula is still stored.
    int32_t noamort;
    uint8_t type;
    bool curpmt_kept;
    const char *why;
  } cases[] = {
      {"AMORT FORMULA (CURMONTH*10)", 0, CMO_AMORT_FORMULA, false, "a plain formula"},
      {"AMORT FORMULA (CURMONTH*10)", 12, CMO_AMORT_NONE, false, "interest-only months first"},
      {"CURPMT (CURMONTH+1) AMORT FORMULA (CURMONTH*10)", 0, CMO_AMORT_FORMULA, false,
       "the CURPMT formula gives way"},
      {"AMORT SCHEDULE ; AMORT FORMULA (CURMONTH*10)", 0, CMO_AMORT_FORMULA, false,
       "below MODERATE a schedule before it is not refused"},
  };
  for (const Case &c : cases) {
    AmortLine l(c.text);
    l.pip->pi_noamort_mos = c.noamort;
    ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << c.why << ": " << l.msg();
    // Nothing may be left on the line, so the closing parenthesis and, in the lines with two
    // clauses, the second clause have been read as well.
    EXPECT_EQ(l.rest(), "") << c.why;
    const cmpiserv &s = l.serv();
    // The formula hangs on the servicing record and the flag announces it; both are needed, so
    // both are checked.
    ASSERT_NE(s.cmpiserv_expr_amort, nullptr) << c.why;
    EXPECT_TRUE(s.cmpiserv_flags & CMO_SERV_HAS_FORMULA) << c.why;
    EXPECT_EQ(s.cmpiserv_expr_curpmt != nullptr, c.curpmt_kept) << c.why;
    EXPECT_EQ(l.pip->pi_amort_type, c.type) << c.why;
    // The text is kept with its parentheses as written. Unlike the interest-only portion's text it
    // gets no closing semicolon.
    EXPECT_STREQ(l.info().formula_text, "(CURMONTH*10)") << c.why;
  }
}

// IO_AMT with a formula: the interest-only amount is its value for the loan now, and its text is
// the portion's formula.
TEST(AmortisationTerms, InterestOnlyFormula) {
  AmortLine l("AMORT IO_AMT (LOAN(\"ORIGBAL\")*0.25) NONE FOR 12 REGULAR ;");
  // The balance has to be known before the clause is read, because the formula is evaluated at
  // once: 80000 * 0.25 = 20000.
  l.pip->pi_origbal = 80000.0;
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
  EXPECT_DOUBLE_EQ(l.info().io_amount, 20000.0);
  // An amount given as a formula is not turned back into a percentage, so io_pct stays 0.
  EXPECT_EQ(l.info().io_pct, 0.0);
  EXPECT_STREQ(l.info().io_formula_text, "(LOAN(\"ORIGBAL\")*0.25);");
  EXPECT_EQ(l.pip->pi_noamort_mos, 12);
}

// The vector of a refused FOR is not built: nothing past 1200 months is ever allocated, also when
// the refusal comes back.
TEST(AmortisationTerms, RefusedForBuildsNoVector) {
  AmortLine l("AMORT NONE FOR 5000 FULLY_AM 100");
  // The trap takes the refusal, so the run carries on after the message as it would for a caller
  // that goes on. Only then does the empty vector show that the refused count of 5000 was not used
  // for sizing.
  TakingTrap trap(&l.deal);
  l.run(CMO_PK_MODE_PLAIN);
  EXPECT_TRUE(trap.took("incorrect date/value after FOR"));
  EXPECT_TRUE(l.vect().empty());
}

TEST(AmortisationTerms, ClauseRecord) {
  AmortLine l("AMORT IO_PCT 10 TO_MATURITY NONE FOR 12 POST_IO_CURPMT 0 FULLY_AM 240 FOR 60 ;");
  // IO_PCT is applied to this balance while reading: 10 percent of 100000 gives the 10000 expected
  // below. The stored formula holds the percentage as a fraction, 0.1, so it can be evaluated
  // against the balance again.
  l.pip->pi_origbal = 100000.0;
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
  const amort_info &i = l.info();
  EXPECT_DOUBLE_EQ(i.io_amount, 10000.0);
  EXPECT_STREQ(i.io_formula_text, "(0.100000000 * LOAN(\"ORIGBAL\"));");
  // A payment of 0 is stored as a tiny positive number, so it does not compare equal to zero;
  // post_io_curpmt_given records that the word was present.
  EXPECT_EQ(i.post_io_curpmt, 1e-20);
  EXPECT_EQ(i.post_io_curpmt_given, 1);
  EXPECT_EQ(i.maturity_term, 360); // the pending term takes the last stage's
  EXPECT_TRUE(l.serv().cmpiserv_flags & CMO_SERV_AMORT_EXPLICIT_TERM);
  // The kept text starts after the IO_PCT portion, which has its own formula text, and runs to the
  // closing semicolon.
  EXPECT_STREQ(i.clause_text, "TO_MATURITY NONE FOR 12 POST_IO_CURPMT 0 FULLY_AM 240 FOR 60 ;");
  // The stage list must exist before its first entry is read. The first entry is the NONE stage,
  // so the list begins with the stage written first.
  ASSERT_NE(i.stages, nullptr);
  EXPECT_EQ(i.stages->type, CMO_AMORT_NONE);
}

TEST(AmortisationTerms, TypeOptions) {
  // The frequency is stored in months, so Q becomes 3.
  AmortLine a("AMORT REGULAR (FREQ Q)");
  ASSERT_EQ(a.run(CMO_PK_MODE_PLAIN), 0) << a.msg();
  EXPECT_EQ(a.info().freq_mos, 3);
  AmortLine b("AMORT CONSTANT_PMT (599.55 NO_NEGAM CUR_REMTERM 300)");
  ASSERT_EQ(b.run(CMO_PK_MODE_PLAIN), 0) << b.msg();
  EXPECT_EQ(b.pip->pi_amort_type, CMO_AMORT_CONSTANT_PMT);
  // No lead-in was written, and for a constant payment the field ends as 0.
  EXPECT_EQ(b.pip->pi_noamort_mos, 0);
  EXPECT_EQ(b.info().constant_pmt, 599.55);
  EXPECT_EQ(b.info().no_negam, 1);
  EXPECT_EQ(b.info().constant_pmt_remterm, 300);
  // A plain amount is turned into formula text as well, with six decimals, so 5000 becomes
  // (5000.000000); and later use needs only one form. The interest-only portion must not keep the
  // SCHEDULE after it from setting type and flag.
  AmortLine c("AMORT IO_AMT 5000 SCHEDULE ;");
  ASSERT_EQ(c.run(CMO_PK_MODE_PLAIN), 0) << c.msg();
  EXPECT_STREQ(c.info().io_formula_text, "(5000.000000);");
  EXPECT_EQ(c.pip->pi_amort_type, CMO_AMORT_SCHEDULE);
  EXPECT_TRUE(c.serv().cmpiserv_flags & CMO_SERV_AMORT_SCHEDULE);
}

// A schedule reference checks the sum of the deal schedule against the balance at closing.
TEST(AmortisationTerms, ScheduleReference) {
  // The balance compared is 2000000 * 0.5 = 1000000. A sum of 1000000.5 is within the tolerance,
  // while 1000002 is off by $2.00 and gets the message. PMT_SCHEDULE passes with a sum of 1, so
  // its values are not held against the balance.
  struct Case {
    const char *text;
    std::vector<double> values;
    const char *message; // nullptr: accepted
    int32_t noamort;
  } cases[] = {
      {"AMORT SCHEDULE 1", {400000.0, 600000.5}, nullptr, -1},
      {"AMORT SCHEDULE 1",
       {400000.0, 600002.0},
       "AMORT schedule sum mismatch. 1 Sched sum ($1000002.00) doesn't equal loan bal at deal "
       "closing ($1000000.00)  (diff=$2.00)",
       0},
      {"AMORT PMT_SCHEDULE 1", {1.0}, nullptr, -1},
      {"AMORT SCHEDULE 2", {1.0}, "Referenced schedule \"2\" is not declared yet ", 0},
  };
  for (const Case &c : cases) {
    AmortLine l(c.text);
    l.pip->pi_origbal = 2000000.0;
    l.pip->pi_factor = 0.5;
    // Starts at 0 so that the -1 of an accepted reference is seen to be written, and a refused one
    // is seen to leave the field as it was.
    l.pip->pi_noamort_mos = 0;
    cmo_sched sched;
    sched.s_no = 1;
    sched.s_values = c.values;
    // The schedule is a local variable that the deal only borrows. It must be attached before the
    // run and detached afterwards, or the deal would keep a pointer to it beyond this round of the
    // loop.
    l.deal.items.schedules = &sched;
    l.deal.items.n_schedules = 1;
    l.run(CMO_PK_MODE_PLAIN);
    l.deal.items.schedules = nullptr;
    l.deal.items.n_schedules = 0;
    cmo_release(&l.deal, l.deal.items.cmo_vschedules);
    // Without an expected message the case demands an empty one, so a mere warning would fail it
    // too.
    if (c.message)
      EXPECT_NE(l.msg().find(c.message), std::string::npos) << c.text << ": " << l.msg();
    else
      EXPECT_EQ(l.msg(), "") << c.text;
    EXPECT_EQ(l.pip->pi_noamort_mos, c.noamort) << c.text;
  }
}

// In a deal of USER# instruments the AMORT SCHEDULE rows follow inline, "month value" or "date
// value" separated by ";", on a loan of 1000 with 12 months to run (month 1 is February 2024).
TEST(AmortisationTerms, UserInstrumentInlineSchedule) {
  struct Case {
    const char *text;
    // Empty for refused clauses, whose schedule is not looked at. A case may have both a message
    // and values: rows of 400 and 500 fall 100 short of 1000, so the message is given and month 2
    // is raised to 600.
    std::vector<double> sched; // months 1 to the schedule's length
    const char *message;       // nullptr: accepted without a message
    const char *why;
  } cases[] = {
      {"AMORT SCHEDULE 1 400; 2 600", {400, 600}, nullptr, "month rows"},
      {"AMORT SCHEDULE 1 400; 3 600", {400, 0, 600}, nullptr, "a month without a row is 0"},
      {"AMORT SCHEDULE FRACTION 1 0.25; 2 0.75", {250, 750}, nullptr, "fractions of the balance"},
      {"AMORT SCHEDULE 20240201 400; 20240315 600", {400, 600}, nullptr,
       "dated rows; the pay day is not checked"},
      {"AMORT SCHEDULE 1 400; 2 500", {400, 600},
       "amort SCHEDULE total $900.00 does not match loan balance $1000.00 for loan (P1)",
       "the last month takes the difference"},
      {"AMORT SCHEDULE 2 400; 1 600", {}, "amort SCHEDULE month (1) must increase from previous "
                                          "month (2) for loan (P1)",
       "months must increase"},
      {"AMORT SCHEDULE 0 400", {}, "amort SCHEDULE month (0) must increase from previous month "
                                   "(0) for loan (P1)",
       "no month before the first"},
      {"AMORT SCHEDULE 1 400; 13 600", {}, "amort SCHEDULE too long, (13) passed remterm (12) for "
                                           "loan (P1)",
       "no month past the term"},
      {"AMORT SCHEDULE", {}, "Asset P1, schedule \"amort\" has no schedule values", "no rows"},
  };
  for (const Case &c : cases) {
    AmortLine l(c.text, 10);
    // This decides how the number after SCHEDULE is understood. In the ScheduleReference test 1
    // names a schedule of the deal; here it is the month of the first row.
    l.deal.hdr.deal_name_kind = CMO_NAME_KIND_USER;
    // Dated rows are turned into months counted from this date: 20240201 is month 1 and 20240315
    // month 2.
    l.deal.hdr.deal_file_settle_date = 20240101;
    // Balance and factor give 1000, the total the rows must reach and the base for fractions: 0.25
    // becomes 250.
    l.pip->pi_origbal = 1000.0;
    l.pip->pi_factor = 1.0;
    // Replaces the 360 months set by the constructor, so a row for month 13 already lies past the
    // term.
    l.pip->pi_remterm = l.pip->pi_origterm = 12;
    l.pip->pi_pars_wala = 0;
    l.skip_non_fatal();
    l.run(CMO_PK_MODE_PLAIN);
    if (c.message)
      EXPECT_NE(l.msg().find(c.message), std::string::npos) << c.why << ": " << l.msg();
    else
      EXPECT_EQ(l.msg(), "") << c.why;
    // Checked before the servicing record is touched, since after a refusal the test does not rely
    // on a schedule being there.
    if (c.sched.empty()) continue;
    const cmpiserv &s = l.serv();
    // The length is the last month that has a row, not the number of rows: 1 400; 3 600 gives 3. A
    // wrong length ends the test before the values are read.
    ASSERT_EQ(s.serv_amort_sched_len, static_cast<int32_t>(c.sched.size())) << c.why;
    // The stored schedule counts months from 1, hence m + 1 against the zero-based list. The small
    // tolerance allows for rounding in values that come from fractions.
    for (size_t m = 0; m < c.sched.size(); ++m)
      EXPECT_NEAR(s.serv_amort_sched[m + 1], c.sched[m], 1e-9) << c.why << " month " << m + 1;
  }
}

} // namespace
