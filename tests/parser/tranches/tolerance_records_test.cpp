// TOLERANCE records through the dispatcher: kind words (none: CLEANUP), numbers and formulas,
// the tranche's own writedown tolerance, duplicates and the suspicious CLEANUP value at
// EXTENDED, the unknown tranche, and the defaults the driver's stage sets.
#include "parser/tranches/tolerance_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/driver/drive_slots.h"
#include "parser/front/tolerance_values.h"
#include "parser/tranches/tranche_fixture.h"
#include "support/taking_trap.h"

namespace {

// One tolerance a case checks. The kind is both the argument of cm_deal_tolerance and the index
// into cmo_tolerance_kinds that names it when the check fails.
struct Expect {
  int32_t kind;
  double value;
};

TEST(ToleranceRecords, KindsAndValues) {
  struct Case {
    const char *text;
    // May list kinds the text never sets, to pin their defaults: ORIG_COLL_BAL stays 5.0 although
    // the record sets ORIG_COLL_AUW to 7.
    std::vector<Expect> expect;
    const char *why;
  } cases[] = {
      {"TOLERANCE 1e-6\n", {{CMO_TOL_CLEANUP, 1e-6}}, "a number alone sets CLEANUP"},
      {"CLEANUP_TOLERANCE 2e-7\n", {{CMO_TOL_CLEANUP, 2e-7}}, "the second record word"},
      {"TOLERANCE INTEREST 0.1 NEGAM 3\n",
       {{CMO_TOL_INTEREST, 0.1}, {CMO_TOL_NEGAM, 3.0}},
       "several kinds in one record"},
      {"TOLERANCE ORIG_COLL_AUW 7 COLLAT_WAC 50\n",
       {{CMO_TOL_ORIG_COLL_AUW, 7.0}, {CMO_TOL_ORIG_COLL_BAL, 5.0}, {CMO_TOL_COLLAT_WAC, 50.0}},
       "ORIG_COLL_AUW is not ORIG_COLL_BAL, which keeps its default"},
      {"TOLERANCE WRITEDOWN_0LOSS (2+1)\n", {{CMO_TOL_WRITEDOWN_0LOSS, 3.0}},
       "a formula that gives 3"},
      {"TOLERANCE SUB_SHARE (1-3)\n", {{CMO_TOL_SUB_SHARE, 0.0}}, "a negative formula gives 0"},
      {"TOLERANCE INTEREST 0.2\nTOLERANCE INTEREST 0.3\n", {{CMO_TOL_INTEREST, 0.3}},
       "a kind given twice keeps the second value below EXTENDED"},
      {"TOLERANCE EXCHANGE (4)\nTOLERANCE EXCHANGE 6\n", {{CMO_TOL_EXCHANGE, 6.0}},
       "a number replaces an earlier formula"},
      {"TOLERANCE XRS_BAL 1\n",
       {{CMO_TOL_PREPAY_SPEED, 0.0},
        {CMO_TOL_NEGAM, 0.0},
        {CMO_TOL_WATERFALL_CASH_ROUNDING, 0.0},
        {CMO_TOL_CLEANUP, 5e-08},
        {CMO_TOL_ROOT_WATERFALL_CLEANUP, 500.0},
        {CMO_TOL_GROUP_BALANCE_TARGET, 1.0}},
       "kinds the deal does not set give their defaults"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    // A new deal for each case, so no value carries over. The two cases that give a kind twice
    // pass only because the fixture's default check level is below EXTENDED.
    TrancheDeal d;
    // Goes through the driver's slot table instead of calling cm_set_tolerance_defaults, so the
    // cases also show that the stage is wired. It runs before the records because the kinds a case
    // leaves unset are read back as defaults.
    cm_drive_builtin_slots().stage[CM_STAGE_TOLERANCE_DEFAULTS](&d.deal);
    ASSERT_EQ(d.dispatch(c.text), 0) << d.msg();
    for (const Expect &e : c.expect)
      EXPECT_DOUBLE_EQ(cm_deal_tolerance(&d.deal, e.kind), e.value) << cmo_tolerance_kinds[e.kind];
  }
}

// A tranche's own writedown tolerance replaces the deal's WRITEDOWN_0LOSS; a tranche without one
// falls back on it.
TEST(ToleranceRecords, TrancheWritedownTolerance) {
  TrancheDeal d;
  cm_set_tolerance_defaults(&d.deal);
  // Both tranches must exist before the record is read: it looks the name up at once, and an
  // unknown one is refused.
  trp a1 = d.add_tranche(1, "A1", 0);
  trp a2 = d.add_tranche(2, "A2", 0);
  ASSERT_EQ(d.dispatch("TOLERANCE TRANCHE_WRITEDOWN_0LOSS A1 0.25\n"), 0) << d.msg();
  EXPECT_DOUBLE_EQ(cm_tranche_writedown_0loss_tol(&d.deal, a1), 0.25);
  EXPECT_DOUBLE_EQ(cm_tranche_writedown_0loss_tol(&d.deal, a2), 0.05) << "the default";
  EXPECT_EQ(d.deal.tol.cmo_tolerances[CMO_TOL_TRANCHE_WRITEDOWN_0LOSS], nullptr)
      << "the tranche's slot, not the deal's";
  // A second dispatch on the same deal changes only the fallback. A2, already read once as 0.05,
  // now gives 0.5, so the deal's value is looked up at each call and not stored in the tranche; A1
  // keeps 0.25.
  ASSERT_EQ(d.dispatch("TOLERANCE WRITEDOWN_0LOSS 0.5\n"), 0) << d.msg();
  EXPECT_DOUBLE_EQ(cm_tranche_writedown_0loss_tol(&d.deal, a2), 0.5);
  EXPECT_DOUBLE_EQ(cm_tranche_writedown_0loss_tol(&d.deal, a1), 0.25);
}

// Records that fail, each with its message, at the error-check level given.
TEST(ToleranceRecords, Refusals) {
  struct Case {
    int32_t level;
    const char *text;
    const char *message;
    const char *why;
  } cases[] = {
      {0, "TOLERANCE TRANCHE_WRITEDOWN_0LOSS B9 0.1\n",
       "Tranche B9 not declared yet.  Either do a DEFINE TRANCHE \"B9\" or put tranche based "
       "tolerance after the tranche declaration section.",
       "an unknown tranche, at every level"},
      {12, "TOLERANCE NEGAM 1\nTOLERANCE NEGAM 2\n",
       "For deal TESTDEAL duplicated TOLERANCE NEGAM", "a duplicate at EXTENDED"},
      {12,
       "TOLERANCE TRANCHE_WRITEDOWN_0LOSS A1 0.1\nTOLERANCE TRANCHE_WRITEDOWN_0LOSS A1 0.2\n",
       "For deal TESTDEAL duplicated TOLERANCE TRANCHE_WRITEDOWN_0LOSS A1",
       "a tranche's duplicate names the tranche"},
      {12, "TOLERANCE 0.01\n", "CLEANUP tolerance 0.010000 looks suspicious",
       "a CLEANUP above 0.001 at EXTENDED"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    TrancheDeal d(c.level);
    // A1 is declared in every case, so the tranche duplicate gets past the name lookup and fails
    // on its second record, while B9 stays unknown.
    d.add_tranche(1, "A1", 0);
    EXPECT_NE(d.dispatch(c.text), 0);
    // A substring search, so the error may carry other text around the expected message.
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

// Below EXTENDED the suspicious CLEANUP value and a duplicate pass unreported.
TEST(ToleranceRecords, ChecksBelowExtended) {
  TrancheDeal d(10);
  // The number without a kind word sets CLEANUP, so the second record repeats that kind. Both
  // values are above 0.001, so this one text would trip both checks at EXTENDED; here the later
  // value, 0.02, stands.
  ASSERT_EQ(d.dispatch("TOLERANCE 0.01\nTOLERANCE CLEANUP 0.02\n"), 0) << d.msg();
  EXPECT_DOUBLE_EQ(cm_deal_tolerance(&d.deal, CMO_TOL_CLEANUP), 0.02);
}

// When a trap takes the unknown-tranche error, the record is left and nothing is made.
TEST(ToleranceRecords, TakenUnknownTranche) {
  // No defaults are loaded, so a CLEANUP slot found filled below could come only from these
  // records.
  TrancheDeal d;
  TakingTrap trap(&d.deal);
  // The trap has to be in place before this call: with the error taken, dispatch returns 0 and
  // goes on to the next record, where the same B9 record without a trap makes it fail. The 0.1
  // after B9 is the risk, since a number with no kind word would set CLEANUP.
  ASSERT_EQ(d.dispatch("TOLERANCE TRANCHE_WRITEDOWN_0LOSS B9 0.1\nTOLERANCE INTEREST 0.4\n"), 0)
      << d.msg();
  EXPECT_TRUE(trap.took("Tranche B9 not declared yet."));
  EXPECT_EQ(d.deal.tol.cmo_tolerances[CMO_TOL_CLEANUP], nullptr)
      << "the rest of the record is not read as a CLEANUP value";
  EXPECT_DOUBLE_EQ(cm_deal_tolerance(&d.deal, CMO_TOL_INTEREST), 0.4) << "the next record reads";
}

} // namespace

namespace {

// The example of the deal-language document's Tolerances section.
constexpr const char kDocumentExample[] =
    "TOLERANCE 1e-6\n"
    "TOLERANCE INTEREST 0.1 NEGAM 3\n"
    "TOLERANCE TRANCHE_WRITEDOWN_0LOSS A1 0.25\n"
    "TOLERANCE SUB_SHARE (1-3)\n";

TEST(ToleranceRecords, DocumentExample) {
  TrancheDeal d;
  cm_set_tolerance_defaults(&d.deal);
  // Declared before the dispatch because the third record of the example names A1.
  trp a1 = d.add_tranche(1, "A1", 0);
  ASSERT_EQ(d.dispatch(kDocumentExample), 0) << d.msg();
  EXPECT_DOUBLE_EQ(cm_deal_tolerance(&d.deal, CMO_TOL_CLEANUP), 1e-6);
  EXPECT_DOUBLE_EQ(cm_deal_tolerance(&d.deal, CMO_TOL_INTEREST), 0.1);
  EXPECT_DOUBLE_EQ(cm_deal_tolerance(&d.deal, CMO_TOL_NEGAM), 3.0);
  EXPECT_DOUBLE_EQ(cm_tranche_writedown_0loss_tol(&d.deal, a1), 0.25);
  // The formula gives 1 - 3 = -2, which is raised to 0.
  EXPECT_DOUBLE_EQ(cm_deal_tolerance(&d.deal, CMO_TOL_SUB_SHARE), 0.0);
}

} // namespace
