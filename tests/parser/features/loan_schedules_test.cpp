// SCHEDULE blocks of loans: the first pay month and the pay months of positional rows, BALANCE
// and FRACTION schedules, the total check with its tolerance, the header's checks and the
// remaining-term limit.
#include "parser/features/loan_schedules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/collat_fixture.h"
#include "deal/items/item_records.h"
#include "parser/credit/amendment_records.h"
#include "parser/features/amortisation_terms.h"
#include "parser/lexer/parse_cursor.h"
#include "support/random_pick.h"
#include "support/taking_trap.h"

namespace {

// A loan with an AMORT SCHEDULE and the block's records as the input; the header is the current
// record.
struct ScheduleBlock : ReaderDeal {
  pool *pip = nullptr;

  // The loan's terms are plain defaults that a test may overwrite before run(), because nothing of
  // the SCHEDULE block is parsed here. Original balance 1000 times factor 1 makes 1000 the amount
  // the rows have to repay.
  ScheduleBlock(const std::string &text, int32_t level = 0) : ReaderDeal(level) {
    pip = cm_new_pip(&deal);
    std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "L1");
    pip->pi_amort_type = CMO_AMORT_SCHEDULE;
    pip->pi_origbal = 1000.0;
    pip->pi_factor = 1.0;
    pip->pi_wala = 0;
    pip->pi_remterm = 12;
    pip->pi_origterm = 12;
    // Unset means the loan has no balloon; a test of BALLOON+ has to put a real month count here
    // first.
    pip->pi_balloon = CMO_PI_UNSET_INT;
    load(text);
    read();
  }
  // The loan is freed through the deal, which still exists here because the base class is
  // destroyed after this body.
  ~ScheduleBlock() { cm_free_pip(&deal, pip); }

  // Returns 0 when the parser came back normally and nonzero when an error ended it, with the text
  // left in msg(). The block is consumed, so each case needs a fresh ScheduleBlock.
  int run(int strict = 1) {
    return land([&] { cm_pars_loan_schedule(&deal, pip, strict); });
  }
  // Four payments a year means one every 3 months. The servicing record has to be allocated before
  // the field is written, and the call has to come before run().
  void quarterly() {
    cm_malloc_piservp(&deal, pip);
    pip->pi_cmpiservp->cmpiserv_pmts_per_year = 4;
  }
  // Entries 1 to the schedule's length.
  std::vector<double> amort() const {
    // The schedule is indexed by month from 1, so entry 0 is skipped and the end pointer is 1 +
    // length. In the returned vector, index i holds month i + 1. A loan without a schedule gives
    // an empty vector.
    const cmpiserv *s = pip->pi_cmpiservp;
    if (!s || !s->serv_amort_sched) return {};
    return {s->serv_amort_sched + 1, s->serv_amort_sched + 1 + s->serv_amort_sched_len};
  }
};

// Months 1 to n of a vector that is zero but for the given months.
std::vector<double> at(int n, std::initializer_list<std::pair<int, double>> values) {
  // Months count from 1 and the vector from 0: at(27, {{21, 100}}) puts 100 at index 20. The
  // months are not checked, so they must lie in 1 to n.
  std::vector<double> v(static_cast<size_t>(n), 0.0);
  for (const auto &[m, x] : values)
    v[static_cast<size_t>(m - 1)] = x;
  return v;
}

// Worked from a balance of 1000. Balances 900, 700, 0 repay 100, 200 and 700. Rows of 100, 200 and
// 699.5 add up to 999.5, so the last becomes 700. With a remaining term of 2, the third fraction
// 0.25 is excess and the other two, 0.75 together, are divided by 0.75, giving about 666.67 and
// 333.33.
TEST(LoanSchedules, RowsAndTheirMonths) {
  struct Case {
    const char *text;
    int32_t age, remterm;
    bool quarterly;
    // Expected repayment for each month from month 1, with zeros for months without a payment. Its
    // size counts too: it ends at the last paying month, not at the loan's term.
    std::vector<double> vect;
    const char *why;
  } cases[] = {
      // remaining 10 of a quarterly loan: 10 mod 3 = 1 month to the next payment, at age 21.
      {"SCHEDULE AMORT\n100\n200\n700\n\n", 20, 10, true, at(27, {{21, 100}, {24, 200}, {27, 700}}),
       "quarterly rows at 21, 24, 27"},
      {"SCHEDULE AMORT\n100\n200\n700\n\n", 0, 12, false, at(3, {{1, 100}, {2, 200}, {3, 700}}),
       "monthly rows from month 1"},
      {"SCHEDULE AMORT BALANCE\n900\n700\n0\n\n", 0, 12, false,
       at(3, {{1, 100}, {2, 200}, {3, 700}}), "balances become repayments"},
      {"SCHEDULE AMORT FRACTION\n0.25\n0.75\n\n", 0, 12, false, at(2, {{1, 250}, {2, 750}}),
       "fractions of the balance at closing"},
      {"SCHEDULE AMORT\n100\n200\n699.5\n\n", 0, 12, false, at(3, {{1, 100}, {2, 200}, {3, 700}}),
       "within 1.0 the last entry takes the difference"},
      {"SCHEDULE AMORT FRACTION EXCESS_TO SCALE_UP\n0.5\n0.25\n0.25\n\n", 0, 2, false,
       at(2, {{1, 500 * 1.0 / 0.75}, {2, 250 * 1.0 / 0.75}}),
       "the excess scales up the rows within the term"},
  };
  for (const Case &c : cases) {
    ScheduleBlock b(c.text);
    b.pip->pi_wala = c.age;
    b.pip->pi_remterm = c.remterm;
    if (c.quarterly) b.quarterly();
    ASSERT_EQ(b.run(), 0) << c.why << ": " << b.msg();
    const std::vector<double> got = b.amort();
    // The sizes must agree before the loop, which indexes both vectors by the same i. This also
    // catches a schedule that runs on past its last row.
    ASSERT_EQ(got.size(), c.vect.size()) << c.why;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.vect[i], 1e-9) << c.why << " " << i + 1;
  }
}

// A loan whose rows are dated: the deal file's issue date of 20240101 is the reference, so with
// age 0 the loan's month 1 is February 2024.
struct DatedCase {
  const char *text;
  // With these defaults the last pay month is 12, which is 20250101.
  int32_t age = 0, remterm = 12;
  bool quarterly = false;
  // Written to the loan's la_tba when nonzero. At 0 set_up_dated does not ask for the attribute
  // record.
  uint8_t tba = 0;
  // The error check level, handed to the ScheduleBlock constructor by the tests and not by
  // set_up_dated. Some messages need 10 or more to appear.
  int32_t level = 0;
  bool off_cycle = false;
};

// Call it after the constructor, whose default terms it overwrites, and before run(), which reads
// them.
void set_up_dated(ScheduleBlock &b, const DatedCase &c) {
  // A row's loan month is the months from January 2024 plus the age: 20240501 is month 4 at age 0,
  // and 20240201 is month 21 at age 20.
  b.deal.hdr.deal_file_settle_date = 20240101;
  // Both ages get the same value, so the expected months do not depend on which of the two a date
  // conversion reads.
  b.pip->pi_wala = b.pip->pi_pars_wala = c.age;
  b.pip->pi_remterm = c.remterm;
  if (c.quarterly) b.quarterly();
  if (c.tba) cm_pars_make_loanattrp(&b.deal, b.pip)->la_tba = c.tba;
  // The flag sits in the servicing record, so that is allocated first; the flag is or-ed in to
  // leave the others as they are.
  if (c.off_cycle) {
    cm_malloc_piservp(&b.deal, b.pip);
    b.pip->pi_cmpiservp->cmpiserv_flags |= CMO_SERV_OFF_CYCLE;
  }
}

// A quarterly loan with 12 months left pays in months 3, 6, 9 and 12, so 20240401 is its first pay
// date. In the TBA case the 0.2 in month 1 comes before that and is excess; the remaining 0.4 and
// 0.4 are divided by 0.8 and become 0.5 each. They stay fractions, while the other loans'
// fractions turn into amounts such as 500.
TEST(LoanSchedules, DatedRows) {
  struct Case {
    DatedCase in;
    std::vector<double> vect;
    const char *why;
  } cases[] = {
      {{"SCHEDULE AMORT\n20240201 100\n20240501 300\n20250101 600\n\n"},
       at(12, {{1, 100}, {4, 300}, {12, 600}}),
       "each row lands on its date's loan month, gaps stay 0"},
      {{"SCHEDULE AMORT\n20240215 1000\n\n", 0, 12, false, 0, 10}, at(1, {{1, 1000}}),
       "a day off the pay day is moved to it (reported at MODERATE)"},
      {{"SCHEDULE AMORT\n20240401 400\n20240701 600\n\n", 0, 12, true},
       at(6, {{3, 400}, {6, 600}}), "quarterly rows on the pay months"},
      {{"SCHEDULE AMORT\n20240401 400\n20240601 600\n\n", 0, 12, true, 0, 0, true},
       at(5, {{3, 400}, {5, 600}}), "a loan paying off the collateral's cycle takes any month"},
      {{"SCHEDULE AMORT\n20240201 500\n20240601 500\n\n", 20, 10, false},
       at(25, {{21, 500}, {25, 500}}), "an aged loan counts its months from its issue"},
      {{"SCHEDULE AMORT FRACTION\n20240201 0.5\n20240301 0.5\n\n"}, at(2, {{1, 500}, {2, 500}}),
       "dated fractions of the balance at closing"},
      {{"SCHEDULE AMORT BALANCE\n20240201 600\n20240301 0\n\n"}, at(2, {{1, 400}, {2, 600}}),
       "dated balances become repayments"},
      // The TBA loan's first pay month is 3: its row before it is excess that scales the rest up.
      {{"SCHEDULE AMORT FRACTION\n20240201 0.2\n20240401 0.4\n20240701 0.4\n\n", 0, 12, true,
        1},
       at(6, {{3, 0.5}, {6, 0.5}}), "a TBA loan's early row is excess"},
  };
  for (const Case &c : cases) {
    ScheduleBlock b(c.in.text, c.in.level);
    // Lets the parse go on after the report about the day off the pay day, so that the moved row
    // can be checked.
    b.skip_non_fatal();
    set_up_dated(b, c.in);
    ASSERT_EQ(b.run(), 0) << c.why << ": " << b.msg();
    const std::vector<double> got = b.amort();
    ASSERT_EQ(got.size(), c.vect.size()) << c.why;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.vect[i], 1e-9) << c.why << " " << i + 1;
  }
}

// Each case breaks one rule on dates. For a quarterly loan 20240201 is month 1, before the first
// pay month 3, and 20240601 is month 5, between pay months 3 and 6. 20250201 is month 13 of 12.
// Dates must strictly increase, so a repeated date is refused like an earlier one.
TEST(LoanSchedules, DatedRowMessages) {
  struct Case {
    DatedCase in;
    const char *message;
  } cases[] = {
      {{"SCHEDULE AMORT\n20240215 1000\n\n", 0, 12, false, 0, 10},
       "date in amort SCHEDULE does not match pay_dd for loan (L1)"},
      {{"SCHEDULE AMORT\n20240201 1000\n\n", 0, 12, true},
       "amort SCHEDULE date (20240201) earlier than next paydate (20240401) for loan (L1)"},
      {{"SCHEDULE AMORT\n20240501 500\n20240301 500\n\n"},
       "amort SCHEDULE date (20240301) must increase from prevdate (20240501) for loan (L1)"},
      {{"SCHEDULE AMORT\n20240501 500\n20240501 500\n\n"},
       "amort SCHEDULE date (20240501) must increase from prevdate (20240501) for loan (L1)"},
      {{"SCHEDULE AMORT\n20250201 1000\n\n"},
       "amort SCHEDULE date (20250201) after last paydate (20250101) for loan (L1)"},
      {{"SCHEDULE AMORT\n20240401 500\n20240601 500\n\n", 0, 12, true},
       "amort SCHEDULE date (20240601) is not a paydate for loan (L1)"},
      {{"SCHEDULE AMORT FRACTION\n20240401 1\n\n", 0, 12, false, 1, 12},
       "Asset L1, schedule \"amort\" has date based schedule but remterm was entered as a month "
       "and should be a date"},
  };
  for (const Case &c : cases) {
    ScheduleBlock b(c.in.text, c.in.level);
    b.skip_non_fatal();
    set_up_dated(b, c.in);
    // The result is ignored because a case may end in a fatal message or in one that was skipped;
    // the text is what counts.
    b.run();
    EXPECT_NE(b.msg().find(c.message), std::string::npos) << c.in.text << ": " << b.msg();
  }
}

// A TBA loan's last dated row must fall after the reinvestment end date: fatal while the deal
// is parsed, kept as the deal's pending message while collateral is being bought.
TEST(LoanSchedules, TbaScheduleEndsAfterReinvestment) {
  const DatedCase in{"SCHEDULE AMORT FRACTION\n20240201 0.5\n20240301 0.5\n\n", 0, 12, false, 1};
  const char *msg = "For TBA loan (L1) last date in amort SCHEDULE (20240301) should be later than "
                    "REINV_END_DATE (20240301)";
  ScheduleBlock parsed(in.text);
  set_up_dated(parsed, in);
  // The reinvestment end equals the last row's date, which is already refused: the row has to be
  // later, not just as late.
  parsed.deal.clock.reinv_end_date = 20240301;
  EXPECT_NE(parsed.run(), 0);
  EXPECT_NE(parsed.msg().find(msg), std::string::npos) << parsed.msg();

  ScheduleBlock later(in.text);
  set_up_dated(later, in);
  // One month earlier, the same schedule is accepted with both its rows.
  later.deal.clock.reinv_end_date = 20240201;
  ASSERT_EQ(later.run(), 0) << later.msg();
  EXPECT_EQ(later.pip->pi_cmpiservp->serv_amort_sched_len, 2);
}

// The reinvestment end of that check is the one an AMENDED_REINV_END_DATE in force gives, read
// before the collateral though the amendments apply after the parse.
TEST(LoanSchedules, TbaScheduleEndsAfterAmendedReinvestment) {
  // The amendment records come first, so the block's current record is DEAL_AMENDED_ON and not the
  // SCHEDULE header.
  const DatedCase in{"DEAL_AMENDED_ON 20231201 CDU_DATE 20240101\n"
                     "AMENDED_REINV_END_DATE 20240301\n"
                     "SCHEDULE AMORT FRACTION\n20240201 0.5\n20240301 0.5\n\n",
                     0, 12, false, 1};
  ScheduleBlock b(in.text);
  // Frees the records that parsing the amendment adds to the deal, also when an ASSERT leaves the
  // test early. It is declared after the block, so it runs while the deal still exists.
  struct Amendments {
    cmo *deal;
    ~Amendments() { cm_free_item_records(deal); }
  } amendments{&b.deal};
  set_up_dated(b, in);
  // Taken alone, this date would let the schedule pass, since the last row is a month later. The
  // refusal below can therefore come only from the amended date 20240301.
  b.deal.clock.reinv_end_date = 20240201;
  // Equal to the amendment's CDU_DATE, which puts the amendment in force.
  b.deal.clock.latest_cdu_date = 20240101;
  ASSERT_EQ(b.land([&] {
    // The keyword is consumed first, and cm_pars_deal_amended reads from behind it. It has to stop
    // at the SCHEDULE header, where run() takes over.
    pars_exact_word(&b.deal, "DEAL_AMENDED_ON");
    cm_pars_deal_amended(&b.deal, 0);
  }),
            0)
      << b.msg();
  EXPECT_NE(b.run(), 0);
  EXPECT_NE(b.msg().find("For TBA loan (L1) last date in amort SCHEDULE (20240301) should be "
                         "later than REINV_END_DATE (20240301)"),
            std::string::npos)
      << b.msg();
}

// The numbers behind the messages: 100, 200 and 600 make 900, too far from 1000 for the tolerance
// of 1.0 to absorb. REMTERM+ 1200 on the fixture's 12 months gives 1212. The last case starts at
// 5000 and shows that the limit holds without any extension.
TEST(LoanSchedules, Messages) {
  struct Case {
    const char *text;
    int32_t level;
    uint8_t amort_type;
    const char *message;
    // Last and with a default, so that only a case about the term itself has to give it.
    int32_t remterm = 12;
  } cases[] = {
      {"SCHEDULE AMORT\n100\n200\n600\n\n", 10, CMO_AMORT_SCHEDULE,
       "amort SCHEDULE total $900.00 does not match loan balance $1000.00 for loan (L1)"},
      {"SCHEDULE AMORT FRACTION\n0.5\n0.4\n\n", 10, CMO_AMORT_SCHEDULE,
       "amort FRACTION SCHEDULE total fractions 0.900000 should be 1.00 for loan (L1)"},
      {"SCHEDULE AMORT\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n\n", 0, CMO_AMORT_SCHEDULE,
       "amort SCHEDULE too long, (13) passed remterm (12) for loan (L1)"},
      {"SCHEDULE AMORT\n\n", 10, CMO_AMORT_SCHEDULE,
       "Asset L1, schedule \"amort\" has no schedule values"},
      {"SCHEDULE AMORT\n1000 7\n\n", 10, CMO_AMORT_SCHEDULE,
       "unexpected info in amort SCHEDULE for loan (L1)"},
      {"SCHEDULE AMORT\n100\n\n", 0, CMO_AMORT_REGULAR,
       "amort SCHEDULE is not expected for loan (L1)"},
      {"SCHEDULE AMORT BALANCE\n100\n\n", 0, CMO_AMORT_PMT_SCHEDULE,
       "For loan L1 SCHEDULE AMORT BALANCE is incompatible with AMORT PMT_SCHEDULE keyword"},
      {"SCHEDULE INTEREST BALANCE\n100\n\n", 0, CMO_AMORT_SCHEDULE,
       "interest SCHEDULE can not be BALANCE schedule"},
      {"SCHEDULE DEFERINT_REPAY FRACTION\n1\n\n", 0, CMO_AMORT_SCHEDULE,
       "DEFERINT_REPAY SCHEDULE only allowed on loans with DEFERINT feature"},
      {"SCHEDULE DEFERINT_REPAY\n1\n\n", 0, CMO_AMORT_SCHEDULE,
       "Expecting: whole word of \"FRACTION\""},
      {"SCHEDULE AMORT REMTERM+ 1200\n\n", 0, CMO_AMORT_SCHEDULE,
       "For pool L1 remaining term 1212 exceeds max limit: 1200"},
      {"SCHEDULE AMORT\n100\n\n", 0, CMO_AMORT_SCHEDULE,
       "For pool L1 remaining term 5000 exceeds max limit: 1200", 5000},
  };
  for (const Case &c : cases) {
    ScheduleBlock b(c.text, c.level);
    b.skip_non_fatal();
    b.pip->pi_amort_type = c.amort_type;
    b.pip->pi_remterm = c.remterm;
    b.run();
    EXPECT_NE(b.msg().find(c.message), std::string::npos) << c.text << ": " << b.msg();
  }
}

// A row past the loan's months is refused; when the refusal comes back nothing is written past
// the vector.
TEST(LoanSchedules, TooLongWithTakenError) {
  ScheduleBlock b("SCHEDULE AMORT\n1\n2\n3\n4\n\n");
  b.pip->pi_remterm = 2;
  // The trap takes the error, so the parser carries on after the refusal instead of leaving
  // through land(). Row 3 is the first past the term of 2, hence the (3) in the message.
  TakingTrap trap(&b.deal);
  b.run();
  EXPECT_TRUE(trap.took("amort SCHEDULE too long, (3) passed remterm (2) for loan (L1)"));
}

TEST(LoanSchedules, NoLoan) {
  ScheduleBlock b("SCHEDULE AMORT\n1\n\n");
  // Called directly because run() would pass the block's own loan, which exists here and is still
  // freed by the destructor.
  EXPECT_NE(b.land([&] { cm_pars_loan_schedule(&b.deal, nullptr, 1); }), 0);
  EXPECT_NE(b.msg().find("Loan SCHEDULE start before M loan record"), std::string::npos);
}

// REMTERM+ and BALLOON+ move the loan's terms and the deal's maxima.
TEST(LoanSchedules, TermExtensions) {
  // REMTERM+ lifts the remaining and the original term alike, 12 + 3 = 15, and BALLOON+ makes 10 +
  // 6 = 16. The single row of 1000 repays the whole balance.
  ScheduleBlock b("SCHEDULE AMORT REMTERM+ 3 BALLOON+ 6\n1000\n\n");
  b.pip->pi_balloon = 10;
  // An age of 2 shows that this age is not subtracted from the months to the balloon: the maximum
  // below is 16, not 14.
  b.pip->pi_wala = 2;
  ASSERT_EQ(b.run(), 0) << b.msg();
  EXPECT_EQ(b.pip->pi_remterm, 15);
  EXPECT_EQ(b.pip->pi_origterm, 15);
  EXPECT_EQ(b.pip->pi_balloon, 16);
  EXPECT_EQ(b.deal.coll.max_remterm, 15);
  EXPECT_EQ(b.deal.coll.max_balloon, 16);
  EXPECT_EQ(b.deal.coll.max_mos_to_balloon, 16); // the book-value age is unset: 16 - 0
}

// Interest rows go to serv_amort_vect, not to serv_amort_sched, and a second copy is held in the
// record behind cmpiserv_amortp. Both are indexed by month from 1.
TEST(LoanSchedules, InterestScheduleIsKept) {
  ScheduleBlock b("SCHEDULE INTEREST\n5\n6\n\n");
  ASSERT_EQ(b.run(), 0) << b.msg();
  const cmpiserv &s = *b.pip->pi_cmpiservp;
  ASSERT_EQ(s.serv_amort_vect_len, 2);
  EXPECT_EQ(s.serv_amort_vect[1], 5.0);
  EXPECT_EQ(s.serv_amort_vect[2], 6.0);
  ASSERT_NE(s.cmpiserv_amortp, nullptr);
  EXPECT_EQ(s.cmpiserv_amortp->saved_vect_len, 2);
  EXPECT_EQ(s.cmpiserv_amortp->saved_vect[2], 6.0);
}

TEST(LoanSchedules, CurrentBalanceFractions) {
  // Entry 0 is unused and 4 is the last month. The conversion works in place: each amount is
  // divided by the sum of itself and all later ones, so month 1 gives 100 / (100 + 300 + 600).
  double v[] = {0.0, 100.0, 300.0, 600.0, 0.0};
  cm_convert_to_curbal_frac_sched(nullptr, 4, v);
  // from the end: 0 -> 1.0 (nothing left), 600/600, 300/900, 100/1000
  EXPECT_DOUBLE_EQ(v[4], 1.0);
  EXPECT_DOUBLE_EQ(v[3], 1.0);
  EXPECT_DOUBLE_EQ(v[2], 300.0 / 900.0);
  EXPECT_DOUBLE_EQ(v[1], 0.1);
}

// In a collateral section a SCHEDULE record with a schedule kind belongs to the loan of the line
// before it; the block ends at the empty record and the section goes on.
TEST(LoanSchedules, BlockInACollateralSection) {
  CollatDeal d;
  NotSupportedTrap trap(&d.deal);
  const std::string text = "COLLATERAL\nGNMA 20200101 1 0\n"
                           "M L1 FNMA 00 6.5 1 1000 0.25 0.25 300 290 AMORT SCHEDULE ;\n"
                           "SCHEDULE AMORT\n400\n600\n\n"
                           "M L2 FNMA 00 6.5 1 1000 0.25 0.25 300 290\n";
  ASSERT_EQ(d.parse(text), 0) << d.msg();
  const std::vector<pool *> pools = d.pools();
  // Two loans prove that the empty record closed the block without closing the section, and that
  // the rows did not swallow the second M line.
  ASSERT_EQ(pools.size(), 2u);
  const cmpiserv *s = pools[0]->pi_cmpiservp;
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->serv_amort_sched, nullptr);
  double sum = 0.0;
  // Only nonzero entries are collected, so the test fixes the amounts and their order but not the
  // months they fall in.
  std::vector<double> rows;
  for (int32_t m = 1; m <= s->serv_amort_sched_len; ++m) {
    sum += s->serv_amort_sched[m];
    if (s->serv_amort_sched[m] != 0.0) rows.push_back(s->serv_amort_sched[m]);
  }
  EXPECT_EQ(rows, (std::vector<double>{400.0, 600.0}));
  // Compared with the balance the parser stored for the loan, so the whole of it is repaid.
  EXPECT_DOUBLE_EQ(sum, pools[0]->pi_origbal * pools[0]->pi_factor);
}

// Random headers and rows: every block ends in a schedule or a message, and the vector is
// never written past the loan's months (the sanitizer build watches the writes).
TEST(LoanSchedules, MutatedBlocks) {
  // REMTERM+ -40 takes the term below zero, and adding 2147483647 to a positive term or balloon
  // does not fit an int32_t. The last header ends where the word after EXCESS_TO should follow.
  const std::vector<std::string> headers = {"SCHEDULE AMORT",
                                            "SCHEDULE AMORT BALANCE",
                                            "SCHEDULE AMORT FRACTION EXCESS_TO SCALE_UP",
                                            "SCHEDULE AMORT FRACTION EXCESS_TO BALLOON",
                                            "SCHEDULE INTEREST",
                                            "SCHEDULE AMORT REMTERM+ -40",
                                            "SCHEDULE AMORT BALLOON+ 3",
                                            "SCHEDULE AMORT BALLOON+ 2147483647",
                                            "SCHEDULE AMORT REMTERM+ 2147483647",
                                            "SCHEDULE DEFERINT_REPAY FRACTION",
                                            "SCHEDULE AMORT EXCESS_TO"};
  // The empty row can close a block early, and the M line looks like the start of another loan.
  const std::vector<std::string> rows = {"100", "0.5", "-3", "1e300",     "(1)", "20300101 1",
                                         "x",   "7 7", "",   "M L2 FNMA", "900"};
  // The fixed seed makes every run repeat the same cases. All draws share one sequence, so adding
  // or moving one changes the cases that follow.
  Rng rng(20261229);
  for (int round = 0; round < 1500; ++round) {
    std::string text = pick_of(rng, headers) + "\n";
    for (size_t n = pick(rng, 20); n > 0; --n)
      text += pick_of(rng, rows) + "\n";
    ScheduleBlock b(text, chance(rng, 50) ? 12 : 0);
    if (chance(rng, 50)) b.skip_non_fatal();
    b.pip->pi_remterm = static_cast<int32_t>(pick(rng, 15));
    b.pip->pi_wala = static_cast<int32_t>(pick(rng, 5));
    if (chance(rng, 30)) b.quarterly();
    if (chance(rng, 20)) b.pip->pi_amort_type = CMO_AMORT_PMT_SCHEDULE;
    const int value = b.run();
    // The amounts are not checked. What fails is an error return that leaves no message.
    EXPECT_TRUE(value == 0 || !b.msg().empty()) << text;
  }
}

} // namespace
