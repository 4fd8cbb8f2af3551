// The references a loan formula may not make: a pool attribute of the barred names read through
// LOAN, POOL or ASSET (the whole list for the rate and reset values, the tail from CURPMT for
// draws, from PREPAYPENALTY for lock-outs and penalties), or a collateral define-variable,
// directly or through a dynamic variable; checked at MODERATE and above.
#include "parser/features/loan_formula_refs.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/definevar.h"
#include "deal/items/item_records.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/loan_feature_fixture.h"
#include "parser/features/loan_values.h"
#include "parser/front/expr_prepare.h"
#include "support/taking_trap.h"
#include "symbols/functions/deal_callbacks.h"

namespace {

struct RefsLine : LoanLine {
  explicit RefsLine(const char *text, int32_t level) : LoanLine(text, level) {
    pip->pi_factor = 0.5;
    define("#COLL_WAC", CMO_DEFVAR_COLLAT, "CURMONTH");
    define("#VIA", CMO_DEFVAR_DYNAMIC, "#COLL_WAC + 1");
    define("#PLAIN", CMO_DEFVAR_DYNAMIC, "CURMONTH * 2");
    define("#RATE", CMO_DEFVAR_DYNAMIC, "LOAN(\"GROSSRATE\") / 2");
    cm_addnew_symvar(&deal, "#RULESET", 0.0);
    cm_symvar_entry(&deal, cm_addnew_symvar(&deal, "#PAID", 0.0))->sv_payrule_mark = 2;
  }
  ~RefsLine() {
    while (definevar *d = deal.definevars) {
      deal.definevars = d->next;
      free_expr_unlink(d->formula);
      cmo_release(&deal, d);
    }
  }
  void define(const char *name, uint8_t kind, const char *formula) {
    const int32_t slot = cm_addnew_symvar(&deal, name, 0.0);
    auto *dv = cmo_alloc_record<definevar>(&deal);
    dv->kind = kind;
    dv->next = deal.definevars;
    deal.definevars = dv;
    cm_symvar_entry(&deal, slot)->sv_definevar = dv;
    land([&] { dv->formula = cm_pars_expr_str(&deal, formula); });
  }
};

// Through the loan-value reader: the message names the attribute or the variable, the kind and
// the loan. A value kept from an INIT does not need the formula's value at parse.
TEST(LoanFormulaRefs, LoanValueFormulas) {
  struct Case {
    const char *text;
    int32_t kind;
    const char *message; // NULL: accepted
    const char *why;
  } cases[] = {
      {"(LOAN(\"GROSSRATE\") + CURMONTH)", CMO_PIEXPR_WAC,
       "LOAN(\"GROSSRATE\") should not be referred to in WAC formula for loan L1", "a rate"},
      {"(POOL(\"CURBAL\") * CURMONTH) INIT 1", CMO_PIEXPR_RESETPER,
       "LOAN(\"CURBAL\") should not be referred to in RESETPER formula for loan L1",
       "POOL reads the same attributes"},
      {"(LOAN(\"NETRATE\") * CURMONTH) INIT 1", CMO_PIEXPR_DRAW, nullptr,
       "a draw may read the rates"},
      {"(LOAN(\"CURPMT\") * CURMONTH) INIT 1", CMO_PIEXPR_DRAW_ADDITIONAL,
       "LOAN(\"CURPMT\") should not be referred to in DRAW formula for loan L1",
       "but not the payments"},
      {"(LOAN(\"ORIGBAL\") + CURMONTH)", CMO_PIEXPR_SERVFEE, nullptr, "not a barred attribute"},
      {"(#COLL_WAC + 1)", CMO_PIEXPR_SERVFEE,
       "DEFINE COLLAT #COLL_WAC should not be referred to in SERVFEE formula for loan L1",
       "a collateral define-variable"},
      {"(#VIA * 2)", CMO_PIEXPR_WAC,
       "DEFINE COLLAT #COLL_WAC should not be referred to in WAC formula for loan L1",
       "found through a dynamic variable"},
      {"(#RATE + #PLAIN)", CMO_PIEXPR_WAC,
       "LOAN(\"GROSSRATE\") should not be referred to in WAC formula for loan L1",
       "an attribute inside a dynamic variable"},
      {"(#PLAIN + #RULESET)", CMO_PIEXPR_WAC, nullptr, "plain variables"},
      {"(#PAID + CURMONTH)", CMO_PIEXPR_WAC,
       "Variable \"#PAID\" may not be both referenced in the payment rules and used in a "
       "collateral-context expressions when the deal run in timeseries mode. ",
       "a variable the payment rules set"},
  };
  for (const Case &c : cases) {
    RefsLine l(c.text, CMO_ERRCHK_MODERATE);
    TakingTrap trap(&l.deal, true);
    double v = 0.0;
    ASSERT_EQ(l.land([&] { v = pars_dbl_or_piexpr(&l.deal, l.pip, nullptr, c.kind, 0, 0); }), 0)
        << c.text << ": " << l.msg();
    if (c.message) {
      EXPECT_TRUE(trap.took(c.message)) << c.why;
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.why << ": " << trap.messages[0];
    }
    EXPECT_EQ(l.deal.syms.check_found_name, nullptr) << c.why;
    EXPECT_EQ(l.deal.syms.check_pool_symnames, nullptr) << c.why;
    // Below MODERATE the formula is not looked at.
    RefsLine quiet(c.text, CMO_ERRCHK_MODERATE - 1);
    TakingTrap quiet_trap(&quiet.deal, true);
    quiet.land([&] { pars_dbl_or_piexpr(&quiet.deal, quiet.pip, nullptr, c.kind, 0, 0); });
    EXPECT_TRUE(quiet_trap.messages.empty()) << c.why << ": " << quiet_trap.messages[0];
  }
}

// The three lists: the whole list bars the rates, the tail from CURPMT the payments, the tail
// from PREPAYPENALTY neither; the deal's own tails are used once its names are set up.
TEST(LoanFormulaRefs, BarredLists) {
  struct Case {
    const char *attribute;
    bool all, from_curpmt, from_penalty;
  } cases[] = {
      {"NETRATE", true, false, false},
      {"ARM_PREMOD_NETRATE", true, false, false},
      {"CURPMT", true, true, false},
      {"ADDL_BALRED", true, true, false},
      {"PREPAYPENALTY", true, true, true},
      {"EXPENSE", true, true, true},
      {"ORIGBAL", false, false, false},
  };
  for (const Case &c : cases) {
    const std::string text = std::string("(ASSET(\"") + c.attribute + "\") + CURMONTH)";
    for (int32_t barred : {CMO_BARRED_ALL, CMO_BARRED_FROM_CURPMT, CMO_BARRED_FROM_PREPAYPENALTY}) {
      RefsLine l(text.c_str(), CMO_ERRCHK_MODERATE);
      exprp e = nullptr;
      ASSERT_EQ(l.land([&] { e = cm_pars_loan_formula(&l.deal); }), 0) << text << l.msg();
      TakingTrap trap(&l.deal, true);
      l.land([&] { cm_check_loan_formula_refs(&l.deal, e, "ADDL_PMT", l.pip, barred); });
      const bool want = barred == CMO_BARRED_ALL             ? c.all
                        : barred == CMO_BARRED_FROM_CURPMT ? c.from_curpmt
                                                           : c.from_penalty;
      EXPECT_EQ(!trap.messages.empty(), want) << c.attribute << " list " << barred;
      free_expr_unlink(e);
    }
  }
  RefsLine l("", 0);
  cm_init_cmosymbl(&l.deal, 0);
  EXPECT_EQ(cm_poolsym_barred_names(&l.deal, CMO_BARRED_FROM_CURPMT),
            l.deal.syms.poolsym_expr_curpmt_err_list);
  EXPECT_STREQ(cm_poolsym_barred_names(&l.deal, CMO_BARRED_FROM_PREPAYPENALTY)[0],
               "PREPAYPENALTY");
  cm_free_item_records(&l.deal); // the CDO test names the set-up made
}

} // namespace
