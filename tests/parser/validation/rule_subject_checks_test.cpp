// The checks of a rule block's SUBJECT TO records on the small fixture deal: PROPORTION sums
// and the rewriting of block segments into their original balances, the schedules they name
// (first segment, monotony, starting values), PAYOUT_PCT and SUBACCOUNT rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/rules/rule_records.h"
#include "parser/validation/rule_block_fixture.h"
#include "parser/validation/rule_subject_checks.h"
#include "parser/validation/schedule_refs.h"

namespace {

using Segments = RuleRecordBuilder::Segments;

constexpr uint8_t BALANCE_SCHED = 1, FACTOR_SCHED = 2, PROPORTION = 5,
                  SUBACCOUNT = 7, PAYOUT_PCT = 9;
// Has the same value as FACTOR_SCHED. The two are told apart by where the record goes: FROM
// records are the second argument of block(), SUBJECT TO records the third.
constexpr uint8_t FROM_SPREAD = 2;

// A PROPORTION record of amounts.
prp *proportion(RuleBlockDeal &d, std::initializer_list<double> amounts) {
  Segments segs;
  // Each amount gets a segment of its own, as semicolons would give it in the rule text. The
  // record is built with placeholder items first, and the amounts are filled in once its segments
  // exist.
  for (size_t i = 0; i < amounts.size(); ++i) segs.push_back({{PRA_CODE_AMOUNT}});
  prp *r = d.record(PROPORTION, segs);
  size_t i = 0;
  // The index keeps step with the list, so 60; 35 ends as pr_segs[0] = 60 and pr_segs[1] = 35.
  for (double a : amounts) r->pr_segs[i++]->pra_amount = a;
  return r;
}

TEST(SubjectChecks, ProportionSums) {
  // The sum 99.9999995 is close enough to 100 to pass, while 95 is reported. Sums of 1 and 1000
  // bring no message, so the check does not apply to every list of amounts.
  struct Case {
    const char *what;
    // The braces in the table initialize this in place, which keeps each list's array alive as
    // long as cases. A list built elsewhere and copied in could outlive its array.
    std::initializer_list<double> amounts;
    const char *message;
  } cases[] = {
      {"60; 39.9999995", {60, 39.9999995}, ""},
      {"60; 35", {60, 35}, "PROPORTIONs check do not sum to 100%. Sum is 95.00000000"},
      {"fractions 0.6; 0.4 are not tested", {0.6, 0.4}, ""},
      {"amounts 600; 400 are not tested", {600, 400}, ""},
      {"one segment", {100}, "Rule requires at least one semicolon (;)."},
  };
  for (const Case &c : cases) {
    RuleBlockDeal d;
    // Collects the messages that first_message() reads. It is declared after the deal it points to
    // and is therefore destroyed before it.
    TakingTrap trap(&d.deal, true);
    validate_subjto_rules(&d.deal, d.block(d.record(CMO_PAY_PRO_RATA, {{{1}}}), nullptr,
                                            proportion(d, c.amounts)),
                          d.walk);
    EXPECT_EQ(first_message(trap), c.message) << c.what;
    EXPECT_EQ(d.deal.lineno, 0) << c.what;
  }
}

TEST(SubjectChecks, PayoutPctAndSubaccounts) {
  RuleBlockDeal d;
  TakingTrap trap(&d.deal, true);
  prp *pcts = RuleBlockDeal::chain(
      {d.record(PAYOUT_PCT, {{{PRA_CODE_AMOUNT}}}), d.record(PAYOUT_PCT, {{{PRA_CODE_AMOUNT}}})});
  validate_subjto_rules(&d.deal, d.block(d.record(CMO_PAY_PRO_RATA, {{{1}}}), nullptr, pcts),
                        d.walk);
  EXPECT_EQ(first_message(trap), "can't have multiple subject to: PAYOUT_PCT rule");
  // The same trap serves the next call, and first_message() would otherwise still return the
  // message of the two chained PAYOUT_PCT records.
  trap.messages.clear();
  payrule *two_pays = d.block(RuleBlockDeal::chain({d.record(CMO_PAY_PRO_RATA, {{{1}}}, 51),
                                                    d.record(CMO_PAY_PRO_RATA, {{{3}}}, 52)}),
                              nullptr, d.record(PAYOUT_PCT, {{{PRA_CODE_AMOUNT}}}));
  validate_subjto_rules(&d.deal, two_pays, d.walk);
  EXPECT_EQ(first_message(trap),
            "can't have multiple pay rule in a segment with subject to: PAYOUT_PCT");
  // SUBJECT TO SUBACCOUNT beside FROM SPREAD, a level-1 check.
  RuleBlockDeal s(1);
  TakingTrap strap(&s.deal, true);
  validate_subjto_rules(&s.deal,
                        s.block(s.record(CMO_PAY_PRO_RATA, {{{1}}}),
                                s.record(FROM_SPREAD, {{{1}}}),
                                s.record(SUBACCOUNT, {{{PRA_CODE_SYMVAR_FIRST + 1}}})),
                        s.walk);
  EXPECT_EQ(first_message(strap),
            "Payment rule  \"from:SPREAD\" could not be combined with \"subject to:SUBACCOUNT\" ");
  // The subaccount is noted in the walk even though the combination is refused.
  EXPECT_TRUE(s.walk.one_subacct);
}

TEST(SubjectChecks, ScheduleArguments) {
  const std::string increase =
      "BALANCE/FACTOR schedule must not ever increase over time.\nUse VALUES UPDOWN for PAC-Z. ";
  const std::string up_down_up =
      "BALANCE/FACTOR schedule must not ever go up-down-up\nUse VALUES OK for weird. ";
  // The schedule's printed reference (the schedule printer's) and the date of the entry before
  // the increase follow each monotony message.
  struct Case {
    const char *what;
    uint8_t kind;
    std::vector<double> values;
    Segments segments;
    std::vector<std::string> messages; // with "@" for the reference and the date
  } cases[] = {
      {"a 0 schedule after the first segment", BALANCE_SCHED, {100, 90},
       {{{1}, {1}}, {{0}, {3}}}, {}},
      {"a 0 schedule in the first segment", BALANCE_SCHED, {100, 90}, {{{0}, {3}}},
       {"0 schedule number mustn't be in first arg section. Use 0s only after first "
        "semi-colon.",
        "Bad schedule # 0."}}, // when the first error comes back, the number error follows
      {"no block after the schedule", BALANCE_SCHED, {100, 90}, {{{1}}},
       {"One or more blocks or tranches must follow the schedule argument."}},
      {"100, 90, 95: an increase after a decrease", BALANCE_SCHED, {100, 90, 95}, {{{1}, {3}}},
       {increase + "@ 20240201", up_down_up + "@ 20240201"}},
      {"80, 90, 70: no decrease before the increase", FACTOR_SCHED, {80, 90, 70}, {{{1}, {3}}},
       {increase + "@ 20240101"}},
  };
  for (const Case &c : cases) {
    RuleBlockDeal d;
    // The FACTOR case starts at 80, far from 100. With the starting-value check on, its message
    // would join the list and the exact comparison below would fail.
    d.deal.blocks.cmo_all_factors_one = 0; // no starting-value check here
    schedp s = &d.scheds[0];
    s->s_values = c.values;
    // Adding 100 moves a yyyymmdd date on by one month: 20240101, 20240201, 20240301. In 100, 90,
    // 95 the rise is at the third entry, so the message carries 20240201; in 80, 90, 70 it is at
    // the second, giving 20240101. This holds for up to twelve values.
    for (size_t i = 0; i < c.values.size(); ++i) s->s_dates.push_back(20240101 + 100 * int32_t(i));
    TakingTrap trap(&d.deal, true);
    validate_subjto_rules(&d.deal, d.block(d.record(CMO_PAY_PRO_RATA, {{{3}}}), nullptr,
                                            d.record(c.kind, c.segments)),
                          d.walk);
    std::vector<std::string> expected;
    for (std::string m : c.messages) {
      const size_t at = m.find('@');
      // The reference can only be printed once this case's schedule exists, so the table holds a
      // placeholder. Messages about schedule numbers have none and stay as they are.
      if (at != std::string::npos) m.replace(at, 1, cm_sprintf_sched_name(s));
      expected.push_back(m);
    }
    // The whole list is compared, so a surplus message or a changed order fails too.
    EXPECT_EQ(trap.messages, expected) << c.what;
    // A schedule named first in the record is marked as referenced even when its values are then
    // refused; a leading 0 names no schedule and leaves the mark clear.
    EXPECT_EQ(s->s_referenced, c.segments[0][0].code == 0 ? 0 : 1) << c.what;
  }
}

TEST(SubjectChecks, ScheduleStartingValues) {
  struct Case {
    const char *what;
    uint8_t kind;
    double first;
    bool fails;
  } cases[] = {
      {"FACTOR 100.01", FACTOR_SCHED, 100.01, false},
      {"FACTOR 100.02", FACTOR_SCHED, 100.02, true},
      {"BALANCE 999,950 of 1,000,000", BALANCE_SCHED, 999950, false},
      {"BALANCE 999,899 of 1,000,000", BALANCE_SCHED, 999899, true},
  };
  for (const Case &c : cases) {
    RuleBlockDeal d;
    // Block 3 follows schedule 1 in the record below, so this is the balance a BALANCE schedule
    // has to start with. A start of 999,950 is 50 off and passes; 999,899 is 101 off and fails.
    d.blk(3)->blk_origbal = 1000000;
    schedp s = &d.scheds[0];
    s->s_values = {c.first};
    s->s_dates = {20240101};
    TakingTrap trap(&d.deal, true);
    validate_subjto_rules(&d.deal, d.block(d.record(CMO_PAY_PRO_RATA, {{{3}}}), nullptr,
                                            d.record(c.kind, {{{1}, {3}}})),
                          d.walk);
    std::string expected;
    const std::string ref = cm_sprintf_sched_name(s);
    if (c.fails && c.kind == FACTOR_SCHED) expected = "FACTOR schedule must start with 100. " + ref;
    // The amounts are written out for the one failing BALANCE case; another failing case with a
    // different start would need its own text.
    if (c.fails && c.kind == BALANCE_SCHED)
      expected = "BALANCE schedule must start with block(s) balance, else use VALUES OK. " + ref +
                 " $999899.00 != 1000000.00";
    EXPECT_EQ(first_message(trap), expected) << c.what;
    // The kind is set by the record that names the schedule, whether or not the starting value
    // passes.
    EXPECT_EQ(s->s_kind, c.kind == FACTOR_SCHED ? 9151 : 9150) << c.what;
  }
}

} // namespace
