// DEFINE PREPAY: ramp curves of groups (PPC, DRAW_PPC) with their defaults, the step that
// follows from the rise, RAMP vectors, speed types and the refusals; the text form of the curve
// parser; scripts parsed from the records after the definition and kept on the deal.
#include "parser/define/define_prepay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/define/define_fixture.h"
#include "symbols/scripts/prepay_deal_scripts.h"

namespace {

// The HPC and HDC refusal applies from this level on, so the tests use both this value and the one
// just below it.
constexpr int32_t kModerate = CMO_ERRCHK_MODERATE;

// Fetches the curve the parser hung on a group, either the prepayment or the draw one. The result
// still belongs to the group, and it is null when no record has defined that kind there.
ppc *curve(DefineDeal &d, int32_t groupno, bool draw = false) {
  group *g = cm_group_at(&d.deal, groupno);
  return draw ? g->run.gp_draw_ppcp : g->run.gp_ppcp;
}

// Copies the ramp for comparison. The number of entries is taken from the rise periods, so the
// array must hold at least ppc_rise_pers values; a curve given by rates has no array and yields an
// empty vector.
std::vector<double> ramp(const ppc *c) {
  return c->ppc_ramp ? std::vector<double>(c->ppc_ramp, c->ppc_ramp + c->ppc_rise_pers)
                     : std::vector<double>{};
}

} // namespace

TEST(PrepayDefine, CurveFields) {
  struct Case {
    const char *record;
    int32_t rise;
    double start, end, step, max;
    int32_t speed_type;
    std::vector<double> ramp;
    const char *reason;
  };
  constexpr double unset = CMO_PPC_NOT_GIVEN;
  // Without STEP_CPR the step is the rise divided by the periods after the first: from 5 to 20
  // over 4 periods is 15 / 3 = 5, and with 1 period the whole 15. A ramp of three values is stored
  // as four, hence a rise of 4 for RAMP 2 4 6, and RISE_PERS 2 keeps just the first two entries.
  const Case cases[] = {
      {"DEFINE PREPAY PPC RISE_PERS 1 START_CPR 5 END_CPR 20\n", 1, 5, 20, 15, 0, 12, {},
       "one rise period: the step is the whole rise"},
      {"DEFINE PREPAY PPC RISE_PERS 4 START_CPR 5 END_CPR 20\n", 4, 5, 20, 5, 0, 12, {},
       "the rise spread over the periods after the first"},
      {"DEFINE PREPAY PPC RISE_PERS 4 START_CPR 5 END_CPR 20 STEP_CPR 2\n", 4, 5, 20, 2, 0, 12,
       {}, "an explicit step stays"},
      {"DEFINE PREPAY PPC RAMP 2 4 6; MAX_CPR 30\n", 4, unset, unset, unset, 30, 12, {2, 2, 4, 6},
       "a ramp needs no rise or rates; entry 0 repeats entry 1"},
      {"DEFINE PREPAY PPC RAMP 2 4 6; RISE_PERS 2\n", 2, unset, unset, unset, 0, 12, {2, 2},
       "a rise within the ramp shortens it"},
      {"DEFINE PREPAY PPC GROUP 0 RISE_PERS 2 START_CPR 1 END_CPR 3 SPEED_TYPE PSA\n", 2, 1, 3, 2,
       0, 13, {}, "a speed type"},
      {"DEFINE PREPAY PPC RISE_PERSIODS 2 START_CPR 1 END_CPR 3\n", 2, 1, 3, 2, 0, 12, {},
       "a keyword matches the start of its word, the rest of the word skipped"},
  };
  for (const Case &k : cases) {
    // A new deal for each case, since a second PPC curve for the same group is refused.
    DefineDeal d(kModerate);
    ASSERT_EQ(d.dispatch(k.record), 0) << k.reason << ": " << d.msg();
    const ppc *c = curve(d, 0);
    ASSERT_NE(c, nullptr) << k.reason;
    EXPECT_EQ(c->ppc_rise_pers, k.rise) << k.reason;
    EXPECT_DOUBLE_EQ(c->ppc_start, k.start) << k.reason;
    EXPECT_DOUBLE_EQ(c->ppc_end, k.end) << k.reason;
    EXPECT_DOUBLE_EQ(c->ppc_step, k.step) << k.reason;
    EXPECT_DOUBLE_EQ(c->ppc_max, k.max) << k.reason;
    EXPECT_EQ(c->ppc_speed_type, k.speed_type) << k.reason;
    EXPECT_EQ(ramp(c), k.ramp) << k.reason;
  }
}

TEST(PrepayDefine, GroupsKindsAndNames) {
  DefineDeal d(kModerate);
  ASSERT_EQ(d.dispatch("DEFINE PREPAY PPC GROUP \"G1\" RISE_PERS 3 START_CPR 2 END_CPR 8 "
                       "NAME \"Ramp A\" IGNORE_AGE\n"
                       "DEFINE PREPAY DRAW_PPC GROUP \"G1\" RAMP 1 2; IGNORE_AGE\n"),
            0)
      << d.msg();
  // The name G1 resolves to group number 1. The step is (8 - 2) / (3 - 1) = 3.
  const ppc *c = curve(d, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->ppc_name, "RAMP A") << "read from the record as the reader keeps it";
  EXPECT_EQ(c->ppc_ignore_age, 1);
  EXPECT_DOUBLE_EQ(c->ppc_step, 3.0);
  EXPECT_EQ(curve(d, 0), nullptr) << "group 0 has none";
  const ppc *draw = curve(d, 1, true);
  ASSERT_NE(draw, nullptr) << "a draw curve beside the prepayment curve";
  EXPECT_EQ(ramp(draw), (std::vector<double>{1, 1, 2}));
}

TEST(PrepayDefine, RefusedCurves) {
  struct Case {
    const char *records;
    int32_t level;
    const char *message;
  };
  // RISE_PERS 4 fails after RAMP 1 2 because the repeated leading entry makes that ramp 3 periods
  // long. The first two cases define a group's curve in two records, one of them naming group 0
  // explicitly against a record without GROUP, which means the same group.
  const Case cases[] = {
      {"DEFINE PREPAY PPC RAMP 1 2\nDEFINE PREPAY PPC RAMP 3\n", 0,
       "PREPAY PPC can't be defined twice for same group!"},
      {"DEFINE PREPAY DRAW_PPC RAMP 1\nDEFINE PREPAY DRAW_PPC GROUP 0 RAMP 3\n", 0,
       "PREPAY DRAW_PPC can't be defined twice for same group!"},
      {"DEFINE PREPAY PPC RAMP 1 2; IGNORE_AGE RAMP 3\n", 0, "Duplicated PPC curve for the same group"},
      {"DEFINE PREPAY PPC RAMP 1 2; RISE_PERS 4\n", 0,
       "RISE_PERS 4 goes past the 3 periods of the RAMP in define PREPAY PPC"},
      {"DEFINE PREPAY PPC START_CPR 1 END_CPR 2\n", 0, "RISE_PERS required in define PREPAY PPC"},
      {"DEFINE PREPAY PPC RISE_PERS 2 END_CPR 2\n", 0, "START_CPR required in define PREPAY PPC"},
      {"DEFINE PREPAY PPC RISE_PERS 2 START_CPR 2\n", 0, "END_CPR required in define PREPAY PPC"},
      {"DEFINE PREPAY PPC RAMP 1; SPEED_TYPE PPC\n", 0, "PPC curve can't use PPC speed type"},
      {"DEFINE PREPAY PPC RAMP 1; SPEED_TYPE HPC\n", kModerate,
       "For deal DEFDEAL PPC curve can't use HPC or HDC speed type "},
      {"DEFINE PREPAY PPC RAMP 1; SPEED 5\n", 0, "Not a valid keyword"},
      {"DEFINE PREPAY PPC RAMP 1; COLOR 5\n", 0, "Not a valid keyword"},
      {"DEFINE PREPAY CURVE\n", 0, "Not a valid keyword"},
  };
  for (const Case &k : cases) {
    // The level belongs to the case: the HPC refusal needs MODERATE, while the others must fire
    // even at level 0.
    DefineDeal d(k.level);
    EXPECT_NE(d.dispatch(k.records), 0) << k.records;
    EXPECT_NE(d.msg().find(k.message), std::string::npos) << k.records << ": " << d.msg();
  }
  // The counterpart of the HPC case: one level lower the record is accepted and the speed type is
  // stored unchanged.
  DefineDeal below(kModerate - 1);
  EXPECT_EQ(below.dispatch("DEFINE PREPAY PPC RAMP 1; SPEED_TYPE HDC\n"), 0) << below.msg();
  EXPECT_EQ(curve(below, 0)->ppc_speed_type, 28) << "HDC kept below MODERATE";
}

// A script definition hands the records that follow it to the script language, which reads
// them as a PREPAYMENT script (LOOSE syntax, no SCRIPT_TYPE needed). A named definition adds a
// named script; one without a name, or marked PRIMARY, becomes the deal's primary script, whose
// text the deal keeps. A script with errors is refused with its own message.
TEST(PrepayDefine, ScriptsParseFromTheFollowingRecords) {
  // Kept as one string because the deal's copy of the primary script is compared with it character
  // by character, line ends included.
  const std::string body = "{\n VAR DOUBLE X;\n X = 1\n}\n";
  DefineDeal d(0);
  // S1 and S2 are named scripts and S3 is marked PRIMARY. The records between two definitions
  // belong to the script before them, so the parser has to stop each script at the next DEFINE.
  ASSERT_EQ(d.dispatch("DEFINE PREPAY SCRIPT \"S1\" FULLNAME \"First\"\n" + body +
                       "DEFINE PREPAY SCRIPT \"S2\"\nSCRIPT_NAME = \"PP\"\n" + body +
                       "DEFINE PREPAY SCRIPT \"S3\" FULLNAME \"Main\" PRIMARY\n" + body),
            0)
      << d.msg();
  const cmo_prepay_script_fields &s = d.deal.pps;
  // S3 is missing from the named lists because a primary script is held through its own pointer,
  // yet the count of 3 below includes it.
  EXPECT_EQ(s.prepay_script_names, (std::vector<std::string>{"S1", "S2"}));
  ASSERT_EQ(s.prepay_scripts.size(), 2u);
  EXPECT_STREQ(s.prepay_scripts[0]->name, "S1");
  EXPECT_STREQ(s.prepay_scripts[0]->full_name, "First");
  EXPECT_STREQ(s.prepay_scripts[1]->name, "S2") << "the definition's name wins over SCRIPT_NAME";
  // The lookup returns the stored script itself, not a copy.
  EXPECT_EQ(cm_find_prepay_script(&d.deal, "S2"), s.prepay_scripts[1]);
  ASSERT_NE(s.primary_prepay_script, nullptr);
  EXPECT_STREQ(s.primary_prepay_script->name, "S3");
  EXPECT_STREQ(s.primary_prepay_script->full_name, "Main");
  EXPECT_EQ(s.prepay_script, body) << "the primary script's records, as read";
  EXPECT_EQ(d.deal.prepayscript_buffsize, -1) << "capture is off after the script";
  EXPECT_EQ(d.deal.run.has_prepay_script, 3);
  cm_free_prepay_scripts(&d.deal);

  struct Case {
    std::string records;
    const char *message;
  };
  // The first case shows that PRIMARY does not exempt a definition from the duplicate-name check.
  // The last has no records after the definition, so the script is empty and is refused.
  const Case cases[] = {
      {"DEFINE PREPAY SCRIPT \"S1\"\n" + body + "DEFINE PREPAY SCRIPT \"S1\" PRIMARY\n" + body,
       "For deal DEFDEAL PREPAY SCRIPT name \"S1\" is duplicated"},
      {"DEFINE PREPAY SCRIPT\n{\n FROBNICATE;\n}\n", "unknown statement near \"FROBNICATE"},
      {"DEFINE PREPAY SCRIPT\nSCRIPT_TYPE = ASSET_QUERY\n" + body, "script type mismatch"},
      {"DEFINE PREPAY SCRIPT\n", "prepay script errors"},
  };
  for (const Case &k : cases) {
    DefineDeal bad(0);
    EXPECT_NE(bad.dispatch(k.records.c_str()), 0) << k.records;
    EXPECT_NE(bad.msg().find(k.message), std::string::npos) << k.records << ": " << bad.msg();
    // Both 0 and a negative size count as capture being off, so a refusal may leave either. Were
    // capture left on, later records would go on being added to the script text.
    EXPECT_LE(bad.deal.prepayscript_buffsize, 0) << k.records << ": capture is off after an error";
    cm_free_prepay_scripts(&bad.deal);
  }
}

// A second primary script replaces the first; a top deal reports it at level EXTENDED.
TEST(PrepayDefine, ASecondPrimaryScriptReplacesTheFirst) {
  const std::string two =
      "DEFINE PREPAY SCRIPT\n{\n CPR = 1\n}\nDEFINE PREPAY SCRIPT\n{\n CPR = 2\n}\n";
  // Level 11 is one below the level that reports the second script, so the replacement goes
  // through silently.
  DefineDeal quiet(11);
  ASSERT_EQ(quiet.dispatch(two), 0) << quiet.msg();
  EXPECT_EQ(quiet.deal.pps.prepay_script, "{\n CPR = 2\n}\n") << "the later text";
  cm_free_prepay_scripts(&quiet.deal);

  DefineDeal extended(12);
  EXPECT_NE(extended.dispatch(two), 0);
  EXPECT_NE(extended.msg().find("PRIMARY PREPAY SCRIPT defined more than once"), std::string::npos)
      << extended.msg();
  cm_free_prepay_scripts(&extended.deal);
}

// The curve parser reads a text given in place of the current record, then puts the record back.
TEST(PrepayDefine, CurveFromText) {
  DefineDeal d(kModerate);
  // Puts a record in place first, so that the last check can tell whether the parser restored it
  // after reading its own text.
  d.set("REST OF RECORD");
  ppc c{};
  ASSERT_EQ(d.land([&] { cm_pars_prepay_ppcp(&d.deal, &c, "RISE_PERS 2 START_CPR 1 END_CPR 3"); }),
            0)
      << d.msg();
  EXPECT_EQ(c.ppc_rise_pers, 2);
  EXPECT_DOUBLE_EQ(c.ppc_end, 3.0);
  // The same fields in a DEFINE record give a step of (3 - 1) / 1 = 2. Called directly, the parser
  // leaves the step unset, so a caller that needs one must derive it.
  EXPECT_EQ(c.ppc_step, CMO_PPC_NOT_GIVEN) << "the step is the definition's business";
  EXPECT_EQ(d.rest(), "REST OF RECORD");
}
