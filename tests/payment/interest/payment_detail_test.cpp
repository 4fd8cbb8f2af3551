// The payment detail of the statistics block: a history period that update files reported as
// paid in two payments gets one record per payment in date order, with the change of the
// period's cumulative amounts, their sum and the balance after each; a period paid once keeps
// none; the records are reused by the next build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payment/interest/payment_detail.h"
#include "payment/interest/utilmb_fixture.h"
#include "support/taking_trap.h"

namespace {

// The bond's period 2 (750 to 500: 250 of principal and 7.5 of interest) was reported in two
// payments: 100 of principal and 3 of interest on 20240210, the rest on 20240225. The run starts
// at period 3, so periods 1 and 2 are history.
struct ReportedDeal : UtilDeal {
  std::vector<cmo_hist_reported> store = std::vector<cmo_hist_reported>(5);
  cmo_hist_reported earlier;

  ReportedDeal() {
    deal.clock.startper = 3;
    for (cmo_hist_reported &e : store) {
      std::fill(std::begin(e.vals), std::end(e.vals), CMO_NOT_REPORTED);
      e.pmt_date = 0.0;
    }
    store[2].vals[0] = 7.5;
    store[2].vals[1] = 250.0;
    store[2].pmt_date = 20240225;
    earlier = store[2];
    earlier.vals[0] = 3.0;
    earlier.vals[1] = 100.0;
    earlier.pmt_date = 20240210;
    store[2].prev = &earlier;
    tranches[1].t_hist_vreported = store.data();
    tranches[1].t_nhist_vreported = static_cast<int32_t>(store.size());
  }
  const ocmotpmt *detail(int32_t k) const { return deal.stats.util_pmtinfo.at(k); }
};

struct Entry {
  int32_t code;
  double amount;
};

void expect_record(const ocmotpmt *r, int32_t date, std::vector<Entry> entries, const char *why) {
  ASSERT_NE(r, nullptr) << why;
  EXPECT_EQ(r->date, date) << why;
  ASSERT_EQ(r->count, static_cast<int32_t>(entries.size())) << why;
  for (int32_t i = 0; i < r->count; ++i) {
    EXPECT_EQ(r->codes[i], entries[i].code) << why << ", entry " << i;
    EXPECT_DOUBLE_EQ(r->amounts[i], entries[i].amount) << why << ", entry " << i;
  }
}

TEST(PaymentDetail, TwoReportedPaymentsInDateOrder) {
  struct Case {
    double face;
    double share; // of the tranche the face stands for
    const char *why;
  } cases[] = {{0.0, 1.0, "the whole tranche"}, {250000.0, 0.25, "a quarter of it"}};
  for (const Case &c : cases) {
    ReportedDeal d;
    ASSERT_NE(d.make(1, c.face), nullptr) << c.why;
    EXPECT_EQ(d.detail(1), nullptr) << c.why << ": period 1 was paid once";
    const ocmotpmt *first = d.detail(2);
    // The balance after the first payment is the period's end balance before the second's
    // principal: 500 + 150 at the holding's share.
    expect_record(first, 20240210,
                  {{CMO_PMTINFO_INTEREST, 3.0 * c.share},
                   {CMO_PMTINFO_PRINCIPAL, 100.0 * c.share},
                   {CMO_PMTINFO_PRIN_AND_INT, 103.0 * c.share},
                   {CMO_PMTINFO_BALANCE_AFTER, 650.0 * c.share}},
                  c.why);
    ASSERT_NE(first, nullptr);
    expect_record(first->next, 20240225,
                  {{CMO_PMTINFO_INTEREST, 4.5 * c.share},
                   {CMO_PMTINFO_PRINCIPAL, 150.0 * c.share},
                   {CMO_PMTINFO_PRIN_AND_INT, 154.5 * c.share}},
                  c.why);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next, nullptr) << c.why;
    EXPECT_EQ(d.detail(3), nullptr) << c.why << ": a period of the run";
  }
}

// The reported store is kept by deal period, as the update readers fill it (each update at the
// period of its date): period 2 reads entry 2 however many history months are kept (counted from
// the first history month it would be entry 4 of this store, which holds nothing). The class
// present-value sub-run carries no detail.
TEST(PaymentDetail, ReportedEntryOfThePeriodItself) {
  struct Case {
    int32_t hist_months;
    uint8_t class_pv_mode;
    bool detail;
    const char *why;
  } cases[] = {
      {0, 0, true, "no history months"},
      {2, 0, true, "two history months: still entry 2"},
      {0, CMO_UTILMB_CLASS_PV_MODE, false, "class present values: no detail"},
  };
  for (const Case &c : cases) {
    ReportedDeal d;
    d.deal.clock.cdu_hist_months = c.hist_months;
    d.deal.run.class_pv_mode = c.class_pv_mode;
    ASSERT_NE(d.make(1), nullptr) << c.why;
    const ocmotpmt *r = d.deal.stats.util_pmtinfo.size() > 2 ? d.detail(2) : nullptr;
    EXPECT_EQ(r != nullptr, c.detail) << c.why;
    if (r) {
      EXPECT_EQ(r->date, 20240210) << c.why;
    }
  }
}

TEST(PaymentDetail, RecordsAreReusedByTheNextBuild) {
  ReportedDeal d;
  ASSERT_NE(d.make(1), nullptr);
  const size_t made = d.deal.stats.ocmotpmt_store.size();
  EXPECT_EQ(made, 2u);
  for (int i = 0; i < 3; ++i) ASSERT_NE(d.make(1), nullptr);
  EXPECT_EQ(d.deal.stats.ocmotpmt_store.size(), made);
  expect_record(d.detail(2)->next, 20240225,
                {{CMO_PMTINFO_INTEREST, 4.5},
                 {CMO_PMTINFO_PRINCIPAL, 150.0},
                 {CMO_PMTINFO_PRIN_AND_INT, 154.5}},
                "a reused record holds only its new entries");
}

TEST(PaymentDetail, ARunWithoutChainedPaymentsKeepsNoDetail) {
  ReportedDeal d;
  d.store[2].prev = nullptr;
  ASSERT_NE(d.make(1), nullptr);
  EXPECT_EQ(d.deal.stats.pmtinfo_present, 0);
  EXPECT_TRUE(d.deal.stats.ocmotpmt_store.empty());
}

TEST(PaymentDetail, BlocksReducedDifferentlyRefuseTrancheLevelReports) {
  ReportedDeal d;
  d.tranches[1].t_pbbr_kind = 2;
  TakingTrap trap(&d.deal);
  EXPECT_EQ(d.make(1), nullptr);
  ASSERT_FALSE(trap.messages.empty());
  EXPECT_NE(trap.messages.front().find("tranche A, blocks have different ORIGBAL_REDUCED_TO "
                                       "structure, CDU can't have tranche level reported info"),
            std::string::npos)
      << trap.messages.front();
}

// A reduction of the original balance that took effect on a date of its own is a payment of its
// own beside the period's payments, in date order; one without an EFFECT date is paid with the
// period's payment. The period's record pays 250 and 7.5 and ends at 500 on 20240225.
TEST(PaymentDetail, AReductionOnADateOfItsOwn) {
  struct Record {
    int32_t date;
    std::vector<Entry> entries;
  };
  struct Case {
    bool reported;          // the update reported the period's payment (on 20240225)
    int32_t adjustment_date;
    std::vector<Record> expected; // empty: no detail
    const char *why;
  } cases[] = {
      {true, 20240228,
       {{20240225, {{CMO_PMTINFO_INTEREST, 7.5}, {CMO_PMTINFO_PRINCIPAL, 250.0},
                    {CMO_PMTINFO_PRIN_AND_INT, 257.5}}},
        {20240228, {{CMO_PMTINFO_PRINCIPAL, 40.0}}}},
       "reported once, reduced after the payment"},
      {false, 20240210,
       {{20240210, {{CMO_PMTINFO_PRINCIPAL, 40.0}}},
        {20240225, {{CMO_PMTINFO_PRINCIPAL, 210.0}, {CMO_PMTINFO_PRIN_AND_INT, 217.5}}}},
       "nothing reported, reduced before the period's date: the rest is the regular payment"},
      {false, 20240228,
       {{20240225, {{CMO_PMTINFO_PRINCIPAL, 210.0}, {CMO_PMTINFO_PRIN_AND_INT, 217.5}}},
        {20240228, {{CMO_PMTINFO_PRINCIPAL, 40.0}}}},
       "nothing reported, reduced after the period's date"},
      {false, 20240225, {}, "no EFFECT date: paid with the period's payment"},
  };
  for (const Case &c : cases) {
    ReportedDeal d;
    d.store[2].prev = nullptr;
    if (!c.reported) std::fill(std::begin(d.store[2].vals), std::end(d.store[2].vals), CMO_NOT_REPORTED);
    d.deal.stats.stats_vpaydates = {20231230, 20240125, 20240225, 20240325};
    double rec[CMO_DSKIO_NFLDS] = {};
    rec[DSKIOFLD_PRINCIPAL] = 250.0;
    rec[DSKIOFLD_INTEREST] = 7.5;
    rec[DSKIOFLD_BALANCE] = 500.0;
    ASSERT_TRUE(cm_setup_util_vaddl_pmt_info(&d.deal, &d.tranches[1], 2, 2, rec, 1.0, 1.0, 0, 40.0,
                                             c.adjustment_date))
        << c.why;
    const std::vector<ocmotpmtp> &lists = d.deal.stats.util_pmtinfo;
    const ocmotpmt *r = lists.size() > 2 ? lists[2] : nullptr;
    for (const Record &e : c.expected) {
      expect_record(r, e.date, e.entries, c.why);
      if (!r) break;
      r = r->next;
    }
    EXPECT_EQ(r, nullptr) << c.why << ": no more records";
  }
}

// Reported amounts are given at the update's reduced original balance; the records stand at the
// applied one. The factor divides by the ratio of the update's entry (the one before it when the
// reduction comes after the payment) and multiplies by the applied entry's ratio; a whole-tranche
// request takes the reported amounts as they are.
TEST(PaymentDetail, ReportedAmountsTakeTheScaleOfTheRecords) {
  struct Case {
    bool has_cdu;
    int32_t timing;
    int32_t flags;
    double factor;
    const char *why;
  } cases[] = {
      {true, 0, 0, 0.8 / 0.9, "update entry 0.9, applied 0.8"},
      {true, 1, 0, 0.8 / 0.7, "after the payment: the entry before it, 0.7"},
      {false, 0, 0, 0.8, "no update entry: the applied ratio alone"},
      {true, 0, CMO_UTILMB_WHOLE, 1.0, "a whole-tranche request"},
  };
  for (const Case &c : cases) {
    ReportedDeal d;
    pbbr cdu, prev, applied;
    cdu.pbbr_ratio = 0.9;
    cdu.pbbr_timing = c.timing;
    prev.pbbr_ratio = 0.7;
    applied.pbbr_ratio = 0.8;
    applied.pbbr_balance = 800.0;
    block b;
    b.b_pbbr_cdu = c.has_cdu ? &cdu : nullptr;
    b.b_pbbr_cdu_prev = &prev;
    b.b_pbbr_applied = &applied;
    trblk link;
    link.blk = &b;
    d.tranches[1].t_blocks = &link;
    d.tranches[1].t_pbbr_kind = 1;
    d.deal.stats.stats_vpaydates = {20231230, 20240125, 20240225, 20240325};
    double rec[CMO_DSKIO_NFLDS] = {};
    rec[DSKIOFLD_BALANCE] = 500.0;
    EXPECT_TRUE(cm_setup_util_vaddl_pmt_info(&d.deal, &d.tranches[1], 2, 2, rec, 1.0, 1.0,
                                             c.flags, 0.0, 20240225))
        << c.why;
    const ocmotpmt *first = d.deal.stats.util_pmtinfo.at(2);
    expect_record(first, 20240210,
                  {{CMO_PMTINFO_INTEREST, 3.0 * c.factor},
                   {CMO_PMTINFO_PRINCIPAL, 100.0 * c.factor},
                   {CMO_PMTINFO_PRIN_AND_INT, 103.0 * c.factor},
                   {CMO_PMTINFO_BALANCE_AFTER, 650.0 * c.factor}},
                  c.why);
    d.tranches[1].t_blocks = nullptr;
  }
}

} // namespace
