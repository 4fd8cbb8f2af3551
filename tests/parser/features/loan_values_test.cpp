// Number-or-formula loan values: numbers, constants and their INIT check, kept formulas and
// their starting values, the settings that ignore values, "N", and the current payment's rules.
#include "parser/features/loan_values.h"

#include <gtest/gtest.h>

#include <utility>

#include "deal/items/amort_info.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/loan_feature_fixture.h"
#include "support/taking_trap.h"

namespace {

// Exercises the reader of loan values that may be a number, a constant expression or a formula
// depending on the clock. Each test builds a loan line from text, runs the reader for one value
// kind, then checks four results: the returned value, whether an error jumped out, the text left
// unread, and what was stored on the loan's servicing record. A fixture adds the settings block
// and the error capture to the shared loan line. Calling set() on the same fixture reads a second
// text against the state left by the first, which is how replacement and duplicate rules are
// reached.
struct ValueLine : LoanLine {
  OCMOMISC_ALTERCOLLAT own_alter{};
  // The deal's collateral-alteration settings (a block of the test's when the deal has none).
  OCMOMISC_ALTERCOLLAT &alter() {
    // The fallback block is attached only on first use, so a test that never asks for settings
    // runs with the pointer as the deal had it.
    if (!deal.cmo_altercollatp) deal.cmo_altercollatp = &own_alter;
    return *deal.cmo_altercollatp;
  }
  explicit ValueLine(const char *text, int32_t level = 0, uint8_t file_kind = CMO_PARSE_DEAL_FILE)
      : LoanLine(text, level, file_kind) {
    // A nonzero factor keeps the INIT comparison active; with a factor of 0 the reader skips it.
    pip->pi_factor = 0.5;
  }
  ~ValueLine() {
    // Detaches the block while it still exists: the base class is torn down after this struct's
    // members, and must not find the deal pointing into one of them.
    if (deal.cmo_altercollatp == &own_alter) deal.cmo_altercollatp = nullptr;
  }
  double run(int32_t kind, pi_arm *arm = nullptr) {
    // A value no case expects. If the reader jumps out with an error the assignment never happens,
    // so -7 comes back and last_jump is nonzero.
    double v = -7.0;
    last_jump = land([&] { v = pars_dbl_or_piexpr(&deal, pip, arm, kind, 0, 0); });
    return v;
  }
  // Takes a pointer to member so that tables can name the formula slot to inspect. Null means
  // either that the loan has no servicing record or that the slot is empty.
  char *kept(char *cmpiserv::*field) const {
    return pip->pi_cmpiservp ? pip->pi_cmpiservp->*field : nullptr;
  }
  int last_jump = 0;
};

TEST(LoanValues, NumbersAndConstants) {
  // The rest column shows how far the reader went: a number or constant is consumed together with
  // its INIT clause, while "N" is left in place for the caller to pass.
  struct Case {
    const char *text;
    int32_t kind;
    double value;
    const char *rest;
  };
  const Case cases[] = {
      {"5.25 X", CMO_PIEXPR_WAC, 5.25, "X"},
      {"(5.25) X", CMO_PIEXPR_WAC, 5.25, "X"},
      {"(2*3) INIT 6 X", CMO_PIEXPR_MINPMT_PCT, 6.0, "X"},
      {"N X", CMO_PIEXPR_CAPLIFE, 999999.0, "N X"},
      {"N", CMO_PIEXPR_CAPRESETPER, 999999.0, "N"},
      {"N", CMO_PIEXPR_FLRRESETPER, 999999.0, "N"},
      {"N", CMO_PIEXPR_PMTCAP, 999999.0, "N"},
      {"N", CMO_PIEXPR_FLRLIFE, 0.0, "N"},
      {"N", CMO_PIEXPR_NETMARGIN, 0.0, "N"},
      {"0 X", CMO_PIEXPR_PAYM_RESETPER, 0.0, "X"}, // no ARM record: kept as written
      {"0.05", CMO_PIEXPR_PAYM_RESETPER, 0.05, ""},
  };
  for (const Case &c : cases) {
    ValueLine l(c.text);
    EXPECT_DOUBLE_EQ(l.run(c.kind), c.value) << c.text;
    EXPECT_EQ(l.last_jump, 0) << c.text << l.msg();
    EXPECT_EQ(l.rest(), c.rest) << c.text;
    // A constant is evaluated on the spot, so it must not even create a servicing record.
    EXPECT_EQ(l.pip->pi_cmpiservp, nullptr) << c.text << ": nothing kept";
  }
}

// PAYM_RESETPER below 0.1 on an ARM loan takes its interest reset frequency.
TEST(LoanValues, PaymentResetFromTheArm) {
  ValueLine l("0");
  l.pip->pi_armp = cmo_alloc_record<pi_arm>(&l.deal);
  l.pip->pi_armp->piarm_intreset_freq = 6;
  EXPECT_DOUBLE_EQ(l.run(CMO_PIEXPR_PAYM_RESETPER), 6.0);
  // 0.1 is the boundary: it is not below the limit, so it stays 0.1 although the ARM record still
  // offers 6.
  l.set("0.1");
  EXPECT_DOUBLE_EQ(l.run(CMO_PIEXPR_PAYM_RESETPER), 0.1);
}

TEST(LoanValues, InitOfAConstant) {
  {
    // 5.3 is 0.05 away from 5.25, roughly 1% of the value and far outside the tolerance, so the
    // extended level raises the error.
    ValueLine l("(5.25) INIT 5.3", CMO_ERRCHK_EXTENDED);
    l.run(CMO_PIEXPR_WAC);
    EXPECT_NE(l.last_jump, 0);
    EXPECT_EQ(l.head(), "For deal D loan L1 eval constant expr (5.25) = 5.250000 does not match "
                        "INIT 5.300000");
  }
  {
    // The same mismatch passes at the moderate level, and the result is the evaluated 5.25, not
    // the INIT number.
    ValueLine l("(5.25) INIT 5.3", CMO_ERRCHK_MODERATE);
    EXPECT_DOUBLE_EQ(l.run(CMO_PIEXPR_WAC), 5.25);
    EXPECT_EQ(l.last_jump, 0) << l.msg();
  }
  {
    // The gap is 0.0005, which is about 0.000095 of 5.25, so it is the relative difference that
    // falls under 1e-4.
    ValueLine l("(5.25) INIT 5.2505", CMO_ERRCHK_EXTENDED);
    EXPECT_DOUBLE_EQ(l.run(CMO_PIEXPR_WAC), 5.25) << "within 1e-4 of INIT";
    EXPECT_EQ(l.last_jump, 0) << l.msg();
  }
  {
    ValueLine l("(5.25) INIT 5.3", CMO_ERRCHK_EXTENDED);
    l.pip->pi_factor = 0.0;
    EXPECT_DOUBLE_EQ(l.run(CMO_PIEXPR_WAC), 5.25) << "a paid-down loan is not checked";
    EXPECT_EQ(l.last_jump, 0) << l.msg();
  }
}

// A formula that depends on the clock is kept; its starting value is the unset marker for the
// servicing fee, current payment and gross rate, the INIT value when given.
TEST(LoanValues, KeptFormulas) {
  struct Case {
    int32_t kind;
    char *cmpiserv::*field;
    bool unset_start;
  };
  const Case cases[] = {
      {CMO_PIEXPR_SERVFEE, &cmpiserv::cmpiserv_expr_servfee, true},
      {CMO_PIEXPR_CURPMT, &cmpiserv::cmpiserv_expr_curpmt, true},
      {CMO_PIEXPR_WAC, &cmpiserv::cmpiserv_expr_grossrate, true},
      {CMO_PIEXPR_NETMARGIN, &cmpiserv::cmpiserv_expr_margin, false},
      {CMO_PIEXPR_RESETPER, &cmpiserv::cmpiserv_expr_resetper, false},
      {CMO_PIEXPR_MINPMT_PCT, &cmpiserv::cmpiserv_expr_minpmt_pct, false},
      {CMO_PIEXPR_INDEX_MULTIPLIER, &cmpiserv::cmpiserv_expr_index_mult, false},
  };
  for (const Case &c : cases) {
    ValueLine l("(CURMONTH+1) X");
    const double v = l.run(c.kind);
    ASSERT_EQ(l.last_jump, 0) << cm_piexpr_kind_name(c.kind) << l.msg();
    EXPECT_NE(l.kept(c.field), nullptr) << cm_piexpr_kind_name(c.kind);
    // For the kinds marked false the test only demands that the start is not the unset marker; it
    // does not fix the number.
    EXPECT_EQ(v == CMO_PI_UNSET_DBL, c.unset_start) << cm_piexpr_kind_name(c.kind);
    const uint32_t flags = l.pip->pi_cmpiservp->cmpiserv_flags;
    EXPECT_TRUE(flags & CMO_SERV_HAS_FORMULA);
    EXPECT_TRUE(flags & CMO_SERV_INFO);
    EXPECT_EQ(l.rest(), "X") << "the formula reader moves to the next word";
    // A fresh loan, so the formula kept above cannot influence this one. INIT wins for the
    // unset-start kinds too: all of them return 0.25.
    ValueLine init("(CURMONTH+1) INIT 0.25");
    EXPECT_DOUBLE_EQ(init.run(c.kind), 0.25) << cm_piexpr_kind_name(c.kind);
    EXPECT_NE(init.kept(c.field), nullptr);
  }
}

// A second formula replaces the first (the old one is freed: no leak under ASan).
TEST(LoanValues, ReplacedFormula) {
  ValueLine l("(CURMONTH+1)");
  l.run(CMO_PIEXPR_SERVFEE);
  char *first = l.kept(&cmpiserv::cmpiserv_expr_servfee);
  l.set("(CURMONTH+2)");
  l.run(CMO_PIEXPR_SERVFEE);
  EXPECT_NE(l.kept(&cmpiserv::cmpiserv_expr_servfee), nullptr);
  // The first pointer is compared by address only, since its text has been released by now and
  // must not be read.
  EXPECT_NE(l.kept(&cmpiserv::cmpiserv_expr_servfee), first);
}

TEST(LoanValues, SettingsIgnoreValues) {
  // Each kind has its own bit in altc_clear_arm_params, and a set bit yields the same value that
  // "N" gives for that kind.
  struct Case {
    int32_t kind;
    int32_t bit;
    double value;
  };
  const Case cases[] = {
      {CMO_PIEXPR_CAPLIFE, 4, 999999.0},     {CMO_PIEXPR_CAPRESETPER, 1, 999999.0},
      {CMO_PIEXPR_FLRRESETPER, 2, 999999.0}, {CMO_PIEXPR_FLRLIFE, 8, 0.0},
      {CMO_PIEXPR_PMTCAP, 16, 999999.0},
  };
  for (const Case &c : cases)
    for (const char *text : {"(CURMONTH+1)", "7.5"}) {
      ValueLine l(text);
      l.alter().altc_clear_arm_params = c.bit;
      EXPECT_DOUBLE_EQ(l.run(c.kind), c.value) << cm_piexpr_kind_name(c.kind) << " " << text;
      EXPECT_EQ(l.pip->pi_cmpiservp, nullptr) << "nothing kept";
      // The ignored text is still consumed, otherwise the next clause would start in the middle of
      // it.
      EXPECT_EQ(l.rest(), "");
    }
  ValueLine other("7.5");
  // Bit 4 belongs to CAPLIFE while PMTCAP answers to 16, so 7.5 is read normally.
  other.alter().altc_clear_arm_params = 4;
  EXPECT_DOUBLE_EQ(other.run(CMO_PIEXPR_PMTCAP), 7.5) << "another kind's bit";
  // Ignoring the current payment drops the formula but not its INIT, hence 3 rather than the unset
  // marker.
  ValueLine curpmt("(CURMONTH+1) INIT 3");
  curpmt.alter().altc_ignore_curpmt = 1;
  EXPECT_DOUBLE_EQ(curpmt.run(CMO_PIEXPR_CURPMT), 3.0);
  EXPECT_EQ(curpmt.pip->pi_cmpiservp, nullptr);
}

TEST(LoanValues, CurrentPaymentRules) {
  {
    ValueLine l("(CURMONTH+1)", CMO_ERRCHK_EXTENDED);
    l.run(CMO_PIEXPR_CURPMT);
    l.set("(CURMONTH+2)");
    l.run(CMO_PIEXPR_CURPMT);
    EXPECT_NE(l.last_jump, 0);
    EXPECT_EQ(l.head(), "For deal D loan L1 duplicated CURPMT/MINPMT formula");
  }
  {
    // Same level and texts as the block above; only the file kind differs, so that alone turns the
    // duplicate error into a replacement.
    ValueLine l("(CURMONTH+1)", CMO_ERRCHK_EXTENDED, CMO_PARSE_UPDATE_FILE);
    l.run(CMO_PIEXPR_CURPMT);
    char *first = l.kept(&cmpiserv::cmpiserv_expr_curpmt);
    l.set("(CURMONTH+2)");
    l.run(CMO_PIEXPR_CURPMT);
    EXPECT_EQ(l.last_jump, 0) << l.msg();
    EXPECT_NE(l.kept(&cmpiserv::cmpiserv_expr_curpmt), first) << "replaced silently";
  }
  {
    // The loan's amortisation formula: one read as a fee formula, moved to its slot.
    ValueLine l("(CURMONTH+3)", CMO_ERRCHK_MODERATE);
    l.run(CMO_PIEXPR_SERVFEE);
    // Swapping rather than copying the pointer leaves the text with a single owner, so it is not
    // freed twice.
    std::swap(l.serv().cmpiserv_expr_amort, l.serv().cmpiserv_expr_servfee);
    // The trap takes the error and lets the reader go on, which makes it possible to check that
    // the new formula was then discarded.
    TakingTrap trap(&l.deal, true);
    l.set("(CURMONTH+1)");
    l.run(CMO_PIEXPR_CURPMT);
    EXPECT_TRUE(trap.took("can't have both CURPMT (expr) and AMORT FORMULA"));
    EXPECT_EQ(l.kept(&cmpiserv::cmpiserv_expr_curpmt), nullptr) << "dropped";
  }
}

// The amortisation record keeps the text of the kept CURPMT formula (without its INIT), a later
// one replacing it; a constant or a dropped formula leaves none.
TEST(LoanValues, CurrentPaymentText) {
  // Null at any step (no servicing record, no amortisation record, no text) counts as no text
  // kept.
  auto text = [](const ValueLine &l) -> const char * {
    const cmpiserv *s = l.pip->pi_cmpiservp;
    return s && s->cmpiserv_amortp ? s->cmpiserv_amortp->curpmt_text : nullptr;
  };
  // Read as an update file, where a second CURPMT replaces the first instead of being a duplicate.
  ValueLine l("(CURMONTH+1) INIT 650", 0, CMO_PARSE_UPDATE_FILE);
  l.run(CMO_PIEXPR_CURPMT);
  ASSERT_NE(text(l), nullptr);
  EXPECT_STREQ(text(l), "(CURMONTH+1)");
  l.set("(CURMONTH*2)");
  l.run(CMO_PIEXPR_CURPMT);
  EXPECT_STREQ(text(l), "(CURMONTH*2)") << "replaced";
  ValueLine constant("(650)");
  constant.run(CMO_PIEXPR_CURPMT);
  EXPECT_EQ(text(constant), nullptr);
  ValueLine fee("(CURMONTH+1)");
  fee.run(CMO_PIEXPR_SERVFEE);
  EXPECT_EQ(text(fee), nullptr) << "only the current payment's text";
}

TEST(LoanValues, DrawKinds) {
  ValueLine l("(CURMONTH+1)");
  // The additional kind goes first so that the flag is really set; the plain draw that follows
  // must then clear it, not merely leave it unset.
  l.run(CMO_PIEXPR_DRAW_ADDITIONAL);
  EXPECT_TRUE(l.pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_DRAW_PCT_ORIGBAL);
  l.set("(CURMONTH+2)");
  l.run(CMO_PIEXPR_DRAW);
  EXPECT_FALSE(l.pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_DRAW_PCT_ORIGBAL);
  EXPECT_NE(l.kept(&cmpiserv::cmpiserv_expr_draw), nullptr);
}

// A formula kept while a later ARM stage is current goes to that stage's own servicing record
// (made for it); while the loan's first ARM record is current, to the loan's record.
TEST(LoanValues, StageFormulaLandsInTheStage) {
  struct Case {
    bool later;
    const char *why;
  } cases[] = {{true, "a NEXTARM stage is current"}, {false, "the first ARM record is current"}};
  for (const Case &c : cases) {
    ValueLine l("(CURMONTH+1)");
    l.pip->pi_armp = cmo_alloc_record<pi_arm>(&l.deal);
    // Links a second ARM record behind the first; which of the two is passed as current decides
    // where the formula is stored.
    pi_arm *later = l.pip->pi_armp->piarm_next = cmo_alloc_record<pi_arm>(&l.deal);
    l.run(CMO_PIEXPR_NETMARGIN, c.later ? later : l.pip->pi_armp);
    ASSERT_EQ(l.last_jump, 0) << c.why << ": " << l.msg();
    const cmpiserv *holder = c.later ? later->piarm_cmpiservp : l.pip->pi_cmpiservp;
    const cmpiserv *other = c.later ? l.pip->pi_cmpiservp : later->piarm_cmpiservp;
    ASSERT_NE(holder, nullptr) << c.why;
    EXPECT_NE(holder->cmpiserv_expr_margin, nullptr) << c.why;
    EXPECT_TRUE(holder->cmpiserv_flags & CMO_SERV_INFO) << c.why;
    EXPECT_TRUE(holder->cmpiserv_flags & CMO_SERV_HAS_FORMULA) << c.why;
    // The record not chosen may be missing or may exist for other reasons; it just must not hold
    // the margin formula.
    EXPECT_TRUE(!other || !other->cmpiserv_expr_margin) << c.why;
  }
}

// The line form passes the word an "N" value leaves, and only that word.
TEST(LoanValues, LineValuePassesTheNWord) {
  // In the last two rows the value is followed by NEXT, which also begins with N but belongs to
  // the next clause and must stay unread.
  struct Case {
    const char *text;
    int32_t kind;
    double value;
    const char *rest;
  } cases[] = {
      {"N 5", CMO_PIEXPR_CAPLIFE, 999999.0, "5"},
      {"NA 5", CMO_PIEXPR_FLRLIFE, 0.0, "5"},
      {"4.5 NEXT", CMO_PIEXPR_CAPLIFE, 4.5, "NEXT"},
      {"(4.5) NEXT", CMO_PIEXPR_CAPLIFE, 4.5, "NEXT"},
  };
  for (const Case &c : cases) {
    ValueLine l(c.text);
    double v = 0.0;
    // Calls the line form directly because run() goes through the lower reader, which leaves the
    // "N" word where it is.
    ASSERT_EQ(l.land([&] { v = cm_pars_loan_value(&l.deal, l.pip, nullptr, c.kind); }), 0)
        << c.text << ": " << l.msg();
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    EXPECT_EQ(l.rest(), c.rest) << c.text;
  }
}

TEST(LoanValues, Refusals) {
  // The text is a valid number, so only the kind can cause the refusal.
  ValueLine l("1");
  l.run(CMO_PIEXPR_NKINDS);
  EXPECT_NE(l.last_jump, 0);
  EXPECT_EQ(l.head(), "For deal D loan L1  Bad PISERV exprtype.");
}

} // namespace
