// The walk over the pools a model serves and the model loan records it builds: cash pools and
// pools standing for child deals are passed over, positions count from 1 in list order, every
// pool gets its prepay start date and its loan type, and a second set-up reuses the record.
#include <gtest/gtest.h>

#include <vector>

#include "collateral/prepaymodels/pool_walk.h"
#include "deal/items/pools.h"
#include "model_deal.h"

namespace {

std::vector<std::pair<const pool *, int32_t>> g_visits;

void record_visit(OCMO *, const char *, pool *p, int32_t position, int32_t, int32_t) {
  g_visits.emplace_back(p, position);
}

TEST(PrepayModelPools, WalkSkipsCashAndChildPoolsAndNumbersTheOthers) {
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  pool *l1 = d.deal()->run.pools;
  ASSERT_NE(l1, nullptr);
  pool *l2 = l1->pi_next;
  ASSERT_NE(l2, nullptr);
  g_visits.clear();
  EXPECT_EQ(ppmdl_count_npools(d.h, record_visit), 2);
  EXPECT_EQ(g_visits, (std::vector<std::pair<const pool *, int32_t>>{{l1, 1}, {l2, 2}}));
  EXPECT_EQ(ppmdl_count_npools(d.h, nullptr), 2) << "without a step the walk only counts";

  struct Case {
    const char *what;
    void (*mark)(pool &);
    void (*unmark)(pool &);
  } cases[] = {
      {"cash pool", [](pool &p) { p.pi_category = CMO_POOL_CAT_CASH; },
       [](pool &p) { p.pi_category = CMO_POOL_CAT_POOL; }},
      {"child deal", [](pool &p) { p.pi_cmop = reinterpret_cast<cmo *>(&p); },
       [](pool &p) { p.pi_cmop = nullptr; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int8_t category = l1->pi_category;
    c.mark(*l1);
    g_visits.clear();
    EXPECT_EQ(ppmdl_count_npools(d.h, record_visit), 1);
    EXPECT_EQ(g_visits, (std::vector<std::pair<const pool *, int32_t>>{{l2, 1}}));
    c.unmark(*l1);
    l1->pi_category = category;
  }
}

TEST(PrepayModelPools, LoanSetupRecordsStartDateAndTypeAndIsReused) {
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  pool *l1 = d.deal()->run.pools;
  ppmdl_count_npools(d.h, ppmdl_3rd_party_loan_setup);
  ppmdl_loan *loan = ppmdl_loan_of(*d.record(), l1);
  ASSERT_NE(loan, nullptr);
  // PLAINRUN is read without update files: it stands at its deal date.
  const long date = d.h->ocmo_deal_date;
  EXPECT_EQ(loan->prepay_start_year, date / 10000);
  EXPECT_EQ(loan->prepay_start_month, date / 100 % 100);
  EXPECT_EQ(loan->loan_type, 0) << "a fixed-rate pool";
  EXPECT_EQ(loan->loan_class, 0);
  EXPECT_EQ(loan->term_class, 30);
  loan->cc_spread = 2.5;
  ppmdl_count_npools(d.h, ppmdl_3rd_party_loan_setup);
  EXPECT_EQ(ppmdl_loan_of(*d.record(), l1), loan) << "the record is refreshed, not made again";
  EXPECT_EQ(loan->cc_spread, 2.5) << "the base case's spread stays";
}

TEST(PrepayModelPools, EverTrueArmNeedsAStepWithAnIndex) {
  pool p{};
  EXPECT_EQ(ppmdl_is_ever_true_arm(&p), 0);
  pi_arm first{}, second{};
  first.piarm_index_code = -999;
  first.piarm_next = &second;
  second.piarm_index_code = -1;
  p.pi_armp = &first;
  EXPECT_EQ(ppmdl_is_ever_true_arm(&p), 0) << "no step has an index";
  second.piarm_index_code = 5;
  EXPECT_EQ(ppmdl_is_ever_true_arm(&p), 1);
}

} // namespace
