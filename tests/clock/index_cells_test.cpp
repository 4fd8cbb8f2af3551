// Forecast cells filled from the caller's index callback in a deal tree: the top deal's forecast
// is the one filled, and a child deal with forecasts of its own gets the new cells copied into
// its vector.
#include "clock/index_cells.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/ocmo_pmt_to_pmt.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_forecast_fields.h"
#include "deal/record/test_deal.h"
#include "deal/runstate/index_subnames.h"

namespace {

std::vector<int32_t> g_counts;

// Rate 10 + count, so that each cell shows which count it was asked with.
double counting_index_fcn(OCMO *, int32_t, int32_t count) {
  g_counts.push_back(count);
  return 10.0 + count;
}

// A deal whose index 0 is used, with a forecast vector of six cells (cells 1-5 start at -1).
// With `named`, the index has a forecast record "NONAME" that holds the vector.
struct IndexedDeal : TestDeal {
  std::vector<double> cells = std::vector<double>(6, -1.0);
  cmo_index_vector vect;
  cmifcast forecast{};
  cmo_vindex_info rec{};
  cmo_vindex_info *slots[1] = {&rec};

  explicit IndexedDeal(bool named) {
    vect.iv_values = cells.data();
    vect.iv_count = 6;
    rec.cmi_init_value = CMO_NO_INIT_INDEX_VALUE;
    rec.use.cmi_used = 1;
    rec.fc.ix_vect = &vect;
    if (named) {
      std::strcpy(forecast.cmifcast_name, "NONAME");
      forecast.fc_vect = &vect;
      rec.use.cmi_fcastp = &forecast;
    }
    deal.vindex_info = slots;
    deal.cmo_nindex_info = 0;
  }
  ~IndexedDeal() {
    rec.use.cmi_fcastp = nullptr;
    deal.vindex_info = nullptr;
  }
  std::vector<double> tail() const { return {cells.begin() + 1, cells.end()}; }
};

TEST(IndexCells, ChildDealCellsComeFromTheTopDealsForecast) {
  struct Case {
    bool top_named, child_named;
    std::vector<double> top, child;
    const char *why;
  } cases[] = {
      {true, true, {11, 12, 13, -1, -1}, {11, 12, 13, -1, -1},
       "the top deal's record is filled and copied into the child's own vector"},
      {true, false, {11, 12, 13, -1, -1}, {-1, -1, -1, -1, -1},
       "a child without forecast records reads the top deal's vector: nothing copied"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    IndexedDeal top(c.top_named), child(c.child_named);
    top.handle.ocmo_pmt_to_pmt_index_fcn = reinterpret_cast<ocmo_callback_fcn>(counting_index_fcn);
    child.deal.matriarch = &top.deal;
    g_counts.clear();
    int32_t filled = 0;
    cm_update_vindex_cell(&child.deal, 0, &child.vect, nullptr, nullptr, 3, &filled);
    EXPECT_EQ(filled, 3);
    EXPECT_EQ(g_counts, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(top.tail(), c.top);
    EXPECT_EQ(child.tail(), c.child);
    EXPECT_STREQ(top.handle.ocmo_index_current_subname, "NONAME");

    // Further on, only the new cells are asked for and copied.
    g_counts.clear();
    cm_update_vindex_cell(&child.deal, 0, &child.vect, nullptr, nullptr, 5, &filled);
    EXPECT_EQ(g_counts, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(filled, 5);
    EXPECT_EQ(top.cells[5], 15.0);
    EXPECT_EQ(child.cells[5], c.child_named ? 15.0 : -1.0);
  }
}

// A top deal without forecast records fills the vector it is given, counting with its own
// entry's filled count.
TEST(IndexCells, TopDealWithoutRecordsFillsTheGivenVector) {
  IndexedDeal top(false);
  top.handle.ocmo_pmt_to_pmt_index_fcn = reinterpret_cast<ocmo_callback_fcn>(counting_index_fcn);
  g_counts.clear();
  int32_t filled = 0;
  cm_update_vindex_cell(&top.deal, 0, &top.vect, nullptr, nullptr, 2, &filled);
  EXPECT_EQ(g_counts, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(top.tail(), (std::vector<double>{11, 12, -1, -1, -1}));
  EXPECT_EQ(top.rec.fc.ix_filled, 2);
  EXPECT_EQ(filled, 2);
}

} // namespace
