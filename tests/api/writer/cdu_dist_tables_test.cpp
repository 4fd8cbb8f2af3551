// The distribution tables' pieces that the round trips through the update reader
// (cdu_writer_test: TrancheDistributionsComeBack, DistributionTablesFollowTheTrancheList) do not
// reach: the table of each tranche kind, and each table's header for the short and the full
// column sets, whose columns must line up one for one with the rows the row writer prints.
#include "api/writer/cdu_dist_tables.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "api/writer/cdu_dist_rows.h"

namespace {

constexpr int32_t kPrivate = 1;
constexpr int32_t kWholeLoan = 2;

TEST(CduDistTables, TableOfEachKind) {
  const cdu_dist_table expected[] = {
      CMO_WCDU_TABLE_TRANCHE,    CMO_WCDU_TABLE_TRANCHE, CMO_WCDU_TABLE_TRANCHE, // 0 1 2
      CMO_WCDU_TABLE_TRANCHE,    CMO_WCDU_TABLE_COLLATERAL,                      // 3 4
      CMO_WCDU_TABLE_CREDIT,     CMO_WCDU_TABLE_CREDIT,  CMO_WCDU_TABLE_CREDIT,  // 5 6 7
      CMO_WCDU_TABLE_NONE,       CMO_WCDU_TABLE_TRANCHE, CMO_WCDU_TABLE_EXPENSE, // 8 9 10
      CMO_WCDU_TABLE_NONE,       CMO_WCDU_TABLE_HEDGE,   CMO_WCDU_TABLE_HEDGE,   // 11 12 13
      CMO_WCDU_TABLE_NONE,       CMO_WCDU_TABLE_TRANCHE, CMO_WCDU_TABLE_NONE,    // 14 15 16
  };
  for (int32_t kind = 0; kind < static_cast<int32_t>(std::size(expected)); ++kind)
    EXPECT_EQ(cm_wcdu_dist_table_of_kind(kind), expected[kind]) << "kind " << kind;
  EXPECT_EQ(cm_wcdu_dist_table_of_kind(100), CMO_WCDU_TABLE_NONE) << "gross collateral kinds";
}

// The words of a line.
std::vector<std::string> words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> v;
  for (std::string w; in >> w;) v.push_back(w);
  return v;
}

// Each header: its title line, its first columns, and as many columns as the row of a kind of
// the table has values, each column ending where the row's value ends.
TEST(CduDistTables, HeadersLineUpWithTheRows) {
  struct Case {
    cdu_dist_table table;
    int32_t kind, category;
    bool couponcap;
    const char *title;
    std::vector<std::string> first_columns;
    size_t columns;
  } cases[] = {
      {CMO_WCDU_TABLE_TRANCHE, 0, kPrivate, false, " Tranche_Distributions:  version 4",
       {"Int$Paid", "Princ$Paid", "Princ$Sched"}, 7},
      {CMO_WCDU_TABLE_TRANCHE, 0, kPrivate, true, " Tranche_Distributions:  version 4",
       {"Int$Paid"}, 10},
      {CMO_WCDU_TABLE_TRANCHE, 15, kWholeLoan, false, " Tranche_Distributions:  version 4",
       {"Int$Paid", "Princ$Paid"}, 21},
      {CMO_WCDU_TABLE_TRANCHE, 9, 10, true, " Tranche_Distributions:  version 4", {}, 24},
      {CMO_WCDU_TABLE_CREDIT, 6, kPrivate, false, " Credit_Distributions:  version 3",
       {"Cur$Reinv", "Cur$Deposit"}, 10},
      {CMO_WCDU_TABLE_EXPENSE, 10, kWholeLoan, true, " Expense_Distributions:  version 4",
       {"Cur$Due", "Cur$Paid", "Cur$Unpaid"}, 3},
      {CMO_WCDU_TABLE_HEDGE, 13, kPrivate, false, " Hedge_Distributions:  version 4",
       {"Int$Paid", "Bal$Ntl"}, 2},
      {CMO_WCDU_TABLE_COLLATERAL, 4, kPrivate, true, " Collateral_Distributions:  version 4",
       {"Int$Paid", "Princ$Paid", "Princ$Sched", "Princ$Unsch", "Orig$Bal"}, 10},
      {CMO_WCDU_TABLE_COLLATERAL, 4, 9, false, " Collateral_Distributions:  version 4",
       {"Int$Paid"}, 21},
  };
  for (const Case &c : cases) {
    const std::string header = cm_wcdu_dist_header(c.table, c.category, c.couponcap);
    SCOPED_TRACE(header);
    const size_t title_end = header.find('\n', 2);
    ASSERT_EQ(header.substr(0, 2), "!\n");
    EXPECT_EQ(header.substr(2, title_end - 2), c.title) << "a blank first: the reader reads it";
    const std::string names = header.substr(title_end + 1, header.size() - title_end - 2);
    const std::vector<std::string> w = words(names);
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[0], "!");
    EXPECT_EQ(w[1], "Name");
    ASSERT_EQ(w.size() - 2, c.columns);
    for (size_t i = 0; i < c.first_columns.size(); ++i) EXPECT_EQ(w[i + 2], c.first_columns[i]);
    if (c.table == CMO_WCDU_TABLE_TRANCHE && c.couponcap) {
      EXPECT_EQ(std::vector<std::string>(w.end() - 3, w.end()),
                (std::vector<std::string>{"CoupcapShf", "AccumCoupcapShf", "PaybackCPcapShort"}));
    }
    OCMO_WCDUDST row{};
    row.wcdudst_kind = c.kind;
    row.wcdudst_name = "A";
    const int32_t version = c.table == CMO_WCDU_TABLE_CREDIT ? 3 : 4;
    std::string text = cm_cdu_dist_row(row, c.category, c.couponcap, version);
    text.pop_back();
    EXPECT_EQ(words(text).size() - 1, c.columns) << text;
    // The last coupon-cap name takes one place more than its values.
    const size_t wider = c.table == CMO_WCDU_TABLE_TRANCHE && c.couponcap ? 1 : 0;
    EXPECT_EQ(text.size() + wider, names.size()) << "each column ends where its values end";
  }
}

} // namespace
