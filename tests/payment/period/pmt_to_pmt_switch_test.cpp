// The switch into payment-by-payment mode: the speeds a full run left in the pool block go, and a
// deal whose pools take contributed cash flows is warned.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/settled_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "support/taking_trap.h"
#include "util/error_record.h"

namespace {

double no_prepayment(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.0; }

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

// A deal whose pools take contributed cash flows is told, at check level 1, that it cannot run in
// the mode; at level 0 the check is not made. The report goes to the caller like any error of the
// set-up, and when it comes back (here an error trap takes it) the switch goes on: every pool
// gets a fresh work record.
TEST(PmtToPmtSetUp, ContributedCashFlowsAreReported) {
  const std::string message = "Deal PLAINRUN with CONTRIBUTED_CF could not run in pmt-to-pmt mode";
  struct Case {
    int32_t level;
    bool trapped;  // an error trap takes the report, so the error routine comes back
    bool reported; // the handle's last error is the report
    bool switched; // the pools got their work records
  } const cases[] = {
      {1, false, true, false},
      {1, true, false, true},
      {0, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << (c.trapped ? " trapped" : ""));
    SettledDeal d("PLAINRUN", 0, 0);
    ASSERT_NE(d.h, nullptr) << d.message();
    cmop deal = d.deal();
    deal->hdr.contributed_cf = 1;
    cm_thread_get_cmoerrp(deal)->errchk_level = c.level;
    deal->run.cmo_pi_workp_made = 0;
    TakingTrap trap(deal, c.trapped);
    ocmo_set_pmt_to_pmt_mode(d.h, 0, no_prepayment, nullptr, OCMOCFS_MEMSTORE, nullptr);
    if (c.reported)
      EXPECT_EQ(handle_last_error(d.h).rfind(message, 0), 0u) << handle_last_error(d.h);
    else
      EXPECT_EQ(handle_last_error(d.h), "");
    EXPECT_EQ(trap.took(message), c.trapped && c.level > 0);
    EXPECT_EQ(deal->run.cmo_pi_workp_made, c.switched ? 1 : 0);
    if (!c.switched) continue;
    for (const pool *p = deal->run.pools; p; p = p->pi_next) EXPECT_NE(p->run.pi_workp, nullptr);
  }
}

} // namespace
