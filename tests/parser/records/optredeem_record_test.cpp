// The OPTREDEEM record: keywords and their fields, the target list with its two -1 entries and
// its limit, the group marks, the checks of keyword combinations, the look-ups by name and
// number, and the update file's run state.
#include "parser/records/optredeem_record.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/optredeem.h"
#include "parser/records/records_fixture.h"

namespace {

// The expectations rely on A being tranche 1 and B tranche 2, and on groups 1 and 2 existing
// beside group 0, which none of the successful records targets.
struct OptrDeal : RecordDeal {
  OptrDeal() {
    add_tranche(1, "A", 1);
    add_tranche(2, "B", 1);
    add_group(0);
    add_group(1);
    add_group(2);
  }
};

} // namespace

// Four declarations are read into one deal, and their order gives them their numbers from 1, so
// each can be fetched either by number or by name.
TEST(OptredeemRecord, FieldsOfEachKeyword) {
  OptrDeal d;
  const char *records[] = {
      "\"CLEANUP\" DEAL_FRAC 0.1 PRICE_P 100",
      "\"G\" TARGET GROUP 1, 2 AS_TERMINATION BEFORE_PAYRULES COLL_FRAC 0.05 DISTR_P WATERFALL",
      "\"T\" TARGET TRANCHE \"A\" \"B\" DATE 20300115 PRICE_P 101; PRICE_I 100 "
      "DISTR_P RULES \"Call_Rules\" SUBTYPE TERMINATE MANDATORY CONDITIONS_TO_SATISFY ALL",
      "\"W\" WHEN_EXPR 1+1; PRICE_P 100; PRICE_FEE 2; OWNER TRANCHE \"A\" PAYMONTH_ONLY TRANCHE "
      "\"B\" FULL_NAME \"Clean-up Call\" DESCRIPTION \"ten pct\" BEGIN_GROUP_FRAC 0.1 OF 1, 2 "
      "TRANCHE_FRAC 0.2 OF \"A\" CUSTOM_FRAC \"Lim\" 0.3 1+2; ADDITIONAL_CONDITION \"Extra\" 1 "
      "SUPPORTED_DEAL_FRAC 0.4 BEGIN_COLL_FRAC 0.5 DISTR_I ACCRUE SUBTYPE STEP_UP OWNER EXTERNAL",
  };
  for (const char *r : records) ASSERT_EQ(d.parse(&cm_pars_optredeem, r), 0) << r << d.msg();

  ASSERT_EQ(d.deal.items.records.n_optredeems, 4);
  // Both look-ups must return the same object, not two copies; a number beyond the last
  // declaration returns null.
  const optrp c = cm_optrno_to_optrp(&d.deal, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c, cm_name_to_optrp(&d.deal, "CLEANUP"));
  EXPECT_EQ(cm_optrno_to_optrp(&d.deal, 5), nullptr);
  EXPECT_DOUBLE_EQ(c->deal_frac, 0.1);
  EXPECT_EQ(c->target_type, CMO_OPTR_TARGET_DEAL) << "no TARGET: the deal";
  // The two -1 entries close the list even when no target is given, so a reader of the list finds
  // its end without a count.
  EXPECT_EQ(c->targets[0], -1);
  EXPECT_EQ(c->targets[1], -1);
  EXPECT_NE(c->price_p, nullptr);
  EXPECT_EQ(c->optr_declared, 1);

  const optrp g = cm_optrno_to_optrp(&d.deal, 2);
  EXPECT_EQ(g->target_type, CMO_OPTR_TARGET_GROUP);
  // The first four slots are copied out to check the targets together with the two -1 entries that
  // follow them.
  EXPECT_EQ((std::vector<int32_t>(g->targets, g->targets + 4)),
            (std::vector<int32_t>{1, 2, -1, -1}));
  EXPECT_EQ(g->as_termination, 1);
  EXPECT_EQ(g->price_p, nullptr) << "a termination is priced by its termination value";
  EXPECT_EQ(g->distr_p, CMO_OPTR_DISTR_WATERFALL);
  EXPECT_EQ(g->distr_i, 2) << "set with the waterfall distributions";
  // The mark is the target kind plus one, so that 0 can mean a group that no redemption targets.
  EXPECT_EQ(d.deal.v_groups[1]->g_optredeem_mark, 2) << "GROUP kind 1, plus one";
  EXPECT_EQ(d.deal.v_groups[0]->g_optredeem_mark, 0) << "not targeted";

  const optrp t = cm_name_to_optrp(&d.deal, "T");
  EXPECT_EQ((std::vector<int32_t>(t->targets, t->targets + 4)),
            (std::vector<int32_t>{1, 2, -1, -1}))
      << "tranches A and B by number";
  EXPECT_EQ(t->date, 20300115);
  EXPECT_NE(t->price_i, nullptr);
  EXPECT_EQ(t->distr_p, CMO_OPTR_DISTR_RULES);
  // The section name is stored in upper case although the record wrote \"Call_Rules\", unlike
  // full_name and description below, which keep their letter case.
  EXPECT_EQ(t->distr_p_section, "CALL_RULES");
  EXPECT_EQ(t->subtype, 7);
  EXPECT_EQ(t->mandatory, 1);
  EXPECT_EQ(t->conditions_to_satisfy, 1);

  const optrp w = cm_optrno_to_optrp(&d.deal, 4);
  EXPECT_NE(w->when_expr, nullptr);
  EXPECT_NE(w->price_fee, nullptr);
  // The record gives OWNER TRANCHE \"A\" first and OWNER EXTERNAL at its end. The later one sets
  // the kind, while owner_trno still holds tranche 1 from the first.
  EXPECT_EQ(w->owner, 2) << "the last OWNER holds";
  EXPECT_EQ(w->owner_trno, 1);
  // B is tranche 2, hence 1000 + 2 = 1002.
  EXPECT_EQ(w->paymonth_only, 1002) << "1000 + tranche B";
  EXPECT_EQ(w->full_name, "Clean-up Call") << "letter case as written";
  EXPECT_EQ(w->description, "ten pct");
  EXPECT_DOUBLE_EQ(w->group_frac.frac, 0.1);
  // begin records that the keyword was written with its BEGIN_ prefix; the fraction and the list
  // after OF are stored the same way beside it.
  EXPECT_EQ(w->group_frac.begin, 1);
  EXPECT_EQ(w->group_frac.items, (std::vector<int32_t>{1, 2}));
  // Names after OF are turned into tranche numbers, so \"A\" is held as 1.
  EXPECT_EQ(w->tranche_frac.items, (std::vector<int32_t>{1}));
  EXPECT_EQ(w->custom_frac_name, "Lim");
  EXPECT_DOUBLE_EQ(w->custom_frac_limit, 0.3);
  EXPECT_NE(w->custom_frac_expr, nullptr);
  EXPECT_EQ(w->additional_name, "Extra");
  EXPECT_NE(w->additional_expr, nullptr);
  EXPECT_DOUBLE_EQ(w->supported_deal_frac, 0.4);
  EXPECT_DOUBLE_EQ(w->begin_coll_frac, 0.5);
  EXPECT_EQ(w->distr_i, 1);
  EXPECT_EQ(w->subtype, 4);
}

// Apart from the repeated CLEANUP, each record breaks one rule and is otherwise complete, so the
// message can be tied to that rule. WATERFALL_ALL_BLOCKS appears twice because it needs both
// BEFORE_PAYRULES and TARGET DEAL, and each is left out in turn.
TEST(OptredeemRecord, RefusedCombinations) {
  struct Case {
    const char *record;
    const char *message;
  };
  const Case cases[] = {
      {"\"X\" PRICE_P 100 TARGET DEAL", "OPTREDEEM condition missing"},
      {"\"X\" DEAL_FRAC 0.1", "OPTREDEEM price_p missing"},
      {"\"X\" DEAL_FRAC 0.1 PRICE_P 100 DISTR_P WATERFALL",
       "DISTR_P WATERFALL can only be used with BEFORE_PAYRULES"},
      {"\"X\" DEAL_FRAC 0.1 PRICE_P 100 DISTR_P WATERFALL_ALL_BLOCKS TARGET DEAL",
       "DISTR_P WATERFALL_ALL_BLOCKS can only be used with BEFORE_PAYRULES and TARGET DEAL"},
      {"\"X\" DEAL_FRAC 0.1 PRICE_P 100 DISTR_P WATERFALL_ALL_BLOCKS BEFORE_PAYRULES "
       "TARGET GROUP 1",
       "DISTR_P WATERFALL_ALL_BLOCKS can only be used with BEFORE_PAYRULES and TARGET DEAL"},
      {"\"X\" DEAL_FRAC 0.1 PRICE_P 100 DISTR_P RULES \"R\" BEFORE_PAYRULES",
       "OPTREDEEM cannot have both DISTR_P RULES and BEFORE_PAYRULES"},
      {"\"X\" DEAL_FRAC 0.1 PRICE_P 100 SUBTYPE TERMINATE",
       "OPTREDEEM with SUBTYPE TERMINATE must be MANDATORY"},
      {"\"X\" DEAL_FRAC 0.1 PRICE_P 100 TARGET GROUP 7", "OPTREDEEM X: unknown group 7"},
      {"\"X\" DEAL_FRAC 0.1 PRICE_P 100 TARGET TRANCHE \"Z\"",
       "OPTREDEEM TARGET: unknown tranche \"Z\""},
      {"\"CLEANUP\" DEAL_FRAC 0.1 PRICE_P 100", "OPTREDEEM CLEANUP declared twice"},
  };
  for (const Case &c : cases) {
    OptrDeal d;
    // CLEANUP is declared in every deal, so that the last case meets a name already taken; the
    // records named X are not affected by it.
    ASSERT_EQ(d.parse(&cm_pars_optredeem, "\"CLEANUP\" DEAL_FRAC 0.2 PRICE_P 100"), 0);
    expect_refused(d, [&] { return d.parse(&cm_pars_optredeem, c.record); }, c.message, c.record);
  }
}

// 258 targets fill the list up to its two -1 entries; a 259th would write past the slots.
TEST(OptredeemRecord, TargetListLimit) {
  std::string groups;
  // The same group is named over and over, which also shows that repeated targets are stored each
  // time and count towards the limit.
  for (int i = 0; i < OPTR_MAX_TARGETS; ++i) groups += " 1";
  OptrDeal full;
  ASSERT_EQ(full.parse(&cm_pars_optredeem, "\"F\" DEAL_FRAC 0.1 PRICE_P 100 TARGET GROUP" + groups),
            0)
      << full.msg();
  const optrp o = cm_optrno_to_optrp(&full.deal, 1);
  // Indices 0 to 257 hold the 258 targets, and 258 and 259 the closing -1 entries, so the list
  // uses 260 slots.
  EXPECT_EQ(o->targets[257], 1);
  EXPECT_EQ(o->targets[258], -1);
  EXPECT_EQ(o->targets[259], -1);

  OptrDeal over;
  // One more group in front of the full list makes 259 targets, which must be refused before
  // anything is written past the slots.
  EXPECT_NE(over.parse(&cm_pars_optredeem, "\"F\" DEAL_FRAC 0.1 PRICE_P 100 TARGET GROUP 2" + groups),
            0);
  EXPECT_NE(over.msg().find("OPTR_MAX_TARGETS exceeded"), std::string::npos) << over.msg();
}

// In an update file the same record name refers to an existing redemption: it fills in what has
// happened so far and cannot create a new one.
TEST(OptredeemRecord, UpdateFileState) {
  OptrDeal d;
  ASSERT_EQ(d.parse(&cm_pars_optredeem, "\"CLEANUP\" DEAL_FRAC 0.1 PRICE_P 100"), 0);
  // The parser takes its meaning from the file kind held in the deal, so the declaration has to be
  // read before this switch.
  d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
  ASSERT_EQ(d.parse(&cm_pars_optredeem, "\"CLEANUP\" FSTDATE 20250101 PRICE_P_PAID 5.5 "
                                        "PRICE_I_PAID 1.25 PRICE_FEE_PAID 0.5"),
            0)
      << d.msg();
  const optrp o = cm_optrno_to_optrp(&d.deal, 1);
  EXPECT_EQ(o->cdu_fst_date, 20250101);
  EXPECT_DOUBLE_EQ(o->cdu_price_p_paid, 5.5);
  EXPECT_DOUBLE_EQ(o->cdu_price_i_paid, 1.25);
  EXPECT_DOUBLE_EQ(o->cdu_price_fee_paid, 0.5);
  // CLEANUP was found by name and updated in place; the count would be 2 had it been declared
  // again.
  EXPECT_EQ(d.deal.items.records.n_optredeems, 1) << "the update file declares nothing";

  // With no declaration to attach to, the state has nowhere to go, so the unknown name is an
  // error.
  EXPECT_NE(d.parse(&cm_pars_optredeem, "\"OTHER\" FSTDATE 20250101"), 0);
  EXPECT_NE(d.msg().find("OPTREDEEM OTHER not declared in the deal file"), std::string::npos);
}
