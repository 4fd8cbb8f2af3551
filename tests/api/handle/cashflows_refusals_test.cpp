// Runs of the plain fixture deal that the public cash-flow run refuses, each after a completed
// run on the same handle: the message the caller reads, and a handle left as the completed run
// left it (run stage, conversion switch, credit-model words, the stored records), so that the
// next run gives the records of the first bit for bit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/handle/plain_runs.h"
#include "deal/items/dealrefs.h"

namespace {

TEST(CashflowsRefusals, RefusedRunLeavesTheCompletedRunsState) {
  struct Case {
    const char *name;
    void (*refused)(PlainRun &); // sets the handle up, runs, and takes the setting back
    const char *message;
  } cases[] = {
      {"bad speed type", [](PlainRun &d) { d.run(6.0, OCMOCFS_MEMSTORE, 28); },
       "OCMO_CASHFLOWS: illegal speed_type argument "},
      {"forced day-count vector",
       [](PlainRun &d) {
         d.h->ocmo_cashflows_force_daycount_method = 7;
         d.run();
         d.h->ocmo_cashflows_force_daycount_method = 0;
       },
       "OCMO_CASHFLOWS:  Can't run with forced daycount method as OCMO_DAYCOUNT_VECTOR. Reset "
       "ocmo_cashflows_force_daycount_method"},
      {"rump handle",
       [](PlainRun &d) {
         d.h->ocmo_parent_ocmop = d.h;
         d.run();
         d.h->ocmo_parent_ocmop = nullptr;
       },
       "OCMO_CASHFLOWS: attempt to use \"rump\" ocmo;  may only use topmost deal ocmo."},
      {"payment-by-payment mode",
       [](PlainRun &d) {
         d.h->ocmo_pmt_to_pmt_mode = 1;
         d.run();
         d.h->ocmo_pmt_to_pmt_mode = 0;
       },
       "OCMO_CASHFLOWS:  Can't be called by Pmt_to_pmt mode. Call OCMO_PAY_1PERIOD instead."},
      {"re-securitisation parsed top only",
       [](PlainRun &d) {
         d.deal()->topdeal_only = 1;
         d.deal()->coll.dealrefs.push_back(std::make_unique<cmo_dealref>());
         d.run();
         d.deal()->coll.dealrefs.clear();
         d.deal()->topdeal_only = 0;
       },
       "OCMO_CASHFLOWS: Not allowed for re-remic deal PLAINRUN with ocmomisc_pars_topdeal_only=1 "},
      // The run sets the conversion switch for an aggregate loss type and goes payment by
      // payment, whose set-up refuses the missing default rates; the switch comes back as the
      // caller left it.
      {"aggregate loss type",
       [](PlainRun &d) {
         d.h->ocmo_cfassum.cfa_loss_type = 23;
         d.run();
         d.h->ocmo_cfassum.cfa_loss_type = 0;
       },
       " ocmop->ocmo_cfassum.cfa_loss_vdefaults  vector should be allocated before "
       "ocmo_cashflows() or ocmo_set_pmt_to_pmt_mode()"},
      {"tranche above the last", [](PlainRun &d) { d.run(6.0, 9); }, "Bad tranche# 9 "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PlainRun d;
    ASSERT_NE(d.h, nullptr);
    d.h->ocmo_cfassum.cfa_words2[1] = 77;
    d.run();
    ASSERT_EQ(d.last_error(), "");
    ASSERT_EQ(d.h->ocmo_run_stage, 4);
    const std::vector<double> completed = stored_records(d.deal());
    ASSERT_GT(largest_balance(completed), 1e6);

    c.refused(d);
    EXPECT_EQ(d.last_error(), c.message);
    EXPECT_EQ(d.h->ocmo_run_stage, 4);
    EXPECT_EQ(d.h->ocmo_cashflows_force_conv2pmt, 0);
    EXPECT_EQ(d.h->ocmo_cfassum.cfa_words2[1], 77);
    EXPECT_TRUE(same_bits(stored_records(d.deal()), completed)) << "the stored records";

    d.run();
    EXPECT_EQ(d.last_error(), "");
    EXPECT_EQ(d.h->ocmo_run_stage, 4);
    EXPECT_TRUE(same_bits(stored_records(d.deal()), completed)) << "the next run's records";
  }
}

// Refusals of a first run: the handle stays at the open's stage and a run after them completes.
TEST(CashflowsRefusals, RefusedFirstRunLeavesTheOpenedHandle) {
  struct Case {
    const char *name;
    int32_t speed_type;
    int32_t force_daycount;
    const char *message;
  } cases[] = {
      {"bad speed type", 28, 0, "OCMO_CASHFLOWS: illegal speed_type argument "},
      {"forced day-count vector", OCMOSPDT_CPR, 7,
       "OCMO_CASHFLOWS:  Can't run with forced daycount method as OCMO_DAYCOUNT_VECTOR. Reset "
       "ocmo_cashflows_force_daycount_method"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PlainRun d;
    ASSERT_NE(d.h, nullptr);
    d.h->ocmo_cashflows_force_daycount_method = c.force_daycount;
    d.run(6.0, OCMOCFS_MEMSTORE, c.speed_type);
    EXPECT_EQ(d.last_error(), c.message);
    EXPECT_EQ(d.h->ocmo_run_stage, 1);
    d.h->ocmo_cashflows_force_daycount_method = 0;
    d.run();
    EXPECT_EQ(d.last_error(), "");
    EXPECT_EQ(d.h->ocmo_run_stage, 4);
  }
}

} // namespace
