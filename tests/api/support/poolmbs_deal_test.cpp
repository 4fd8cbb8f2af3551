// The run set-up of an agency pool deal: a deal of one tranche named for FNMA pool 123457 of the
// history tree, whose MBSPOOL record loads the pool, run with the pool information month the
// handle names. The month dates the deal and is checked against its settlement; the pools'
// faces are totalled into the tranche; the indexes are reset and published on the handle.
#include "api/support/poolmbs_deal.h"

#include <gtest/gtest.h>

#include <string>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/support/handle_index_info.h"
#include "collateral/agencypools/mbspool_connection.h"
#include "deal/items/blocks.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal.h"
#include "deal/runstate/index_subnames.h"
#include "deal/runstate/treasury_rates.h"
#include "support/agency_pool_deal.h"

namespace {

struct PoolMbsDeal : AgencyPoolDeal {
  OCMO *open(const std::string &name, int32_t settle = 20230530) {
    return open_text(name, agency_pool_deal_text(name, settle, "MBSPOOL 3\n"));
  }
  // The fixture's pool deal opened and dated May 2023 by the handle; NULL when it did not open.
  cmop open_dated() {
    if (!open("MBS#123457")) return nullptr;
    h->ocmo_latest_mb_date = 20230501;
    return h->ocmo_cmop;
  }
  void run() {
    double speeds[2] = {0.0, 0.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
};

TEST_F(PoolMbsDeal, TheInformationMonthDatesTheDealOrRefusesTheRun) {
  struct Case {
    const char *name;
    int32_t settle;
    long mb_date;
    long mb_yymm;
    const char *message; // nullptr: the run goes through
    const char *why;
  } cases[] = {
      {"MBS#123457", 20230530, 0, 0, CMO_MSG_POOLMBS_MONTH, "the handle names no month"},
      {"MBS#123457", 20230530, 0, 2313, CMO_MSG_POOLMBS_MONTH, "month 13 is no month"},
      {"MBS#123457", 20230530, 20230515, 0, nullptr, "a date in the month dates the deal"},
      {"MBS#123457", 20230530, 0, 2305, nullptr, "the older month field, while the date is 0"},
      {"MBS#123457", 20230530, 20230601, 2305, CMO_MSG_POOLMBS_SETTLE, "June is after settling"},
      {"MBS_FHLN#123457", 20230514, 20230501, 0, CMO_MSG_POOLMBS_SETTLE_FHLN,
       "non-gold FHLMC pools report on the 15th"},
      {"MBS_FHLN#123457", 20230515, 20230501, 0, nullptr, "settling on the 15th"},
  };
  for (const Case &k : cases) {
    ASSERT_NE(open(k.name, k.settle), nullptr) << k.why << ": " << open_error();
    h->ocmo_latest_mb_date = k.mb_date;
    h->ocmo_latest_mb_yymm = k.mb_yymm;
    run();
    if (k.message) {
      EXPECT_NE(h->ocmo_run_stage, 4) << k.why;
      EXPECT_EQ(handle_last_error(h), k.message) << k.why;
    } else {
      ASSERT_EQ(h->ocmo_run_stage, 4) << k.why << ": " << handle_last_error(h);
      const cmop deal = h->ocmo_cmop;
      EXPECT_EQ(cm_deal_mbspool(deal).poolinfo_date, 20230501) << k.why;
      EXPECT_EQ(deal->clock.cur_cdu_date, 20230501) << k.why;
      EXPECT_EQ(deal->clock.base_cdu_date, 20230501) << k.why;
    }
    close();
  }
}

// The collateral total: the pools' faces, each scaled by its principal percentage unless the
// deal holds an interest-only share (no principal, all the interest) of some pool.
TEST_F(PoolMbsDeal, ThePoolFacesMakeTheTranchesBalance) {
  const cmop deal = open_dated();
  ASSERT_NE(deal, nullptr) << open_error();
  pool *pip = deal->run.pools;
  ASSERT_NE(pip, nullptr);
  const double face = pip->pi_curbal;
  ASSERT_GT(face, 0.0);
  const struct {
    double pct;
    double int_pct;
    double total;
    const char *why;
  } cases[] = {
      {100, 100, face, "the whole pool"},
      {50, 100, face / 2, "half its principal"},
      {0, 100, face, "an interest-only share: no percentage applies"},
      {0, 50, 0.0, "no principal and half the interest is no interest-only share"},
  };
  for (const auto &k : cases) {
    pip->pi_pct = k.pct;
    pip->pi_int_pct = k.int_pct;
    cmoi_setup_poolmbs_deal(h, deal);
    EXPECT_DOUBLE_EQ(cm_deal_mbspool(deal).collat_total, k.total) << k.why;
    for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
      EXPECT_DOUBLE_EQ(t->t_bal, k.total) << k.why << ": tranche " << t->t_name.text;
  }
  const trp first = cm_mbspool_first_tranche(deal);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(deal->clus.cmo_wavg_pip, nullptr);
  EXPECT_DOUBLE_EQ(first->t_coupon, deal->clus.cmo_wavg_pip->pi_wac);
}

// A pool's face is its factor times its original balance; a pool other than cash without an
// original balance gives its factor unscaled, a cash pool without one gives nothing. The
// working remaining term starts from the remaining term.
TEST_F(PoolMbsDeal, APoolWithoutOriginalBalanceGivesItsFactor) {
  const cmop deal = open_dated();
  ASSERT_NE(deal, nullptr) << open_error();
  pool *pip = deal->run.pools;
  ASSERT_NE(pip, nullptr);
  const struct {
    double origbal;
    double factor;
    int8_t category;
    double total;
    const char *why;
  } cases[] = {
      {1000000.0, 0.5, CMO_POOL_CAT_POOL, 500000.0, "factor times original balance"},
      {0.0, 0.5, CMO_POOL_CAT_POOL, 0.5, "no original balance: the factor unscaled"},
      {0.0, 0.5, CMO_POOL_CAT_CASH, 0.0, "a cash pool without an original balance"},
  };
  const int8_t category = pip->pi_category;
  for (const auto &k : cases) {
    pip->pi_origbal = k.origbal;
    pip->pi_factor = k.factor;
    pip->pi_curbal = 123.0; // a stale current balance is not the face
    pip->pi_category = k.category;
    pip->pi_remterm2 = -1;
    cmoi_setup_poolmbs_deal(h, deal);
    EXPECT_DOUBLE_EQ(cm_deal_mbspool(deal).collat_total, k.total) << k.why;
    EXPECT_EQ(pip->pi_remterm2, pip->pi_remterm) << k.why;
  }
  pip->pi_category = category;
}

// The run starts from emptied index records: a use mark and a sub-series the deal held are
// gone, and the handle publishes every index of the deal.
TEST_F(PoolMbsDeal, TheIndexesAreResetAndPublished) {
  const cmop deal = open_dated();
  ASSERT_NE(deal, nullptr) << open_error();
  constexpr int32_t kCmt1yr = 5;
  cmihist *hist = nullptr;
  ASSERT_NE(cm_set_index_used2(deal, kCmt1yr, "LOOKBK00", nullptr, CMI_USE_DEAL, &hist), nullptr);
  ASSERT_NE(hist, nullptr);
  cmoi_setup_poolmbs_deal(h, deal);
  const cmo_vindex_info *rec = deal->vindex_info[kCmt1yr];
  EXPECT_EQ(rec->use.cmi_used, 0);
  EXPECT_EQ(rec->use.cmi_referenced_by_flag, 0);
  EXPECT_EQ(rec->use.cmi_histp, nullptr);
  ASSERT_NE(h->ocmo_vindex_recp, nullptr);
  EXPECT_EQ(h->ocmo_max_indexno, deal->cmo_nindex_info);
  EXPECT_EQ(h->ocmo_vindex_recp[kCmt1yr], rec);
  EXPECT_EQ(h->ocmo_vindex_used[kCmt1yr], 0);
  EXPECT_EQ(h->ocmo_n_indexes_used, 0) << "a fixed-rate pool uses no index";
}

// The handle's per-index arrays: an index in use with two sub-series counts once, marks the
// handle as having sub-series, and names its first sub-series as current.
TEST_F(PoolMbsDeal, TheHandlePublishesTheIndexesInUse) {
  ASSERT_NE(open("MBS#123457"), nullptr) << open_error();
  const cmop deal = h->ocmo_cmop;
  constexpr int32_t kLibor1mo = 0;
  ASSERT_NE(cm_set_index_used2(deal, kLibor1mo, "LOOKBK02", nullptr, CMI_USE_DEAL, nullptr),
            nullptr);
  ASSERT_NE(cm_set_index_used2(deal, kLibor1mo, "LOOKBK05", nullptr, CMI_USE_DEAL, nullptr),
            nullptr);
  cmo_fill_ocmo_vindex_info(h);
  EXPECT_EQ(h->ocmo_n_indexes_used, 1);
  EXPECT_EQ(h->ocmo_index_has_subnames, 1);
  EXPECT_EQ(h->ocmo_vindex_used[kLibor1mo], 1);
  EXPECT_EQ(h->ocmo_vindex_nsubnames[kLibor1mo], 2);
  ASSERT_NE(h->ocmo_vindex_cur_subname[kLibor1mo], nullptr);
  EXPECT_STREQ(h->ocmo_vindex_cur_subname[kLibor1mo], "LOOKBK02");
  EXPECT_EQ(h->ocmo_vindex_date[kLibor1mo], h->ocmo_first_pay_date);
  EXPECT_EQ(h->ocmo_vindex_fcast_rates[kLibor1mo], nullptr) << "no forecast given";
  EXPECT_EQ(h->ocmo_vindex_nsubnames[1], 0) << "an index not in use has no entries";
  // A second fill replaces the arrays.
  cmo_fill_ocmo_vindex_info(h);
  EXPECT_EQ(h->ocmo_n_indexes_used, 1);
}

// Yield maintenance is priced from Treasury rates: a pool whose terms charge it in some period,
// in a deal parsed with yield-maintenance penalties, makes the run mark the deal's Treasury
// curve indexes used and a dependency of the tranches.
TEST_F(PoolMbsDeal, YieldMaintenanceSetsUpTheTreasuryReferences) {
  const cmop deal = open_dated();
  ASSERT_NE(deal, nullptr) << open_error();
  pool *pip = deal->run.pools;
  ASSERT_NE(pip, nullptr);
  constexpr int32_t kCmt10yr = 8; // a node of every deal's Treasury curve
  ASSERT_TRUE(cmo_is_deal_treas_index(deal, kCmt10yr));
  struct Case {
    int32_t code; // the restriction of periods 1 and 2; -1 no yield-maintenance record
    int32_t penalties;
    bool refs;
    const char *why;
  } cases[] = {
      {-1, 0x008, false, "no yield-maintenance terms"},
      {CMO_YM_PCT, 0x008, false, "a percentage penalty needs no Treasury rate"},
      {CMO_YM_LOCKOUT, 0x100, false, "a lock-out neither"},
      {CMO_YM_YM, 0, false, "the deal was parsed without yield-maintenance penalties"},
      {CMO_YM_YM, 0x008, true, "yield maintenance"},
      {CMO_YM_MAX_YM_OR, 0x100, true, "the greater of yield maintenance and a percentage"},
      {CMO_YM_NRM, 0x008, true, "the NRM restriction"},
  };
  for (const Case &k : cases) {
    cm_free_ymp(deal, pip->pi_ymp);
    if (k.code >= 0) {
      ymp *y = cm_pars_make_ymp(deal, pip);
      y->ym_n = 2;
      y->ym_flags = cmo_alloc_vector<int32_t>(deal, 3);
      y->ym_flags[0] = y->ym_flags[1] = CMO_YM_NONE;
      y->ym_flags[2] = k.code;
    }
    deal->include_prepaypenalty = k.penalties;
    deal->run.treas_refs_used = 0;
    cmoi_setup_poolmbs_deal(h, deal);
    EXPECT_EQ(deal->run.treas_refs_used, k.refs ? 1 : 0) << k.why;
    EXPECT_EQ(deal->vindex_info[kCmt10yr]->use.cmi_used != 0, k.refs) << k.why;
  }
  cm_free_ymp(deal, pip->pi_ymp);
}

} // namespace
