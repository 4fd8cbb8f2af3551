// Accrual, payment-date and currency keywords of collateral lines: the accrual section and its
// conflict rule, the pricing accrual, NEXT_PAYDATE/FIRST_PAYDATE on the line, ORIG_BALLOON,
// BUSINESS_CENTER, CURRENCY ... AT and ACCRETED_FACTOR.
#include "parser/collateral/accrual_keywords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "deal/input/temp_buffers.h"
#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "parser/lexer/parse_cursor.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kModerate = 10;

const loanattr &attrs(const KeywordLine &l) { return *l.pip->pi_loanattrp; }

// Each line, at a level, on a new pool or an update line: the accrual kind, the days of the
// first periods (13 slots) and the start date afterwards.
TEST(AccrualKeywords, AccrualSection) {
  struct Case {
    const char *text;
    int32_t level;
    int is_new;
    double kind;
    std::vector<double> days; // slots 1.. as given; the rest 0
    int32_t start_date;
    const char *message; // nullptr: none
  } cases[] = {
      {"FIRST_ACCRUAL_DAYS 0", 0, 1, 1, {1e-20}, 0, nullptr},
      {"FIRST_ACCRUAL_DAYS 31", 0, 1, 1, {31}, 0, nullptr},
      {"FIRST_ACCRUAL_DAYS DEAL 28", 0, 1, 2, {28}, 0, nullptr},
      {"FIRSTN_ACCRUAL_DAYS DEAL 30 31 30", 0, 1, 2, {30, 31, 30}, 0, nullptr},
      {"FIRSTN_ACCRUAL_DAYS 30 0 31", 0, 1, 1, {30, 1e-20, 31}, 0, nullptr},
      {"FIRSTN_ACCRUAL_DAYS 1 2 3 4 5 6 7 8 9 10 11 12 13", 0, 1, 1,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 0, nullptr},
      {"ACCRUAL_START_DATE 20240115", 0, 1, 3, {}, 20240115, nullptr},
      // A second keyword of the three: reported on a new pool at MODERATE, the section rewritten.
      {"FIRST_ACCRUAL_DAYS 30 ACCRUAL_START_DATE 20240115", kModerate, 1, 3, {}, 20240115,
       "For deal TESTDEAL loan P1: could not combine \"FIRST_ACCRUAL_DAYS\", "
       "\"FIRSTN_ACCRUAL_DAYS\" and \"ACCRUAL_START_DATE\" is not supported "},
      {"FIRST_ACCRUAL_DAYS 29 FIRSTN_ACCRUAL_DAYS 30 31", kModerate, 1, 1, {30, 31}, 0,
       "could not combine"},
      {"FIRST_ACCRUAL_DAYS 30 ACCRUAL_START_DATE 20240115", kModerate - 1, 1, 3, {}, 20240115,
       nullptr},
      // An update line replaces the earlier setting silently.
      {"FIRST_ACCRUAL_DAYS 30 ACCRUAL_START_DATE 20240115", kModerate, 0, 3, {}, 20240115,
       nullptr},
      {"ACCRUAL_START_DATE 20240115 FIRSTN_ACCRUAL_DAYS 30 31", kModerate, 0, 1, {30, 31}, 0,
       nullptr},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text, c.level);
    TakingTrap trap(&l.deal, true);
    ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN, nullptr, c.is_new, c.is_new ? nullptr : l.pip), 0)
        << c.text << ": " << l.msg();
    ASSERT_NE(l.pip->pi_loanattrp, nullptr) << c.text;
    EXPECT_EQ(attrs(l).la_firstn_accrual_days, c.kind) << c.text;
    for (int32_t i = 0; i < CMO_ACCRUAL_NDAYS; ++i) {
      const double want = i < static_cast<int32_t>(c.days.size()) ? c.days[i] : 0.0;
      EXPECT_EQ(attrs(l).la_first_accrual_days[i], want) << c.text << " slot " << i + 1;
    }
    EXPECT_EQ(attrs(l).la_accrual_start_date, c.start_date) << c.text;
    if (c.message) {
      ASSERT_EQ(trap.messages.size(), 1u) << c.text;
      EXPECT_NE(trap.messages[0].find(c.message), std::string::npos) << trap.messages[0];
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.text << ": " << trap.messages[0];
    }
  }
}

// FIRSTN_ACCRUAL_DAYS DEAL in a deal with DEFINE FIRST_COLLAT_ACCRUAL FULL whose formulas read
// the asset's accrual days; more than 13 days are refused by the vector reader.
TEST(AccrualKeywords, FirstnChecks) {
  struct Case {
    const char *text;
    int32_t level;
    int32_t first_collat_accrual;
    bool asset_accrual;
    const char *message;
  } cases[] = {
      {"FIRSTN_ACCRUAL_DAYS DEAL 30", kModerate, 1, true,
       "For deal TESTDEAL loan P1: the combination of \"FIRSTN_ACCRUAL_DAYS DEAL\", \"DEFINE "
       "FIRST_COLLAT_ACCRUAL FULL\" and ASSET(\"ACCRUAL_DAYS\" or \"GROSSINT\") is not supported "},
      {"FIRSTN_ACCRUAL_DAYS DEAL 30", kModerate, 2, true, nullptr},
      {"FIRSTN_ACCRUAL_DAYS DEAL 30", kModerate, 1, false, nullptr},
      {"FIRSTN_ACCRUAL_DAYS 30", kModerate, 1, true, nullptr},
      {"FIRSTN_ACCRUAL_DAYS DEAL 30", kModerate - 1, 1, true, nullptr},
      {"FIRSTN_ACCRUAL_DAYS 1 2 3 4 5 6 7 8 9 10 11 12 13 14", 0, 0, false,
       "vector longer than expected maximum of 13 elements"},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text, c.level);
    l.deal.run.first_collat_accrual = c.first_collat_accrual;
    l.deal.coll.uses_asset_accrual = c.asset_accrual;
    const int jump = l.run(CMO_PK_MODE_PLAIN);
    if (c.message) {
      EXPECT_NE(jump, 0) << c.text;
      EXPECT_NE(l.msg().find(c.message), std::string::npos) << l.msg();
    } else {
      EXPECT_EQ(jump, 0) << c.text << ": " << l.msg();
    }
  }
}

// The days at pricing are kept only by a top deal whose dates are set at pricing, in a private
// internal block with its pricing-accrual record.
TEST(AccrualKeywords, AccruedInterestDaysAtPricing) {
  struct Case {
    const char *text;
    bool at_pricing, child;
    double days; // -1: no record
  } cases[] = {
      {"FIRST_ACCRUEDINT_DAYS_AT_PRICING 12", true, false, 12},
      {"FIRST_ACCRUEDINT_DAYS_AT_PRICING 0", true, false, 1e-20},
      {"FIRST_ACCRUEDINT_DAYS_AT_PRICING 12", false, false, -1},
      {"FIRST_ACCRUEDINT_DAYS_AT_PRICING 12", true, true, -1},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    TestDeal parent;
    l.deal.coll.update_dates_at_pricing = c.at_pricing;
    if (c.child) l.deal.parent = &parent.deal;
    ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
    EXPECT_EQ(l.rest(), "") << "the number is read in every case";
    l.deal.parent = nullptr;
    const pi_pricing_accrual *pa = l.pip->pi_internalp->pint_pricing_accrual;
    if (c.days < 0) {
      EXPECT_EQ(pa, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(pa, nullptr);
    EXPECT_TRUE(cm_pi_internal_is_private(l.pip));
    EXPECT_EQ(pa->pa_mark, -1e-20);
    EXPECT_EQ(pa->pa_first_accrued_days, c.days);
  }
}

// The line-state keywords, run through their handlers on one line state as the dispatcher does.
struct LineState : KeywordLine {
  cm_pool_kw_line state;
  explicit LineState(const char *text, int32_t level = 0) : KeywordLine(text, level) {
    state.pip = pip;
    state.c.is_new = 1;
  }
  ~LineState() { cm_free_tmpbuff(&deal, &state.c.business_center); }
  // Each keyword at the cursor handed to its handler.
  int run_handlers() {
    return land([&] {
      while (pars_data_remains(&deal)) {
        pars_skip_blanks(&deal);
        int32_t code = -1;
        for (int32_t k = 0; pi_addl_list[k]; ++k)
          if (pars_maybe_word(&deal, pi_addl_list[k])) {
            code = k;
            break;
          }
        ASSERT_GE(code, 0) << rest();
        if (code == CMO_PK_NEXT_PAYDATE || code == CMO_PK_FIRST_PAYDATE)
          cm_kw_next_paydate(&deal, state, code);
        else if (code == CMO_PK_BUSINESS_CENTER)
          cm_kw_business_center(&deal, state, code);
        else
          FAIL() << pi_addl_list[code];
      }
    });
  }
};

TEST(AccrualKeywords, PaymentDates) {
  struct Case {
    const char *text;
    int32_t level;
    int32_t flag, value;
    const char *message;
  } cases[] = {
      {"NEXT_PAYDATE 3", kModerate, 1, 3, nullptr},
      {"FIRST_PAYDATE 5", kModerate, 2, 5, nullptr},
      {"NEXT_PAYDATE 3 FIRST_PAYDATE 5", kModerate, 2, 5,
       "For deal TESTDEAL loan P1 duplicated NEXT_PAYDATE/FIRST_PAYDATE "},
      {"FIRST_PAYDATE 5 NEXT_PAYDATE 2", kModerate, 1, 2, "duplicated"},
      {"NEXT_PAYDATE 3 NEXT_PAYDATE 4", kModerate - 1, 1, 4, nullptr},
  };
  for (const Case &c : cases) {
    LineState l(c.text, c.level);
    TakingTrap trap(&l.deal, true);
    ASSERT_EQ(l.run_handlers(), 0) << l.msg();
    EXPECT_EQ(l.state.c.paydate_flag, c.flag) << c.text;
    EXPECT_EQ(l.state.c.paydate_value, c.value) << c.text;
    EXPECT_EQ(l.state.c.first_pay_date, 0) << c.text;
    EXPECT_EQ(trap.took(c.message ? c.message : "duplicated"), c.message != nullptr) << c.text;
  }
}

// A second BUSINESS_CENTER writes over the first in the same buffer; only the last counts.
TEST(AccrualKeywords, BusinessCenter) {
  LineState l("BUSINESS_CENTER LONDON BUSINESS_CENTER NYC");
  ASSERT_EQ(l.run_handlers(), 0) << l.msg();
  ASSERT_NE(l.state.c.business_center, nullptr);
  EXPECT_STREQ(l.state.c.business_center, "NYC");
  // The dispatcher gives the buffer back at its end: the next taker gets the same one.
  char *const used = l.state.c.business_center;
  KeywordLine full("BUSINESS_CENTER TARGET");
  ASSERT_EQ(full.run(CMO_PK_MODE_PLAIN), 0) << full.msg();
  char *next = cm_alloc_tmpbuff(&full.deal);
  EXPECT_STREQ(next, "TARGET") << "the line's buffer was returned";
  cm_free_tmpbuff(&full.deal, &next);
  (void)used;
}

TEST(AccrualKeywords, OrigBalloon) {
  KeywordLine l("ORIG_BALLOON 120");
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
  EXPECT_EQ(attrs(l).la_orig_balloon, 120);
}

// CURRENCY <code> AT <rate>: the swap currency and rate on the servicing record, the deal's
// collateral-adjustment mark; a rate that is not positive, or not a number, is fatal.
TEST(AccrualKeywords, Currency) {
  struct Case {
    const char *text;
    double rate;
    const char *message;
  } cases[] = {
      {"CURRENCY USD AT 1.25", 1.25, nullptr},
      {"CURRENCY USD AT 0", 0, "Currency swap rate must be > 0."},
      {"CURRENCY USD AT -1", 0, "Currency swap rate must be > 0."},
      {"CURRENCY USD AT (0/0)", 0, "Currency swap rate must be > 0."},
      {"CURRENCY USD 1.25", 0, "Expecting: \"AT\""},
      {"CURRENCY EURO AT 1", 0, "Invalid currency code"},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    l.deal.accept_currency = 1;
    const int jump = l.run(CMO_PK_MODE_PLAIN);
    if (c.message) {
      EXPECT_NE(jump, 0) << c.text;
      EXPECT_NE(l.msg().find(c.message), std::string::npos) << c.text << ": " << l.msg();
      EXPECT_EQ(l.deal.coll.collat_adjust, 0) << c.text;
      continue;
    }
    ASSERT_EQ(jump, 0) << l.msg();
    ASSERT_NE(l.pip->pi_cmpiservp, nullptr);
    EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_swap_rate, c.rate);
    EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_swap_currency, 0) << "the dollar is currency 0";
    EXPECT_EQ(l.deal.coll.collat_adjust, 1);
  }
}

// A NaN rate that an error trap lets pass is not stored.
TEST(AccrualKeywords, CurrencyRateTaken) {
  KeywordLine l("CURRENCY USD AT (0/0)");
  l.deal.accept_currency = 1;
  TakingTrap trap(&l.deal);
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
  EXPECT_TRUE(trap.took("Currency swap rate must be > 0."));
  EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_swap_rate, 0.0);
  EXPECT_EQ(l.deal.coll.collat_adjust, 0);
}

// ACCRETED_FACTOR: only for zero-coupon pools of CDO or CLN asset deals (checked at SERIOUS);
// the accreted remaining term must be positive.
TEST(AccrualKeywords, AccretedFactor) {
  constexpr int32_t kCln = 19, kCdo = 20, kAutoloan = 2;
  struct Case {
    const char *text;
    int32_t level;
    int32_t asset; // -1: no ASSET_TYPE record
    double wac;    // the pool's coupon before the keyword (unset: -1e20)
    const char *message;
  } cases[] = {
      {"ACCRETED_FACTOR 0.8 24", 1, kCdo, -1e20, nullptr},
      {"ACCRETED_FACTOR 0.8 24", 1, kCln, 0.0, nullptr},
      {"ACCRETED_FACTOR 0.8 24", 1, kCdo, -0.5, nullptr},
      {"ACCRETED_FACTOR 0.8 24", 1, kCdo, 5.0,
       "ACCRETED_FACTOR can be used on zero coupon CDO collat only - (P1)"},
      {"ACCRETED_FACTOR 0.8 24", 1, kAutoloan, 0.0, "can be used on zero coupon CDO collat only"},
      {"ACCRETED_FACTOR 0.8 24", 1, -1, 0.0, "can be used on zero coupon CDO collat only"},
      {"ACCRETED_FACTOR 0.8 24", 0, kAutoloan, 5.0, nullptr},
      {"ACCRETED_FACTOR 0.8 0", 0, kCdo, 0.0, "ACCRETED_BAL remterm can not be <= 0 (P1)"},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text, c.level);
    l.pip->pi_wac = c.wac;
    if (c.asset >= 0) {
      l.deal.hdr.asset_types.push_back(c.asset);
      l.deal.hdr.asset_types_declared = 1;
    }
    const int jump = l.run(CMO_PK_MODE_PLAIN);
    if (c.message) {
      EXPECT_NE(jump, 0) << c.text;
      EXPECT_NE(l.msg().find(c.message), std::string::npos) << l.msg();
      continue;
    }
    ASSERT_EQ(jump, 0) << l.msg();
    EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_accreted_factor, 0.8);
    EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_accreted_remterm, 24);
    if (c.level >= 1 && c.wac == -1e20) {
      EXPECT_EQ(l.pip->pi_wac, 0.0) << "an unset coupon is 0";
    }
  }
}

} // namespace
