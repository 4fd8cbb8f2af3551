// The floating fixture deal run end to end through the public interface: tranche A pays
// one-month LIBOR plus 0.5 over the plain deal's pools; B and C keep their fixed coupons. The
// deal opens with A depending on the index alone, and every period A earns its previous balance
// times the index value plus the margin over 1200, the index value being the initial one while
// no forecast is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/float_deal.h"
#include "api/handle/index_fcn_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_index_set.h"
#include "api/ocmo_speeds.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/record/deal.h"
#include "deal/record/index_registry.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

constexpr double kInitialIndex = 5.25;
constexpr double kMargin = 0.5;

struct FloatRun : FloatDeal {
  // Tranche A's records from the first period on: its interest checked against the previous
  // balance at the coupon the index gives plus the margin; the number of periods checked.
  size_t check_interest(double (*index_at)(int32_t p)) {
    cmop d = deal();
    size_t periods = 0;
    double balance = 5'000'000;
    for (int32_t per = d->clock.startper; per <= d->clock.endper; ++per) {
      SCOPED_TRACE(per);
      cm_read_tranche_extended(d, 1, per, 1.0, 0);
      const double *rec = d->store.dskio_rec;
      const double coupon = index_at(per - d->clock.startper + 1) + kMargin;
      EXPECT_NEAR(rec[DSKIOFLD_INTEREST], balance * coupon / 1200.0, 1e-6);
      ++periods;
      balance = rec[DSKIOFLD_BALANCE];
      if (balance < 0.005) break;
    }
    return periods;
  }
};

TEST(FloatRun, FloatingTrancheDependsOnItsIndexAlone) {
  FloatRun d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  const int32_t libor = d.libor();
  EXPECT_EQ(std::string(cm_env_index_name(deal, libor)), "LIBOR_1MO");
  const trp a = cmo_trancheno_p(deal, 1);
  ASSERT_EQ(a->t_nidx_deps, 1);
  EXPECT_EQ(a->t_idx_deps[0], libor);
  // The tranche's one dependency carries the sub-series its coupon reads (the reset-delay one).
  EXPECT_STREQ(a->t_idx_subname, d.block_of(1)->blk_base_stage.stage_index_subname);
  EXPECT_STREQ(a->t_idx_subname, "RDELAY");
  for (int32_t t : {2, 3}) EXPECT_EQ(cmo_trancheno_p(deal, t)->t_nidx_deps, 0) << t;
}

TEST(FloatRun, CouponIsTheInitialIndexPlusTheMargin) {
  FloatRun d;
  ASSERT_NE(d.h, nullptr);
  d.run();
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_GT(d.check_interest([](int32_t) { return kInitialIndex; }), 12u);
}

} // namespace
