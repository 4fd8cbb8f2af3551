// Override assets: the codes the control record asks of the host for each kind of deal and pool,
// the refill of the record on every call, the refusal for a child-backed pool, and the rescaling
// of the host's vectors over a range of periods; on the fixture deal RUNDEAL
// (collateral/run/rundeal_fixture.h).
#include "collateral/run/override_assets.h"

#include <vector>

#include "collateral/run/rundeal_fixture.h"
#include "deal/items/pool_side_records.h"
#include "support/taking_trap.h"

namespace {

using namespace rundeal;

using codes = std::vector<int32_t>;

codes listed(const ocmo_ovrd_asset_cf_ctrl &c) {
  return codes(c.oactl_req_vects.begin(), c.oactl_req_vects.begin() + c.oactl_n_req_vects);
}

TEST_F(DealRun, ControlRecordListsTheRequiredCodes) {
  const codes base = {0, 1, 2, 3, 4, 5, 6, 16, 17};
  const codes loss = {7, 8, 9, 10, 12};
  auto join = [](std::initializer_list<codes> parts) {
    codes all;
    for (const codes &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const struct {
    const char *name;
    bool penalties, losses, pseudo, nsint;
    uint32_t flags, flags2;
    codes want;
  } cases[] = {
      {"plain", false, false, false, false, 0, 0, base},
      {"penalties", true, false, false, false, 0, 0, join({base, {11}})},
      {"losses", false, true, false, false, 0, 0, join({base, loss})},
      {"PIK without losses", false, false, false, false, 0x1, 0, base},
      {"losses, PIK", false, true, false, false, 0x1, 0, join({base, loss, {13, 14, 15}})},
      {"losses, writedown", false, true, false, false, 0x200, 0, join({base, loss, {18, 19}})},
      {"losses, pseudo", false, true, true, false, 0, 0, join({base, loss, {13, 14, 15, 18, 19}})},
      {"coupon cap without losses", false, false, false, false, 0, 0x1, join({base, {20, 21}})},
      {"non-standard shortfalls", false, false, false, true, 0, 0, join({base, {22}})},
      {"everything", true, true, false, true, 0x201, 0x1,
       join({base, {11}, loss, {13, 14, 15, 18, 19, 20, 21, 22}})},
  };
  pool *p = pools[0];
  cm_malloc_piservp(deal, p); // made when the pool has none
  cmpiserv *serv = p->pi_cmpiservp;
  std::unique_ptr<ocmo_ovrd_asset_cf_ctrl> ctrl;
  const int8_t category = p->pi_category;
  for (const auto &c : cases) {
    deal->coll.has_prepay_penalties = c.penalties;
    deal->losses_flag = c.losses;
    crun().ovrd.nsint_carried = c.nsint;
    serv->cmpiserv_flags = c.flags;
    serv->cmpiserv_flags2 = c.flags2;
    p->pi_category = c.pseudo ? CMO_POOL_CAT_PSEUDO : category;
    ocmo_ovrd_asset_cf_ctrl *got = nullptr;
    ASSERT_EQ(run([&] { got = cm_set_ocmo_ovrd_asset_cf_ctrlp(deal, p, ctrl); }), 0) << msg();
    ASSERT_EQ(got, ctrl.get()) << "one record, reused";
    EXPECT_EQ(listed(*got), c.want) << c.name;
    EXPECT_EQ(got->oactl_override_not_allowed, 1) << "a pool without a child deal";
    // What the host left is cleared by the next call.
    got->oactl_asset_provided_base_paydate = 20260101;
    got->oactl_asset_provided_base_factor = 0.5;
  }
  EXPECT_EQ(ctrl->oactl_n_req_vects, 23) << "every code once";
  ASSERT_EQ(run([&] { cm_set_ocmo_ovrd_asset_cf_ctrlp(deal, p, ctrl); }), 0) << msg();
  EXPECT_EQ(ctrl->oactl_asset_provided_base_paydate, 0);
  EXPECT_EQ(ctrl->oactl_asset_provided_base_factor, 0.0);
  p->pi_category = category;
}

// A pool backed by a child deal asks the deal's settings, which are not read yet: the refusal,
// and, when a trap takes it, a record that forbids the override.
TEST_F(DealRun, ChildBackedPoolPermissionIsRefused) {
  pool *p = pools[0];
  p->pi_cmop = deal; // any deal record stands for the child
  std::unique_ptr<ocmo_ovrd_asset_cf_ctrl> ctrl;
  EXPECT_NE(run([&] { cm_set_ocmo_ovrd_asset_cf_ctrlp(deal, p, ctrl); }), 0);
  EXPECT_NE(msg().find("Override-asset permission cm_is_override_asset_cf_allowed of pool L1 is "
                       "not supported yet"),
            std::string::npos)
      << msg();
  {
    TakingTrap trap(deal);
    ASSERT_EQ(run([&] { cm_set_ocmo_ovrd_asset_cf_ctrlp(deal, p, ctrl); }), 0) << msg();
    EXPECT_TRUE(trap.took("cm_is_override_asset_cf_allowed"));
    EXPECT_EQ(ctrl->oactl_override_not_allowed, 1);
    EXPECT_EQ(ctrl->oactl_n_req_vects, 9);
  }
  p->pi_cmop = nullptr;
}

// Periods 2..4 of every amount and balance vector are doubled; the periods around them, the
// coupon and the accrual days are not; a range with from > to changes nothing.
TEST_F(DealRun, RescalingTheHostsVectors) {
  ASSERT_EQ(deal_run(), 360) << msg();
  mb *b = deal->pool_mbp;
  ASSERT_NE(b, nullptr);
  std::vector<double *> amounts = {b->mb_vbalance, b->mb_vprincipal, b->mb_vinterest,
                                   b->mb_vcashflow, b->mb_vschedprincipal};
  for (double *v : amounts)
    for (int32_t p = 0; p <= 6; ++p) v[p] = 10.0 + p;
  for (int32_t p = 0; p <= 6; ++p) b->mb_vcoupon[p] = 5.0;
  ASSERT_EQ(run([&] {
              cm_scale_override_asset_vectors(deal, b, 2.0, 2, 4);
              cm_scale_override_asset_vectors(deal, b, 3.0, 5, 4);
            }),
            0)
      << msg();
  for (double *v : amounts)
    for (int32_t p = 0; p <= 6; ++p)
      EXPECT_EQ(v[p], (p >= 2 && p <= 4 ? 2.0 : 1.0) * (10.0 + p)) << p;
  for (int32_t p = 0; p <= 6; ++p) EXPECT_EQ(b->mb_vcoupon[p], 5.0);
}

} // namespace
