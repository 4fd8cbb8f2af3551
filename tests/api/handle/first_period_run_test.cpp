// The neutral assumptions of the first-period run at the open: the rate modification that
// leaves coupons as they are, installed and removed again; the placeholder prepayment callback;
// and a payment-by-payment set-up with that callback, which the recording leaves out.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/first_period_run.h"
#include "api/handle/recorded_deal.h"
#include "api/handle/settled_deal.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "support/temp_dir.h"

namespace {

TEST(FirstPeriodRun, RateModificationIsInstalledAndRemoved) {
  SettledDeal d("PLAINRUN", 0, 0);
  ASSERT_NE(d.h, nullptr) << d.message();
  cfassum &a = d.h->ocmo_cfassum;
  const cfaratemod_rec before = a.cfa_ratemod;
  cm_cfassum_for_run_first_period_cfs(d.deal(), &a, 0);
  const cfaratemod_rec &m = a.cfa_ratemod;
  EXPECT_EQ(m.cfaratemod_applyto, 1);
  EXPECT_EQ(m.cfaratemod_method, 0);
  EXPECT_EQ(m.cfaratemod_ratebasis, 1);
  EXPECT_EQ(m.cfaratemod_nrate, 1);
  ASSERT_NE(m.cfaratemod_vrate, nullptr);
  EXPECT_EQ(m.cfaratemod_vrate[0], -998.0);
  EXPECT_EQ(m.cfaratemod_vrate[1], -998.0);
  cm_cfassum_for_run_first_period_cfs(d.deal(), &a, 1);
  EXPECT_EQ(m.cfaratemod_vrate, nullptr);
  EXPECT_EQ(m.cfaratemod_nrate, 0);
  EXPECT_EQ(m.cfaratemod_applyto, before.cfaratemod_applyto) << "marked unset as at the open";
}

TEST(FirstPeriodRun, PlaceholderCallbackPrepaysAndDefaultsNothing) {
  SettledDeal d("PLAINRUN", 0, 0);
  ASSERT_NE(d.h, nullptr) << d.message();
  d.h->ocmo_cfassum.cfa_loss_type = 12;
  EXPECT_EQ(fake_pmt_to_pmt_prepay_fcn(d.h, nullptr, 1, 1, 1, 0), 0.0);
  EXPECT_EQ(d.h->ocmo_cfassum.cfa_loss_type, 0);
}

// The library's own set-up belongs to the open that makes it: no call of its own is recorded.
TEST(FirstPeriodRun, SetUpWithThePlaceholderIsNotRecorded) {
  TempDir tmp("ocmo_first_period_recording");
  const std::string file = tmp.path("first.isr");
  {
    RecordedDeal d(file, "PLAINRUN");
    ASSERT_NE(d.h, nullptr) << d.open_error();
    ocmo_set_pmt_to_pmt_mode(d.h, 0, fake_pmt_to_pmt_prepay_fcn, nullptr, OCMOCFS_MEMSTORE,
                             nullptr);
    EXPECT_EQ(handle_last_error(d.h), "");
    EXPECT_EQ(d.h->ocmo_pmt_to_pmt_mode, 1);
  }
  const std::string text = recorded_text(file);
  EXPECT_NE(text.find("CALL===ocmo_deal==="), std::string::npos) << text;
  EXPECT_EQ(text.find("CALL===ocmo_set_pmt_to_pmt_mode"), std::string::npos) << text;
}

} // namespace
