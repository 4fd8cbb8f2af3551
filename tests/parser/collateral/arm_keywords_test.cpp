// The ARM keywords of collateral lines: the ARM guard, the record that NEXTARM and NEXTSTAGE
// make current, the after-NEXTSTAGE check, the rate bases, the sub-pool split, rounding rules,
// NEXT_AMORT, the once-only rule of the ARM terms, and random damage to good lines.
#include "parser/collateral/arm_keywords.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "parser/collateral/arm_line_fixture.h"
#include "deal/items/pool_keyword_table.h"
#include "parser/features/arm_fields.h"
#include "parser/features/arm_stages.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "support/random_pick.h"
#include "support/taking_trap.h"

namespace {

constexpr const char *kArm = "ARM LIBOR_6MO 2 3 6 3 6 12 1 5 0 0 ";

// Without an ARM record a term keyword is refused, naming itself; a 'U' line makes the record.
TEST(ArmKeywords, GuardNeedsArmExceptOnUserInstruments) {
  struct Case {
    const char *text;
    int32_t line_kind;
    const char *message; // nullptr: accepted
  } cases[] = {
      {"CONV", 'B', "For deal D1 loan P1 keyword CONV only allowed after ARM"},
      {"GROSS_MARGIN 2.5", 'M', "For deal D1 loan P1 keyword GROSS_MARGIN only allowed after ARM"},
      {"INTRESET_FLOOR 1", 'M', "For deal D1 loan P1 keyword INTRESET_FLOOR only allowed after ARM"},
      {"CONV", 'U', nullptr},
      {"GROSS_MARGIN 2.5", 'U', nullptr},
  };
  for (const Case &c : cases) {
    ArmLine l(c.text);
    l.deal.deal_name = "D1";
    const int jump = l.run(CMO_PK_MODE_PLAIN, c.line_kind);
    if (c.message) {
      EXPECT_NE(jump, 0) << c.text;
      EXPECT_EQ(l.text(), c.message);
      EXPECT_EQ(l.pip->pi_armp, nullptr) << c.text;
      continue;
    }
    ASSERT_EQ(jump, 0) << c.text << ": " << l.msg();
    ASSERT_NE(l.arm(), nullptr) << c.text;
    EXPECT_EQ(l.arm()->piarm_index_code, CMO_ARM_UNSET_INDEX) << "a 'U' line reads no terms";
  }
  ArmLine u("CONV GROSS_MARGIN 2.5");
  ASSERT_EQ(u.run(CMO_PK_MODE_PLAIN, 'U'), 0) << u.msg();
  EXPECT_EQ(u.arm()->piarm_convertible, 1);
  EXPECT_DOUBLE_EQ(u.arm()->piarm_margin, 2.5);
  EXPECT_EQ(u.arm(1), nullptr) << "one record for both";
}

// After NEXTARM the keywords fill the new record; the first keeps its own terms. A pool that
// already has ARM steps (an earlier pass) starts on its first record.
TEST(ArmKeywords, TermsGoToTheCurrentRecord) {
  ArmLine l((std::string(kArm) + "INDEXVAL 4.5 NEXTARM 60 DUMMY 1 1 1 1 1 1 1 1 0 0 CONV "
                                 "INDEXVAL 4.5 5.25 TEASER")
                .c_str());
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.arm()->piarm_convertible, 0);
  EXPECT_DOUBLE_EQ(l.arm()->piarm_index_val1, 4.5);
  EXPECT_DOUBLE_EQ(l.arm()->piarm_index_val2, 4.5) << "one number: both values";
  EXPECT_EQ(l.arm(1)->piarm_convertible, 1);
  EXPECT_EQ(l.arm(1)->piarm_teaser, 1);
  EXPECT_DOUBLE_EQ(l.arm(1)->piarm_index_val2, 5.25);
  l.next("RECAST 12");
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.arm()->piarm_recast, 12);
}

// After NEXTSTAGE only the stage keywords may follow on the line (checked at MODERATE); an ARM
// loan's stage also takes the ARM terms.
TEST(ArmKeywords, AfterNextstageCheck) {
  struct Case {
    std::string text;
    int32_t level;
    const char *message; // nullptr: accepted
  } cases[] = {
      {"NEXTSTAGE 24 WAC 5", 10,
       "For deal D1 loan P1 keyword \"WAC\" is not allowed after NEXTSTAGE"},
      {"NEXTSTAGE 24 WAC 5", 1, nullptr},
      {"NEXTSTAGE 24 CFMAX 1", 10, nullptr},
      {std::string(kArm) + "NEXTSTAGE 24 ARM DUMMY 1 1 1 1 1 1 1 1 0 0 WAC 5", 10,
       "For deal D1 loan P1 keyword \"WAC\" is not allowed after NEXTSTAGE"},
      {std::string(kArm) + "NEXTSTAGE 24 ARM DUMMY 1 1 1 1 1 1 1 1 0 0 LIFE_FLOOR 2", 10,
       "ARM LIFE FLOOR set too late or twice. If referred in the preceding formula, use INIT "
       "there"},
      {std::string(kArm) + "NEXTSTAGE 24 ARM DUMMY 1 1 1 1 1 1 1 1 0 0 CONV", 10, nullptr},
  };
  for (const Case &c : cases) {
    ArmLine l(c.text.c_str(), c.level);
    l.deal.deal_name = "D1";
    TakingTrap trap(&l.deal, true);
    l.run();
    expect_first_message(trap, c.message, c.text);
  }
}

// NEXTRATE is gross in whole-loan deals, ORIGRATE net in the others; NEXT_NETRATE and
// ORIG_GROSSRATE say their basis; the last keyword of a kind on the line decides.
TEST(ArmKeywords, RateBases) {
  struct Case {
    const char *rates;
    bool wl;
    bool next_gross, orig_net;
    double next, orig;
  } cases[] = {
      {"NEXTRATE 6", true, true, false, 6, 0},
      {"NEXTRATE 6", false, false, false, 6, 0},
      {"NEXTRATE 6 NEXT_NETRATE 5.5", true, false, false, 5.5, 0},
      {"NEXT_NETRATE 5.5 NEXTRATE 6", true, true, false, 6, 0},
      {"ORIGRATE 4", false, false, true, 0, 4},
      {"ORIGRATE 4", true, false, false, 0, 4},
      {"ORIGRATE 4 ORIG_GROSSRATE 4.5", false, false, false, 0, 4.5},
  };
  for (const Case &c : cases) {
    const std::string text = std::string(kArm) + c.rates;
    ArmLine l(text.c_str());
    l.deal.run.deal_category = c.wl ? CMO_CATEGORY_WL : 0;
    // The flags live for one pass: read them through the completion's record of the pass.
    cm_pool_kw_line line;
    line.pip = l.pip;
    line.c.pipp = &l.pip;
    line.c.line_kind = 'M';
    line.c.late_level = 1;
    ASSERT_EQ(l.land([&] {
      while (pars_data_remains(&l.deal)) {
        const int32_t code = pars_ith_name_from_list2(&l.deal, pi_addl_list, 0, 1, 2, -1);
        cmo_pool_keyword_slots[code](&l.deal, line, code);
      }
    }), 0) << text << ": " << l.msg();
    EXPECT_EQ(line.c.nextrate_gross, c.next_gross) << text;
    EXPECT_EQ(line.c.origrate_net, c.orig_net) << text;
    EXPECT_DOUBLE_EQ(line.c.cur_arm->piarm_next_rate, c.next) << text;
    EXPECT_DOUBLE_EQ(line.c.cur_arm->piarm_orig_rate, c.orig) << text;
  }
}

TEST(ArmKeywords, SubpoolSplitsTheLoan) {
  ArmLine l((std::string(kArm) + "WAC 7 SERVFEE 0.5 SUBPOOL 0.4 6.5 0.25").c_str());
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_DOUBLE_EQ(l.arm()->piarm_subpool_frac, 0.4);
  EXPECT_DOUBLE_EQ(l.pip->pi_wac, 6.5);
  EXPECT_DOUBLE_EQ(l.pip->pi_servfee, 0.25);

  ArmLine zero((std::string(kArm) + "SUBPOOL 0 6.5 0.25").c_str());
  EXPECT_NE(zero.run(), 0);
  EXPECT_EQ(zero.text(), "ARM subpool frac must be > 0.");
}

TEST(ArmKeywords, RoundingRulesInOrder) {
  ArmLine l((std::string(kArm) + "ROUNDING (INDEX, CEIL, 0.125) ROUNDING(GROSSRATE,ROUND,0.01)")
                .c_str());
  ASSERT_EQ(l.run(), 0) << l.msg();
  const pi_arm_rounding *r = l.arm()->piarm_rounding;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rnd_target, 1);
  EXPECT_EQ(r->rnd_method, 1);
  EXPECT_DOUBLE_EQ(r->rnd_precision, 0.125);
  ASSERT_NE(r->rnd_next, nullptr);
  EXPECT_EQ(r->rnd_next->rnd_target, 3);
  EXPECT_EQ(r->rnd_next->rnd_method, 3);
  EXPECT_EQ(r->rnd_next->rnd_next, nullptr);
  EXPECT_EQ(l.arm()->piarm_rounding_kind, 4);

  for (const char *bad : {"ROUNDING (INDEXX, CEIL, 0.125)", "ROUNDING (INDEX, UP, 0.125)"}) {
    ArmLine b((std::string(kArm) + bad).c_str());
    EXPECT_NE(b.run(), 0) << bad;
    EXPECT_NE(b.msg().find("Not a valid keyword"), std::string::npos) << bad << ": " << b.msg();
    EXPECT_EQ(b.arm()->piarm_rounding, nullptr) << bad;
  }
}

TEST(ArmKeywords, NegamLimitActionAndPlainTerms) {
  ArmLine l((std::string(kArm) + "NEGAM_LIMIT_ACTION IO PMTCAP 7.5 PMTFLOOR 2 ROUNDRATE 8 "
                                 "INIT_RECAST 60 INIT_PERCAP 2 MINPMT_PCT 95")
                .c_str());
  ASSERT_EQ(l.run(), 0) << l.msg();
  const pi_arm &a = *l.arm();
  EXPECT_EQ(a.piarm_negam_limit_action, 1);
  EXPECT_DOUBLE_EQ(a.piarm_pmt_cap, 7.5);
  EXPECT_DOUBLE_EQ(a.piarm_pmt_floor, 2);
  EXPECT_EQ(a.piarm_round_rate, 8);
  EXPECT_EQ(a.piarm_init_recast, 60);
  EXPECT_DOUBLE_EQ(a.piarm_init_percap, 2);
  EXPECT_DOUBLE_EQ(l.pip->pi_init_percap, 2);
  EXPECT_DOUBLE_EQ(a.piarm_minpmt_pct, 95);

  ArmLine bad((std::string(kArm) + "NEGAM_LIMIT_ACTION STOP").c_str());
  EXPECT_NE(bad.run(), 0);
  EXPECT_NE(bad.msg().find("Not a valid keyword"), std::string::npos) << bad.msg();
}

// PMTCAP and MINPMT_PCT written as formulas: the step takes the value now and the servicing
// record of the current step keeps the formula (the loan's for the first ARM record, the
// stage's after NEXTARM); "N" for the payment cap is no cap and is passed over.
TEST(ArmKeywords, PaymentCapAndMinimumFormulas) {
  struct Case {
    std::string text;
    int stage;
    double cap, minpmt;
    bool kept;
  } cases[] = {
      {std::string(kArm) + "PMTCAP (CURMONTH+7.5) MINPMT_PCT (CURMONTH+95)", 0, 7.5, 95, true},
      {std::string(kArm) + "NEXTARM 60 DUMMY 1 1 1 1 1 1 1 1 0 0 PMTCAP (CURMONTH+7.5) "
                           "MINPMT_PCT (CURMONTH+95)",
       1, 7.5, 95, true},
      {std::string(kArm) + "PMTCAP N MINPMT_PCT 95", 0, 999999.0, 95, false},
  };
  for (const Case &c : cases) {
    ArmLine l(c.text.c_str());
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    const pi_arm *a = l.arm(c.stage);
    EXPECT_DOUBLE_EQ(a->piarm_pmt_cap, c.cap) << c.text;
    EXPECT_DOUBLE_EQ(a->piarm_minpmt_pct, c.minpmt) << c.text;
    const cmpiserv *holder = c.stage ? a->piarm_cmpiservp : l.pip->pi_cmpiservp;
    EXPECT_EQ(holder && holder->cmpiserv_expr_pmtcap, c.kept) << c.text;
    EXPECT_EQ(holder && holder->cmpiserv_expr_minpmt_pct, c.kept) << c.text;
  }
}

// NEXT_AMORT belongs to a later stage, where the amortisation reader takes its type word.
TEST(ArmKeywords, NextAmortOnlyInLaterStages) {
  ArmLine first((std::string(kArm) + "NEXT_AMORT NONE").c_str());
  first.deal.deal_name = "D1";
  EXPECT_NE(first.run(), 0);
  EXPECT_EQ(first.text(),
            "For deal D1 loan P1 NEXT_AMORT could be used only for NEXTSTAGE with ARM or NEXTARM ");

  ArmLine later((std::string(kArm) + "NEXTARM 60 DUMMY 1 1 1 1 1 1 1 1 0 0 NEXT_AMORT NONE").c_str());
  EXPECT_EQ(later.run(), 0) << later.msg();
  ArmLine unknown(
      (std::string(kArm) + "NEXTARM 60 DUMMY 1 1 1 1 1 1 1 1 0 0 NEXT_AMORT BOGUS").c_str());
  EXPECT_NE(unknown.run(), 0);
  EXPECT_NE(unknown.msg().find("Not a valid keyword"), std::string::npos) << unknown.msg();
}

// The once-only rule of the ARM terms: SERIOUS in the deal file, LIGHT in update files; an
// equal value passes; a skipped check stores the new value.
TEST(ArmKeywords, OnceOnlyRule) {
  struct Case {
    const char *terms;
    uint8_t file_kind;
    int32_t level;
    const char *message; // nullptr: none
    double life_cap;     // afterwards
    int32_t init_resetper;
  } cases[] = {
      {"LIFE_CAP 11", CMO_PARSE_DEAL_FILE, 1,
       "ARM LIFE CAP set too late or twice. If referred in the preceding formula, use INIT there",
       11, -999},
      {"LIFE_CAP 12", CMO_PARSE_DEAL_FILE, 1, nullptr, 12, -999},
      {"LIFE_CAP 11", CMO_PARSE_UPDATE_FILE, 1, nullptr, 11, -999},
      {"LIFE_CAP 11", CMO_PARSE_UPDATE_FILE, 20,
       "ARM LIFE CAP set too late or twice. If referred in the preceding formula, use INIT there",
       11, -999},
      {"INIT_RESETPER 3 INIT_RESETPER 3", CMO_PARSE_DEAL_FILE, 1, nullptr, 12, 3},
      {"INIT_RESETPER 3 INIT_RESETPER 4", CMO_PARSE_DEAL_FILE, 1,
       "INIT_RESETPER set too late or twice. If referred in the preceding formula, use INIT there",
       12, 4},
  };
  for (const Case &c : cases) {
    const std::string text = std::string(kArm) + c.terms;
    ArmLine l(text.c_str(), c.level, c.file_kind);
    TakingTrap trap(&l.deal, true);
    ASSERT_EQ(l.run(), 0) << text << ": " << l.msg();
    expect_first_message(trap, c.message, text);
    EXPECT_DOUBLE_EQ(l.arm()->piarm_life_cap, c.life_cap) << text;
    EXPECT_EQ(l.arm()->piarm_init_resetper, c.init_resetper) << text;
  }
}

// The pre-modification rates need no ARM record; they make the servicing record.
TEST(ArmKeywords, PremodRatesOnAFixedRatePool) {
  ArmLine l("ARM_PREMOD_WAC 7.25 ARM_PREMOD_SERVFEE 0.375");
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.pip->pi_armp, nullptr);
  ASSERT_NE(l.pip->pi_cmpiservp, nullptr);
  EXPECT_DOUBLE_EQ(l.pip->pi_cmpiservp->cmpiserv_arm_premod_wac, 7.25);
  EXPECT_DOUBLE_EQ(l.pip->pi_cmpiservp->cmpiserv_arm_premod_servfee, 0.375);
}

// Random cuts and byte changes of good ARM lines end in a message or in success, never in a
// crash or a leak (the sanitizer build checks the latter), in plain and full mode.
TEST(ArmKeywords, MutatedLines) {
  const std::vector<std::string> good = {
      std::string(kArm) + "NEXTARM 60 DUMMY 1 1 1 1 1 1 1 1 0 0 CONV ROUNDING (INDEX, CEIL, 0.125)",
      "ARM 1.5*LIBOR_1MO 2 SYNC_PAYDATE SYNC_INT NO_CAPFLRS 3 SUBPOOL 0.5 6 0.25 INDEXVAL 4 5",
      "NEXTSTAGE 24 NEXTSTAGE 36 ARM_PREMOD_WAC 7",
      std::string(kArm) + "NEXTSTAGE 24 ARM LIBOR_1MO 2 3 6 3 6 12 1:2 5 125 0 NEXT_AMORT NONE",
      std::string(kArm) + "GROSS_MARGIN 2 LIFE_CAP 12 INIT_RESETPER 3 NEGAM_LIMIT_ACTION RECAST",
  };
  const std::string noise = " 0123456789.:;*()ARMNEXTSG_,-";
  Rng rng(20261227);
  for (int i = 0; i < 400; ++i) {
    std::string text = pick_of(rng, good);
    if (chance(rng, 50)) text.resize(pick(rng, text.size()));
    for (int k = static_cast<int>(pick(rng, 4)); k > 0 && !text.empty(); --k)
      text[pick(rng, text.size())] = noise[pick(rng, noise.size())];
    ArmLine l(text.c_str(), static_cast<int32_t>(pick(rng, 21)),
              chance(rng, 30) ? CMO_PARSE_UPDATE_FILE : CMO_PARSE_DEAL_FILE);
    if (chance(rng, 20)) cm_malloc_pi_armp(&l.deal, l.pip, 1, 0);
    const int32_t kind = chance(rng, 20) ? 'U' : 'M';
    const int is_new = chance(rng, 80) ? 1 : 0;
    const int jump = l.run(chance(rng, 50) ? CMO_PK_MODE_FULL : CMO_PK_MODE_PLAIN, kind, is_new);
    if (jump != 0) {
      EXPECT_FALSE(l.msg().empty()) << text;
    }
  }
}

} // namespace
