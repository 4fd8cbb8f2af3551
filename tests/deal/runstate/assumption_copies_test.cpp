// The top deal's private assumption copy with a deal's own loss assumptions applied, and the
// saved sub-record pointers.
#include "deal/runstate/assumption_copies.h"

#include <gtest/gtest.h>

#include "api/ocmo_cfassum.h"
#include "deal/items/determined_assumptions.h"
#include "deal/items/item_model.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/runstate/run_fields.h"

namespace {

struct Assumed : ItemModel {
  cfassum caller{};
  int32_t lags[2] = {0, 3};
  double severity[2] = {0, 35.0};
  Assumed() {
    caller.cfa_speed_type = 12;
    caller.cfa_loss_recov_lag = 6;
    caller.cfa_loss_n_recov_lags = 1;
    caller.cfa_loss_vrecov_lags = lags;
    caller.cfa_loss_n_severity = 1;
    caller.cfa_loss_vseverity = severity;
    caller.cfa_loss_severity_method = 2;
    deal.run.ocmo_cfassump = &caller;
  }
  ~Assumed() { cm_free_assumption_copies(&deal); }
  cmoddap &own(int32_t kind) { return *cm_get_cmoddap(&deal, kind, 1); }
};

// A deal that determines LOSS_SEVERITY AGGREGATE and no FORB_RECOV runs with one severity of
// 100 and a forbearance recovery of 0; its recovery lag replaces the caller's lag vectors.
TEST(AssumptionCopies, DealOwnLossAssumptionsOverTheCallers) {
  Assumed a;
  cmoddap &lag = a.own(CMO_DDA_RECOV_LAG);
  lag.recov_lag = 9;
  cmoddap &sev = a.own(CMO_DDA_LOSS_SEVERITY);
  sev.value = 999.0;
  sev.severity[1] = 100.0;
  sev.recovery[1] = 0.0;
  EXPECT_EQ(&a.own(CMO_DDA_RECOV_LAG), &lag) << "one record per kind";
  a.deal.run.deal_determined_assumptions = 1;

  const cfassum *c = cm_active_cfassump(&a.deal);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, &a.caller) << "the deal runs on the private copy";
  EXPECT_EQ(a.deal.run.adjusted_for, &a.deal);
  EXPECT_EQ(c->cfa_speed_type, 12) << "the rest is the caller's";
  EXPECT_EQ(c->cfa_loss_recov_lag, 9);
  EXPECT_EQ(c->cfa_loss_n_recov_lags, 0);
  EXPECT_EQ(c->cfa_loss_vrecov_lags, nullptr);
  EXPECT_EQ(c->cfa_loss_severity_method, 0);
  ASSERT_EQ(c->cfa_loss_n_severity, 1);
  EXPECT_EQ(c->cfa_loss_vseverity[1], 100.0);
  ASSERT_EQ(c->cfa_forb_recov.cfaforb_recov_nfrac, 1);
  EXPECT_EQ(c->cfa_forb_recov.cfaforb_recov_vfrac[1], 0.0);
  EXPECT_EQ(c->cfa_loss_vinit_severity, CMO_ZEROVECT);
  // The caller's record is untouched.
  EXPECT_EQ(a.caller.cfa_loss_recov_lag, 6);
  EXPECT_EQ(a.caller.cfa_loss_vseverity, a.severity);
  EXPECT_EQ(a.caller.cfa_loss_severity_method, 2);
  // Asked again for the same deal, the copy stands; a caller change shows after a refresh.
  a.caller.cfa_speed_type = 13;
  EXPECT_EQ(cm_active_cfassump(&a.deal)->cfa_speed_type, 12);
  EXPECT_EQ(cm_update_cmo_ocmo_cfassump(&a.deal)->cfa_speed_type, 13);
}

// FORB_RECOV alone sets the forbearance recovery and leaves the severity the caller's.
TEST(AssumptionCopies, ForbearanceRecoveryAlone) {
  Assumed a;
  cmoddap &forb = a.own(CMO_DDA_FORB_RECOV);
  forb.value = forb.recovery[1] = 0.25;
  cfassum c = a.caller;
  cm_apply_cmodda_info(&a.deal, &c);
  EXPECT_EQ(c.cfa_loss_vseverity, a.severity);
  EXPECT_EQ(c.cfa_loss_severity_forb_method, 0);
  ASSERT_EQ(c.cfa_forb_recov.cfaforb_recov_nfrac, 1);
  EXPECT_EQ(c.cfa_forb_recov.cfaforb_recov_vfrac[1], 0.25);
}

TEST(AssumptionCopies, SavedSubRecordPointers) {
  Assumed a;
  cfa_stl stl{};
  // Putting back before any save changes nothing.
  a.caller.cfa_stlp = &stl;
  cmo_update_cfassum_ptrs(&a.deal, 1);
  EXPECT_EQ(a.caller.cfa_stlp, &stl);
  cmo_update_cfassum_ptrs(&a.deal, 0);
  a.caller.cfa_stlp = nullptr;
  cmo_update_cfassum_ptrs(&a.deal, 1);
  EXPECT_EQ(a.caller.cfa_stlp, &stl);
  a.caller.cfa_stlp = nullptr;
}

} // namespace
