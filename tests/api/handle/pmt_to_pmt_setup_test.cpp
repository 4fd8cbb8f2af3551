// What the payment-by-payment set-up hands the deal from the handle and the run: the caller's
// loan-governance callback as the handle holds it at the set-up, and the speeds a converted run
// hands the pool block.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "api/handle/cashflows_run.h"
#include "api/handle/opened_deal.h"
#include "api/handle/settled_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "util/error_record.h"

namespace {

const std::string kLoanDir = std::string(OCMO_TEST_DATA) + "/collateral/loanmodels";

std::atomic<int> host_calls{0};
void govern_counting(OCMO *, pool *, mb_work *) { ++host_calls; }

double no_prepayment(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.0; }

// The two whole loans of LOANCB each start their period through the loan callback, which hands
// the period to the host when the deal holds a governance callback. The callback the month's
// loans see is the one the handle holds at the set-up: one set only on the handle (no full run
// before) is called, one cleared on the handle after a full run that used it is not.
TEST(PmtToPmtSetUp, GovernanceCallbackIsTheHandlesAtTheSetUp) {
  struct Case {
    const char *why;
    bool full_run_first; // a full run with the callback set comes first
    bool set_at_setup;   // the handle holds the callback when the mode is set up
    bool called;         // the month's loans hand their periods to the host
  } const cases[] = {
      {"set on the handle, no run before", false, true, true},
      {"cleared after a full run that used it", true, false, false},
      {"kept after a full run", true, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    OpenedDeal d("LOANCB", kLoanDir + " " + kLoanDir);
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    const auto govern = reinterpret_cast<ocmo_callback_fcn>(&govern_counting);
    if (c.full_run_first) {
      d.h->ocmo_opinfo_govern_loancf_fcn = govern;
      double speeds[2] = {0.0, 0.0};
      ocmo_cashflows(d.h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
      ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    }
    d.h->ocmo_opinfo_govern_loancf_fcn = c.set_at_setup ? govern : nullptr;
    ocmo_set_pmt_to_pmt_mode(d.h, 0, no_prepayment, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ASSERT_EQ(d.h->ocmo_pmt_to_pmt_mode, 1) << d.last_error();
    host_calls = 0;
    ASSERT_EQ(ocmo_pay_1period(d.h, 1, nullptr, nullptr, nullptr, nullptr), 0) << d.last_error();
    if (c.called)
      EXPECT_GE(host_calls.load(), 2) << "each of the two loans";
    else
      EXPECT_EQ(host_calls.load(), 0);
  }
}

// The converted run hands its own speed unit and speeds to the pool block, not the handle's: the
// handle holds 1 SMM from a full run, the converted run is given other speeds. A block that lends
// keeps the run's vector itself; one that keeps copies copies it, or, given none, drops its copy.
TEST(Conv2PmtRun, HandsItsOwnSpeedsToThePoolBlock) {
  struct Case {
    const char *why;
    bool own_copy; // the block keeps copies of its assumption vectors
    bool given;    // the run is given a speed vector
  } const cases[] = {
      {"lending block takes the run's vector", false, true},
      {"copying block copies the run's speeds", true, true},
      {"copying block given no speeds drops its copy", true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    SettledDeal d("PLAINRUN", 0, 0);
    ASSERT_NE(d.h, nullptr) << d.message();
    mb *block = cm_thread_get_pool_mbp(d.deal());
    ASSERT_NE(block, nullptr);
    block->mb_owns_assumvects = c.own_copy ? 1 : 0;
    double handle_speeds[2] = {0.0, 1.0};
    ocmo_cashflows(d.h, 0, OCMOSPDT_SMM, 1, handle_speeds, nullptr, nullptr, OCMOCFS_MEMSTORE,
                   nullptr);
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << handle_last_error(d.h);
    double run_speeds[4] = {0.0, 2.0, 3.0, 4.0};
    // The unit's low byte is the deal's unit; the byte above it is the caller's own.
    const int32_t speed_type = OCMOSPDT_CPR + 0x100;
    ocmo_pmt_to_pmt_cashflows(d.h, 0, speed_type, 3, c.given ? run_speeds : nullptr, nullptr,
                              nullptr, OCMOCFS_MEMSTORE);
    EXPECT_EQ(d.deal()->run.run_prp_type, OCMOSPDT_CPR);
    EXPECT_EQ(block->hd.mb_prp_vlen, 3);
    if (!c.given) {
      EXPECT_EQ(block->hd.mb_vprprate, nullptr);
    } else if (!c.own_copy) {
      EXPECT_EQ(block->hd.mb_vprprate, run_speeds);
    } else {
      ASSERT_NE(block->hd.mb_vprprate, nullptr);
      EXPECT_NE(block->hd.mb_vprprate, run_speeds);
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(block->hd.mb_vprprate[i], run_speeds[i]) << i;
    }
  }
}

} // namespace
