// The PIK terms of a collateral line, read through the pool keyword dispatcher: the rate, the
// day count with its business day on the deal's default centre, the start balance, and the
// lines that break the form.
#include "parser/features/pik_info.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/pik_terms.h"
#include "parser/collateral/pool_keywords.h"
#include "parser/features/loan_feature_fixture.h"
#include "parser/front/expr_eval.h"
#include "support/taking_trap.h"

namespace {

struct PikLine : LoanLine {
  explicit PikLine(const char *text) : LoanLine(text) {
    deal.conv.idl_dir = std::string(OCMO_TEST_DATA) + "/holidays/";
  }
  int run() {
    return land([&] {
      cm_pars_pool_keywords(&deal, &pip, 0, 1, nullptr, 'M', nullptr, nullptr, nullptr, nullptr,
                            CMO_PK_MODE_PLAIN);
    });
  }
  const cmo_pik *pik() const { return cm_pool_pik(pip->pi_cmpiservp); }
};

} // namespace

// Each part of the form; a business-day convention in a deal without a default centre gives the
// deal the centre NYC, whose holidays become the convention's calendar.
TEST(PikInfo, ReadsTheTerms) {
  struct Case {
    const char *text;
    double rate, startbal;
    bool daycount, busday;
  } cases[] = {
      {"PIK (7.5)", 7.5, 0.0, false, false},
      {"PIK ( 8 STARTBAL 250000 )", 8.0, 250000.0, false, false},
      {"PIK (6 DAYCOUNT ACTUAL360)", 6.0, 0.0, true, false},
      {"PIK (6 DAYCOUNT ACTUAL360 FOLLOWING STARTBAL 10)", 6.0, 10.0, true, true},
  };
  for (const Case &c : cases) {
    PikLine l(c.text);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    const cmo_pik *p = l.pik();
    ASSERT_NE(p, nullptr) << c.text;
    EXPECT_DOUBLE_EQ(p->pik_rate, c.rate) << c.text;
    EXPECT_DOUBLE_EQ(p->pik_startbal, c.startbal) << c.text;
    EXPECT_EQ(p->pik_daycount != nullptr, c.daycount) << c.text;
    if (c.daycount) {
      EXPECT_EQ(p->pik_daycount->method, DC_ACTUAL360) << c.text;
    }
    EXPECT_TRUE(l.pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_PAYS_IN_KIND) << c.text;
    ASSERT_EQ(p->pik_busday != nullptr, c.busday) << c.text;
    if (c.busday) {
      EXPECT_EQ(p->pik_busday->convention, BD_FOLLOWING) << c.text;
      EXPECT_NE(p->pik_busday->calendar, nullptr) << c.text;
      EXPECT_EQ(l.deal.conv.bdcenter, "NYC") << c.text;
    } else {
      EXPECT_EQ(l.deal.conv.bdcenter, "") << c.text;
    }
  }
}

// A line without the parentheses stops with the reader's message and marks nothing, also when
// an error trap takes the message and the reader goes on.
TEST(PikInfo, BrokenFormsStop) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"PIK 7.5", "Expecting: \"(\""},
      {"PIK (7.5 STARTBAL 3", "Expecting: \")\""},
  };
  for (const Case &c : cases) {
    PikLine l(c.text);
    EXPECT_NE(l.run(), 0) << c.text;
    EXPECT_NE(l.msg().find(c.message), std::string::npos) << c.text << ": " << l.msg();
    const cmpiserv *s = l.pip->pi_cmpiservp;
    EXPECT_FALSE(s && (s->cmpiserv_flags & CMO_SERV_PAYS_IN_KIND)) << c.text;
  }
  for (const Case &c : cases) {
    PikLine l(c.text);
    TakingTrap trap(&l.deal);
    l.set(c.text + 3); // after the keyword, as the dispatcher calls it
    cm_pars_pik_info(&l.deal, l.pip);
    EXPECT_TRUE(trap.took(c.message)) << c.text;
    const cmpiserv *s = l.pip->pi_cmpiservp;
    EXPECT_FALSE(s && (s->cmpiserv_flags & CMO_SERV_PAYS_IN_KIND)) << c.text;
  }
}

// A PIKRATE formula stays with the line's PIK record, to be evaluated in every period; the rate
// read now is its INIT value, else its value now. A constant formula is only its value. It marks
// the servicing record as holding servicing information, but neither as holding formulas nor
// as having a varying schedule (only the PIK rate fraction reads it), and a second PIK keyword
// on the line replaces the first formula.
TEST(PikInfo, RateFormulas) {
  struct Case {
    const char *text;
    bool kept;
    double init; // the rate read now when it is not the formula's value now; 0: no INIT
  } cases[] = {
      {"PIK ( (CURMONTH + 2) STARTBAL 10 )", true, 0},
      {"PIK ( (CURMONTH + 2) INIT 3.5 )", true, 3.5},
      {"PIK ( (2 * 3) )", false, 6},
      {"PIK ( (CURMONTH + 2) ) PIK ( (CURMONTH + 4) STARTBAL 5 )", true, 0},
  };
  for (const Case &c : cases) {
    PikLine l(c.text);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    const cmo_pik *p = l.pik();
    ASSERT_NE(p, nullptr) << c.text;
    ASSERT_EQ(p->pik_rate_expr != nullptr, c.kept) << c.text;
    const double now =
        c.kept ? cm_eval_pool_expr_collatper(&l.deal, l.pip, nullptr, p->pik_rate_expr, -1) : 0;
    EXPECT_DOUBLE_EQ(p->pik_rate, c.init != 0 ? c.init : now) << c.text;
    const uint32_t flags = l.pip->pi_cmpiservp->cmpiserv_flags;
    EXPECT_TRUE(flags & CMO_SERV_PAYS_IN_KIND) << c.text;
    EXPECT_EQ((flags & CMO_SERV_INFO) != 0, c.kept) << c.text;
    EXPECT_FALSE(flags & (CMO_SERV_HAS_FORMULA | CMO_SERV_VAR_SCHEDCF)) << c.text;
  }
  // The second formula of the last line is the one kept: two more than the first.
  PikLine two(cases[3].text);
  ASSERT_EQ(two.run(), 0) << two.msg();
  PikLine one(cases[0].text);
  ASSERT_EQ(one.run(), 0) << one.msg();
  EXPECT_DOUBLE_EQ(two.pik()->pik_rate, one.pik()->pik_rate + 2);
  EXPECT_DOUBLE_EQ(two.pik()->pik_startbal, 5);
}
