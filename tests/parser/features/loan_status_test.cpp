// The LOANSTAT keyword of a collateral line: the status words and the rows they fill, the sale
// data, tables, the loss amount, the current loan without a record, and the two forms of the
// 90- and 180-day states that a deal may not mix.
#include "parser/features/loanstat_buckets.h"

#include <gtest/gtest.h>

#include "deal/items/collat_fields.h"
#include "deal/items/loanstat_buckets.h"
#include "deal/items/pools.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "util/error_record.h"

namespace {

struct StatusLine : KeywordLine {
  explicit StatusLine(const char *text, int32_t level = 0) : KeywordLine(text, level) {
    pip->pi_origbal = 1000.0;
    pip->pi_factor = 0.5;
  }
  const pool_loanstat *rec() const { return pip->pi_loanstatp; }
};

} // namespace

TEST(LoanStatus, StatusWordsFillTheirRow) {
  struct Case {
    const char *text;
    int32_t row;
    int32_t months;
    double balance;
    int32_t number;
    float rate;
    double loss;
  } cases[] = {
      {"LOANSTAT 60", 2, 2, 500.0, 0, 0.0f, 0.0},
      {"LOANSTAT 180", 13, 6, 500.0, 0, 0.0f, 0.0},
      {"LOANSTAT FC 7", 4, 7, 500.0, 0, 0.0f, 0.0},
      {"LOANSTAT 120", 3, 4, 500.0, 0, 0.0f, 0.0},
      {"LOANSTAT 90P 5", 3, 5, 500.0, 0, 0.0f, 0.0},
      {"LOANSTAT SOLD_FC 2 800 3", 6, 2, 800.0, 3, 0.0f, 0.0},
      {"LOANSTAT SOLD_REO 3 1000 5 40", 7, 3, 1000.0, 5, 40.0f, 400.0},
      {"LOANSTAT MATURED_BALLOON LOSS_AMOUNT 25", 12, 0, 500.0, 0, 0.0f, 25.0},
  };
  for (const Case &c : cases) {
    StatusLine l(c.text);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    ASSERT_NE(l.rec(), nullptr) << c.text;
    for (int32_t r = 0; r < CMO_LOANSTAT_NBANDS; ++r) {
      const cmo_loanstat_bucket &row = l.rec()->rows[r];
      EXPECT_EQ(row.count, r == c.row ? 1 : 0) << c.text << " row " << r;
      if (r != c.row) continue;
      EXPECT_EQ(row.months, c.months) << c.text;
      EXPECT_EQ(row.balance, c.balance) << c.text;
      EXPECT_EQ(row.actual_balance, c.balance) << c.text;
      EXPECT_EQ(row.number, c.number) << c.text;
      EXPECT_EQ(row.rate, c.rate) << c.text;
    }
    EXPECT_EQ(l.rec()->loss_amount, c.loss) << c.text;
  }
}

// A loan stated current keeps no record unless a loss amount is given; words that store nothing
// leave an empty record.
TEST(LoanStatus, CurrentLoans) {
  struct Case {
    const char *text;
    bool record;
    double loss;
  } cases[] = {
      {"LOANSTAT CURRENT", false, 0.0},
      {"LOANSTAT 00", false, 0.0},
      {"LOANSTAT 00 LOSS_AMOUNT 500", true, 500.0},
      {"LOANSTAT FRAUD", true, 0.0},
  };
  for (const Case &c : cases) {
    StatusLine l(c.text);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    EXPECT_EQ(l.rec() != nullptr, c.record) << c.text;
    if (l.rec()) {
      EXPECT_EQ(l.rec()->loss_amount, c.loss) << c.text;
    }
  }
}

// The row's balance is original balance times factor, 0 and 1.0 standing in for unset values;
// a loan-attribute factor gives the actual balance.
TEST(LoanStatus, BalancesOfTheLoan) {
  StatusLine unset("LOANSTAT 30");
  unset.pip->pi_origbal = CMO_PI_UNSET_DBL;
  unset.pip->pi_factor = CMO_PI_UNSET_DBL;
  ASSERT_EQ(unset.run(), 0) << unset.msg();
  EXPECT_EQ(unset.pip->pi_origbal, 0.0);
  EXPECT_EQ(unset.pip->pi_factor, 1.0);
  EXPECT_EQ(unset.rec()->rows[1].balance, 0.0);

  StatusLine attr("LOANSTAT 30");
  loanattr la{};
  la.la_lstat_bal_factor = 0.25;
  attr.pip->pi_loanattrp = &la;
  ASSERT_EQ(attr.run(), 0) << attr.msg();
  EXPECT_EQ(attr.rec()->rows[1].balance, 500.0);
  EXPECT_EQ(attr.rec()->rows[1].actual_balance, 250.0);
  attr.pip->pi_loanattrp = nullptr;
}

TEST(LoanStatus, Tables) {
  StatusLine l("LOANSTAT TABLE [7] 1 1 10 0 0 0 9 2 2 20 0 0 0 19 XEND FACTOR 0.25");
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.rec()->rows[0].actual_balance, 9.0);
  EXPECT_EQ(l.rec()->rows[1].count, 2);
  EXPECT_EQ(l.rec()->rows[2].count, 0);
  EXPECT_DOUBLE_EQ(l.pip->pi_factor, 0.25) << "the line goes on after XEND";

  // Fourteen rows end the table without XEND; the keywords that follow are read as usual.
  std::string text = "LOANSTAT TABLE";
  for (int r = 0; r < CMO_LOANSTAT_NBANDS; ++r) text += " " + std::to_string(r + 1) + " 1 5 0 0 0";
  text += " FACTOR 0.75";
  StatusLine full(text.c_str());
  ASSERT_EQ(full.run(), 0) << full.msg();
  EXPECT_EQ(full.rec()->rows[13].count, 14);
  EXPECT_DOUBLE_EQ(full.pip->pi_factor, 0.75);
}

TEST(LoanStatus, FormsMayNotBeMixed) {
  struct Case {
    uint8_t earlier; // forms other loans of the deal used
    const char *text;
    int32_t level;
    bool refused;
  } cases[] = {
      {CMO_LSTAT_FORM_PLAIN, "LOANSTAT 90P 4", CMO_ERRCHK_SERIOUS, true},
      {CMO_LSTAT_FORM_P, "LOANSTAT 180", CMO_ERRCHK_SERIOUS, true},
      {CMO_LSTAT_FORM_PLAIN, "LOANSTAT 90P 4", 0, false},
      {CMO_LSTAT_FORM_PLAIN, "LOANSTAT 90", CMO_ERRCHK_SERIOUS, false},
  };
  for (const Case &c : cases) {
    StatusLine l(c.text, c.level);
    l.deal.coll.loanstat_forms = c.earlier;
    const int jump = l.run();
    EXPECT_EQ(jump != 0, c.refused) << c.text << ": " << l.msg();
    if (c.refused) {
      EXPECT_NE(l.msg().find(CMO_MSG_LOANSTAT_MIXED), std::string::npos) << l.msg();
    }
  }
}

// A deal opened to ignore descriptive information reads the clause and keeps nothing, unless a
// formula asks for the loan status.
TEST(LoanStatus, IgnoredDescriptiveInformation) {
  for (const bool asked : {false, true}) {
    StatusLine l("LOANSTAT SOLD_REO 3 1000 5 40 FACTOR 0.25");
    OCMOMISC_ALTEROPT alter{};
    alter.alto_ignore_descriptive_info = 1;
    l.deal.alteropt = &alter;
    l.deal.items.uses_loan_cdu_loanstat = asked ? 1 : 0;
    ASSERT_EQ(l.run(), 0) << l.msg();
    EXPECT_EQ(l.rec() != nullptr, asked);
    EXPECT_DOUBLE_EQ(l.pip->pi_factor, 0.25);
    l.deal.alteropt = nullptr;
  }
}
