// HEDGE records of deal and update files: the hedge and leg fields they fill, the blocks they
// make, their defaults and their messages.
#include "parser/credit/hedge_section.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/definevar.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/symvar_table.h"
#include "parser/credit/hedge_fixture.h"
#include "parser/front/expr_prepare.h"
#include "support/taking_trap.h"

namespace {

// Each record is read alone into a fresh deal; every record is of a hedge that forecasts no
// termination date (CURRENCY, TRS, CDS, a TERMINATION_DATE), whose variable is not built here.
TEST(HedgeSection, DealFileRecordsFillTheirFields) {
  struct Case {
    const char *text, *expected, *reason;
  } cases[] = {
      {"HEDGE SW TYPE CURRENCY SWAPRATE 4.5 COVERS INT_COLLECTION STARTDATE 20200115 "
       "ENDDATE 20300115 TRADEDATE 20200110 LEG P DEAL_PAYS FORMULA 100; "
       "LEG R DEAL_RECEIVES FORMULA 200; EXCLUDE_FROM_PV",
       "type 4 covers 1 rate 4.5 dates 20200115-20300115 trade 20200110 term 0 balance 0 on "
       "| P:0 0 1 5 0 0 0 | R:1 0 2 5 0 0 1",
       "the terms; formula legs make no block, and a first leg that is not OPTIMAL_INTPMT gives "
       "no default balance"},
      {"HEDGE SW TYPE CDS LEG T TERMINATION_LEG DEAL_PAYS INTPMT B LEG P DEAL_PAYS FORMULA 1;",
       "type 6 covers 0 rate 0 dates 0-0 trade 0 term 0 balance 0 on | T:0 1 1 2 2 -5 1 term T "
       "| P:1 0 1 5 0 0 0 term T",
       "a termination leg is excluded from present value and is the termination leg of every "
       "leg of its direction; a tranche leg gets block 5"},
      {"HEDGE SW TYPE TRS TERMINATION_DATE 20250101 NO_BUILD_TRANCHE LEG F DEAL_RECEIVES "
       "FORMULA 5;",
       "type 5 covers 0 rate 0 dates 0-0 trade 0 term 20250101 balance -9999 on | F:0 0 2 5 0 0 0",
       "NO_BUILD_TRANCHE on formula legs only"},
      {"HEDGE SW TYPE TRS ON TRANCHE A LEG F DEAL_PAYS FORMULA 1;",
       "type 5 covers 0 rate 0 dates 0-0 trade 0 term 0 balance 0 on 4:1 | F:0 0 1 5 0 0 0",
       "an ON tranche stays a tranche (kind 4)"},
      {"HEDGE SW TYPE TRS BALANCE STARTING 5000 LEG F DEAL_PAYS FORMULA 1;",
       "type 5 covers 0 rate 0 dates 0-0 trade 0 term 0 balance -5 on | F:0 0 1 5 0 0 0",
       "BALANCE makes the balance block 5"},
      {"HEDGE SW TYPE TRS ALLOCATE_NEGATIVE_OPTPMT_TO_OPPOSITE_LEGS LEG P DEAL_PAYS FORMULA 1; "
       "LEG R INCLUDE_SHORTFALLS_IN_OPTIMAL EXCLUDE_FROM_PV DEAL_RECEIVES FORMULA 2;",
       "type 5 covers 0 rate 0 dates 0-0 trade 0 term 0 balance 0 on | P:0 0 1 5 0 0 4 "
       "| R:1 0 2 5 0 0 7",
       "allocation to the opposite legs is flag 4 on every leg; the leg keywords are flags 2 "
       "and 1"},
      {"HEDGE SW TYPE CDS LEG O DEAL_PAYS OPTIMAL_INTPMT B EXCLUDE_FROM_PV",
       "type 6 covers 0 rate 0 dates 0-0 trade 0 term 0 balance -6 on | O:0 0 1 1 2 -5 1",
       "an OPTIMAL_INTPMT first leg without BALANCE: the leg's block 5, then the default "
       "balance block 6"},
  };
  for (const Case &c : cases) {
    HedgeDeal d;
    ASSERT_EQ(d.dispatch(c.text), 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(HedgeDeal::dump(d.find("SW")), c.expected) << c.reason;
  }
}

// The deal-language document's example of a HEDGE record.
TEST(HedgeSection, DocumentExample) {
  HedgeDeal d;
  ASSERT_EQ(d.dispatch("HEDGE SW1 TYPE CDS SWAPRATE 4.25 STARTDATE 20200115 ENDDATE 20300115 "
                       "LEG FIXED DEAL_PAYS OPTIMAL_INTPMT B LEG FLOAT DEAL_RECEIVES FORMULA "
                       "1000 * 0.05 / 12; EXCLUDE_FROM_PV"),
            0)
      << d.msg();
  EXPECT_EQ(HedgeDeal::dump(d.find("SW1")),
            "type 6 covers 0 rate 4.25 dates 20200115-20300115 trade 0 term 0 balance -6 on "
            "| FIXED:0 0 1 1 2 -5 0 | FLOAT:1 0 2 5 0 0 1");
}

TEST(HedgeSection, BlocksAndTrancheLinksOfTheLegs) {
  HedgeDeal d;
  d.blk(4)->blk_daycount_method = 3;
  ASSERT_EQ(d.dispatch("HEDGE SW TYPE CDS LEG O DEAL_PAYS OPTIMAL_INTPMT B"), 0) << d.msg();
  hedgep h = d.find("SW");
  ASSERT_NE(h, nullptr);
  const blkp leg_block = d.block_no(5), balance = d.block_no(6);
  ASSERT_NE(leg_block, nullptr);
  ASSERT_NE(balance, nullptr);
  EXPECT_EQ(d.deal.items.cmo_nblocks, 6);
  EXPECT_EQ(leg_block->blk_pseudo_kind, 12);
  EXPECT_EQ(balance->blk_pseudo_kind, 13);
  EXPECT_EQ(leg_block->blk_tranche_linked, 1);
  EXPECT_EQ(balance->blk_tranche_linked, 1);
  // The generated NOTIONAL WITH TRANCHE "B": a tranche notional on tranche 2.
  EXPECT_EQ(balance->blk_notional, 2);
  EXPECT_EQ(balance->blk_notional_group, 2);
  EXPECT_EQ(d.tranches[2].t_hedge, h) << "B follows the OPTIMAL_INTPMT leg";
  EXPECT_EQ(d.tranches[2].t_hedge_leg, h->hg_legs);
  EXPECT_EQ(d.deal.items.records.n_hedge_legs, 1);

  HedgeDeal t;
  ASSERT_EQ(t.dispatch("HEDGE SW TYPE CDS LEG O TERMINATION_LEG DEAL_PAYS OPTIMAL_INTPMT B"), 0)
      << t.msg();
  EXPECT_EQ(t.tranches[2].t_hedge, nullptr) << "a termination leg is not the tranche's hedge";
  EXPECT_EQ(t.deal.items.records.has_termination_legs, 1);
}

// A hedge built without a tranche keeps the balance block its BALANCE made: the block counts as
// referenced, so the links after parsing do not stop the deal over it. A built hedge's block
// waits for its tranche.
TEST(HedgeSection, UnbuiltHedgeKeepsItsBalanceBlock) {
  const struct {
    const char *text;
    uint8_t referenced;
  } cases[] = {
      {"HEDGE SW TYPE TRS NO_BUILD_TRANCHE BALANCE STARTING 5000 LEG F DEAL_PAYS FORMULA 1;", 1},
      {"HEDGE SW TYPE TRS BALANCE STARTING 5000 NO_BUILD_TRANCHE LEG F DEAL_PAYS FORMULA 1;", 1},
      {"HEDGE SW TYPE TRS BALANCE STARTING 5000 LEG F DEAL_PAYS FORMULA 1;", 0},
  };
  for (const auto &c : cases) {
    HedgeDeal d;
    ASSERT_EQ(d.dispatch(c.text), 0) << c.text << ": " << d.msg();
    const blkp balance = d.block_no(5);
    ASSERT_NE(balance, nullptr) << c.text;
    EXPECT_EQ(balance->blk_referenced, c.referenced) << c.text;
  }
}

// A tranche whose one block has a BEGIN formula notional without END: the default balance takes
// that block's starting balance and formula.
TEST(HedgeSection, DefaultBalanceFollowsABeginFormula) {
  HedgeDeal d;
  blkp b = d.blk(4);
  b->blk_notional = 5;
  b->blk_notional_begin = cm_pars_expr_str(&d.deal, "V1 * 2");
  ASSERT_NE(b->blk_notional_begin, nullptr);
  ASSERT_EQ(d.dispatch("HEDGE SW TYPE CDS LEG O DEAL_PAYS OPTIMAL_INTPMT B"), 0) << d.msg();
  const blkp balance = d.block_no(6);
  ASSERT_NE(balance, nullptr);
  EXPECT_EQ(balance->blk_origbal, 4000.0);
  EXPECT_EQ(balance->blk_notional, 5);
  EXPECT_NE(balance->blk_notional_begin, nullptr);
  EXPECT_EQ(balance->blk_notional_end, nullptr);
  free_expr_unlink(b->blk_notional_begin);
  b->blk_notional_begin = nullptr;
}

// Names past 20 characters: every name of a record (hedge, leg) is read in turn, and each
// reading lets go of the one before it.
TEST(HedgeSection, LongNames) {
  HedgeDeal d;
  ASSERT_EQ(d.dispatch("HEDGE A_HEDGE_OF_21_LETTERS TYPE CDS LEG A_LEG_NAME_OF_22_CHARS "
                       "DEAL_PAYS FORMULA 1; LEG SECOND_LEG_OF_21_CHARS DEAL_PAYS FORMULA 2;"),
            0)
      << d.msg();
  hedgep h = d.find("A_HEDGE_OF_21_LETTERS");
  ASSERT_NE(h, nullptr);
  EXPECT_NE(cm_hedge_leg_namep(&d.deal, h, "A_LEG_NAME_OF_22_CHARS"), nullptr);
  EXPECT_NE(cm_hedge_leg_namep(&d.deal, h, "SECOND_LEG_OF_21_CHARS"), nullptr);
}

TEST(HedgeSection, DeclaredHedgeIsDefinedOnce) {
  HedgeDeal d;
  hedgep declared = cm_add_new_hedge(&d.deal, "SW");
  ASSERT_EQ(d.dispatch("HEDGE SW TYPE CDS LEG F DEAL_PAYS FORMULA 1;"), 0) << d.msg();
  EXPECT_EQ(d.find("SW"), declared) << "the DEFINE-declared hedge is kept";
  EXPECT_EQ(d.deal.items.records.n_hedges, 1);
  EXPECT_NE(d.dispatch("HEDGE SW TYPE CDS LEG G DEAL_PAYS FORMULA 1;"), 0);
  EXPECT_NE(d.msg().find("HEDGE \"SW\" already declared"), std::string::npos) << d.msg();
}

TEST(HedgeSection, FatalMessagesAreVerbatim) {
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"HEDGE H TYPE CDS LEG F DEAL_PAYS FORMULA 1; LEG F DEAL_PAYS FORMULA 2;",
       "HEDGE \"H\" Leg \"F\" already declared"},
      {"HEDGE H TYPE CDS LEG T1 TERMINATION_LEG DEAL_PAYS FORMULA 1; "
       "LEG T2 TERMINATION_LEG DEAL_PAYS FORMULA 2;",
       "more than one TERMINATION leg defined per CF direction"},
      {"HEDGE H TYPE CDS LEG F DEAL_PAYS INTPMT NOPE", "\"NOPE\" is not a valid tranche name"},
      {"HEDGE H TYPE CDS", "HEDGE \"H\" should have at least one leg"},
      {"HEDGE H TYPE CDS ON TRANCHE A ON TRANCHE B LEG F DEAL_PAYS FORMULA 1;",
       "HEDGE ON ... duplicated"},
      {"HEDGE H TYPE CDS ALLOCATE_NEGATIVE_OPTPMT_TO_OPPOSITE_LEGS LEG F DEAL_PAYS FORMULA 1;",
       "ALLOCATE_NEGATIVE_OPTPMT_TO_OPPOSITE_LEGS setting not allowed on hedge with only one "
       "direction"},
      {"HEDGE H TYPE CDS BALANCE NOTIONAL COUPON_BAL WITH TRANCHE B LEG F DEAL_PAYS FORMULA 1;",
       " NOTIONAL COUPON_BAL is not supported for HEDGE BALANCE "},
      {"HEDGE H TYPE SWAPS", "Not a valid keyword"},
      {"HEDGE H TYPE CDS LEG F DEAL_OWES FORMULA 1;", "Not a valid keyword"},
  };
  for (const Case &c : cases) {
    HedgeDeal d;
    EXPECT_NE(d.dispatch(c.text), 0) << c.text;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.text << "\n" << d.msg();
  }
  HedgeDeal no;
  ASSERT_EQ(no.dispatch("HEDGE H TYPE SWAP ALLOW_TERMINATION_FORECASTING NO "
                        "LEG F DEAL_PAYS FORMULA 1;"),
            0)
      << "NO forecasting builds no variable: " << no.msg();
}

// A hedge that may forecast its termination gets the CONSTANT variable #_TERMDATE_<name>,
// registered as a standardized variable of type HEDGE_TERMINATION_DATE (46) that callers may
// override, with its two texts naming the hedge by its full name when it has one; the others get
// none.
TEST(HedgeSection, TerminationDateVariable) {
  struct Case {
    const char *text;
    const char *label; // NULL: no variable
    const char *reason;
  } cases[] = {
      {"HEDGE H TYPE SWAP LEG F DEAL_PAYS FORMULA 1;", "H", "a swap"},
      {"HEDGE H LEG F DEAL_PAYS FORMULA 1;", "H", "no type"},
      {"HEDGE H TYPE SWAP FULL_NAME \"Big swap\" LEG F DEAL_PAYS FORMULA 1;", "Big swap",
       "the full name in the texts"},
      {"HEDGE H TYPE CURRENCY ALLOW_TERMINATION_FORECASTING YES LEG F DEAL_PAYS FORMULA 1;", "H",
       "a currency hedge asked to forecast"},
      {"HEDGE H TYPE CURRENCY LEG F DEAL_PAYS FORMULA 1;", nullptr, "a currency hedge"},
      {"HEDGE H TYPE SWAP TERMINATION_DATE 20300101 LEG F DEAL_PAYS FORMULA 1;", nullptr,
       "a termination date"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    HedgeDeal d;
    ASSERT_EQ(d.dispatch(c.text), 0) << d.msg();
    const hedge *h = d.find("H");
    ASSERT_NE(h, nullptr);
    const int32_t slot = cm_symvar_lookup(&d.deal, "#_TERMDATE_H");
    if (!c.label) {
      EXPECT_EQ(h->hg_termdate_var, nullptr);
      EXPECT_EQ(slot, -1);
      EXPECT_EQ(d.deal.cmo_standardvars, nullptr);
      continue;
    }
    const definevar *v = h->hg_termdate_var;
    ASSERT_NE(v, nullptr);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(v->symvar_slot, slot);
    EXPECT_EQ(cm_symvar_entry(&d.deal, slot)->sv_definevar, v) << "linked both ways";
    EXPECT_EQ(d.deal.definevars, v);
    EXPECT_EQ(d.deal.cmo_standardvars, v);
    EXPECT_EQ(v->kind, CMO_DEFVAR_CONSTANT);
    EXPECT_EQ(v->std_type, 46);
    EXPECT_STREQ(v->std_type_name, "HEDGE_TERMINATION_DATE");
    EXPECT_STREQ(v->std_name, "#_TERMDATE_H");
    EXPECT_EQ(v->std_override, 1);
    EXPECT_EQ(v->std_value, 0.0);
    EXPECT_EQ(std::string(v->std_desc), std::string("Termination date for hedge ") + c.label);
    EXPECT_EQ(std::string(v->std_long_desc),
              std::string("Forecast the date (YYYYMMDD) that hedge ") + c.label +
                  " is terminated");
  }
}

// A standardized variable of the type given, DEFINEd as a CONSTANT and linked to its symbol
// variable as the DEFINE section links them; a negative type leaves it a plain DEFINE variable.
definevar *declare_constant(HedgeDeal &d, const char *name, int32_t std_type) {
  definevar *dv = cm_addnew_definevar(&d.deal, nullptr);
  dv->kind = CMO_DEFVAR_CONSTANT;
  dv->symvar_slot = cm_addnew_symvar(&d.deal, name, 0.0);
  cm_symvar_entry(&d.deal, dv->symvar_slot)->sv_definevar = dv;
  if (std_type >= 0) d.land([&] { cm_add_definevar_as_standardvar(&d.deal, dv, std_type); });
  return dv;
}

// ALLOW_TERMINATION_FORECASTING naming a variable (USING may stand before it): a standardized
// variable of type HEDGE_TERMINATION_DATE is the hedge's termination-date variable, and no
// default one is built; a TERMINATION_DATE clears it. Any other variable is refused.
TEST(HedgeSection, TerminationForecastingWithAVariable) {
  const struct {
    const char *text;
    bool kept; // the hedge ends with #TD as its variable
    const char *reason;
  } cases[] = {
      {"HEDGE H TYPE SWAP ALLOW_TERMINATION_FORECASTING USING #TD LEG F DEAL_PAYS FORMULA 1;",
       true, "USING and the variable"},
      {"HEDGE H TYPE SWAP ALLOW_TERMINATION_FORECASTING #TD LEG F DEAL_PAYS FORMULA 1;", true,
       "the variable alone"},
      {"HEDGE H TYPE CURRENCY ALLOW_TERMINATION_FORECASTING #TD LEG F DEAL_PAYS FORMULA 1;", true,
       "a currency hedge forecasts by the variable it names"},
      {"HEDGE H TYPE SWAP ALLOW_TERMINATION_FORECASTING #TD TERMINATION_DATE 20300101 "
       "LEG F DEAL_PAYS FORMULA 1;",
       false, "a termination date needs no forecast"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reason);
    HedgeDeal d;
    definevar *td = declare_constant(d, "#TD", CMO_STD_HEDGE_TERMINATION_DATE);
    ASSERT_EQ(d.dispatch(c.text), 0) << d.msg();
    const hedge *h = d.find("H");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->hg_termdate_var, c.kept ? td : nullptr);
    EXPECT_EQ(cm_symvar_lookup(&d.deal, "#_TERMDATE_H"), -1) << "no default variable";
    EXPECT_EQ(d.deal.cmo_standardvars, td) << "the deal's only standardized variable";
    EXPECT_EQ(td->next_std, nullptr);
  }

  const struct {
    const char *variable;
    const char *message;
  } refused[] = {
      {"#INFO", "HEDGE_TERMDATE_STDVAR must be a HEDGE_TERMINATION_DATE type standardvar"},
      {"#PLAIN", "HEDGE_TERMDATE_STDVAR must be a HEDGE_TERMINATION_DATE type standardvar"},
      {"V1", "HEDGE_TERMDATE_STDVAR must be a HEDGE_TERMINATION_DATE type standardvar"},
      {"#NOPE", "Not a known symbol var name. Expecting V0..V9 or declared var."},
  };
  for (const auto &r : refused) {
    HedgeDeal d;
    declare_constant(d, "#INFO", CMO_STD_INFO);
    declare_constant(d, "#PLAIN", -1);
    const std::string text = std::string("HEDGE H TYPE SWAP ALLOW_TERMINATION_FORECASTING USING ") +
                             r.variable + " LEG F DEAL_PAYS FORMULA 1;";
    EXPECT_NE(d.dispatch(text), 0) << text;
    EXPECT_NE(d.msg().find(r.message), std::string::npos) << text << "\n" << d.msg();
    const hedge *h = d.find("H");
    EXPECT_TRUE(!h || !h->hg_termdate_var) << text;
  }
}

// Graded checks: made at their level, and a skipped one lets the record go on.
TEST(HedgeSection, GradedChecksFireOnlyAtTheirLevel) {
  struct Case {
    const char *text;
    int32_t level;
    const char *message;
  } cases[] = {
      {"HEDGE H TYPE CDS LEG P UNPAID_INT_RATE 1; UNPAID_INT_RATE 2; DEAL_PAYS FORMULA 1;", 10,
       "For deal HEDGEDEAL hedge leg \"P\" has duplicated UNPAID_INT_RATE"},
      {"HEDGE H TYPE CDS NO_BUILD_TRANCHE LEG F DEAL_PAYS INTPMT B", 12,
       "HEDGE \"H\" has leg \"F\" which references another tranche and so the hedge must be "
       "built.  Remove the NO_BUILD_TRANCHE keyword"},
      {"HEDGE H TYPE SWAP LEG F DEAL_PAYS FORMULA 1;", 10,
       "can't build default termination_date_stdvar for hedge \"H\" because #_TERMDATE_H "
       "already used in CDI"},
  };
  for (const Case &c : cases) {
    {
      HedgeDeal d(c.level);
      cm_addnew_symvar(&d.deal, "#_TERMDATE_H", 0.0);
      EXPECT_NE(d.dispatch(c.text), 0) << c.text;
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.text << "\n" << d.msg();
    }
    HedgeDeal below(c.level - 1);
    cm_addnew_symvar(&below.deal, "#_TERMDATE_H", 0.0);
    EXPECT_EQ(below.dispatch(c.text), 0) << c.text << ": " << below.msg();
    ASSERT_NE(below.find("H"), nullptr) << c.text;
  }
  HedgeDeal d;
  ASSERT_EQ(d.dispatch("HEDGE H TYPE CDS NO_BUILD_TRANCHE LEG F DEAL_PAYS INTPMT B"), 0);
  EXPECT_EQ(d.find("H")->hg_balance_block, 0)
      << "NO_BUILD_TRANCHE is cancelled by a tranche leg even when the check is skipped";
  HedgeDeal u;
  ASSERT_EQ(u.dispatch("HEDGE H TYPE CDS LEG P UNPAID_INT_RATE 1; UNPAID_INT_RATE 2; "
                       "DEAL_PAYS FORMULA 1;"),
            0);
  EXPECT_TRUE(u.find("H")->hg_legs->hl_unpaid_int_rate) << "the second rate replaces the first";
}

// Two hedges of one FULL_NAME: reported at level 12 in a deal new enough for the check (settled
// after 19980430, no control record), not below that level, never in an older deal.
TEST(HedgeSection, DuplicateFullNames) {
  struct Case {
    int32_t level, settle_date;
    bool reported;
  } cases[] = {{12, 20200101, true}, {11, 20200101, false}, {12, 19980101, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.settle_date);
    HedgeDeal d(c.level);
    d.deal.settle_date = c.settle_date;
    const int value = d.dispatch("HEDGE H1 TYPE CDS FULL_NAME \"Swap\" LEG F DEAL_PAYS FORMULA 1;\n"
                                 "HEDGE H2 TYPE CDS FULL_NAME \"Swap\" LEG F DEAL_PAYS FORMULA 1;");
    if (!c.reported) {
      EXPECT_EQ(value, 0) << d.msg();
      continue;
    }
    EXPECT_NE(value, 0);
    EXPECT_NE(d.msg().find("Duplicated full name \"Swap\" for HEDGEs \"H1\" and \"H2\""),
              std::string::npos)
        << d.msg();
  }
}

TEST(HedgeSection, LegBeforeTheFirstTrancheGetsNoBlock) {
  HedgeDeal d(12);
  d.deal.items.cmo_ntranches = 0;
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.dispatch("HEDGE H TYPE CDS LEG F DEAL_PAYS INTPMT B"), 0) << d.msg();
  EXPECT_TRUE(trap.took("For deal HEDGEDEAL HEDGE \"H\" should be declared after first tranche"));
  ASSERT_NE(d.find("H"), nullptr);
  EXPECT_EQ(d.find("H")->hg_legs->hl_block, 0);
  EXPECT_EQ(d.deal.items.cmo_nblocks, 4);
}

// A fatal error taken by a trap comes back: the record must go on without the failed part.
TEST(HedgeSection, TakenFatalErrorsLeaveTheRecordSound) {
  const char *texts[] = {
      "HEDGE H TYPE CDS LEG F DEAL_PAYS INTPMT NOPE",
      "HEDGE H TYPE CDS LEG F DEAL_PAYS FORMULA 1; LEG F DEAL_PAYS FORMULA 2;",
      "HEDGE H TYPE CDS ON TRANCHE A ON TRANCHE B LEG F DEAL_PAYS FORMULA 1;",
      "HEDGE H TYPE CDS",
  };
  for (const char *text : texts) {
    HedgeDeal d;
    TakingTrap trap(&d.deal);
    d.dispatch(text);
    EXPECT_FALSE(trap.messages.empty()) << text;
    ASSERT_NE(d.find("H"), nullptr) << text;
  }
}

// Update files change as-of values of the deal file's hedges.
TEST(HedgeSection, UpdateFileRecords) {
  HedgeDeal d;
  ASSERT_EQ(d.dispatch("HEDGE SW TYPE CDS LEG P DEAL_PAYS INTPMT B"), 0) << d.msg();
  hedgep h = d.find("SW");
  ASSERT_NE(h, nullptr);
  hleg *leg = h->hg_legs;
  // The tranche that the pseudo-tranche builder would make for the leg.
  trp lt = d.add_tranche(3, "SW_P", 0);
  lt->t_hedge_legp = leg;
  d.deal.clock.latest_cdu_date = 20240201;

  d.deal.clock.cdu_date = 20240101;
  ASSERT_EQ(d.dispatch("HEDGE SW LEG P SHORTFALL 10", CMO_PARSE_UPDATE_FILE), 0) << d.msg();
  EXPECT_EQ(leg->hl_cdu_shortfall, 10.0);
  EXPECT_EQ(leg->hl_shortfall, 0.0) << "not the latest update";

  d.deal.clock.cdu_date = 20240201;
  ASSERT_EQ(d.dispatch("HEDGE SW LEG P SHORTFALL 20 LEG P REPORTED_PAID_AMT 7\n"
                       "HEDGE NOPE LEG X SHORTFALL 5 BY \"someone\"\n"
                       "HEDGE SW LEG Q SHORTFALL 10",
                       CMO_PARSE_UPDATE_FILE),
            0)
      << d.msg();
  EXPECT_EQ(leg->hl_cdu_shortfall, 20.0) << "a missing leg Q changes nothing";
  EXPECT_EQ(leg->hl_shortfall, 20.0);
  EXPECT_EQ(lt->t_reported_paid_amt, 7.0);
  EXPECT_EQ(d.find("NOPE"), nullptr) << "an unknown hedge is passed over";

  // Without a tranche built for the hedge, BALANCE ends the record.
  ASSERT_EQ(d.dispatch("HEDGE SW BALANCE STARTING 9 LEG P SHORTFALL 30", CMO_PARSE_UPDATE_FILE), 0)
      << d.msg();
  EXPECT_EQ(leg->hl_cdu_shortfall, 20.0);

  // With one, STARTING sets the original balance only under an END formula.
  h->hg_balance_block = 2;
  ASSERT_EQ(d.dispatch("HEDGE SW BALANCE STARTING 9 LEG P SHORTFALL 30", CMO_PARSE_UPDATE_FILE), 0)
      << d.msg();
  EXPECT_EQ(d.blk(4)->blk_origbal, 4000.0) << "read and dropped";
  EXPECT_EQ(leg->hl_cdu_shortfall, 30.0);
}

} // namespace
