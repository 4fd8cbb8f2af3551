// The TRIGGER record through the dispatcher: the deal file's declarations with their formulas,
// miscellaneous values and options, the update file's as-of values, and the refusals.
#include "parser/records/trigger_record.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/triggers.h"
#include "parser/records/records_fixture.h"
#include "support/taking_trap.h"

namespace {

// A formula ends at a semicolon or at the end of its record, while the ORIG_ values are plain
// numbers without one. LOSS stands last because its formula names OC, which is declared by then.
const char kDealFile[] =
    "TRIGGER \"OC\" TESTVAL 1.5; TARGETVAL 1.2; HIPASS MISCVAL \"M1\" 2+3; "
    "EFFECTIVE_WHEN ALL_MONTHS DELAY_MONTH 3 ORIG_TESTVAL 1.4 ORIG_MISCVAL \"M1\" 7\n"
    "TRIGGER \"DQ\" FAIL_PERIODS 3 0.05 - 0.04; STICKY_FAIL TRIGGER_ZEROVAL\n"
    "TRIGGER \"LOSS\" TRIGVAL TRIGGER(\"OC\",\"TRIGGERED\")\n";

} // namespace

TEST(TriggerRecord, DeclarationsInTheDealFile) {
  RecordDeal d;
  ASSERT_EQ(d.dispatch(kDealFile), 0) << d.msg();
  EXPECT_EQ(d.deal.items.n_triggers, 3);
  cmo_trigger *oc = cm_trigno_p(&d.deal, 1);
  // Looked up by name here and by number for the other two, so both ways of finding a trigger are
  // covered. Numbers start at 1.
  cmo_trigger *dq = cm_trigname_p(&d.deal, "DQ");
  cmo_trigger *loss = cm_trigno_p(&d.deal, 3);
  // All three are checked before any is dereferenced; a missing trigger ends the test here.
  ASSERT_TRUE(oc && dq && loss);
  EXPECT_STREQ(oc->trig_name, "OC");
  EXPECT_EQ(dq->trig_no, 2) << "numbered in declaration order";
  EXPECT_STREQ(loss->trig_name, "LOSS");

  // The record gives no TRIGVAL formula, yet one is there: HIPASS supplies it.
  EXPECT_TRUE(oc->trig_testval_expr && oc->trig_targetval_expr && oc->trig_trigval_expr);
  // ALL_MONTHS is kept as a mark and not as a formula, so the expression stays null and the mark
  // alone carries the choice.
  EXPECT_EQ(oc->trig_effective_when_expr, nullptr);
  EXPECT_STREQ(oc->trig_effective_mark, "FORCECALCEFFECTIVEALLPERS") << "ALL_MONTHS";
  EXPECT_EQ(oc->trig_delay_month, 3);
  EXPECT_EQ(oc->trig_orig_testval, 1.4);
  EXPECT_EQ(oc->trig_orig_targetval, 8888888.0) << "not given: not set";
  // With 0 as the last argument the call only looks the name up and answers null when it is not
  // there; with 1, as for M2 below, it adds the value.
  cmo_miscval *m1 = cm_trigmiscvalp(&d.deal, oc, "M1", 0);
  ASSERT_NE(m1, nullptr);
  EXPECT_EQ(m1->mv_no, 1);
  // 2+3 is kept as an expression, apart from the 7 that ORIG_MISCVAL gives for the same name.
  EXPECT_NE(m1->mv_expr, nullptr);
  EXPECT_EQ(m1->mv_orig, 7.0);
  EXPECT_EQ(m1->mv_history, std::vector<double>(12, 8888888.0)) << "12 pre-run periods unset";
  EXPECT_EQ(cm_trigmiscvalp(&d.deal, oc, "m1", 0), nullptr) << "names compare exactly";

  ASSERT_NE(dq->trig_miscvals, nullptr);
  // DQ has no MISCVAL of its own. The entry comes from FAIL_PERIODS and holds number 1, which goes
  // with the rule, tested under Refusals, that FAIL_PERIODS may not follow a MISCVAL.
  EXPECT_STREQ(dq->trig_miscvals->mv_name, "RAW_TRIGVAL") << "FAIL_PERIODS keeps the raw value";
  EXPECT_EQ(dq->trig_miscvals->mv_no, 1);
  EXPECT_NE(dq->trig_trigval_expr, nullptr);
  EXPECT_EQ(dq->trig_sticky_fail, 1);
  EXPECT_EQ(dq->trig_zero_fails, 1);
  // STICKY_FAIL acts in two places: the flag on the trigger itself and one formula held by the
  // deal.
  EXPECT_NE(d.deal.items.sticky_fail_expr, nullptr) << "the deal's sticky-fail formula";

  // Parsing TRIGGER("OC","TRIGGERED") inside LOSS marks OC as used and enters it in the
  // dependencies of LOSS, so both ends of the link are checked.
  EXPECT_EQ(oc->trig_used, 1) << "LOSS names OC";
  ASSERT_NE(loss->trig_deps, nullptr);
  EXPECT_EQ(loss->trig_deps[0], oc);
  // While a record is read, the deal carries the trigger it belongs to. These fields must be back
  // at their idle values afterwards, or formulas of later records would be read in the context of
  // LOSS.
  EXPECT_EQ(d.deal.items.cur_trigger, nullptr) << "the trigger context is put back";
  EXPECT_EQ(d.deal.items.cur_trigger_no, 0);
  EXPECT_EQ(d.deal.const_expr_mode_off, 0);

  cmo_miscval *m2 = cm_trigmiscvalp(&d.deal, oc, "M2", 1);
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(m2->mv_no, 2) << "a created value takes the next number";
}

// The update writer's START_ words and the bare words of older update files give the same
// as-of values.
TEST(TriggerRecord, UpdateFileGivesAsOfValues) {
  // The second text uses the deal file's own keywords. In an update file they set the start values
  // and leave the formulas' original values alone, so both texts must pass the same checks.
  const char *const records[] = {
      "TRIGGER \"OC\" START_TESTVAL 1.45 START_TRIGVAL NR START_MISCVAL \"M1\" 6\n",
      "TRIGGER \"OC\" TESTVAL 1.45 TRIGVAL NR MISCVAL \"M1\" 6\n",
  };
  for (const char *record : records) {
    SCOPED_TRACE(record);
    RecordDeal d;
    // The declarations have to come first, because an update record for a trigger unknown to the
    // deal is refused. Each text gets a new deal, so the second cannot pass on values left by the
    // first.
    ASSERT_EQ(d.dispatch(kDealFile), 0) << d.msg();
    ASSERT_EQ(d.dispatch(record, CMO_PARSE_UPDATE_FILE), 0) << d.msg();
    const cmo_trigger *oc = cm_trigname_p(&d.deal, "OC");
    EXPECT_EQ(oc->trig_start_testval, 1.45);
    EXPECT_EQ(oc->trig_start_trigval, 999999.0) << "NR: not available";
    EXPECT_EQ(oc->trig_start_targetval, 8888888.0) << "not given";
    EXPECT_EQ(oc->trig_orig_testval, 1.4) << "the update changes only as-of values";
    EXPECT_EQ(oc->trig_miscvals->mv_start, 6.0);
    EXPECT_EQ(oc->trig_miscvals->mv_orig, 7.0);
  }
  RecordDeal d;
  ASSERT_EQ(d.dispatch(kDealFile), 0) << d.msg();
  // The number carries a sign in front and another in its exponent and must be read as one value.
  // TARGETVAL comes before TESTVAL here, the reverse of the deal file's order.
  ASSERT_EQ(d.dispatch("TRIGGER \"OC\" START_TARGETVAL -2.5E-07 START_TESTVAL 3\n",
                       CMO_PARSE_UPDATE_FILE),
            0)
      << d.msg();
  const cmo_trigger *oc = cm_trigname_p(&d.deal, "OC");
  EXPECT_EQ(oc->trig_start_targetval, -2.5e-7) << "the writer's %.12G form, in any order";
  EXPECT_EQ(oc->trig_start_testval, 3.0);
}

TEST(TriggerRecord, DefinedTriggerIsFilledOnce) {
  RecordDeal d;
  // Adding the trigger by hand and marking it as defined puts the deal in the state that DEFINE
  // TRIGGER leaves, without reading that record.
  cmo_trigger *t = cm_add_trigger(&d.deal, "STEP");
  t->trig_type = CMO_TRIGGER_DEFINED;
  ASSERT_EQ(d.dispatch("TRIGGER \"STEP\" TRIGGER_ZEROVAL\n"), 0) << d.msg();
  EXPECT_EQ(t->trig_zero_fails, 1) << "DEFINE TRIGGER's record filled without a report";
  EXPECT_EQ(d.deal.items.n_triggers, 1);
  // The mark allows one filling only. The first TRIGGER record used it up, so the next one for the
  // same name is an ordinary duplicate.
  expect_refused(d, [&] { return d.dispatch("TRIGGER \"STEP\" STICKY_FAIL\n"); },
                 "TRIGGER STEP declared twice", "a second record for it");
}

TEST(TriggerRecord, Refusals) {
  // A null update_file means the deal file itself must be refused. Otherwise the deal file must
  // load, and the update file must fail with the message.
  struct Case {
    const char *deal_file;
    const char *update_file; // or NULL
    const char *message;
  };
  const Case cases[] = {
      {"TRIGGER \"OC\" TESTVAL 1\nTRIGGER \"OC\" TESTVAL 2\n", nullptr,
       "TRIGGER OC declared twice"},
      {"TRIGGER \"T\" MISCVAL \"A\" 1; FAIL_PERIODS 2 1\n", nullptr,
       "TRIGGER T: FAIL_PERIODS must come before MISCVAL"},
      {"TRIGGER \"T\" OFTEN\n", nullptr, "Not a valid keyword"},
      {"TRIGGER \"OC\" TESTVAL 1\n", "TRIGGER \"X\" TESTVAL 1\n",
       "TRIGGER X not declared in the deal file"},
      {"TRIGGER \"OC\" TESTVAL 1\n", "TRIGGER \"OC\" MISCVAL \"M9\" 1\n",
       "TRIGGER OC: unknown MISCVAL \"M9\""},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    if (!c.update_file) {
      expect_refused(d, [&] { return d.dispatch(c.deal_file); }, c.message, c.deal_file);
      // An error leaves the parser by a jump, in the middle of a record, so putting the context
      // back has to work on this way out as well.
      EXPECT_EQ(d.deal.items.cur_trigger, nullptr) << c.message << ": context put back";
      continue;
    }
    ASSERT_EQ(d.dispatch(c.deal_file), 0) << d.msg();
    expect_refused(d, [&] { return d.dispatch(c.update_file, CMO_PARSE_UPDATE_FILE); },
                   c.message, c.update_file);
  }
}

// A taken refusal leaves the trigger list as it was: no second trigger of the name.
TEST(TriggerRecord, TakenRefusalsAreSafe) {
  RecordDeal d;
  // With the trap in place a raised error does not end the dispatch: it returns 0 and reading goes
  // on, so one text can hold both refusals.
  TakingTrap trap(&d.deal);
  EXPECT_EQ(d.dispatch("TRIGGER \"OC\" TESTVAL 1\nTRIGGER \"OC\" TESTVAL 2\n"
                       "TRIGGER \"T\" MISCVAL \"A\" 1; PASS_PERIODS 2 1\n"),
            0);
  EXPECT_TRUE(trap.took("TRIGGER OC declared twice"));
  EXPECT_TRUE(trap.took("TRIGGER T: PASS_PERIODS must come before MISCVAL"));
  // OC and T. The duplicate OC added nothing, and T stays on the list although a part of its
  // record was refused.
  EXPECT_EQ(d.deal.items.n_triggers, 2);
  // The value "A" is the only entry, so PASS_PERIODS was refused before it added a raw value of
  // its own.
  EXPECT_EQ(cm_trigname_p(&d.deal, "T")->trig_miscvals->mv_next, nullptr) << "no RAW_TRIGVAL";
}
