// Loan-data values: single values and forecasts set by the caller, values read for a period, items
// of a loose list with their text markers, and a loan's value when it has no such item.
#include "api/utility/loan_data_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_loandata.h"
#include "deal/threads/thread_access.h"

namespace {

struct LoanDataValues : ::testing::Test {
  OpenedDeal open{"PLAINDEAL"};
  cmo_loandata_item item{};

  void SetUp() override { ASSERT_NE(open.h, nullptr); }
  // Removes the forecast the test attached.
  void TearDown() override { ocmo_set_loandata_forecast(open.h, &item, 0, nullptr, nullptr); }

  double value_at(int32_t period, int32_t *found = nullptr, std::string *text = nullptr) {
    double v = -1.0;
    char *t = nullptr;
    const int32_t r = ocmo_get_loandata_val(open.h, &item, period, &v, &t);
    if (found) *found = r;
    if (text) *text = t ? t : "(null)";
    return v;
  }
};

TEST_F(LoanDataValues, AForecastIsReadClampedToItsPeriods) {
  double values[] = {10.0, 11.0, 12.0, 13.0};
  char a[] = "A", b[] = "B", c[] = "C", d[] = "D";
  char *texts[] = {a, b, c, d};
  ocmo_set_loandata_forecast(open.h, &item, 3, values, texts);
  EXPECT_EQ(ocmo_get_loandata_val(open.h, &item, -1, nullptr, nullptr), 3) << "the last period";
  std::string text;
  EXPECT_DOUBLE_EQ(value_at(7, nullptr, &text), 13.0);
  EXPECT_EQ(text, "D");
  EXPECT_DOUBLE_EQ(value_at(-5, nullptr, &text), 10.0);
  EXPECT_EQ(text, "A");
  EXPECT_DOUBLE_EQ(value_at(2), 12.0);
}

TEST_F(LoanDataValues, TextsWithoutNumbersFallBackOnTheSingleNumber) {
  char a[] = "AAA", b[] = "BBB";
  char *texts[] = {a, b};
  ocmo_set_loandata_forecast(open.h, &item, 1, nullptr, texts);
  int32_t found = -1;
  std::string text;
  EXPECT_DOUBLE_EQ(value_at(1, &found, &text), -1.0) << "no number: the output is kept";
  EXPECT_EQ(found, 0);
  EXPECT_EQ(text, "BBB");
  double one = 7.5;
  ocmo_set_loandata_forecast(open.h, &item, OCMO_LOANDATA_SINGLE_VALUE, &one, nullptr);
  EXPECT_DOUBLE_EQ(value_at(1, &found, &text), 7.5) << "the single number with the forecast's text";
  EXPECT_EQ(found, 1);
  EXPECT_EQ(text, "BBB");
}

TEST_F(LoanDataValues, ASingleValueHidesBehindAForecastUntilItGoes) {
  double values[] = {1.0, 2.0};
  ocmo_set_loandata_forecast(open.h, &item, 1, values, nullptr);
  double one = 9.0;
  char name[] = "TENANT X";
  char *texts[] = {name};
  ocmo_set_loandata_forecast(open.h, &item, OCMO_LOANDATA_SINGLE_VALUE, &one, texts);
  EXPECT_DOUBLE_EQ(value_at(1), 2.0);
  ocmo_set_loandata_forecast(open.h, &item, 0, nullptr, nullptr);
  std::string text;
  EXPECT_DOUBLE_EQ(value_at(1, nullptr, &text), 9.0);
  EXPECT_EQ(text, "TENANT X");
  // Equal single texts share the deal's stored copy.
  cmo_loandata_item other{};
  char same[] = "TENANT X";
  char *same_texts[] = {same};
  ocmo_set_loandata_forecast(open.h, &other, OCMO_LOANDATA_SINGLE_VALUE, nullptr, same_texts);
  EXPECT_EQ(other.ld.ld_strval, item.ld.ld_strval);
  EXPECT_NE(other.ld.ld_strval, same);
}

TEST_F(LoanDataValues, LooseListsAndTheirTextMarkers) {
  cmo_loandata_item second{};
  char n1[] = "INDUSTRY", n2[] = "RATING";
  item.ld_name = n1;
  item.next = &second;
  second.ld_name = n2;
  char t1[] = "RETAIL", t2[] = "OFFICE";
  char *tx1[] = {t1};
  char *tx2[] = {t2};
  ocmo_set_loandata_forecast(open.h, &item, OCMO_LOANDATA_SINGLE_VALUE, nullptr, tx1);
  cmop deal = open.deal();
  double out = -1;
  const char *acc = nullptr;
  EXPECT_EQ(cmo_get_pi_loandata(deal, nullptr, -1, "INDUSTRY", &item, 0, &out, &acc), 0);
  EXPECT_STREQ(acc, "RETAIL");
  EXPECT_DOUBLE_EQ(out, 0.0) << "a text and no number";
  EXPECT_EQ(cmo_get_pi_loandata(deal, nullptr, -1, "INDUSTRY", &item, 0, &out, &acc), 0);
  EXPECT_STREQ(acc, "RETAIL") << "the same text again";
  ocmo_set_loandata_forecast(open.h, &item, OCMO_LOANDATA_SINGLE_VALUE, nullptr, tx2);
  EXPECT_EQ(cmo_get_pi_loandata(deal, nullptr, -1, "INDUSTRY", &item, 0, &out, &acc), 0);
  EXPECT_EQ(acc, CMO_LD_TEXTS_DIFFER);
  acc = nullptr;
  EXPECT_EQ(cmo_get_pi_loandata(deal, nullptr, -1, "RATING", &item, 0, &out, &acc), 1)
      << "neither number nor text";
  EXPECT_EQ(acc, CMO_LD_NO_TEXT);
  EXPECT_EQ(cmo_get_pi_loandata(deal, nullptr, -1, "NOI", &item, 0, &out, &acc), 1);
  EXPECT_EQ(acc, CMO_LD_ABSENT);
  item.next = nullptr;
}

TEST_F(LoanDataValues, ALoanWithoutTheItemSaysWhy) {
  pool *loan = open.deal()->run.pools;
  ASSERT_NE(loan, nullptr);
  double out = -1;
  char *text = nullptr;
  char message[CMO_LD_MESSAGE_SIZE] = "";
  const int32_t r =
      ocmo_property_to_loan_forecast(open.h, loan, nullptr, "NOI", 0, &out, &text, message);
  EXPECT_EQ(r, 1);
  const std::string name = loan->pi_pnum_long ? loan->pi_pnum_long : loan->pi_pnum;
  const std::string want = loan->pi_loanattrp
                               ? "Single-property loan " + name + " has no NOI info"
                               : "Can't find NOI because loan " + name +
                                     " has no commercial operating info";
  EXPECT_EQ(std::string(message), want);
}

// A forecast of a deal that asks for derived CDO data takes the standard forms of its positions
// (tests/data/cdo_data tables). A rating forecast of texts only gets its number vector at the
// first rating found: the positions before it take the item's own value and text when it has a
// value, else the code and text found; a rating not found repeats the position before it. An
// industry forecast gets its texts. The item's own value and flag stay as they were.
TEST_F(LoanDataValues, ForecastsTakeDerivedCdoData) {
  cmop deal = open.h->ocmo_cmop;
  deal->conv.idl_dir = std::string(OCMO_TEST_DATA) + "/cdo_data/full/";
  deal->loandata.has_industry_ld = 1;
  cm_thread_get_cmoerrp(deal)->errchk_level = 0; // ratings not found pass silently
  char zz[] = "Zz9", aa2[] = "Aa2", baa3[] = "Baa3";
  char *ratings[] = {zz, aa2, zz, baa3};
  const struct {
    uint8_t own_numeric;
    double values[4];
    const char *texts[4];
  } cases[] = {
      {0, {3, 3, 3, 10}, {"Aa2", "Aa2", "Aa2", "Baa3"}},
      {1, {7, 3, 3, 10}, {"Own", "Aa2", "Aa2", "Baa3"}},
  };
  char name[] = "RATING_MOODY", own[] = "Own";
  for (const auto &c : cases) {
    item.ld_name = name;
    item.ld.ld_numeric = c.own_numeric;
    item.ld.ld_value = 7;
    item.ld.ld_strval = own;
    ocmo_set_loandata_forecast(open.h, &item, 3, nullptr, ratings);
    for (int32_t p = 0; p < 4; ++p) {
      std::string text;
      EXPECT_DOUBLE_EQ(value_at(p, nullptr, &text), c.values[p]) << "period " << p;
      EXPECT_EQ(text, c.texts[p]) << "period " << p;
    }
    EXPECT_EQ(item.ld.ld_numeric, c.own_numeric) << "the item's own flag";
  }
  char industry[] = "INDUSTRY_MOODY";
  item.ld_name = industry;
  item.ld.ld_strval = nullptr;
  double codes[] = {12, 27, 99};
  ocmo_set_loandata_forecast(open.h, &item, 2, codes, nullptr);
  const char *names[] = {"Aerospace & Defense", "Healthcare", "(null)"};
  for (int32_t p = 0; p < 3; ++p) {
    std::string text;
    EXPECT_DOUBLE_EQ(value_at(p, nullptr, &text), codes[p]);
    EXPECT_EQ(text, names[p]) << "period " << p << ": code 99 is not in the table";
  }
}

} // namespace
