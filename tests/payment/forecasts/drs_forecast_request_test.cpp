// Reset forecasts through request 230 on CDORESET (a CDO of two tranches with a dated call): a
// set-up that moves the terminate date and the call's date, the query of what may be modified,
// the in-progress question (231) and the removal that takes everything back.
#include <gtest/gtest.h>

#include <string>

#include "api/addlinfo/addl_info.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_forecast.h"
#include "deal/items/optredeem.h"
#include "payment/forecasts/drs_forecast_list.h"

namespace {

const std::string kDirs = std::string(OCMO_TEST_DATA) + "/payment/forecasts " +
                          std::string(OCMO_TEST_DATA) + "/payment/forecasts";

struct CdoReset : OpenedDeal {
  CdoReset() : OpenedDeal("CDORESET", kDirs) {}
  OCMO_ADDL_INFO &info() { return *cm_addlinfo_record_of(h); }
  // Request 230 or 231 with the inputs given; the request's return.
  int ask(int type, int no, void *ptr = nullptr, int32_t in_int = 0, int32_t in_date = 0) {
    OCMO_ADDL_INFO &i = info();
    i.inpval_int = in_int;
    i.inpval_date = in_date;
    i.inpval_dbl = 0.0;
    i.inpval_str = nullptr;
    i.inpval_ptr = ptr;
    return ocmo_addl_info(h, type, no);
  }
  std::string msg() {
    const char *m = info().retval_msg;
    const std::string s = m ? m : "";
    return s.substr(0, std::min(s.find('\n'), s.find(", (at time ")));
  }
};

TEST(DrsForecastRequest, SetUpQueryAndRemoval) {
  CdoReset d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  const optrp call = cm_optrno_to_optrp(d.deal(), 1);
  ASSERT_NE(call, nullptr);
  const int32_t terminate_before = d.deal()->clock.terminate_date;

  // The query: the deal item, tranches 1 and 2, the collateral item, the call; no trigger or
  // expense.
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 0, nullptr, 0, -1), 0) << d.msg();
  EXPECT_EQ(d.info().retval_int, 5);
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 0, nullptr, OCMODRF_MOD_TYPE_OPTREDEEM, 1), 0);
  ASSERT_EQ(d.info().retval_int, 1);
  const auto *items = reinterpret_cast<ocmodrf_mod **>(d.info().retval_vptr);
  EXPECT_EQ(items[0]->u.ocmodrf_mod_optredeem.ocmodrfm_optredeem_optr_optrno, 1);
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 0, nullptr, OCMODRF_MOD_TYPE_TRIGGER, 1), 0);
  EXPECT_EQ(d.info().retval_int, 0);
  EXPECT_EQ(d.msg(), "bad itemno (inpval_date) - 1");

  ocmodrf_mod dates{OCMODRF_MOD_TYPE_DEAL, {}};
  dates.u.ocmodrf_mod_deal = {20320125, -999};
  ocmodrf_mod redeem{OCMODRF_MOD_TYPE_OPTREDEEM, {}};
  redeem.u.ocmodrf_mod_optredeem = {1, 20280125};
  ocmodrf_mod *mods[] = {&dates, &redeem};
  ocmodrf rec{20250600, 2, mods};
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 0, &rec), 0) << d.msg();
  EXPECT_EQ(d.info().retval_int, 1) << d.msg();
  EXPECT_EQ(d.deal()->clock.terminate_date, 20320125);
  const int32_t june = d.deal()->cmo_drf_list->drf_per;
  int32_t date = call->date;
  cm_get_drs_info_optrw_date(d.deal(), &date, june + 1, call);
  EXPECT_EQ(date, 20280125);
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 0, &rec), 0);
  EXPECT_EQ(d.info().retval_int, 0);
  EXPECT_EQ(d.msg(), "RESET FCAST for month (202506) already setup");

  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST_ACTIVE, 0), 0) << d.msg();
  EXPECT_EQ(d.info().retval_int, 0) << "no entry is being applied";

  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 1), 0) << d.msg();
  EXPECT_FALSE(d.deal()->cmo_drf_list);
  EXPECT_EQ(d.deal()->clock.terminate_date, terminate_before);
  date = call->date;
  cm_get_drs_info_optrw_date(d.deal(), &date, june + 1, call);
  EXPECT_EQ(date, call->date);
}

} // namespace
