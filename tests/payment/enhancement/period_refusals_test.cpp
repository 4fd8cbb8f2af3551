// The period services a run of the reserve-fund fixture deal stops at while they are not built:
// credit enhancements on collateral groups, and the collection account's interest on pool cash
// that waits different numbers of days by pool. Each is set on the opened deal, refused with its
// text, and taken back; the deal then runs.
#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/credits.h"

namespace {

int32_t run(OpenedDeal &d) {
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  return d.h->ocmo_run_stage;
}

TEST(PeriodRefusals, ServicesNotBuiltYetAreNamed) {
  struct Case {
    void (*set)(cmop deal, int on);
    const char *message;
  } cases[] = {
      {[](cmop deal, int on) {
         deal->items.credits[0]->cr_on_types[0] = on ? CMO_ON_COLLAT : CMO_ON_BLOCK;
       },
       "Credit enhancement on collateral groups cm_pay_credit_on_collat is not supported yet"},
      {[](cmop deal, int on) { deal->hdr.cmo_cf_reinv_mode = on ? 6 : 0; },
       "Collection account interest on pool cash held for different days grp_cash_days_v is not "
       "supported yet"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    OpenedDeal d("CREDITRUN");
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    c.set(d.deal(), 1);
    run(d);
    EXPECT_EQ(d.last_error(), c.message);
    c.set(d.deal(), 0);
    EXPECT_EQ(run(d), 4) << d.last_error();
  }
}

} // namespace
