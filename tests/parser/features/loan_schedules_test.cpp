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
#include "parser/features/amortisation_terms.h"
#include "support/random_pick.h"
#include "support/taking_trap.h"

namespace {

// A loan with an AMORT SCHEDULE and the block's records as the input; the header is the current
// record.
struct ScheduleBlock : ReaderDeal {
  pool *pip = nullptr;

  ScheduleBlock(const std::string &text, int32_t level = 0) : ReaderDeal(level) {
    pip = cm_new_pip(&deal);
    std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "L1");
    pip->pi_amort_type = CMO_AMORT_SCHEDULE;
    pip->pi_origbal = 1000.0;
    pip->pi_factor = 1.0;
    pip->pi_wala = 0;
    pip->pi_remterm = 12;
    pip->pi_origterm = 12;
    pip->pi_balloon = CMO_PI_UNSET_INT;
    load(text);
    read();
  }
  ~ScheduleBlock() { cm_free_pip(&deal, pip); }

  int run(int strict = 1) {
    return land([&] { cm_pars_loan_schedule(&deal, pip, strict); });
  }
  void quarterly() {
    cm_malloc_piservp(&deal, pip);
    pip->pi_cmpiservp->cmpiserv_pmts_per_year = 4;
  }
  // Entries 1 to the schedule's length.
  std::vector<double> amort() const {
    const cmpiserv *s = pip->pi_cmpiservp;
    if (!s || !s->serv_amort_sched) return {};
    return {s->serv_amort_sched + 1, s->serv_amort_sched + 1 + s->serv_amort_sched_len};
  }
};

// Months 1 to n of a vector that is zero but for the given months.
std::vector<double> at(int n, std::initializer_list<std::pair<int, double>> values) {
  std::vector<double> v(static_cast<size_t>(n), 0.0);
  for (const auto &[m, x] : values)
    v[static_cast<size_t>(m - 1)] = x;
  return v;
}

TEST(LoanSchedules, RowsAndTheirMonths) {
  struct Case {
    const char *text;
    int32_t age, remterm;
    bool quarterly;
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
    ASSERT_EQ(got.size(), c.vect.size()) << c.why;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.vect[i], 1e-9) << c.why << " " << i + 1;
  }
}

TEST(LoanSchedules, Messages) {
  struct Case {
    const char *text;
    int32_t level;
    uint8_t amort_type;
    const char *message;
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
      {"SCHEDULE AMORT\n20300101 5\n\n", 0, CMO_AMORT_SCHEDULE,
       "Dated SCHEDULE rows of loan L1 is not supported yet"},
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
  TakingTrap trap(&b.deal);
  b.run();
  EXPECT_TRUE(trap.took("amort SCHEDULE too long, (3) passed remterm (2) for loan (L1)"));
}

TEST(LoanSchedules, NoLoan) {
  ScheduleBlock b("SCHEDULE AMORT\n1\n\n");
  EXPECT_NE(b.land([&] { cm_pars_loan_schedule(&b.deal, nullptr, 1); }), 0);
  EXPECT_NE(b.msg().find("Loan SCHEDULE start before M loan record"), std::string::npos);
}

// REMTERM+ and BALLOON+ move the loan's terms and the deal's maxima.
TEST(LoanSchedules, TermExtensions) {
  ScheduleBlock b("SCHEDULE AMORT REMTERM+ 3 BALLOON+ 6\n1000\n\n");
  b.pip->pi_balloon = 10;
  b.pip->pi_wala = 2;
  ASSERT_EQ(b.run(), 0) << b.msg();
  EXPECT_EQ(b.pip->pi_remterm, 15);
  EXPECT_EQ(b.pip->pi_origterm, 15);
  EXPECT_EQ(b.pip->pi_balloon, 16);
  EXPECT_EQ(b.deal.coll.max_remterm, 15);
  EXPECT_EQ(b.deal.coll.max_balloon, 16);
  EXPECT_EQ(b.deal.coll.max_mos_to_balloon, 16); // the book-value age is unset: 16 - 0
}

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
  ASSERT_EQ(pools.size(), 2u);
  const cmpiserv *s = pools[0]->pi_cmpiservp;
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->serv_amort_sched, nullptr);
  double sum = 0.0;
  std::vector<double> rows;
  for (int32_t m = 1; m <= s->serv_amort_sched_len; ++m) {
    sum += s->serv_amort_sched[m];
    if (s->serv_amort_sched[m] != 0.0) rows.push_back(s->serv_amort_sched[m]);
  }
  EXPECT_EQ(rows, (std::vector<double>{400.0, 600.0}));
  EXPECT_DOUBLE_EQ(sum, pools[0]->pi_origbal * pools[0]->pi_factor);
}

// Random headers and rows: every block ends in a schedule or a message, and the vector is
// never written past the loan's months (the sanitizer build watches the writes).
TEST(LoanSchedules, MutatedBlocks) {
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
  const std::vector<std::string> rows = {"100", "0.5", "-3", "1e300",     "(1)", "20300101 1",
                                         "x",   "7 7", "",   "M L2 FNMA", "900"};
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
    EXPECT_TRUE(value == 0 || !b.msg().empty()) << text;
  }
}

} // namespace
