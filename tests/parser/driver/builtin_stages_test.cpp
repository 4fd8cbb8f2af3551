// The built-in pool check, and the refusal of a threaded parse.
#include "parser/driver/builtin_stages.h"

#include <gtest/gtest.h>

#include "deal/items/pools.h"
#include "deal/record/opened_deal.h"
#include "deal/threads/thread_control.h"
#include "parser/driver/deal_drive.h"
#include "parser/driver/drive_fixture.h"

TEST(BuiltinStages, CheckPools) {
  struct Case {
    bool has_pool;
    bool refused;
  };
  for (const Case &c : {Case{false, true}, Case{true, false}}) {
    ReaderDeal r;
    pool p{};
    if (c.has_pool) r.deal.run.pools = &p;
    const int jumped = r.land([&] { cm_drive_check_pools(&r.deal); });
    r.deal.run.pools = nullptr;
    EXPECT_EQ(jumped != 0, c.refused) << c.has_pool;
    if (c.refused) {
      EXPECT_NE(r.msg().find("No collateral (pools) information."), std::string::npos);
    }
  }
}

// A deal with parse threads is refused at THREAD_DEAL_INIT with the deal lock and the thread
// slot given back; without parse threads the stage does nothing.
TEST(BuiltinStages, ThreadedParseRefused) {
  struct Case {
    int32_t parse_threads; // altu_v_max_threads[1]; 10001 forces one thread
    bool refused;
  };
  for (const Case &c : {Case{10001, true}, Case{0, false}}) {
    OCMOMISC settings = zero_settings();
    settings.ocmomisc_alteruse.altu_v_max_threads[1] = c.parse_threads;
    OpenedDeal d;
    ASSERT_EQ(d.setup(&settings), 0) << d.msg();
    cmop deal = d.deal;
    deal->deal_name = "THREADED";
    EXPECT_EQ(d.run([&] { cm_drive_thread_deal_init(deal); }) != 0, c.refused) << c.parse_threads;
    if (c.refused) {
      EXPECT_NE(d.msg().find("Threaded parse of deal THREADED is not supported yet"),
                std::string::npos)
          << d.msg();
    }
    EXPECT_EQ(deal->th.threaded_run, 0) << c.parse_threads;
    EXPECT_EQ(deal->th.deal_lock.count, 0u) << "the deal lock is not held";
  }
}
