// What the payment-by-payment set-up hands the deal from the handle and the run: the caller's
// loan-governance callback as the handle holds it at the set-up, the pool block's speeds (dropped
// by the switch, handed in again by a converted run), and the warning to a deal whose pools take
// contributed cash flows.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "api/handle/cashflows_run.h"
#include "api/handle/opened_deal.h"
#include "api/handle/settled_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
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

// A full run leaves its speeds in the pool block; the switch into the mode drops them, since each
// pool's speed then comes from the prepayment callback.
TEST(PmtToPmtSetUp, SwitchDropsTheBlocksSpeeds) {
  SettledDeal d("PLAINRUN", 0, 0);
  ASSERT_NE(d.h, nullptr) << d.message();
  double speeds[2] = {0.0, 1.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  const mb *block = cm_thread_get_pool_mbp(d.deal());
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->hd.mb_vprprate, speeds) << "the full run lends the block its speeds";
  ocmo_set_pmt_to_pmt_mode(d.h, 0, no_prepayment, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_pmt_to_pmt_mode, 1) << handle_last_error(d.h);
  EXPECT_EQ(block->hd.mb_prp_vlen, 0);
  EXPECT_EQ(block->hd.mb_vprprate, nullptr);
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

// A deal whose pools take contributed cash flows is told, at check level 1, that it cannot run in
// the mode; at level 0 the check is not made.
TEST(PmtToPmtSetUp, ContributedCashFlowsAreReported) {
  const std::string message = "Deal PLAINRUN with CONTRIBUTED_CF could not run in pmt-to-pmt mode";
  struct Case {
    int32_t level;
    bool reported;
  } const cases[] = {{1, true}, {0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    SettledDeal d("PLAINRUN", 0, 0);
    ASSERT_NE(d.h, nullptr) << d.message();
    d.deal()->hdr.contributed_cf = 1;
    cm_thread_get_cmoerrp(d.deal())->errchk_level = c.level;
    ocmo_set_pmt_to_pmt_mode(d.h, 0, no_prepayment, nullptr, OCMOCFS_MEMSTORE, nullptr);
    if (c.reported)
      EXPECT_EQ(handle_last_error(d.h).rfind(message, 0), 0u) << handle_last_error(d.h);
    else
      EXPECT_EQ(handle_last_error(d.h), "");
  }
}

// A deal that uses the collateral WAL-principal item gives each ordinary loan its scheduled-WAL
// vector on the loan's first month as a full run does: a loan's scheduled life is longer seen
// from the start than a year later, and the month's group sums weigh the balance with it.
TEST(PmtToPmtPay, FirstMonthGivesTheLoansTheirScheduledLives) {
  SettledDeal d("PLAINRUN", 0, 0);
  ASSERT_NE(d.h, nullptr) << d.message();
  cmop deal = d.deal();
  deal->items.coll_need_flags |= CMO_COLL_SYM_WAL_PRINC;
  // Switched on after the deal was opened: the groups' vectors of the item are made here.
  for (int32_t k = 0; k <= deal->max_groupno; ++k) {
    if (!deal->v_groups[k]) continue;
    cmo_size_vect(deal, deal->v_groups[k]->run.GP_vwal_princ_a, true);
    cmo_size_vect(deal, deal->v_groups[k]->run.GP_vwal_princ_b, true);
  }
  ocmo_set_pmt_to_pmt_mode(d.h, 0, no_prepayment, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_pmt_to_pmt_mode, 1) << handle_last_error(d.h);
  ASSERT_EQ(ocmo_pay_1period(d.h, 1, nullptr, nullptr, nullptr, nullptr), 0)
      << handle_last_error(d.h);
  EXPECT_EQ(handle_last_error(d.h), "");
  const cmpiserv *serv = deal->run.pools->pi_cmpiservp;
  ASSERT_NE(serv, nullptr);
  ASSERT_NE(serv->cmpiserv_sched_wals, nullptr);
  EXPECT_GT(serv->cmpiserv_sched_wals[0], serv->cmpiserv_sched_wals[12]);
  EXPECT_GT(serv->cmpiserv_sched_wals[12], 0.0);
  deal->items.coll_need_flags &= ~CMO_COLL_SYM_WAL_PRINC;
}

} // namespace
