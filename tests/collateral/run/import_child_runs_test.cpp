// The runs of a child deal for its parent's IMPORT variables (the re-REMIC parent REREMD over
// KIDDEAL, whose EXPORT variable #KE the parent imports as #PI and copies into #SEEN in its
// rules each period): paid payment by payment, the parent reads the child's value of the same
// period, the child having been run that far; an import from the collateral context of another
// asset runs nothing and, at error-check level 12, stops with its message.
#include "collateral/run/import_child_runs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "collateral/run/child_runs.h"
#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/errors/error_frame.h"
#include "deal/threads/thread_access.h"
#include "support/child_run_services.h"
#include "support/reremic_parent.h"
#include "support/taking_trap.h"
#include "util/thlock.h"

namespace {

double one_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.01; }

std::string exporting_kid() {
  std::string kid = kid_deal::kText;
  kid.insert(kid.find("TRANCHE"), "DEFINE EXPORT #KE = FORMULA CURMONTH * 10;\n");
  return kid;
}

struct ImportingParent : ReremicParent {
  ImportingParent()
      : ReremicParent("C KIDDEAL FNMA A 300000", "DEFINE IMPORT #PI = #KE(KIDDEAL)\n",
                      exporting_kid(), "CALCULATE: #SEEN = #PI\n") {}
  double value(const char *name) {
    return cm_symvar_entry(deal(), cm_symvar_lookup(deal(), name))->sv_value;
  }
};

} // namespace

TEST(ImportChildRuns, PaymentByPaymentTheParentReadsTheChildsPeriod) {
  ImportingParent o;
  ASSERT_NE(o.h, nullptr) << o.error();
  ocmo_set_pmt_to_pmt_mode(o.h, 0, one_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  cmop kid = o.kid();
  for (int m = 1; m <= 3; ++m) {
    SCOPED_TRACE(m);
    ocmo_pay_1period(o.h, m, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(handle_last_error(o.h), "");
    EXPECT_EQ(cm_collat_run(kid).cmo_cf_run_per, m) << "the child has run through the period";
    EXPECT_EQ(o.value("#SEEN"), 10.0 * m);
  }
}

// Inside a collateral context only the asset that is the child deal itself makes the child run;
// another asset runs nothing, and at error-check level 12 and above it stops with the message.
TEST(ImportChildRuns, OnlyTheChildsOwnAssetRunsIt) {
  struct Case {
    const char *why;
    const char *asset; // the name of the evaluation's asset; NULL outside a collateral context
    int32_t level;
    int32_t paid_after;
    bool reported;
  } cases[] = {
      {"outside a collateral context", nullptr, 0, 2, false},
      {"the child deal's own asset", "KIDDEAL", 12, 2, false},
      {"another asset, below level 12: silently skipped", "OTHER", 11, 1, false},
      {"another asset at level 12", "OTHER", 12, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ImportingParent o;
    ASSERT_NE(o.h, nullptr) << o.error();
    ocmo_set_pmt_to_pmt_mode(o.h, 0, one_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ocmo_pay_1period(o.h, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(handle_last_error(o.h), "");
    cmop parent = o.deal();
    pool asset{};
    if (c.asset) std::snprintf(asset.pi_pnum, sizeof asset.pi_pnum, "%s", c.asset);
    parent->front.cur_pip = c.asset ? &asset : nullptr;
    cm_thread_get_cmoerrp(parent)->errchk_level = c.level;
    {
      TakingTrap trap(parent);
      cm_run_cf_for_import_cmop(parent, o.kid(), 2, 0);
      EXPECT_EQ(trap.took("For deal REREMD import from deal KIDDEAL used within COLLAT "
                          "environment of unrelated asset OTHER"),
                c.reported);
    }
    parent->front.cur_pip = nullptr;
    EXPECT_EQ(cm_collat_run(o.kid()).cmo_cf_run_per, c.paid_after);
  }
}

// A whole run runs the child's whole series once, and the parent's last period reads the
// child's value of that period.
TEST(ImportChildRuns, AWholeRunReadsTheChildsSeries) {
  ImportingParent o;
  ASSERT_NE(o.h, nullptr) << o.error();
  double speeds[2] = {0.0, 6.0}; // one speed, counted from 1
  ocmo_cashflows(o.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(handle_last_error(o.h), "");
  EXPECT_EQ(cm_collat_run(o.kid()).cmo_cf_run_per, CMO_CHILD_CF_ALL_RUN);
  cmop parent = o.deal();
  ASSERT_GT(parent->curper, 1) << "the parent paid some periods";
  EXPECT_EQ(o.value("#SEEN"), 10.0 * parent->curper);
}

// The locking run of a worker thread: an error of the child's run passes on to the caller's
// entry point with the child's lock given back (another thread can take it at once) and the
// error record's nesting and jump target as they were on entry.
TEST(ImportChildRuns, AFailedRunUnderTheLockGivesTheLockBack) {
  ImportingParent o;
  ASSERT_NE(o.h, nullptr) << o.error();
  ocmo_set_pmt_to_pmt_mode(o.h, 0, one_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ocmo_pay_1period(o.h, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(handle_last_error(o.h), "");
  cmop parent = o.deal();
  cmop kid = o.kid();
  // A deal's lock is made when it takes part in a threaded run; this one runs on the test's
  // thread alone.
  if (!kid->th.deal_lock.guard) {
    ASSERT_EQ(orvexsys_init_thlock(&kid->th.deal_lock), 0);
  }
  cmoerrp e = cm_thread_get_cmoerrp(parent);
  int32_t depth_inside = -1;
  cmo_entry_frame *target_inside = nullptr;
  {
    MissingPayStep refused;
    const int landed = cm_run_in_frame(e, [&] {
      depth_inside = e->call_depth;
      target_inside = e->jmpbuf;
      cm_thread_run_cf_for_import_cmop(parent, kid, 2);
    });
    EXPECT_NE(landed, 0) << "the child's refused period step reached the caller";
    EXPECT_NE(std::string(e->msgbuf).find(kMissingPayStepMessage), std::string::npos) << e->msgbuf;
    EXPECT_EQ(e->call_depth, depth_inside - 1);
  }
  EXPECT_NE(target_inside, nullptr);
  int taken = 0;
  std::thread other([&] {
    taken = cm_thread_get_thlock(&kid->th.deal_lock, 0, 0x7777);
    if (taken == 1) cm_thread_release_thlock(&kid->th.deal_lock);
  });
  other.join();
  EXPECT_EQ(taken, 1) << "the child's lock is free";
  EXPECT_EQ(cm_collat_run(kid).cmo_cf_run_per, 1) << "the child did not pay period 2";
}
