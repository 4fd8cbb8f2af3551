// The additional servicing fee of a pool: the loan's own MASTER_SERV and TRUSTEE rates, and its
// group's master servicing and trustee fee rates, each only when the deal has a fee record of
// that kind.
#include "parser/collateral/pool_cash_services.h"

#include <gtest/gtest.h>

#include "collateral/conversion/collateral_services.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/keyword_line_fixture.h"

namespace {

TEST(PoolCashServices, AdditionalServicingFee) {
  struct Case {
    double loan_master, loan_trustee;       // the loan's MASTER_SERV and TRUSTEE
    bool deal_master, deal_trustee;         // the deal read MASTER_SERVICE_FEE, TRUSTEE_FEE
    double group_master, group_trustee;     // the group's rates (0: the group has none)
    double expected;
    const char *why;
  } cases[] = {
      {0.0, 0.0, false, false, 0.0, 0.0, 0.0, "no fee anywhere"},
      {0.125, 0.0625, false, false, 0.0, 0.0, 0.1875, "the loan's own fees"},
      {0.0, 0.0, true, false, 0.2, 0.03, 0.2, "the group's master fee with the deal's record"},
      {0.0, 0.0, false, true, 0.2, 0.03, 0.03, "the group's trustee fee with the deal's record"},
      {0.0, 0.0, false, false, 0.2, 0.03, 0.0, "group rates without the deal's records"},
      {0.01, 0.0, true, true, 0.2, 0.03, 0.24, "all of them add up"},
  };
  cm_install_collateral_services();
  for (const Case &c : cases) {
    KeywordLine l("");
    if (c.loan_master != 0.0 || c.loan_trustee != 0.0) {
      cmpiserv *s = cm_malloc_piservp(&l.deal, l.pip);
      s->cmpiserv_master_serv = c.loan_master;
      s->cmpiserv_trustee = c.loan_trustee;
    }
    l.deal.sect.cmo_has_master_serv_fee = c.deal_master;
    l.deal.sect.cmo_has_trustee_fee = c.deal_trustee;
    group *g = cm_group_at(&l.deal, 0);
    ASSERT_NE(g, nullptr);
    g->sect.grp_master_serv = {c.group_master != 0.0, c.group_master, nullptr, 0.0};
    g->sect.grp_trustee = {c.group_trustee != 0.0, c.group_trustee, nullptr, 0.0};
    EXPECT_DOUBLE_EQ(cm_addl_serv_fee(&l.deal, l.pip), c.expected) << c.why;
  }
}

} // namespace
