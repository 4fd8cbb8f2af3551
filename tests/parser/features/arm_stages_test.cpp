// ARM stage records: which record an ARM, STEPUP, NEXTARM or NEXTSTAGE item gets in an ordinary
// section and in the merge pass of update-file collateral, with the refusals and their texts.
#include "parser/features/arm_stages.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/pool_record.h"
#include "parser/collateral/arm_line_fixture.h"
#include "parser/lexer/cursor_fixture.h"

namespace {

// What the loan holds before the call under test: no ARM record, a regular ARM record or a STEPUP
// record.
enum class Before { none, arm, stepup };
// Where the returned record must sit. A refused item gives null; first is the head of pi_armp with
// nothing after it; same_first is the very record that was there before; appended hangs behind the
// old head; stage goes to the internal block and leaves pi_armp null.
enum class Result { null, first, same_first, appended, stage };

// A deal D1 with one loan P1, the names the expected messages quote. The deal points at the alter
// member here, so a case can set its bits directly before the call.
struct StageDeal : Cursor {
  pool *pip = nullptr;
  OCMOMISC_ALTERCOLLAT alter{};
  explicit StageDeal(int32_t level) : Cursor("", level) {
    deal.deal_name = "D1";
    deal.cmo_altercollatp = &alter;
    pip = cm_new_pip(&deal);
    std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "P1");
  }
  ~StageDeal() {
    // Members are destroyed before the Cursor base that holds the deal, so the pointer to alter is
    // cleared here; otherwise the deal would briefly keep a dangling pointer.
    deal.cmo_altercollatp = nullptr;
    cm_free_pip(&deal, pip);
  }
};

TEST(ArmStages, RecordByFormAndSection) {
  struct Case {
    Before before;
    // 1 is an ordinary section, 0 the merge pass; the same mode can end differently. A second
    // plain ARM starts a new first record under 1 but reuses the old one under 0.
    int section_flag;
    int32_t mode;
    int32_t alter_bits;
    int32_t level;
    Result result;
    const char *message; // nullptr: none
  } cases[] = {
      {Before::none, 1, CMO_ARM_MODE_PLAIN, 0, 1, Result::first, nullptr},
      {Before::arm, 1, CMO_ARM_MODE_PLAIN, 0, 1, Result::first,
       "For deal D1 loan P1 has multiple ARM and/or STEPUP keywords "},
      {Before::arm, 1, CMO_ARM_MODE_STEPUP, 0, 0, Result::first, nullptr}, // FATAL level: no check
      {Before::arm, 1, CMO_ARM_MODE_NEXTSTAGE, 0, 0, Result::null,
       "For deal D1 loan P1 NEXTSTAGE without ARM could not be used for ARM or STEPUP loan "},
      {Before::none, 1, CMO_ARM_MODE_NEXTARM, 0, 0, Result::null,
       "For deal D1 loan P1 NEXTARM or NEXTSTAGE with ARM could be used only for ARM or STEPUP "
       "loan "},
      {Before::arm, 1, CMO_ARM_MODE_NEXTARM, 0, 0, Result::appended, nullptr},
      {Before::arm, 1, CMO_ARM_MODE_NEXTSTAGE_ARM, 0, 0, Result::appended, nullptr},
      {Before::none, 1, CMO_ARM_MODE_NEXTSTAGE, 0, 0, Result::stage, nullptr},
      {Before::arm, 0, CMO_ARM_MODE_NEXTARM, 0, 0, Result::null,
       "For REAL_COLLAT deal D1 loan P1 NEXTSTAGE or NEXTARM in CDU is not supported "},
      {Before::none, 0, CMO_ARM_MODE_PLAIN, 0, 0, Result::null,
       "For REAL_COLLAT deal D1 loan P1 not an ARM in CDI, but ARM in CDU "},
      {Before::none, 0, CMO_ARM_MODE_PLAIN, CMO_CLEAR_ARM_INDEX_BIT, 0, Result::first, nullptr},
      {Before::none, 0, CMO_ARM_MODE_STEPUP, 0, 0, Result::first, nullptr},
      {Before::stepup, 0, CMO_ARM_MODE_PLAIN, 0, 1, Result::first,
       "For REAL_COLLAT deal D1 loan P1 can't combine STEPUP and regular ARM "},
      {Before::arm, 0, CMO_ARM_MODE_PLAIN, 0, 1, Result::same_first, nullptr},
  };
  for (const Case &c : cases) {
    const std::string label = std::to_string(static_cast<int>(&c - cases));
    StageDeal d(c.level);
    d.alter.altc_clear_arm_params = c.alter_bits;
    pi_arm *old = nullptr;
    if (c.before != Before::none) {
      // The earlier record is made before the trap is set, so the trap holds only messages of the
      // call under test. It is built as in an ordinary section, even for the merge cases.
      old = cm_malloc_pi_armp(&d.deal, d.pip, 1, c.before == Before::stepup ? 1 : 0);
      ASSERT_NE(old, nullptr);
      // A mark on the old record: reading NONAME afterwards proves the record was replaced or
      // reset, not just handed back.
      std::snprintf(old->piarm_index_name, sizeof old->piarm_index_name, "SUB");
    }
    TakingTrap trap(&d.deal, true);
    pi_arm *got = cm_malloc_pi_armp(&d.deal, d.pip, c.section_flag, c.mode);
    expect_first_message(trap, c.message, label);
    switch (c.result) {
    case Result::null: EXPECT_EQ(got, nullptr) << label; break;
    case Result::first:
      EXPECT_EQ(got, d.pip->pi_armp) << label;
      EXPECT_EQ(got->piarm_next, nullptr) << label << ": the old chain is gone";
      EXPECT_EQ(got->arm_stepup, c.mode == CMO_ARM_MODE_STEPUP ? 1 : 0) << label;
      EXPECT_STREQ(got->piarm_index_name, "NONAME") << label;
      break;
    case Result::same_first:
      EXPECT_EQ(got, old) << label;
      EXPECT_STREQ(got->piarm_index_name, "NONAME") << label << ": the merge pass resets it";
      break;
    case Result::appended:
      EXPECT_EQ(d.pip->pi_armp, old) << label;
      EXPECT_EQ(old->piarm_next, got) << label;
      break;
    case Result::stage:
      EXPECT_EQ(d.pip->pi_armp, nullptr) << label;
      ASSERT_TRUE(cm_pi_internal_is_private(d.pip)) << label;
      EXPECT_EQ(d.pip->pi_internalp->pint_arm_stages, got) << label;
      break;
    }
    if (got) {
      // These defaults must hold for every record returned, whether new, appended, a stage or
      // reset.
      EXPECT_EQ(got->piarm_index_kind, 'c') << label;
      EXPECT_DOUBLE_EQ(got->piarm_minpmt_pct, 100.0) << label;
    }
  }
}

// The deal remembers its first ARM of an ordinary section (the groups are set up again then);
// the merge pass does not count.
TEST(ArmStages, FirstArmOfTheDealIsMarked) {
  StageDeal d(0);
  // STEPUP is used because the merge pass accepts it on a loan without ARM, while a plain ARM
  // would be refused there. A record is thus made and the mark still stays 0.
  cm_malloc_pi_armp(&d.deal, d.pip, 0, CMO_ARM_MODE_STEPUP);
  EXPECT_EQ(d.deal.coll.cmo_coll_has_arm, 0);
  // A fresh loan keeps the first one's record out of the check. StageDeal frees only its own loan,
  // so this one is freed below.
  pool *other = cm_new_pip(&d.deal);
  cm_malloc_pi_armp(&d.deal, other, 1, CMO_ARM_MODE_PLAIN);
  EXPECT_EQ(d.deal.coll.cmo_coll_has_arm, 1);
  cm_free_pip(&d.deal, other);
}

// Stages of a loan without ARM terms chain on the internal block in the order written, and are
// freed with the pool (the leak check of the sanitizer build sees them otherwise).
TEST(ArmStages, StagesWithoutArmChainInOrder) {
  StageDeal d(0);
  pi_arm *a = cm_malloc_pi_armp(&d.deal, d.pip, 1, CMO_ARM_MODE_NEXTSTAGE);
  // The second call must find the chain the first one began and append to it, so the head stays a.
  pi_arm *b = cm_malloc_pi_armp(&d.deal, d.pip, 1, CMO_ARM_MODE_NEXTSTAGE);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->piarm_next, b);
  EXPECT_EQ(d.pip->pi_internalp->pint_arm_stages, a);
}

} // namespace
