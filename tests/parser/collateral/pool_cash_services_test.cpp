// The additional servicing fee of a pool: the loan's own MASTER_SERV and TRUSTEE rates, and its
// group's master servicing and trustee fee rates, each only when the deal has a fee record of
// that kind. The days a pool's cash is reinvested, counted by the collateral runs from the
// deal's CASHFLOW REINVESTMENT setting.
#include "parser/collateral/pool_cash_services.h"

#include <gtest/gtest.h>

#include <string>

#include "api/handle/open_fixture.h"
#include "collateral/conversion/collateral_services.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_side_records.h"
#include "deal/runstate/collat_run_fields.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "support/temp_dir.h"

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

// The setting reaches the collateral runs, whose count answers: nothing while reinvestment is
// off or was never switched on, else CF_REINV_NDAYS, else the bond-value reinvestment days when
// they apply to the pool's agency. The count is the same from the pool's own cash day and from a
// pay day given.
TEST(PoolCashServices, ReinvestmentDays) {
  struct Case {
    int8_t mode;           // CASHFLOW REINVESTMENT setting; 0 never given
    int32_t ndays_stored;  // CF_REINV_NDAYS n stored as n + 1; 0 unset
    int32_t bv_days;       // bond-value reinvestment days; -1 unset
    int32_t bv_agency;     // the agency they apply to; -1 every agency
    int32_t expected;
    const char *why;
  } cases[] = {
      {0, 9, 14, -1, 0, "never switched on"},
      {1, 9, 14, -1, 0, "switched off"},
      {5, 9, -1, -1, 8, "CF_REINV_NDAYS 8"},
      {5, 9, 14, -1, 8, "CF_REINV_NDAYS before the bond-value days"},
      {5, 0, 14, -1, 14, "bond-value days of every agency"},
      {6, 0, 14, CMO_AGENCY_FNMA, 14, "bond-value days of the pool's agency"},
  };
  cm_install_collateral_services();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    KeywordLine l("");
    l.pip->pi_agency = CMO_AGENCY_FNMA;
    if (c.mode) cm_set_cf_reinv_mode(&l.deal, c.mode);
    EXPECT_EQ(l.deal.hdr.cmo_cf_reinv_mode, c.mode);
    EXPECT_EQ(cm_collat_run(&l.deal).reinv_state, c.mode ? c.mode : 1) << "the runs' state";
    cm_collat_run(&l.deal).cf_reinv_ndays = c.ndays_stored;
    l.deal.bv.reinv_days = c.bv_days;
    l.deal.bv.reinv_agency = c.bv_agency;
    EXPECT_EQ(cm_pool_ndays_reinv_pool1(&l.deal, l.pip), c.expected);
    EXPECT_EQ(cm_pool_ndays_reinv_from_day(&l.deal, l.pip, 15, 0), c.expected);
  }
}

// A pool without a child deal and without a setting that fixes its days counts them from its pay
// dates at issue. The deal pays on the 25th; the collateral pays on the 18th of the month before
// (its month offset 1), so at the issue update file of 2024-01 the deal pays on 2024-01-25 and
// the collateral on 2023-12-18: b = 37 days of 30/360. With the loan's pay day pd, a = 18 - pd
// (plus 30 when negative) and c = cash day - pd, plus 30 for issuer family 1 (FHLMC), plus 30
// more when still negative; the days are a + b - c, never negative.
TEST(PoolCashServices, ReinvestmentDaysFromThePayDates) {
  struct Case {
    int32_t pay_day;   // the loan's pay day; 0 none (day 1)
    int32_t cash_day;
    int32_t family;    // the deal's issuer family
    int32_t expected;
    const char *why;
  } cases[] = {
      {0, 20, 0, 35, "a = 17, c = 19"},
      {0, 20, 1, 5, "FHLMC family: c = 49"},
      {20, 15, 0, 40, "a = -2 + 30 = 28, c = -5 + 30 = 25"},
      {20, 15, 1, 40, "the family's month makes c = 25, no second month"},
      {20, 10, 1, 45, "c = -10 + 30 = 20 is not negative"},
      {0, 30, 1, 0, "17 + 37 - 59 = -5 counts as none"},
  };
  cm_install_collateral_services();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    KeywordLine l("");
    cmop deal = &l.deal;
    cm_set_cf_reinv_mode(deal, 5);
    cmo_collat_run &run = cm_collat_run(deal);
    run.cf_reinv_ndays = 0;
    deal->hdr.agency_series = static_cast<uint8_t>(c.family);
    deal->bv.reinv_days = -1;
    deal->deal_payday = 25;
    deal->clock.curper_anchor_date = 0;
    deal->clock.dci.dci_cdu_deal_offset = 0;
    deal->clock.coll_payday = 18;
    deal->clock.coll_month_offset = 1;
    deal->clock.issue_cdu_date = 20240101;
    l.pip->pi_cmop = nullptr;
    if (c.pay_day) cm_pars_make_loanattrp(deal, l.pip)->la_payday = c.pay_day;
    EXPECT_EQ(cm_pool_ndays_reinv_from_day(deal, l.pip, c.cash_day, 0), c.expected);
  }
}

// An opened deal's pool lines without REINV_DAYS take the days the collateral runs count from
// the deal's settings; a line's own REINV_DAYS stays.
TEST(PoolCashServices, OpenedPoolsTakeTheirReinvestmentDays) {
  struct Case {
    const char *why, *settings;
    int32_t counted; // the first pool's days; the second gives 12 of its own
  } cases[] = {
      {"CF_REINV_NDAYS 10",
       "DEFINE SETTINGS CASHFLOW_REINVESTMENT_ALLOWED YES\nDEFINE SETTINGS CF_REINV_NDAYS 10\n", 10},
      {"reinvestment switched off", "DEFINE SETTINGS CASHFLOW_REINVESTMENT_ALLOWED NO\n", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    OpenSlots slots;
    TempDir dir{"reinv_days_open"};
    QuietSettings q;
    dir.put("reinvp.cdi", std::string("! REINVP.CDI REVISED 20240101 #CMOVER_3.4E\n"
                                      "! Settlement date: 20240130\n") +
                              c.settings +
                              "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240225\n"
                              "TRANCHE \"A\" SEN_SEQ\n"
                              "BLOCK 10000000 AT 5 DELAY 24 NEXT 20240225\n"
                              "GROUP 0\n"
                              "COLLATERAL\n"
                              "GNMA 20240101 1 0\n"
                              "M L1 FNMA 00 6.5 1 6000000 0.25 0.25 360 360\n"
                              "M L2 FNMA 00 6.0 1 4000000 0.25 0.25 300 300 REINV_DAYS 12\n"
                              "PAYMENT_RULES\n---- PRINCIPAL\nPAY: SEQUENTIAL ( \"A\" )\n");
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    OCMO *h = ocmo_deal(&q, dirs.c_str(), "REINVP", 0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(h, nullptr) << (q.ocmomisc_err_msg1 ? q.ocmomisc_err_msg1 : "");
    const pool *first = h->ocmo_cmop->run.pools;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->pi_next, nullptr);
    EXPECT_EQ(first->pi_reinv_days, c.counted);
    EXPECT_EQ(first->pi_next->pi_reinv_days, 12);
    ocmo_free(&h);
  }
}

} // namespace
