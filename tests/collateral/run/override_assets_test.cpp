// Override assets: the codes the control record asks of the host for each kind of deal and pool,
// the refill of the record on every call, the refusal for a child-backed pool, the zeros for the
// required vectors a host leaves out, and the rescaling of the host's vectors over a range of
// periods; on the fixture deal RUNDEAL
// (collateral/run/rundeal_fixture.h).
#include "collateral/run/override_assets.h"

#include <functional>
#include <string>
#include <vector>

#include "collateral/run/override_vectors.h"
#include "collateral/run/rundeal_fixture.h"
#include "deal/items/credit_support.h"
#include "deal/items/dealrefs.h"
#include "deal/items/deal_settings.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "support/taking_trap.h"
#include "util/calendar.h"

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

// A pool backed by a child deal may take the host's flows unless something else of the deal
// needs the child's own: another road to the child, a text merged into its deal file (the CDO
// collateral plug excepted), credit support from pools or child deals, NO_OVERRIDE_ASSET, a
// whole-tranche holding, formulas that read the pool's index name or net margin (which the
// host's flows do not carry), or a group that takes its data from the child.
TEST_F(DealRun, ChildBackedPoolPermission) {
  pool *p = pools[0];
  p->pi_cmop = deal; // any deal record stands for the child
  const std::string child = p->pi_pnum;
  struct Case {
    const char *why;
    std::function<void()> set, undo;
    int32_t not_allowed;
  };
  const Case cases[] = {
      {"nothing else needs the child", [] {}, [] {}, 0},
      {"a SAMEAS rule pays from it",
       [&] { cm_addto_dealref(deal, child.c_str(), nullptr, nullptr, CMO_DEALREF_KIND_SAMEAS); },
       [&] { deal->coll.dealrefs.clear(); }, 1},
      {"a text merged into its file",
       [&] { deal->child_merge_texts.push_back({"*", "DEFINE X"}); },
       [&] { deal->child_merge_texts.clear(); }, 1},
      {"the CDO collateral plug merged",
       [&] { deal->child_merge_texts.push_back({child, "#CDOCOLLAT_PLUG"}); },
       [&] { deal->child_merge_texts.clear(); }, 0},
      {"NO_OVERRIDE_ASSET", [&] { deal->settings.no_override_asset = 1; },
       [&] { deal->settings.no_override_asset = 0; }, 1},
      {"credit support from the child", [&] { deal->blocks.cmo_has_cs_from_child = 1; },
       [&] { deal->blocks.cmo_has_cs_from_child = 0; }, 1},
      {"credit support on pools",
       [&] { deal->credit_model.cmo_credit_support_basis = CMO_CSB_POOL_REMIC; },
       [&] { deal->credit_model.cmo_credit_support_basis = 0; }, 1},
      {"the whole tranche held (USE_ALL)", [&] { p->pi_origbal = -1.0; },
       [&, face = p->pi_origbal] { p->pi_origbal = face; }, 1},
      {"formulas name the pool's INDEXNAME or NETMARGIN", [&] { deal->items.uses_loan_index = 1; },
       [&] { deal->items.uses_loan_index = 0; }, 1},
  };
  std::unique_ptr<ocmo_ovrd_asset_cf_ctrl> ctrl;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    c.set();
    ASSERT_EQ(run([&] { cm_set_ocmo_ovrd_asset_cf_ctrlp(deal, p, ctrl); }), 0) << msg();
    EXPECT_EQ(ctrl->oactl_override_not_allowed, c.not_allowed);
    c.undo();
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

namespace {

using namespace rundeal;

// A host override-asset function: records what it was shown, then answers with the control
// flag and result of the case, or raises an error.
struct Host {
  static inline cmop deal = nullptr;
  static inline int32_t flag = -1, result = 0, calls = 0;
  static inline bool fail = false;
  static inline ocmo_ovrd_asset_cf_ctrl shown{};
  static inline cmo_override_asset_state state{};
  static inline std::function<void(pool *)> supply; // the vectors the host hands over
  static int32_t answer(OCMO *h, void *asset) {
    ++calls;
    EXPECT_EQ(h, deal->ocmop);
    EXPECT_EQ(asset, static_cast<void *>(deal->run.pools));
    const cmo_override_asset_state &st = cm_collat_run(deal).ovrd;
    shown = *st.ctrl;
    state.ovrd_cf_base_date = st.ovrd_cf_base_date;
    state.ovrd_cf_month_offset = st.ovrd_cf_month_offset;
    state.ovrd_cf_n_vals = st.ovrd_cf_n_vals;
    state.ovrd_cf_vect_set = st.ovrd_cf_vect_set;
    if (fail) {
      char text[] = "host refused the asset";
      ERRINFO info{text, 2, 0, 0, nullptr};
      ocmo_raise_errdie(h, &info);
    }
    if (supply) supply(static_cast<pool *>(asset));
    if (flag >= 0) st.ctrl->ovrdcf_ctrl_flag = flag;
    return result;
  }
};

struct OverrideCall : DealRun {
  int userp = 0;
  void SetUp() override {
    DealRun::SetUp();
    h->ocmo_override_asset_cf_fcn = reinterpret_cast<ocmo_callback_fcn>(&Host::answer);
    Host::deal = deal;
    Host::flag = -1;
    Host::result = 0;
    Host::calls = 0;
    Host::fail = false;
    Host::supply = nullptr;
  }
  // The call's answer, or -1 when it raised an error.
  int32_t call(int32_t raw = 0) {
    int32_t got = -1;
    if (run([&] { got = cm_call_override_asset_cf_fcn(deal, pools[0], &cm_callbk_ocmo_override_asset_cf_fcn,
                                            &userp, raw); }) != 0)
      return -1;
    return got;
  }
};

// What the host sees: the user pointer, the preset flag of a pool without a child deal (the
// override), and the per-deal state reset (whatever an earlier call left).
TEST_F(OverrideCall, HostSeesTheResetState) {
  cmo_override_asset_state &st = crun().ovrd;
  st.ovrd_cf_month_offset = 4;
  st.ovrd_cf_n_vals = 77;
  st.ovrd_cf_vect_set.fill(1);
  EXPECT_EQ(call(1), 0) << msg();
  EXPECT_EQ(Host::calls, 1);
  EXPECT_EQ(Host::shown.oactl_userp, &userp);
  EXPECT_EQ(Host::shown.ovrdcf_ctrl_flag, OCMOOVRDCF_USE_OVERRIDE);
  EXPECT_EQ(Host::shown.oactl_n_req_vects, 9);
  EXPECT_EQ(Host::state.ovrd_cf_base_date, deal->clock.coll_base_paydate);
  EXPECT_EQ(Host::state.ovrd_cf_month_offset, -999);
  EXPECT_EQ(Host::state.ovrd_cf_n_vals, 0);
  for (int32_t code = 0; code < OCMOOVRDCF_NCODES; ++code) EXPECT_EQ(Host::state.ovrd_cf_vect_set[code], 0);
}

// The refusals after the call, by the host's answer; `raw` skips them all.
TEST_F(OverrideCall, AnswersThatAreRefused) {
  const std::string asset = "For deal " + deal->deal_name + " asset " + pools[0]->pi_pnum + "," +
                            pools[0]->pi_pooltype;
  const struct {
    const char *name;
    int32_t flag, result;
    std::string want;
  } cases[] = {
      {"non-zero result", -1, 3, "For ocmo_override_asset_fcn() only return value 0 is allowed "},
      {"override where none is allowed", OCMOOVRDCF_USE_OVERRIDE, 0,
       asset + " override asset cashfows is not allowed. Need to use ocmo_override_asset_cf_fcn() "
               "setting ovrdcf_ctrl_flag=OCMOOVRDCF_USE_STD_CALC "},
      {"standard calculation of an unparsed asset", OCMOOVRDCF_USE_STD_CALC, 0,
       asset + " is not parsed and override asset cashfows is not allowed. Should not be skipped "
               "by altu_override_asset_parse_fcn() "},
      {"unknown flag", 7, 0,
       "For ocmo_override_asset_cf_fcn() ovrdcf_ctrl_flag value 7 is not supported"},
  };
  for (const auto &c : cases) {
    Host::flag = c.flag;
    Host::result = c.result;
    EXPECT_EQ(call(), -1) << c.name;
    EXPECT_EQ(msg().substr(0, c.want.size()), c.want) << c.name << " (the text, then its place)";
    if (c.result == 0) {
      EXPECT_EQ(call(1), 0) << c.name << ": raw takes no check";
    }
  }
}

// An error the host raises is the call's error; a trap that takes it leaves the answer 0.
TEST_F(OverrideCall, HostErrorBecomesTheCallsError) {
  Host::fail = true;
  EXPECT_EQ(call(), -1);
  EXPECT_NE(msg().find("host refused the asset"), std::string::npos) << msg();
  TakingTrap trap(deal);
  Host::flag = 7;
  EXPECT_EQ(call(), 0);
  EXPECT_TRUE(trap.took("host refused the asset"));
  EXPECT_TRUE(trap.took("ovrdcf_ctrl_flag value 7 is not supported"));
}

// What a child-backed pool holds of its child tranche, and what any pool starts a run with: both
// count the factor by the same floors, and a factor of 0 (not CASH) is the whole face for both
// (a held face smaller than the first balance lost the difference in the pool's first period).
TEST_F(DealRun, HeldFaceAndFirstBalanceFloors) {
  constexpr double kLeast = 0.010000000000001;
  const struct {
    const char *why;
    double face, factor;
    bool child;
    int8_t category;
    double held, first;
  } cases[] = {
      {"a plain share of the tranche", 300000.0, 0.5, true, 0, 150000.0, 150000.0},
      {"the explicit-zero factor holds nothing", 300000.0, 1e-21, true, 0, 0.0, 0.0},
      {"a held face of half a cent counts as the least face", 1.0, 0.005, true, 0, kLeast,
       kLeast},
      {"a small factor of a large face: the face held is above a cent, the factor below it",
       300000.0, 0.005, true, 0, 1500.0, 300000.0 * kLeast},
      {"a factor of 0: the whole face held and to start with", 300000.0, 0.0, true, 0, 300000.0,
       300000.0},
      {"a CASH pool of factor 0 holds the least face and starts with it", 300000.0, 0.0, true,
       CMO_POOL_CAT_CASH, kLeast, 300000.0 * kLeast},
      {"a pool without a child takes its factor as it stands", 1000.0, 0.005, false, 0, 0.0, 5.0},
      {"... and a CASH pool of factor 0 starts empty", 1000.0, 0.0, false, CMO_POOL_CAT_CASH, 0.0,
       0.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    pool pip{};
    pip.pi_origbal = c.face;
    pip.pi_factor = c.factor;
    pip.pi_category = c.category;
    pip.pi_cmop = c.child ? deal : nullptr;
    if (c.child) {
      EXPECT_DOUBLE_EQ(cm_child_held_face(&pip), c.held);
    }
    EXPECT_DOUBLE_EQ(cm_pool_first_balance(&pip), c.first);
  }
}

// An asset that the parse callback took over, whose host supplies its principal only: every
// other required vector is set to zeros over the host's length, which stays as the host set
// it, whatever months the host's base pay date lies before the periods run.
TEST_F(OverrideCall, MissingRequiredVectorsAreZeroFilled) {
  ASSERT_EQ(deal_run(), 360) << msg();
  pool *p = pools[0];
  p->pi_cmop_override = 1;
  p->pi_owner = deal;
  mb *b = cm_get_override_asset_mbp(deal, p);
  for (int32_t back : {0, 2}) {
    SCOPED_TRACE(back);
    for (int32_t k = 0; k <= 12; ++k) b->mb_vinterest[k] = b->mb_vcashflow[k] = 99.0;
    const std::vector<double> principal(13, 7.0);
    Host::flag = OCMOOVRDCF_USE_OVERRIDE;
    Host::supply = [&](pool *asset) {
      ocmo_ovrd_asset_cf_ctrl &c = *crun().ovrd.ctrl;
      c.oactl_asset_provided_base_paydate = addmo_yyyymmdd(deal->clock.coll_base_paydate, -back);
      cm_ovrdset_asset_vect(asset, OCMOOVRDCF_VPRINCIPAL, principal.data(), 12);
    };
    EXPECT_EQ(call(), 0) << msg();
    const cmo_override_asset_state &st = crun().ovrd;
    const int32_t n = st.ovrd_cf_n_vals;
    EXPECT_GT(n, 0);
    EXPECT_EQ(n, 12 - st.ovrd_cf_month_offset) << "the host's length";
    const ocmo_ovrd_asset_cf_ctrl &c = *st.ctrl;
    for (int32_t k = 0; k < c.oactl_n_req_vects; ++k)
      EXPECT_EQ(st.ovrd_cf_vect_set[c.oactl_req_vects[k]], 1) << c.oactl_req_vects[k];
    for (int32_t k = 0; k <= n; ++k) {
      EXPECT_EQ(b->mb_vprincipal[k], 7.0) << k;
      EXPECT_EQ(b->mb_vinterest[k], 0.0) << k;
      EXPECT_EQ(b->mb_vcashflow[k], 0.0) << k;
    }
  }
  p->pi_cmop_override = 0;
}

// A taken-over asset for which the callback did not give every attribute asked of it cannot
// take override flows.
TEST_F(OverrideCall, TakenOverWithoutEveryAttributeIsRefused) {
  pool *p = pools[0];
  p->pi_cmop_override = 1;
  pi_internal *own = cm_pi_private_internal(deal, p);
  own->pint_asset_info = cmo_alloc_record<pi_asset_info>(deal);
  own->pint_asset_info->attribs_complete = 1;
  EXPECT_EQ(call(), -1);
  const std::string want = "For deal " + deal->deal_name + " asset " + p->pi_pnum + "," +
                           p->pi_pooltype +
                           " is not parsed. But not all req_asset_attribs provided by "
                           "altu_override_asset_parse_fcn() ";
  EXPECT_EQ(msg().substr(0, want.size()), want);
  EXPECT_EQ(Host::calls, 0) << "refused before the host is asked";
  own->pint_asset_info->attribs_complete = 2;
  Host::flag = OCMOOVRDCF_USE_STD_CALC;
  EXPECT_EQ(call(), -1) << "a complete one reaches the host";
  EXPECT_EQ(Host::calls, 1);
  p->pi_cmop_override = 0;
}

} // namespace
