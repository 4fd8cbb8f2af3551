// DEAL_AMENDED_ON sections, DEAL_RELATED_TO records and the application of amendments in force.
#include "parser/credit/amendment_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/definevar.h"
#include "deal/items/item_records.h"
#include "deal/items/optredeem.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/symvar_table.h"
#include "deal/record/teardown.h"
#include "parser/collateral/line_pool.h"
#include "parser/collateral/pool_keywords.h"
#include "parser/credit/credit_fixture.h"
#include "support/taking_trap.h"

namespace {

// The deal's collateral (group 0) was 8000 at issue.
struct AmendDeal : CreditDeal {
  // Applying amendments starts from group 0's original balance. 8000 differs from the balances
  // used in the sections, so a test can tell which source a result came from.
  AmendDeal() { add_group(0)->gp_orig_bal = 8000.0; }
  // The display order array that applying an amendment leaves in the deal is released here, before
  // the base class tears the deal down.
  ~AmendDeal() { cmo_release(&deal, deal.blocks.cmo_vtranches_display_order); }
  // dump() allows for a null result but param() does not, so param() may be called only after a
  // record has created the amendments.
  cmo_amendments *amends() { return deal.items.records.amends; }
  // Each amendment as "date/cdu: action,action"; the actions by their keywords.
  std::string dump() {
    // The order is that of the stored list, so a merged section shows up as further actions on the
    // earlier entry and not as an entry of its own. dac_code serves as the index into the keyword
    // list.
    std::string s;
    for (const cmo_amendment *m = amends() ? amends()->list : nullptr; m; m = m->da_next) {
      s += (s.empty() ? "" : " ") + std::to_string(m->da_date) + "/" + std::to_string(m->da_cdu_date) + ": ";
      for (const cmo_amend_action *a = m->da_actions; a; a = a->dac_next)
        s += std::string(a == m->da_actions ? "" : ",") + deal_amend_actions_list[a->dac_code];
    }
    return s;
  }
  // The value of an action's parameter (by position in the amendment list).
  cmo_amend_param *param(int amendment, int action, int index) {
    // Amendment and action count from 0 and must exist, since neither walk checks for the end of
    // its list. The parameter is matched on dap_index, and null comes back when no parameter has
    // that index.
    cmo_amendment *m = amends()->list;
    for (int i = 0; i < amendment; ++i) m = m->da_next;
    cmo_amend_action *a = m->da_actions;
    for (int i = 0; i < action; ++i) a = a->dac_next;
    for (cmo_amend_param *p = a->dac_params; p; p = p->dap_next)
      if (p->dap_index == index) return p;
    return nullptr;
  }
};

// Three sections give two amendments: the third repeats the date of the first, so its action is
// appended there and its CDU date replaces 20200201. The order list is therefore action 2 of
// amendment 0, after the termination date and the balance.
TEST(Amendments, SectionsMergeByDateAndEndAtAnotherRecord) {
  AmendDeal d;
  ASSERT_EQ(d.dispatch("DEAL_AMENDED_ON 20200101 CDU_DATE 20200201\n"
                       "AMENDED_TERMINATE 20301231\n"
                       "! a comment does not end the section\n"
                       "AMENDED_COLLAT_BALANCE 5000\n"
                       "DEAL_AMENDED_ON 20210101 CDU_DATE 20210201\n"
                       "AMENDED_REINV_END_DATE 20251201\n"
                       "DEAL_AMENDED_ON 20200101 CDU_DATE 20200301\n"
                       "AMENDED_TRANCHE_DISPLAY_ORDER \"B\" , \"A\" + \"B\"\n"
                       "RESERVE_FUND RF\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.dump(), "20200101/20200301: AMENDED_TERMINATE,AMENDED_COLLAT_BALANCE,"
                      "AMENDED_TRANCHE_DISPLAY_ORDER 20210101/20210201: AMENDED_REINV_END_DATE")
      << "the same date continues its amendment; the second CDU date wins";
  // The section reader has to consume lines until one is not its own, then hand that line back;
  // losing it would drop the reserve fund without a message.
  EXPECT_NE(d.credit("RF"), nullptr) << "the record after the section is dispatched";
  EXPECT_EQ(d.param(0, 0, 1)->dap_value->dav_int, 20301231);
  EXPECT_EQ(d.param(0, 0, 1)->dap_value->dav_type, CMO_DAV_DATE);
  EXPECT_EQ(d.param(0, 0, 0)->dap_value, nullptr) << "parameter 0 of a date action has no value";
  EXPECT_EQ(d.param(0, 1, 1)->dap_value->dav_double, 5000.0);
  // The text names B, A and B again, joined by a comma and a plus sign. First mention decides the
  // position, so the result is B, A.
  const cmo_amend_value *order = d.param(0, 2, 1)->dap_value;
  ASSERT_EQ(order->dav_n_names, 2) << "a tranche named twice is kept once";
  EXPECT_STREQ(order->dav_names[0], "B");
  EXPECT_STREQ(order->dav_names[1], "A");
  // Here parameter 0 does carry a value, unlike in a date action, and it counts the names after
  // the repeat is dropped: 2, not 3.
  EXPECT_EQ(d.param(0, 2, 0)->dap_value->dav_int, 2) << "the count";
}

TEST(Amendments, RelatedDealsGiveTheirPairs) {
  AmendDeal d;
  ASSERT_EQ(d.dispatch("DEAL_RELATED_TO REISSUE_OF DEALA | DEALB\n"
                       "DEAL_RELATED_TO REPLACED_BY DEALC\n"
                       "DEAL_AMENDED_ON 20200101 CDU_DATE 20200101\n"
                       "SET_DEAL_REPLACED DEALX\n"),
            0)
      << d.msg();
  // The equality operator lets the whole list be compared at once, so a missing, extra or
  // reordered pair fails as well as a wrong one.
  struct Pair {
    std::string name;
    int32_t type;
    bool operator==(const Pair &o) const { return name == o.name && type == o.type; }
  };
  std::vector<Pair> got;
  for (int32_t i = 0; i < d.amends()->n_related; ++i)
    got.push_back({d.amends()->related[i]->rel_name, d.amends()->related[i]->rel_type});
  // The relation word covers only the first name: DEALB, after the bar, gets the plain
  // CMO_RELATED_TO. DEALX is absent because an amendment keeps its pair in its own parameter.
  EXPECT_EQ(got, (std::vector<Pair>{{"DEALA", CMO_REISSUE_OF}, {"DEALB", CMO_RELATED_TO},
                                    {"DEALC", CMO_REPLACED_BY}}));
  const cmo_related_deal *replaced = d.param(0, 0, 1)->dap_value->dav_pair;
  ASSERT_NE(replaced, nullptr);
  EXPECT_STREQ(replaced->rel_name, "DEALX");
  EXPECT_EQ(replaced->rel_type, CMO_REPLACED_BY) << "no relation word in an amendment";
  // The cut-off equals the amendment's CDU date, which is enough for it to be in force.
  d.deal.clock.latest_cdu_date = 20200101;
  ASSERT_EQ(d.land([&] { cm_apply_deal_amends(&d.deal); }), 0) << d.msg();
  ASSERT_EQ(d.amends()->n_replaced_by, 1);
  // The list must point at the amendment's own pair, not at a copy, so the pair has to live as
  // long as the list does.
  EXPECT_EQ(d.amends()->replaced_by[0], replaced);
}

// The reinvestment end date in force for the collateral read: the last AMENDED_REINV_END_DATE of
// the amendments in force at the cut-off (the latest update-file date, or a make-CDU run's
// date), in file order; the deal's own date when none is, or when a make-CDU run names no date.
TEST(Amendments, ReinvestmentEndInForceForTheCollateral) {
  // The middle amendment changes something else, so the cases can show that an amendment in force
  // without a reinvestment date does not reset the one found before it.
  const char *sections = "DEAL_AMENDED_ON 20200101 CDU_DATE 20200201\n"
                         "AMENDED_REINV_END_DATE 20260125\n"
                         "DEAL_AMENDED_ON 20210101 CDU_DATE 20210201\n"
                         "AMENDED_TERMINATE 20400101\n"
                         "DEAL_AMENDED_ON 20220101 CDU_DATE 20220201\n"
                         "AMENDED_REINV_END_DATE 20270125\n";
  struct Case {
    int32_t latest_cdu_date;
    uint8_t makecdu;
    double makecdu_month; // the #_MAKECDU_YYYYMM value; 0 none
    int32_t expected;
    const char *why;
  } cases[] = {
      {20200101, 0, 0, 20250125, "no amendment in force yet: the deal's own date"},
      {20200201, 0, 0, 20260125, "the first is in force from its CDU date"},
      {20210601, 0, 0, 20260125, "an amendment without the date keeps the earlier one"},
      {20220201, 0, 0, 20270125, "the later amendment wins"},
      {20220201, 1, 0, 20250125, "a make-CDU run without its date: left to the application"},
      {20200101, 1, 202202, 20270125, "a make-CDU run: in force at its date, 20220201"},
      {20220201, 1, 202101, 20260125, "a make-CDU run: not the latest update date"},
  };
  // Each case gets a fresh deal, so a #_MAKECDU_YYYYMM variable from one cannot reach the next.
  for (const Case &c : cases) {
    AmendDeal d;
    ASSERT_EQ(d.dispatch(sections), 0) << d.msg();
    d.deal.clock.latest_cdu_date = c.latest_cdu_date;
    d.deal.run.makecdu_mode = c.makecdu;
    // The variable is added only for a nonzero month, which keeps "no variable" distinct from a
    // value. 202202 stands for 20220201, exactly the CDU date of the third section, so that
    // amendment counts.
    if (c.makecdu_month != 0) cm_addnew_symvar(&d.deal, "#_MAKECDU_YYYYMM", c.makecdu_month);
    // The second argument is the deal's own end date, returned when no amendment supplies one. The
    // sections are read but not applied, as is the case while collateral is being parsed.
    EXPECT_EQ(cm_deal_amended_reinv_end_date(&d.deal, 20250125), c.expected) << c.why;
  }
}

// A TBA loan read under an amended reinvestment end raises the deal's term maxima by the
// amended end's period, not by the period of the deal's own (here: no) end date.
TEST(Amendments, TbaLoanMaximaReachTheAmendedReinvestmentEnd) {
  AmendDeal d;
  ASSERT_EQ(d.dispatch("DEAL_AMENDED_ON 20240101 CDU_DATE 20240201\n"
                       "AMENDED_REINV_END_DATE 20260125\n"),
            0)
      << d.msg();
  // This is later than the section's CDU date of 20240201, so the amended end is in force when the
  // loan is read.
  d.deal.clock.latest_cdu_date = 20240301;
  d.deal.clock.curper_anchor_date = 20240125;
  // With no end date of the deal's own, any increase in the maxima below can come only from the
  // amendment.
  d.deal.clock.reinv_end_date = 0;
  d.deal.coll.reading_reinv = 1;
  pool *pip = new_line_pool(&d.deal, "TBA1");
  pip->pi_remterm = pip->pi_bv_remterm = 360;
  pip->pi_balloon = 120;
  pip->pi_wala = pip->pi_bv_wala = 0;
  d.set("TBA");
  int32_t prefund_kind = 2;
  // This is an EXPECT and not an ASSERT, so a failure still reaches the cm_free_pip call at the
  // end and the pool is released.
  EXPECT_EQ(d.land([&] {
    cm_pars_pool_keywords(&d.deal, &pip, 0, 1, nullptr, 'M', nullptr, nullptr, nullptr,
                          &prefund_kind, CMO_PK_MODE_PLAIN);
  }),
            0)
      << d.msg();
  const int32_t p = 25; // 20260125 is 24 months after the anchor month: period 25
  // The loan may start as late as the reinvestment end, so period 25 is added to its own terms:
  // 360 becomes 385 for the remaining term and 120 becomes 145 for the balloon.
  EXPECT_EQ(d.deal.coll.max_remterm, 360 + p);
  EXPECT_EQ(d.deal.coll.max_reinv_remterm, 360 + p);
  EXPECT_EQ(d.deal.coll.max_balloon, 120 + p);
  EXPECT_EQ(d.deal.clock.reinv_end_date, 0) << "the amendment itself applies after the parse";
  cm_free_pip(&d.deal, pip);
}

// The first four records are the deal-language document's example.
TEST(Amendments, AppliedWhenInForceKeepingThePreviousValues) {
  AmendDeal d;
  // The redemption must exist before the amendments are applied, because its name is looked up
  // then and not when the section is read.
  optrp call = cm_add_optredeem(&d.deal, "CALL1");
  call->date = 20300101;
  ASSERT_EQ(d.dispatch("DEAL_AMENDED_ON 20200101 CDU_DATE 20200201\n"
                       "AMENDED_OPTR_DATE \"CALL1\" 20310101\n"
                       "AMENDED_TRANCHE_DISPLAY_ORDER \"B\", \"A\"\n"
                       "DEAL_RELATED_TO REISSUE_OF DEALA | DEALB\n"
                       "DEAL_AMENDED_ON 20210101 CDU_DATE 20210201\n"
                       "AMENDED_OPTR_DATE \"CALL1\" 20320101\n"
                       "DEAL_AMENDED_ON 20220101 CDU_DATE 20220201\n"
                       "AMENDED_OPTR_DATE \"CALL1\" 20330101\n"),
            0)
      << d.msg();
  // The second section is in force on exactly this date and the third, from 20220201, is not, so
  // 20330101 must not appear anywhere in the redemption.
  d.deal.clock.latest_cdu_date = 20210201;
  ASSERT_EQ(d.land([&] { cm_apply_deal_amends(&d.deal); }), 0) << d.msg();
  EXPECT_EQ(call->date, 20320101) << "applied in file order; the third is not in force yet";
  // The saved values form a chain: 20300101 was replaced by 20310101, and that by 20320101. Each
  // amendment keeps what it found, so the order of application decides what is saved.
  EXPECT_EQ(d.param(0, 0, 1)->dap_saved->dav_int, 20300101);
  EXPECT_EQ(d.param(1, 0, 1)->dap_saved->dav_int, 20310101) << "the first one's date";
  // Applying rewrites the parameter in place, from the quoted name to an integer. Code that reads
  // it afterwards must check the type and not expect the name.
  EXPECT_EQ(d.param(0, 0, 0)->dap_value->dav_type, CMO_DAV_INTEGER) << "the name became";
  EXPECT_EQ(d.param(0, 0, 0)->dap_value->dav_int, call->optr_no) << "the redemption's number";
  const cmo_amendment *third = d.amends()->list->da_next->da_next;
  EXPECT_EQ(third->da_applied, 0);
  EXPECT_EQ(d.amends()->n_applied, 2);
  // These are the largest counts in one amendment and in one action, not totals: the first section
  // has two actions, and each action has parameters 0 and 1.
  EXPECT_EQ(d.amends()->max_actions, 2);
  EXPECT_EQ(d.amends()->max_params, 2);
  ASSERT_EQ(d.deal.blocks.ntranches_display_order, 2);
  // The array holds tranche numbers in the order the amendment names them, so "B", "A" gives 2, 1.
  EXPECT_EQ(d.deal.blocks.cmo_vtranches_display_order[0], 2) << "B";
  EXPECT_EQ(d.deal.blocks.cmo_vtranches_display_order[1], 1) << "A";
  ASSERT_EQ(d.amends()->n_related, 2) << "a DEAL_RELATED_TO record ends the section";
}

// AMENDED_STANDARDIZE sets the standardized variable of that name (a CONSTANT one its value as
// well): the first amendment saves the symbol variable's value, a later one the variable's value
// as amended before; the name becomes the variable.
TEST(Amendments, StandardizedVariableValues) {
  AmendDeal d;
  // The variable has to be registered as standardized before the amendments are applied; otherwise
  // the name is refused as not defined as STANDARDIZE.
  definevar *dv = cm_addnew_definevar(&d.deal, nullptr);
  dv->kind = CMO_DEFVAR_CONSTANT;
  dv->symvar_slot = cm_addnew_symvar(&d.deal, "#RATE", 3.0);
  ASSERT_EQ(d.land([&] { cm_add_definevar_as_standardvar(&d.deal, dv, CMO_STD_INFO); }), 0);
  ASSERT_EQ(d.dispatch("DEAL_AMENDED_ON 20200101 CDU_DATE 20200101\n"
                       "AMENDED_STANDARDIZE #RATE = 5\n"
                       "DEAL_AMENDED_ON 20210101 CDU_DATE 20210101\n"
                       "AMENDED_STANDARDIZE #RATE = 6\n"),
            0)
      << d.msg();
  d.deal.clock.latest_cdu_date = 20210101;
  ASSERT_EQ(d.land([&] { cm_apply_deal_amends(&d.deal); }), 0) << d.msg();
  EXPECT_EQ(dv->std_value, 6.0);
  // value follows std_value because the variable is CONSTANT; a test with another kind could not
  // expect both to change.
  EXPECT_EQ(dv->value, 6.0);
  EXPECT_EQ(dv->amended, 1);
  // The value goes from 3 to 5 to 6. The first amendment saves 3 from the symbol variable, since
  // nothing has been amended yet, and the second saves the 5 that the first one set.
  EXPECT_EQ(d.param(0, 0, 2)->dap_saved->dav_double, 3.0) << "the symbol variable's value";
  EXPECT_EQ(d.param(1, 0, 2)->dap_saved->dav_double, 5.0) << "the first amendment's value";
  // Parameter 1 changes from the name to a pointer at the variable itself, while parameter 2 holds
  // the value. The amendment does not stand alone after that: it refers to a record of the deal.
  EXPECT_EQ(d.param(0, 0, 1)->dap_value->dav_type, CMO_DAV_POINTER);
  EXPECT_EQ(d.param(0, 0, 1)->dap_value->dav_stdvar, dv);
  cmo_definevars_free(&d.deal);
}

// The collateral original balance starts at the deal's (group 0's, its override when set) and
// takes each amendment in force in file order, each saving the one before.
TEST(Amendments, CollateralOriginalBalance) {
  const char *sections = "DEAL_AMENDED_ON 20200101 CDU_DATE 20200201\n"
                         "AMENDED_COLLAT_BALANCE 5000\n"
                         "DEAL_AMENDED_ON 20210101 CDU_DATE 20210201\n"
                         "AMENDED_COLLAT_BALANCE 4000\n";
  // The two balances differ from each other and from the deal's, so each expected number names its
  // source. In the last case 7000 takes the place of 8000 as the starting balance and is what the
  // first amendment saves.
  const struct {
    int32_t latest_cdu_date;
    double override_bal; // 0: none
    double expected, saved_first, saved_second;
    const char *why;
  } cases[] = {
      {20200101, 0, 8000, 0, 0, "none in force: the deal's own balance"},
      {20200201, 0, 5000, 8000, 0, "the first in force saves the deal's balance"},
      {20210201, 0, 4000, 8000, 5000, "the second saves the first's"},
      {20200201, 7000, 5000, 7000, 0, "the group's override is its balance"},
  };
  for (const auto &c : cases) {
    AmendDeal d;
    if (c.override_bal != 0) {
      d.deal.v_groups[0]->grp_origbal_override_set = 1;
      d.deal.v_groups[0]->grp_origbal_override = c.override_bal;
    }
    ASSERT_EQ(d.dispatch(sections), 0) << d.msg();
    d.deal.clock.latest_cdu_date = c.latest_cdu_date;
    ASSERT_EQ(d.land([&] { cm_apply_deal_amends(&d.deal); }), 0) << d.msg();
    EXPECT_EQ(d.amends()->amended_coll_orig_bal, c.expected) << c.why;
    // The saved value is read for amendments that are not in force too, so it must exist from
    // parsing on and hold 0 until its amendment is applied.
    EXPECT_EQ(d.param(0, 0, 1)->dap_saved->dav_double, c.saved_first) << c.why;
    EXPECT_EQ(d.param(1, 0, 1)->dap_saved->dav_double, c.saved_second) << c.why;
  }
}

// A make-CDU run applies the amendments in force at the first day of its #_MAKECDU_YYYYMM month,
// whatever the latest update date; a run without the variable is refused.
TEST(Amendments, MakeCduRunCutOff) {
  const char *sections = "DEAL_AMENDED_ON 20200101 CDU_DATE 20200201\n"
                         "AMENDED_COLLAT_BALANCE 5000\n"
                         "DEAL_AMENDED_ON 20210101 CDU_DATE 20210201\n"
                         "AMENDED_COLLAT_BALANCE 4000\n";
  // The month is a floating value whose fraction is dropped: 202101.5 gives 20210101, which is
  // after the first CDU date, 20200201, but before the second, 20210201, so one amendment applies.
  const struct {
    double month;
    int32_t applied;
    double balance;
  } cases[] = {
      {-1, 0, 8000}, // a date of 0 or less is a cut-off before every amendment
      {202001, 0, 8000},
      {202002, 1, 5000},
      {202101.5, 1, 5000}, // 20210101: before the second's CDU date
      {202102, 2, 4000},
  };
  for (const auto &c : cases) {
    AmendDeal d;
    ASSERT_EQ(d.dispatch(sections), 0) << d.msg();
    // By this date both amendments would be in force, so a count below 2 shows that the month
    // variable set the cut-off.
    d.deal.clock.latest_cdu_date = 20250101;
    d.deal.run.makecdu_mode = 1;
    cm_addnew_symvar(&d.deal, "#_MAKECDU_YYYYMM", c.month);
    ASSERT_EQ(d.land([&] { cm_apply_deal_amends(&d.deal); }), 0) << c.month << ": " << d.msg();
    EXPECT_EQ(d.amends()->n_applied, c.applied) << c.month;
    EXPECT_EQ(d.amends()->amended_coll_orig_bal, c.balance) << c.month;
  }
  // The variable is deliberately not added here. The refusal must come before any amendment takes
  // effect, which the final count of 0 confirms.
  AmendDeal d;
  ASSERT_EQ(d.dispatch(sections), 0) << d.msg();
  d.deal.run.makecdu_mode = 1;
  EXPECT_NE(d.land([&] { cm_apply_deal_amends(&d.deal); }), 0);
  EXPECT_NE(d.msg().find("Makecdu run for deal CREDDEAL with DEAL_AMENDED_ON section requires "
                         "#_MAKECDU_YYYYMM "),
            std::string::npos)
      << d.msg();
  EXPECT_EQ(d.amends()->n_applied, 0);
}

TEST(Amendments, MessagesAreVerbatim) {
  // The flag separates messages given while the section is read from those that need the finished
  // deal, such as a name that no redemption, variable or tranche bears.
  struct Case {
    const char *text;
    bool apply;
    const char *message;
  } cases[] = {
      {"DEAL_AMENDED_ON 20210101 CDU_DATE 20210101\nDEAL_AMENDED_ON 20200101 CDU_DATE 20200101\n",
       false,
       "For deal CREDDEAL DEAL_AMENDED_ON date 20200101 should be same as one of the preceeding "
       "or later than the latest preeceding DEAL_AMEND date "},
      {"DEAL_AMENDED_ON 20200101 CDU_DATE 20200101\nAMENDED_TERMINATE 20300101\n"
       "AMENDED_TERMINATE 20310101\n",
       false,
       "For deal CREDDEAL \"AMENDED_TERMINATE\" duplicated within the same DEAL_AMENDED_ON "
       "20200101 "},
      {"DEAL_AMENDED_ON 20200101 CDU_DATE 20200101\nAMENDED_TRANCHE_DISPLAY_ORDER A\n", false,
       "Tranche name with quote expected"},
      {"DEAL_AMENDED_ON 20200101 CDU_DATE 20200101\nSET_DEAL_REPLACED D1 | D2\n", false,
       "For deal CREDDEAL DEAL_AMENDED_ON SET_DEAL_REPLACED allows only one referenced deal name "},
      {"DEAL_AMENDED_ON 20200101 20200101\n", false, "Expecting"},
      {"DEAL_AMENDED_ON 20200101 CDU_DATE 20200101\nAMENDED_OPTR_DATE \"NOCALL\" 20300101\n", true,
       "For deal CREDDEAL: DEAL_AMENDED_ON 20200101 AMENDED_OPTR_DATE \"NOCALL\" - "
       "OPTIONAL_REDEMPTION is not defined in the deal "},
      {"DEAL_AMENDED_ON 20200101 CDU_DATE 20200101\nAMENDED_STANDARDIZE #RATE = 5\n", true,
       "For deal CREDDEAL: DEAL_AMENDED_ON 20200101 AMENDED_STANDARDIZE \"#RATE\" variable is not "
       "defined in the deal as STANDARDIZE"},
      {"DEAL_AMENDED_ON 20200101 CDU_DATE 20200101\nAMENDED_TRANCHE_DISPLAY_ORDER \"NOPE\"\n",
       true, "Tranche NOPE must be declared before use"},
  };
  for (const Case &c : cases) {
    AmendDeal d;
    int jumped = d.dispatch(c.text);
    if (c.apply) {
      // Reading must succeed first, so that the nonzero result checked below comes from the
      // application and not from the section's syntax.
      ASSERT_EQ(jumped, 0) << c.text << ": " << d.msg();
      // The sections to be applied all carry this CDU date, so they are in force; with an earlier
      // cut-off they would be passed over and give no message.
      d.deal.clock.latest_cdu_date = 20200101;
      jumped = d.land([&] { cm_apply_deal_amends(&d.deal); });
    }
    EXPECT_NE(jumped, 0) << c.text;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.text << "\n" << d.msg();
  }
}

// With the errors taken, a refused action leaves no half-made value behind.
TEST(Amendments, TakenErrorsLeaveSoundRecords) {
  AmendDeal d;
  // The trap takes each error so that work goes on after it, which is how a refused action gets as
  // far as being applied.
  TakingTrap trap(&d.deal);
  d.dispatch("DEAL_AMENDED_ON 20200101 CDU_DATE 20200101\n"
             "SET_DEAL_REPLACED D1 | D2\n"
             "AMENDED_TRANCHE_DISPLAY_ORDER \"A\" + B\n"
             "AMENDED_OPTR_DATE \"NOCALL\" 20300101\n");
  d.deal.clock.latest_cdu_date = 20200101;
  d.land([&] { cm_apply_deal_amends(&d.deal); });
  EXPECT_TRUE(trap.took("allows only one referenced deal name"));
  EXPECT_TRUE(trap.took("Tranche name with quote expected"));
  EXPECT_TRUE(trap.took("OPTIONAL_REDEMPTION is not defined in the deal"));
  // The unknown redemption is reported twice: once for the missing name, then again because the
  // application goes on without a redemption to change.
  EXPECT_TRUE(trap.took("Internal error: For deal CREDDEAL: DEAL_AMENDED_ON 20200101 "
                        "AMENDED_OPTR_DATE"));
  EXPECT_EQ(d.param(0, 0, 1)->dap_value->dav_pair, nullptr);
  // "A" had already been read when the unquoted B was refused, so the names collected up to that
  // point must be dropped and not kept as a shorter order.
  EXPECT_EQ(d.param(0, 1, 1)->dap_value->dav_names, nullptr);
  // The refused pair is null, so applying its action must skip it; counting it would put a null
  // entry in the replaced-by list.
  EXPECT_EQ(d.amends()->n_replaced_by, 0);
}

} // namespace
