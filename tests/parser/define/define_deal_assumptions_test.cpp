// FIRST_COLLAT_ACCRUAL (the cut-off plus one calendar day), DEAL_DETERMINED_ASSUMPTIONS (the
// records by kind, severity and recovery) and PV_CLASS_CALC_WHEN (the class's condition and its
// replacement).
#include "parser/define/define_deal_assumptions.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/classes.h"
#include "deal/items/determined_assumptions.h"
#include "parser/define/define_fixture.h"
#include "expr/parseval.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kModerate = CMO_ERRCHK_MODERATE;

} // namespace

// The cut-off date is put in the deal header before the record is dispatched, because the handler
// works out the accrual date while it reads the record.
TEST(FirstCollatAccrual, ModesAndDates) {
  struct Case {
    const char *word;
    int32_t cutoff;
    uint8_t mode;
    int32_t date;
    const char *message; // at MODERATE
  };
  // FROM_CUTOFF and FROM_CUTOFF_PLUS_1 share mode 2 and differ in the stored date: 0 for the
  // first, the following day for the second. Dates are year, month and day in one integer, so the
  // step must go through the calendar: 20240131 becomes 20240201, not 20240132. FROM alone is not
  // accepted as a short form.
  const Case cases[] = {
      {"DEFAULT", 20240115, 0, 0, ""},
      {"FULL", 20240115, 1, 0, ""},
      {"FROM_CUTOFF", 20240115, 2, 0, ""},
      {"FROM_CUTOFF_PLUS_1", 20240131, 2, 20240201, ""}, // the 31st: the first of the next month
      {"FROM_CUTOFF_PLUS_1", 20231231, 2, 20240101, ""}, // and of the next year
      {"FROM_CUTOFF_PLUS_1", 20240228, 2, 20240229, ""}, // 2024 is a leap year
      {"FROM_CUTOFF", 0, 2, 0,
       "DEFINE FIRST_COLLAT_ACCRUAL FROM_CUTOFF requires definition of CUTOFF date"},
      {"FROM_CUTOFF_PLUS_1", 0, 2, 0,
       "DEFINE FIRST_COLLAT_ACCRUAL FROM_CUTOFF requires definition of CUTOFF date"},
      {"FROM", 20240115, 0, 0, "Not a valid keyword"},
  };
  for (const Case &k : cases) {
    DefineDeal d(kModerate);
    d.deal.hdr.cutoff_date = k.cutoff;
    // A leftover value that no row expects. It shows that DEFAULT, FULL and FROM_CUTOFF set the
    // date to 0 themselves; a field starting at 0 would hide a handler that leaves it alone.
    d.deal.define.first_collat_accrual_date = 12345;
    const int jump = d.dispatch(std::string("DEFINE FIRST_COLLAT_ACCRUAL ") + k.word + "\n");
    if (*k.message) {
      EXPECT_NE(jump, 0) << k.word;
      EXPECT_NE(d.msg().find(k.message), std::string::npos) << k.word << ": " << d.msg();
      // A refused record is judged by its result and message alone; the mode and date columns of
      // such rows are not compared.
      continue;
    }
    EXPECT_EQ(jump, 0) << k.word << ": " << d.msg();
    EXPECT_EQ(d.deal.run.first_collat_accrual, k.mode) << k.word;
    EXPECT_EQ(d.deal.define.first_collat_accrual_date, k.date) << k.word << " " << k.cutoff;
  }
  // One level lower the same keyword passes without the test giving a cut-off date, and mode 2 is
  // stored all the same.
  DefineDeal quiet(kModerate - 1);
  EXPECT_EQ(quiet.dispatch("DEFINE FIRST_COLLAT_ACCRUAL FROM_CUTOFF\n"), 0) << quiet.msg();
  EXPECT_EQ(quiet.deal.run.first_collat_accrual, 2);
}

TEST(DealDeterminedAssumptions, RecordsByKind) {
  struct Case {
    const char *items;
    double severity;      // of the LOSS_SEVERITY record
    double value;
    double recovery;      // of the LOSS_SEVERITY record
    double forb_recovery; // of the FORB_RECOV record; -1 none
    const char *reason;
  };
  // Items take effect from left to right. The severity is a percentage and the recovery a
  // fraction: 40 gives 1 - 40/100 = 0.6, and AGGREGATE, with severity 100, gives 0. If a
  // FORB_RECOV record already exists when the severity is read, the recovery stays 0; in the
  // reverse order the 0.6 is already stored and remains. A second LOSS_SEVERITY overwrites the
  // first, leaving 30 and 0.7.
  const Case cases[] = {
      {"LOSS_SEVERITY 40", 40.0, 40.0, 0.6, -1, "recovery is one minus the severity"},
      {"LOSS_SEVERITY AGGREGATE", 100.0, 999.0, 0.0, -1, "AGGREGATE"},
      {"FORB_RECOV 0.25 LOSS_SEVERITY 40", 40.0, 40.0, 0.0, 0.25,
       "with a FORB_RECOV record the severity sets no recovery"},
      {"LOSS_SEVERITY 40 FORB_RECOV 0.25", 40.0, 40.0, 0.6, 0.25,
       "a FORB_RECOV after the severity leaves its recovery"},
      {"LOSS_SEVERITY 40 LOSS_SEVERITY 30", 30.0, 30.0, 0.7, -1, "one record per kind"},
  };
  for (const Case &k : cases) {
    DefineDeal d(kModerate);
    ASSERT_EQ(d.dispatch(std::string("DEFINE DEAL_DETERMINED_ASSUMPTIONS ") + k.items + "\n"), 0)
        << k.reason << ": " << d.msg();
    const cmoddap *sev = cm_get_cmoddap(&d.deal, CMO_DDA_LOSS_SEVERITY, 0);
    ASSERT_NE(sev, nullptr) << k.reason;
    EXPECT_DOUBLE_EQ(sev->severity[1], k.severity) << k.reason;
    EXPECT_DOUBLE_EQ(sev->value, k.value) << k.reason;
    EXPECT_DOUBLE_EQ(sev->recovery[1], k.recovery) << k.reason;
    const cmoddap *forb = cm_get_cmoddap(&d.deal, CMO_DDA_FORB_RECOV, 0);
    // A negative expectation means that the lookup must find no FORB_RECOV record, which leaves 0
    // free as a real recovery.
    if (k.forb_recovery < 0) {
      EXPECT_EQ(forb, nullptr) << k.reason;
    } else {
      ASSERT_NE(forb, nullptr) << k.reason;
      EXPECT_DOUBLE_EQ(forb->recovery[1], k.forb_recovery) << k.reason;
    }
    EXPECT_EQ(d.deal.run.deal_determined_assumptions, 1);
    // The test releases the records itself. sev and forb point into this list, so they must not be
    // used after this call.
    cm_free_cmoddap_list(&d.deal);
  }
  DefineDeal d(kModerate);
  ASSERT_EQ(d.dispatch("DEFINE DEAL_DETERMINED_ASSUMPTIONS RECOV_LAG 6 FORB_RECOV 0.5\n"), 0)
      << d.msg();
  // The list is walked from its head here, since a lookup by kind would find both records in
  // whatever order they were linked.
  const cmoddap *first = d.deal.run.cmoddap_list;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->kind, CMO_DDA_RECOV_LAG) << "in order of first mention";
  EXPECT_EQ(first->recov_lag, 6);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->kind, CMO_DDA_FORB_RECOV);
  cm_free_cmoddap_list(&d.deal);
  DefineDeal bad(kModerate);
  // SEVERITY is not taken as a short form of LOSS_SEVERITY.
  EXPECT_NE(bad.dispatch("DEFINE DEAL_DETERMINED_ASSUMPTIONS SEVERITY 40\n"), 0);
  EXPECT_NE(bad.msg().find("Not a valid keyword"), std::string::npos) << bad.msg();
  cm_free_cmoddap_list(&bad.deal);
}

// All three records run on one deal, so the second meets the condition left by the first. The trap
// takes the reports, and that is why even the unknown class gives a dispatch result of 0.
TEST(PvClassCalcWhen, ConditionOfAClass) {
  DefineDeal d(kModerate);
  classp a = d.add_class("A1", {1});
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.dispatch("DEFINE PV_CLASS_CALC_WHEN A1 = 1\n"), 0) << d.msg();
  ASSERT_NE(a->pv_calc_when, nullptr);
  ASSERT_EQ(d.dispatch("DEFINE PV_CLASS_CALC_WHEN A1 = 2\n"), 0) << d.msg();
  EXPECT_TRUE(trap.took("PV_CLASS_CALC_WHEN for class \"A1\" already defined"));
  // The count also shows that the first definition was silent: two records, one report.
  EXPECT_EQ(trap.messages.size(), 1u);
  ASSERT_NE(a->pv_calc_when, nullptr) << "the new condition replaces the old";
  EXPECT_EQ(d.dispatch("DEFINE PV_CLASS_CALC_WHEN NOSUCH = 1\n"), 0);
  EXPECT_TRUE(trap.took("unknown class name \"NOSUCH\""));
  // The condition hangs on the class as an expression that the test releases itself once the last
  // check is done.
  free_expr_slot(a->pv_calc_when);
}
