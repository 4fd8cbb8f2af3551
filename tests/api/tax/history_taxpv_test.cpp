// The tax present values of the update history: a taxable deal opened with two update files
// saves a period record per tranche for each update, and each taxed tranche's record carries
// its present value at the issue yield as the deal stood at that update.
#include <gtest/gtest.h>

#include <string>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"
#include "api/tax/history_taxpv.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "parser/tax/tax_deal_fixture.h"

namespace {

using tax_fixture::TaxDeal;
using tax_fixture::TaxDealOptions;

// A pays no coupon and is valued at a zero yield, so its present value at an update is the
// principal still to come: its balance then. B and C1 are valued at their coupons.
const std::string kRecords =
    "PRICING SPEED PSA 150\n"
    "TAXINFO TRUST REMIC \"T\" COLLATS \"C1\" BONDS REGULAR \"A\"+\"B\" RESIDUAL \"R\"\n"
    "TAXINFO TRANCHE \"A\" ISSUE_YIELD 0 ISSUE_PRICE 5000000 TAXCF_TYPE OID_ALL\n"
    "TAXINFO TRANCHE \"B\" ISSUE_YIELD 5.25 ISSUE_PRICE 3000000\n"
    "TAXINFO TRANCHE \"C1\" ISSUE_YIELD 5.5 ISSUE_PRICE 2000000\n";

std::string update(const char *as_of, const char *factor, const char *dates) {
  return std::string("! TAXDEAL.CDU\n! AS OF ") + as_of + "\n Block 1 \"A\"\n" + factor +
         "   !  Current and previous factors\n" + dates + "     !  Next payment date\n!\n" +
         "CDU VARIANCE 0.0 OK\n";
}

// The updates of February and March 2024 bring A to factors 0.95 and 0.9; the deal is opened
// at 30 March with both, the February one as its history month.
TaxDealOptions with_updates(bool taxable, int32_t settle = 20240330) {
  return {.taxable = taxable,
          .edits = {{"BLOCK 5000000 AT 5 DELAY 24", "BLOCK 5000000 AT 0 DELAY 24"}},
          .updates = {{"2402/taxdeal.cdu", update("02/25/2024", "0.95", "20240225 20240325")},
                      {"2403/taxdeal.cdu", update("03/25/2024", "0.9", "20240325 20240425")}},
          .settle = settle,
          .use_hist = 2};
}

double saved(const TaxDeal &d, const char *tranche, int32_t slot, int32_t field) {
  const trp t = cmo_trancheno_p(d.deal(), d.trno(tranche));
  const size_t at = static_cast<size_t>(slot) * CMO_DSKIO_NFLDS + field;
  return at < t->t_hist_recs.size() ? t->t_hist_recs[at] : -1.0;
}

// The full amount of the tranche at the yield, in the deal opened on its own at the update's
// pay date and run at the pricing speed.
double full_amount_at(const char *tranche, int32_t paydate, double yield) {
  TaxDeal d(kRecords, with_updates(false, paydate));
  EXPECT_NE(d.h, nullptr) << d.open_error();
  if (!d.h) return 0.0;
  double psa[2] = {0.0, 150.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_PSA, 1, psa, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(handle_last_error(d.h), "");
  EXPECT_EQ(ocmo_stats(d.h, d.trno(tranche), 0.0, OCMOPY_YIELD, yield), 0);
  return d.h->ocmot_full_amount;
}

TEST(HistoryTaxpv, EachUpdateKeepsItsPresentValue) {
  TaxDeal d(kRecords, with_updates(true));
  ASSERT_NE(d.h, nullptr) << d.open_error();
  ASSERT_EQ(d.deal()->clock.latest_cdu_date, 20240301) << d.deal()->settle_date;
  ASSERT_EQ(d.deal()->clock.hist_cdu_dates, std::vector<int32_t>{20240201});
  // Slot 0 the February update, slot 1 the latest (March).
  EXPECT_DOUBLE_EQ(saved(d, "A", 0, DSKIOFLD_BALANCE), 4'750'000.0);
  EXPECT_DOUBLE_EQ(saved(d, "A", 1, DSKIOFLD_BALANCE), 4'500'000.0);
  EXPECT_NEAR(saved(d, "A", 0, DSKIOFLD_TAXPV), 4'750'000.0, 1e-4);
  EXPECT_NEAR(saved(d, "A", 1, DSKIOFLD_TAXPV), 4'500'000.0, 1e-4);
  struct Case {
    int32_t slot, paydate;
  } cases[] = {{0, 20240225}, {1, 20240325}};
  for (const Case &c : cases) {
    const double pv = saved(d, "C1", c.slot, DSKIOFLD_TAXPV);
    EXPECT_GT(pv, 0.0) << c.slot;
    EXPECT_NEAR(pv, full_amount_at("C1", c.paydate, 5.5), 1e-6) << c.slot;
  }
  EXPECT_GT(saved(d, "B", 0, DSKIOFLD_TAXPV), saved(d, "B", 1, DSKIOFLD_TAXPV))
      << "B's value grows to its coupon date, the later pay date is nearer";
}

// The taxable run posts each update's value with its history record, before the value the run
// finds for the period it starts from (A: the balance still to come, at every date).
TEST(HistoryTaxpv, TaxableRunShowsTheHistoryValue) {
  TaxDeal d(kRecords, with_updates(true));
  ASSERT_NE(d.h, nullptr) << d.open_error();
  ocmo_cashflows(d.h, 0, OCMOSPDT_PPMDL_PRICING, 0, nullptr, nullptr, nullptr, OCMOCFS_MEMSTORE,
                 nullptr);
  ASSERT_EQ(handle_last_error(d.h), "");
  const trp a = cmo_trancheno_p(d.deal(), d.trno("A"));
  // The February and March updates, then the settlement state on 30 March.
  const double expected[3] = {4'750'000.0, 4'500'000.0, 4'500'000.0};
  for (int32_t k = 0; k < 3; ++k) {
    cm_read_tranche_extended(d.deal(), a->t_trno, a->t_settle_per - 3 + k, 1.0, 0);
    EXPECT_NEAR(d.deal()->store.dskio_rec[DSKIOFLD_TAXPV], expected[k], 1e-4) << k;
  }
}

// A pricing run of the tax deal that fails fails the open with its message.
TEST(HistoryTaxpv, FailedPricingRunFailsTheOpen) {
  const std::string without_speed = kRecords.substr(std::string("PRICING SPEED PSA 150\n").size());
  TaxDeal d(without_speed, with_updates(true));
  EXPECT_EQ(d.h, nullptr);
  EXPECT_TRUE(tax_fixture::contains(d.open_error(), "Can't find pricing speed for pool L1"))
      << d.open_error();
}

// A deal not opened for taxable cash flows saves the records without present values; an entry
// where one taxed tranche already holds a value is left alone, and an emptied one is refilled.
TEST(HistoryTaxpv, FillsOnlyMissingValues) {
  {
    TaxDeal plain(kRecords, with_updates(false));
    ASSERT_NE(plain.h, nullptr) << plain.open_error();
    EXPECT_DOUBLE_EQ(saved(plain, "A", 0, DSKIOFLD_BALANCE), 4'750'000.0);
    EXPECT_EQ(saved(plain, "A", 0, DSKIOFLD_TAXPV), 0.0);
  }
  TaxDeal d(kRecords, with_updates(true));
  ASSERT_NE(d.h, nullptr) << d.open_error();
  const double c1 = saved(d, "C1", 0, DSKIOFLD_TAXPV);
  trp a = cmo_trancheno_p(d.deal(), d.trno("A"));
  trp c = cmo_trancheno_p(d.deal(), d.trno("C1"));
  c->t_hist_recs[DSKIOFLD_TAXPV] = 0.0;
  cm_calc_missing_cdu_taxpv(d.deal(), 20240201, 0);
  EXPECT_EQ(saved(d, "C1", 0, DSKIOFLD_TAXPV), 0.0) << "A's value shows the entry is done";
  a->t_hist_recs[DSKIOFLD_TAXPV] = 0.0;
  for (trp t = d.deal()->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_hist_recs.size() > DSKIOFLD_TAXPV) t->t_hist_recs[DSKIOFLD_TAXPV] = 0.0;
  cm_calc_missing_cdu_taxpv(d.deal(), 20240201, 0);
  EXPECT_NEAR(saved(d, "C1", 0, DSKIOFLD_TAXPV), c1, 1e-6);
  EXPECT_NEAR(saved(d, "A", 0, DSKIOFLD_TAXPV), 4'750'000.0, 1e-4);
}

} // namespace
