// The statistics parameter record: the head made, cleaned and appended to, and filled from the
// statistics block (stream, vectors borrowed by the head and copied by appended records, vector
// sizes, index-value nodes). What the calendar method's fill pass stores in the record is tested
// with the pass; a report it might raise is taken by a trap so that the fill's own work can be
// read.
#include <gtest/gtest.h>

#include <vector>

#include "analytics/stats/statsparam_fill.h"
#include "analytics/stats_fixture.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/index_subnames.h"
#include "support/taking_trap.h"

namespace {

// The stream: 36 level payments at 6 %.
struct FillDeal : StatsDeal {
  FillDeal() { level_stream(36, 6.0); }
  ocmot_statsparam *fill(int32_t append = 0) {
    TakingTrap trap(&deal);
    ocmot_statsparam *rec = cm_fill_statsparam(&deal, &util, append);
    fill_reports = trap.messages;
    return rec;
  }
  std::vector<std::string> fill_reports;
};

// Entries of each per-period vector: the stream, 12 extra periods and entry 0.
constexpr size_t kVectorSize = 36 + 12 + 1;

TEST(StatsparamFill, FillsTheStreamFromTheBlock) {
  FillDeal d;
  ocmot_statsparam *rec = d.fill();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec, d.deal.stats.statsparamp.get()) << "the deal's own head";
  EXPECT_EQ(rec->sp_start_date, 20240101);
  EXPECT_EQ(rec->sp_settle_date, 20240101);
  EXPECT_EQ(rec->sp_nper, 36);
  EXPECT_EQ(rec->sp_vcashflow, d.util.mb_vcashflow) << "borrowed from the block";
  EXPECT_EQ(rec->sp_vprincipal, d.util.mb_vprincipal);
  EXPECT_EQ(rec->sp_index_lag, 0) << "a fixed-rate tranche";
  EXPECT_EQ(rec->sp_vdates.size(), kVectorSize);
  EXPECT_EQ(rec->sp_vreset_dates.size(), kVectorSize);
  EXPECT_TRUE(rec->sp_vdaycount.empty()) << "one day count for the whole stream";
  EXPECT_EQ(rec->sp_index_list, nullptr) << "no index of the deal has history";
  EXPECT_TRUE(d.fill_reports.empty()) << d.fill_reports.front();
}

TEST(StatsparamFill, NoBlockOnlyPreparesTheHeadThatALaterFillUses) {
  FillDeal d;
  ocmot_statsparam *head = cm_fill_statsparam(&d.deal, nullptr, 0);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->sp_nper, 0);
  EXPECT_TRUE(head->sp_vdates.empty());
  EXPECT_EQ(d.fill(), head);
  EXPECT_EQ(head->sp_nper, 36);
}

TEST(StatsparamFill, AppendGrowsTheChainAndACleanFillDropsIt) {
  FillDeal d;
  ocmot_statsparam *head = d.fill();
  head->sp_method = 3;
  head->sp_freq = 2;
  head->sp_work_n = 5;
  head->sp_override = head;
  ocmot_statsparam *second = d.fill(1);
  ocmot_statsparam *third = d.fill(1);
  ASSERT_EQ(head->sp_next.get(), second);
  ASSERT_EQ(second->sp_next.get(), third);
  for (const ocmot_statsparam *r : {second, third}) {
    ASSERT_NE(r->sp_days_till_nxtpayp, nullptr);
    EXPECT_EQ(*r->sp_days_till_nxtpayp, 0);
    EXPECT_EQ(r->sp_nper, 36);
  }
  EXPECT_EQ(head->sp_vdates.size(), kVectorSize) << "an append leaves the head as it was";

  // A fill without append cleans the head: the chain and the head's work count go, the
  // head-only settings stay, the override is dropped.
  EXPECT_EQ(cm_fill_statsparam(&d.deal, nullptr, 0), head);
  EXPECT_EQ(head->sp_next, nullptr);
  EXPECT_TRUE(head->sp_vdates.empty());
  EXPECT_EQ(head->sp_nper, 0);
  EXPECT_EQ(head->sp_work_n, 0);
  EXPECT_EQ(head->sp_method, 3);
  EXPECT_EQ(head->sp_freq, 2);
  EXPECT_EQ(head->sp_override, nullptr);
}

// An appended record keeps its stream after the block moves on to the next one and its vectors
// are gone; the head still reads the block.
TEST(StatsparamFill, AppendedRecordsOwnTheirStream) {
  FillDeal d;
  ocmot_statsparam *head = d.fill();
  EXPECT_EQ(head->sp_vcashflow, d.util.mb_vcashflow);
  const std::vector<double> first_flows = d.cashflow, first_principal = d.principal;
  ocmot_statsparam *appended = d.fill(1);
  d.level_stream(24, 9.0);
  const std::vector<double> later_flows = d.cashflow;
  ocmot_statsparam *later = d.fill(1);
  d.cashflow.assign(d.cashflow.size(), -1.0);
  d.principal.assign(d.principal.size(), -1.0);
  d.util.mb_vcashflow = d.util.mb_vprincipal = nullptr;
  struct Case {
    const ocmot_statsparam *rec;
    const std::vector<double> &flows;
    const char *why;
  } cases[] = {{appended, first_flows, "36 periods at 6 %"}, {later, later_flows, "24 at 9 %"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_NE(c.rec->sp_vcashflow, nullptr);
    ASSERT_EQ(c.rec->sp_own_vcashflow.size(), c.flows.size()) << "the block's whole vector";
    for (size_t i = 0; i < c.flows.size(); ++i) EXPECT_EQ(c.rec->sp_vcashflow[i], c.flows[i]) << i;
  }
  for (size_t i = 0; i < first_principal.size(); ++i)
    EXPECT_EQ(appended->sp_vprincipal[i], first_principal[i]) << i;
}

TEST(StatsparamFill, OneNodePerIndexWithHistoryThenTheTranchesOwn) {
  struct Case {
    std::vector<bool> history; // by index number
    std::vector<int32_t> nodes;
    const char *why;
  } cases[] = {
      {{false, true, false, true},
       {1, 3, CMO_IV_OWN_INDEX, CMO_IV_INDEX_FLOOR},
       "two with history"},
      {{false, false}, {}, "none with history: not even the tranche's own nodes"},
  };
  for (const Case &c : cases) {
    FillDeal d;
    cmihist sub{};
    std::vector<cmo_vindex_info> infos(c.history.size());
    std::vector<cmo_vindex_info *> table;
    for (size_t k = 0; k < infos.size(); ++k) {
      if (c.history[k]) infos[k].use.cmi_histp = &sub;
      table.push_back(&infos[k]);
    }
    d.deal.vindex_info = table.data();
    d.deal.cmo_nindex_info = static_cast<int32_t>(table.size()) - 1;
    ocmot_statsparam *rec = d.fill();
    std::vector<int32_t> got;
    for (const ocmot_index_values *v = rec->sp_index_list.get(); v; v = v->iv_next.get()) {
      got.push_back(v->iv_index);
      EXPECT_EQ(v->iv_n, 37) << c.why;
      EXPECT_EQ(v->iv_values.size(), kVectorSize) << c.why;
    }
    EXPECT_EQ(got, c.nodes) << c.why;
    // An appended record carries no nodes of its own.
    EXPECT_EQ(d.fill(1)->sp_index_list, nullptr) << c.why;
    d.deal.vindex_info = nullptr;
  }
}

} // namespace
