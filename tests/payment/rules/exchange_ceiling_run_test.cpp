// An EXCHANGE tranche paid by its own rule section under a SUBJECT TO ceiling, run end to end:
// the MACR exchange tranche X of EXCHMIRROR stands for the ordinary tranches C1 and C2 together.
// Its rule pays it from nowhere, limited by CEILING( BALANCE , BBAL("C1") + BBAL("C2") , "X" ),
// which brings its balance down to theirs. So its principal of each period is the sum of theirs,
// its balance their combined balance, and the exchange check ("#_DO_EXCHANGE_QA", at check
// level 10) finds nothing to report in any period.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/period_watch.h"
#include "deal/input/macros.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

const std::string kDirs = std::string(OCMO_TEST_DATA) + "/payment/rules " +
                          std::string(OCMO_TEST_DATA) + "/payment/rules";

constexpr int32_t kC1 = 1, kC2 = 2, kX = 3;

double field_of(cmop deal, int32_t trno, int32_t per, int32_t field) {
  cm_read_tranche_extended(deal, trno, per, 1.0, 0);
  return deal->store.dskio_rec[field];
}

int keep_message(void *userp, int32_t, char *message, OCMO *, int32_t, int32_t) {
  static_cast<std::vector<std::string> *>(userp)->push_back(message ? message : "");
  return 0; // declined: the run goes on
}

} // namespace

TEST(ExchangeCeilingRun, ExchangePrincipalIsTheSumOfItsOriginals) {
  OpenedDeal d("EXCHMIRROR", kDirs);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  cmop deal = d.deal();
  // The exchange check of every period, its mismatches kept and declined.
  std::vector<std::string> mismatches;
  ASSERT_NE(cm_get_macro_by_name(deal, "#_DO_EXCHANGE_QA", 1), nullptr);
  deal->cmo_lasting::altu->altu_errmsg_fcn = &keep_message;
  deal->cmo_lasting::altu->altu_errmsg_userp = &mismatches;
  deal->errp->errchk_level = 10;
  int32_t periods = 0;
  run_watching_periods(d, 6.0, [&](cmop, int32_t) { ++periods; });
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_TRUE(mismatches.empty()) << mismatches.front();
  ASSERT_GT(periods, 24);
  double paid = 0.0;
  for (int32_t per = 1; per <= periods; ++per) {
    SCOPED_TRACE(per);
    const double originals = field_of(deal, kC1, per, DSKIOFLD_PRINCIPAL) +
                             field_of(deal, kC2, per, DSKIOFLD_PRINCIPAL);
    EXPECT_NEAR(field_of(deal, kX, per, DSKIOFLD_PRINCIPAL), originals, 1e-6);
    const double balances =
        field_of(deal, kC1, per, DSKIOFLD_BALANCE) + field_of(deal, kC2, per, DSKIOFLD_BALANCE);
    EXPECT_NEAR(field_of(deal, kX, per, DSKIOFLD_BALANCE), balances, 1e-6);
    paid += originals;
  }
  EXPECT_NEAR(paid, 5'000'000.0, 1e-3) << "the tranches are paid off";
}
