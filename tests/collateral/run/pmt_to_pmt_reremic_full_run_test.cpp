// An override asset without a child deal paid month by month: the host supplies the asset's
// flows of the whole run once, in the first month, and every month reads its cells from them.
// Month by month, and in a full run converted to payment by payment, the deal's tranche
// records and the asset's group cells are those of the ordinary run, also when the host's pay
// dates move the asset's periods onto later collateral periods, and for a deal holding shares
// of the asset or its interest only, and when the asset's payments up to the deal's cutoff,
// which are not the deal's, are dropped. The swap assets that reference the asset follow it by
// their type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/foundation/entry_shell.h"
#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "collateral/run/pmt_to_pmt_reremic_full_run.h"
#include "collateral/run/run_setup.h"
#include "deal/items/group_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "parser/features/derivative_assets.h"
#include "support/override_asset_host.h"
#include "support/stored_records.h"

namespace {

double g_smm = 0.0;
double constant_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return g_smm; }

// The fixture deal RUNDEAL, its third pool (group 2) an override asset the host supplies.
struct AssetDeal {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  OCMO *h = open_fixture(&s, "RUNDEAL");
  AssetDeal() {
    if (!h) return;
    h->ocmo_return_if_error = 1;
    asset()->pi_cmop_override = 1;
    h->ocmo_override_asset_cf_fcn = reinterpret_cast<ocmo_callback_fcn>(&AssetHost::supply);
  }
  ~AssetDeal() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
  AssetDeal(const AssetDeal &) = delete;
  AssetDeal &operator=(const AssetDeal &) = delete;
  cmop deal() const { return h->ocmo_cmop; }
  pool *asset() const { return deal()->run.pools->pi_next->pi_next; }
};

enum class form { ordinary, converted, months };

// Every tranche's stored records of the run (one row), then group 2's balance, principal,
// interest and cash flow of each of its first collateral periods (a row each).
std::vector<std::vector<double>> run(form f, void (*change)(cmop), int32_t *host_calls) {
  AssetDeal d;
  EXPECT_NE(d.h, nullptr);
  if (!d.h) return {};
  if (change) change(d.deal());
  AssetHost::calls = 0;
  g_smm = 0.01;
  double speeds[2] = {0.0, 1.0};
  if (f == form::months) {
    ocmo_set_pmt_to_pmt_mode(d.h, 0, constant_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
    int m = 1;
    while (m <= 400 && ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr) == 0) ++m;
  } else {
    d.h->ocmo_cashflows_force_conv2pmt = f == form::converted ? 1 : 0;
    ocmo_cashflows(d.h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
  EXPECT_EQ(handle_last_error(d.h), "");
  *host_calls = AssetHost::calls;
  cmop deal = d.deal();
  std::vector<std::vector<double>> out{stored_records_from(deal, deal->clock.startper)};
  const mb &g = deal->v_groups[2]->run.gp_mb;
  for (int32_t p = 0; p <= 8; ++p)
    out.push_back({g.mb_vbalance[p], g.mb_vprincipal[p], g.mb_vinterest[p], g.mb_vcashflow[p]});
  return out;
}

bool same(double got, double want) {
  return std::fabs(got - want) <= 1e-9 * std::max(std::fabs(want), 1.0);
}

TEST(PmtToPmtOverrideAsset, MonthsEqualTheOrdinaryRun) {
  struct Case {
    const char *why;
    void (*change)(cmop);
  } cases[] = {
      {"on the deal's own collateral periods", nullptr},
      {"the host's pay dates move its periods onto the next collateral periods",
       [](cmop deal) { deal->run.pool_to_coll_shift = 1; }},
      {"half the interest and 40 % of the principal",
       [](cmop deal) {
         deal->run.pools->pi_next->pi_next->pi_pct = 40.0;
         deal->run.pools->pi_next->pi_next->pi_int_pct = 50.0;
       }},
      {"the interest only",
       [](cmop deal) { deal->run.pools->pi_next->pi_next->pi_pct = 0.0; }},
      // February's payment is the last before the cutoff: the asset stands at 1,500,000.
      {"one payment before the cutoff", [](cmop deal) { deal->hdr.cutoff_date = 20240225; }},
      // February's and March's: the balance they leave is moved back over both.
      {"two payments before the cutoff", [](cmop deal) { deal->hdr.cutoff_date = 20240325; }},
      {"two payments before the cutoff, on the host's pay dates",
       [](cmop deal) {
         deal->hdr.cutoff_date = 20240325;
         deal->run.pool_to_coll_shift = 1;
       }},
      {"two payments before the cutoff of an interest-only asset",
       [](cmop deal) {
         deal->hdr.cutoff_date = 20240325;
         deal->run.pools->pi_next->pi_next->pi_pct = 0.0;
       }},
  };
  std::vector<std::vector<double>> first;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    int32_t calls = 0;
    const auto want = run(form::ordinary, c.change, &calls);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(calls, 1);
    for (form f : {form::months, form::converted}) {
      SCOPED_TRACE(f == form::months ? "month by month" : "converted");
      const auto got = run(f, c.change, &calls);
      EXPECT_EQ(calls, 1) << "the host is asked once";
      ASSERT_EQ(got.size(), want.size());
      for (size_t k = 0; k < got.size(); ++k)
        for (size_t i = 0; i < got[k].size(); ++i)
          EXPECT_TRUE(same(got[k][i], want[k][i]))
              << "row " << k << " field " << i << ": " << got[k][i] << " against " << want[k][i];
    }
    // Group 2's cash flow of collateral periods 1 to 8.
    double paid = 0.0;
    for (size_t k = want.size() - 8; k < want.size(); ++k) paid += want[k][3];
    EXPECT_GT(paid, 0.0) << "the asset pays";
    if (first.empty()) first = want;
    else EXPECT_NE(want, first) << "the change moves the flows";
  }
}

// A pseudo pool stands for a child tranche: the host is not asked for its flows (an override is
// not allowed for it), and with no child deal behind it the standard child flows, its only
// source, refuse it by name in the first month.
TEST(PmtToPmtOverrideAsset, APseudoPoolWithoutAChildDealIsRefusedByTheStandardFlows) {
  for (form f : {form::months, form::converted}) {
    SCOPED_TRACE(f == form::months ? "month by month" : "converted");
    AssetDeal d;
    ASSERT_NE(d.h, nullptr);
    pool *asset = d.asset();
    asset->pi_category = CMO_POOL_CAT_PSEUDO;
    asset->pi_cmop_override = 0;
    AssetHost::calls = 0;
    if (f == form::months) {
      ocmo_set_pmt_to_pmt_mode(d.h, 0, constant_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
      EXPECT_EQ(ocmo_pay_1period(d.h, 1, nullptr, nullptr, nullptr, nullptr), 1);
    } else {
      double speeds[2] = {0.0, 1.0};
      d.h->ocmo_cashflows_force_conv2pmt = 1;
      ocmo_cashflows(d.h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    }
    EXPECT_EQ(AssetHost::calls, 0);
    EXPECT_EQ(handle_last_error(d.h),
              "For deal " + d.deal()->deal_name + " asset L3," + asset->pi_pooltype +
                  " is not parsed and override asset cashfows is not allowed. Should not be "
                  "skipped by altu_override_asset_parse_fcn() ");
  }
}

// The swap asset (the deal's first pool made a SWAP line at 50 % of the asset) is resized when
// the asset's flows are filled, by its type: a CPS takes the asset's face (2,000,000, at factor
// 1) and half its balance; a CDS or TRS keeps its own; any other type stops the fill.
TEST(PmtToPmtOverrideAsset, SwapAssetsFollowByTheirType) {
  struct Case {
    int32_t type;
    double face, balance, factor;
    const char *error;
  } cases[] = {
      {CMO_AGENCY_CPS, 2000000.0, 1000000.0, 0.5, ""},
      {CMO_AGENCY_CDS, 5000000.0, 1234.0, 0.25, ""},
      {CMO_AGENCY_TRS, 5000000.0, 1234.0, 0.25, ""},
      {94, 5000000.0, 1234.0, 0.25, "Internal error: - unknown swap type "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    AssetDeal d;
    ASSERT_NE(d.h, nullptr);
    cmop deal = d.deal();
    pool *swap = deal->run.pools;
    pool *asset = d.asset();
    swap->pi_category = CMO_POOL_CAT_SWAP;
    swap->pi_agency = c.type;
    swap->pi_factor = 0.25;
    swap->pi_curbal = 1234.0;
    for (pool *p : {swap, asset}) {
      cm_malloc_piservp(deal, p);
      ASSERT_NE(p->pi_cmpiservp, nullptr);
      p->pi_cmpiservp->serv_ref_pip = asset;
    }
    swap->pi_cmpiservp->cmpiserv_ref_pct = 50.0;
    deal->coll.uses_ref_assets = 1;
    const int rc = ocmo_entry(d.h, "OCMO_TEST", [&] {
      cmo_setup_collat_cf(deal, 1);
      cm_fill_reremic_full_run(deal, asset, nullptr, false);
    });
    EXPECT_EQ(rc != 0, *c.error != 0);
    EXPECT_EQ(handle_last_error(d.h), c.error);
    EXPECT_DOUBLE_EQ(asset->pi_curbal, 2000000.0) << "the asset stands at its flows' balance";
    EXPECT_DOUBLE_EQ(swap->pi_origbal, c.face);
    EXPECT_DOUBLE_EQ(swap->pi_curbal, c.balance);
    EXPECT_DOUBLE_EQ(swap->pi_factor, c.factor);
  }
}

} // namespace
