// The period services a run of the reserve-fund fixture deal stops at while they are not built:
// credit enhancements on collateral groups, roundings covered by a credit, a credit reinvested
// as collections, master-trust additional fees and the collection account's cash-flow
// reinvestment. Each is set on the opened deal, refused with its text, and taken back; the deal
// then runs.
#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/credits.h"
#include "deal/items/group_record.h"
#include "parser/front/expr_prepare.h"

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
      {[](cmop deal, int on) { deal->items.credits[0]->cr_covers_rounding[CMO_PAYWHAT_PRINCIPAL] = on; },
       "Payout of roundings cm_payout_roundings is not supported yet"},
      {[](cmop deal, int on) { deal->items.credits[0]->cr_reinvest_as_collection = on ? -1 : 0; },
       "Credit enhancement reinvested as collection collection_acct_earns_interest1 is not "
       "supported yet"},
      {[](cmop deal, int on) { deal->hdr.cmo_cf_reinv_mode = on ? 5 : 0; },
       "Collection account interest collection_acct_earns_interest1 is not supported yet"},
      {[](cmop deal, int on) {
         cmo_group_fee &fee = deal->v_groups[0]->sect.grp_trustee;
         if (on) {
           fee.addl_amt = cm_pars_expr_str(deal, "25");
         } else {
           free_expr_unlink(fee.addl_amt);
           fee.addl_amt = nullptr;
         }
       },
       "Master-trust additional fees cm_calc_coll_masttrust_addl_fee is not supported yet"},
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
