// The driver stages waiting for their parts: a deal without work of the stage's kind passes, a
// deal with it stops with the stage's name.
#include "parser/driver/open_check_stages.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/input/reader_fixture.h"
#include "deal/items/blocks.h"
#include "deal/items/credit_support.h"
#include "parser/driver/stage_cases.h"
#include "parser/tax/tax_services.h"

TEST(OpenCheckStages, PassWithoutWorkAndStopWithIt) {
  block notional{};
  notional.blk_notional = 1;
  expect_stage_cases({
      {"portfolio string decoded", &cm_drive_portfolio_decode, "PORTFOLIO_DECODE",
       [](cmo &d) { d.portfolio = "COMPLETE"; }},
      {"INFO_ONLY deal", &cm_drive_info_only_check, "INFO_ONLY_CHECK",
       [](cmo &d) { d.portfolio = "INFO_ONLY"; }},
      {"notional block", &cm_drive_orig_notional_bals, "ORIG_NOTIONAL_BALS",
       [&](cmo &d) { d.items.cmo_blkp_list = &notional; }},
      {"portfolio string checked", &cm_drive_validate_portfolio, "VALIDATE_PORTFOLIO",
       [](cmo &d) { d.portfolio = "COMPLETE"; }},
      {"credit model", &cm_drive_credit_support_at_parse, "CREDIT_SUPPORT_AT_PARSE",
       [](cmo &d) { d.credit_model.blocks.resize(2); }},
      {"prepayment model 59", &cm_drive_ppmdl_setup_credit, "PPMDL_SETUP_CREDIT",
       [](cmo &d) { d.altu->altu_ppmdl_type = 59; }},
      {"prepayment model 60", &cm_drive_ppmdl_setup_credit, "PPMDL_SETUP_CREDIT",
       [](cmo &d) { d.altu->altu_ppmdl_type = 60; }},
  });
}

// A child deal never sets the prepayment models' credit up, and a taxable run checks the tax
// information of the top deal only.
TEST(OpenCheckStages, ChildDealsPassTheTopDealSteps) {
  ReaderDeal top, child;
  cmo_altu_settings altu;
  altu.altu_ppmdl_type = 59;
  altu.altu_run_taxable_cf = 1;
  child.deal.parent = &top.deal;
  child.deal.altu = &altu;
  EXPECT_EQ(child.land([&] {
    cm_drive_ppmdl_setup_credit(&child.deal);
    cm_drive_validate_taxinfo(&child.deal);
  }), 0) << child.msg();
  child.deal.altu = nullptr;
  child.deal.parent = nullptr;
}

// The tax information of a top deal opened for taxable cash flows goes to the validation the
// interface layer installs; without one the stage names what is missing.
TEST(OpenCheckStages, TaxableTopDealRunsTheInstalledValidation) {
  static int validated = 0;
  for (bool taxable : {false, true}) {
    ReaderDeal r;
    cmo_altu_settings altu;
    altu.altu_run_taxable_cf = taxable ? 1 : 0;
    r.deal.altu = &altu;
    EXPECT_EQ(r.land([&] { cm_drive_validate_taxinfo(&r.deal); }) != 0, taxable);
    if (taxable) {
      EXPECT_EQ(r.msg().find("Tax validation cm_validate_taxinfo is not supported yet"), 0u)
          << r.msg();
    }
    validated = 0;
    cm_install_tax_validation([](cmop, int32_t) { ++validated; });
    EXPECT_EQ(r.land([&] { cm_drive_validate_taxinfo(&r.deal); }), 0);
    EXPECT_EQ(validated, taxable ? 1 : 0);
    cm_install_tax_validation(nullptr);
    r.deal.altu = nullptr;
  }
}
