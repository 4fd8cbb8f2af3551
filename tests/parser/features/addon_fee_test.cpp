// The add-on fee of a loan: applying it moves the fee from the coupon to both servicing-fee
// fields and the work record's servicing rate; undoing it moves it back; unset rates are made
// concrete first, from their formulas or as 0.
#include "parser/features/addon_fee.h"

#include <gtest/gtest.h>

#include <functional>

#include "deal/runstate/loan_work.h"
#include "parser/features/loan_feature_fixture.h"
#include "parser/features/loan_values.h"

namespace {

struct Rates {
  double wac, servfee, gdi_servfee;
};

Rates rates_of(const pool &p) { return {p.pi_wac, p.pi_servfee, p.pi_gdi_servfee}; }

// Reads a formula at the cursor into the loan's servicing record as the value of `kind`.
void formula(LoanLine &l, const char *text, int32_t kind, double pool::*rate) {
  l.set(text);
  ASSERT_EQ(l.land([&] { l.pip->*rate = pars_dbl_or_piexpr(&l.deal, l.pip, nullptr, kind, 0, 0); }),
            0)
      << l.msg();
  ASSERT_EQ(l.pip->*rate, CMO_PI_UNSET_DBL) << "a formula of the clock stays a formula";
}

TEST(AddonFee, ApplyThenUndo) {
  struct Case {
    std::function<void(LoanLine &)> prep;
    Rates applied; // after applying 0.25
    Rates undone;  // after undoing it again
    const char *why;
  } cases[] = {
      {[](LoanLine &l) {
         l.pip->pi_wac = 6.5;
         l.pip->pi_servfee = 0.5;
         l.pip->pi_gdi_servfee = 0.375;
       },
       {6.25, 0.75, 0.625}, {6.5, 0.5, 0.375}, "set rates come back as they were"},
      {[](LoanLine &l) {
         l.pip->pi_wac = CMO_PI_UNSET_DBL;
         l.pip->pi_servfee = CMO_PI_UNSET_DBL;
         l.pip->pi_gdi_servfee = 0.0;
       },
       {-0.25, 0.25, 0.25}, {0.0, 0.0, 0.0}, "unset rates without formulas count and stay 0"},
      {[](LoanLine &l) {
         formula(l, "(0.5 + CURMONTH * 0)", CMO_PIEXPR_SERVFEE, &pool::pi_servfee);
         formula(l, "(7 + CURMONTH * 0)", CMO_PIEXPR_WAC, &pool::pi_wac);
         l.pip->pi_gdi_servfee = 0.5;
       },
       {6.75, 0.75, 0.75}, {7.0, 0.5, 0.5}, "unset rates take their formulas' values"},
  };
  for (const Case &c : cases) {
    LoanLine l;
    c.prep(l);
    ASSERT_EQ(l.land([&] { cm_pars_adjust_pi_addonfee(&l.deal, l.pip, 0.25, CMO_ADDONFEE_APPLY); }),
              0)
        << c.why << ": " << l.msg();
    const Rates a = rates_of(*l.pip);
    EXPECT_DOUBLE_EQ(a.wac, c.applied.wac) << c.why;
    EXPECT_DOUBLE_EQ(a.servfee, c.applied.servfee) << c.why;
    EXPECT_DOUBLE_EQ(a.gdi_servfee, c.applied.gdi_servfee) << c.why;
    cm_pars_adjust_pi_addonfee(&l.deal, l.pip, 0.25, CMO_ADDONFEE_UNDO);
    const Rates u = rates_of(*l.pip);
    EXPECT_DOUBLE_EQ(u.wac, c.undone.wac) << c.why;
    EXPECT_DOUBLE_EQ(u.servfee, c.undone.servfee) << c.why;
    EXPECT_DOUBLE_EQ(u.gdi_servfee, c.undone.gdi_servfee) << c.why;
  }
}

// The update-file writers undo and redo the fee around writing a loan that already has a work
// record: its servicing rate moves with the servicing fee.
TEST(AddonFee, WorkRecordServicingRateFollows) {
  LoanLine l;
  l.pip->pi_wac = 6.0;
  l.pip->pi_servfee = l.pip->pi_gdi_servfee = 0.25;
  mb_work w{};
  w.fx.w_serv_rate = 0.25;
  l.pip->run.pi_workp = &w;
  cm_pars_adjust_pi_addonfee(&l.deal, l.pip, 0.125, CMO_ADDONFEE_APPLY);
  EXPECT_DOUBLE_EQ(w.fx.w_serv_rate, 0.375);
  cm_pars_adjust_pi_addonfee(&l.deal, l.pip, 0.125, CMO_ADDONFEE_UNDO);
  EXPECT_DOUBLE_EQ(w.fx.w_serv_rate, 0.25);
  l.pip->run.pi_workp = nullptr;
}

} // namespace
