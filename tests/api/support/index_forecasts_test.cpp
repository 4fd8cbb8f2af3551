// Index forecasts kept per scenario slot and selected with their scenario, and their hand-down to
// a child deal, on the plain fixture deal (two opened copies stand for a parent and its child).
#include "api/support/index_forecasts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_index_set.h"
#include "collateral/run/run_setup.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"

namespace {

constexpr int32_t kIndex = 2;
constexpr const char *kSub = "X1";

struct Opened : OpenedDeal {
  cmo_vindex_info *index(int32_t i = kIndex) const { return cm_get_cmip(deal(), i); }
  const cmifcast *named(const char *name, int32_t i = kIndex) const {
    for (const cmifcast *f = index(i)->use.cmi_fcastp; f; f = f->cmifcast_next)
      if (std::string(f->cmifcast_name) == name) return f;
    return nullptr;
  }
  // Stores the rates for the scenario under the sub-name (NULL: the index as a whole).
  void store(int32_t scenario, const char *sub, std::vector<double> rates, int32_t i = kIndex) {
    std::string name = sub ? sub : "";
    h->ocmo_ith_scenario = scenario;
    h->ocmo_index_current_subname = sub ? name.data() : nullptr;
    ocmo_index_set(h, i, static_cast<int32_t>(rates.size()) - 1, rates.data());
    h->ocmo_index_current_subname = nullptr;
  }
};

std::vector<double> cells(const cmo_index_vector *v) {
  if (!v) return {};
  return {v->iv_values, v->iv_values + v->iv_count};
}
std::vector<double> rates(const cmifcast *f) {
  if (!f || !f->fc_vrates) return {};
  return {f->fc_vrates, f->fc_vrates + f->fc_n + 1};
}

const std::vector<double> kWhole0{5.0, 5.1, 5.2}, kSub0{6.0, 6.1};
const std::vector<double> kWhole1{7.0, 7.1, 7.2, 7.3}, kSub1{8.0, 8.1, 8.2};
// kSub1 once the whole index's four cells were stored after it for the same scenario: the
// sub-name counts the index's cells, the new one empty.
const std::vector<double> kSub1Widened{8.0, 8.1, 8.2, 0.0};

// Each scenario keeps the forecasts stored while it ran; selecting it makes them current: each
// sub-name's own, and as the index's the one stored last for the scenario. A scenario without
// slots leaves the current ones; clearing drops the running scenario's alone.
TEST(IndexForecastSlots, EachScenarioKeepsItsForecastsAndSelectingMakesThemCurrent) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  o.store(0, nullptr, kWhole0);
  o.store(0, kSub, kSub0);
  o.store(1, kSub, kSub1);
  o.store(1, nullptr, kWhole1);
  ASSERT_EQ(o.last_error(), "");
  for (const cmifcast *f = o.index()->use.cmi_fcastp; f; f = f->cmifcast_next)
    EXPECT_EQ(f->fc_nslots, o.named("NONAME")->fc_nslots) << "the sub-names' slots grow together";

  const struct {
    int32_t scenario;
    std::vector<double> whole, sub, own;
  } cases[] = {
      {0, kWhole0, kSub0, kSub0},   // the sub-name was stored last for scenario 0
      {1, kWhole1, kSub1Widened, kWhole1}, // the whole index last for scenario 1
      {7, kWhole1, kSub1Widened, kWhole1}, // no slot: the current forecasts stay
      {0, kWhole0, kSub0, kSub0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.scenario);
    cm_select_index_forecasts(o.deal(), c.scenario);
    EXPECT_EQ(rates(o.named("NONAME")), c.whole);
    EXPECT_EQ(rates(o.named(kSub)), c.sub);
    EXPECT_EQ(cells(o.index()->fc.ix_vect), c.own);
    EXPECT_EQ(o.index()->fc.ix_filled, static_cast<int32_t>(c.own.size()) - 1);
  }

  o.h->ocmo_ith_scenario = 1;
  cm_clear_index_forecasts(o.deal(), kIndex);
  EXPECT_EQ(o.index()->fc.ix_vect, nullptr);
  EXPECT_FALSE(cm_index_forecast_stored(o.deal(), kIndex)) << "scenario 1 holds nothing now";
  cm_select_index_forecasts(o.deal(), 0);
  EXPECT_EQ(cells(o.index()->fc.ix_vect), kSub0) << "scenario 0 kept its forecasts";
  EXPECT_EQ(rates(o.named("NONAME")), kWhole0);
}

// A forecast for the index as a whole gives every sub-index one of its own for the scenario, as
// long as the index's and with no cell filled: a sub-index without one (X2 in scenario 0) gets
// at least 1237 zero cells, one whose vector is too short a longer one that keeps its rates,
// one with room keeps its vector and counts the index's cells. The index's own forecast stays
// the whole index's.
TEST(IndexForecastSlots, WholeIndexForecastGivesEverySubIndexItsDefault) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  o.store(0, kSub, kSub0);            // X1: two cells in scenario 0
  o.store(1, "X2", {9.0, 9.1});       // X2: nothing in scenario 0
  o.store(0, kSub, kSub0);            // scenario 0 runs again
  ASSERT_EQ(o.last_error(), "");
  const struct {
    const char *why;
    int32_t n; // rates of the whole index's forecast after its current value
    std::vector<double> x1;
    size_t cells_x2; // cells X2's vector can be read at
  } cases[] = {
      {"X1 too short: widened, its rates kept", 2, {6.0, 6.1, 0.0}, 1237},
      {"X1 has room: its vector, fewer cells counted", 1, {6.0, 6.1}, 1237},
      {"a longer run than the default", 1499, {}, 1500},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<double> whole(static_cast<size_t>(c.n) + 1, 4.0);
    o.store(0, nullptr, whole);
    ASSERT_EQ(o.last_error(), "");
    EXPECT_EQ(cells(o.index()->fc.ix_vect), whole) << "the index's own forecast";
    for (const char *sub : {kSub, "X2"}) {
      SCOPED_TRACE(sub);
      const cmifcast *x = o.named(sub);
      ASSERT_NE(x, nullptr);
      ASSERT_NE(x->fc_vect, nullptr);
      EXPECT_EQ(x->fc_vect->iv_count, c.n + 1);
      EXPECT_EQ(x->fc_n, c.n);
      EXPECT_EQ(x->fc_filled, 0) << "no cell filled yet";
      EXPECT_NE(x->fc_vect, o.index()->fc.ix_vect);
    }
    if (!c.x1.empty()) {
      EXPECT_EQ(cells(o.named(kSub)->fc_vect), c.x1);
    }
    const cmifcast *x2 = o.named("X2");
    const std::vector<double> zeros(c.cells_x2, 0.0);
    EXPECT_EQ(std::vector<double>(x2->fc_vrates, x2->fc_vrates + c.cells_x2), zeros)
        << "every cell of the default can be read (ASan checks the block's end)";
  }
  cm_select_index_forecasts(o.deal(), 1);
  EXPECT_EQ(rates(o.named("X2")), (std::vector<double>{9.0, 9.1})) << "scenario 1 kept its own";
}

// A parent and a child deal linked in one tree for the test, unlinked before they are freed.
struct Family {
  Opened parent, child;
  Family() {
    if (parent.h && child.h) parent.deal()->next_in_tree = child.deal();
  }
  ~Family() {
    if (parent.h) parent.deal()->next_in_tree = nullptr;
  }
};

// The child reads the parent's current forecasts of the indexes both use, each sub-name the one
// of the same name; an index the parent does not use keeps the child's own. When the parent
// stores again, the child lets go of the released vector (no dangling read under ASan) and the
// next hand-down gives it the new one.
TEST(IndexForecastHandDown, ChildReadsTheParentsForecastsAndLetsGoOnARestore) {
  Family fam;
  Opened &p = fam.parent, &c = fam.child;
  ASSERT_NE(p.h, nullptr);
  ASSERT_NE(c.h, nullptr);
  for (Opened *o : {&p, &c}) o->index()->use.cmi_used = 1;
  c.index(3)->use.cmi_used = 1;
  p.store(0, nullptr, kWhole0);
  p.store(0, kSub, kSub0);
  c.store(0, kSub, {1.0, 1.5});
  c.store(0, nullptr, {2.0, 2.5}, 3);
  ASSERT_EQ(p.last_error(), "");
  ASSERT_EQ(c.last_error(), "");

  cm_propagate_index_down(p.deal(), c.deal());
  EXPECT_EQ(c.index()->fc.ix_vect, p.index()->fc.ix_vect);
  EXPECT_EQ(c.named(kSub)->fc_vect, p.named(kSub)->fc_vect);
  EXPECT_EQ(rates(c.named(kSub)), kSub0);
  EXPECT_EQ(cells(c.index(3)->fc.ix_vect), (std::vector<double>{2.0, 2.5}))
      << "the parent does not use index 3";

  p.store(0, kSub, kSub1);
  EXPECT_EQ(c.index()->fc.ix_vect, nullptr) << "the released vector was the index's own";
  EXPECT_EQ(c.named(kSub)->fc_vect, nullptr);
  EXPECT_EQ(c.named(kSub)->fc_vrates, nullptr);
  cm_propagate_index_down(p.deal(), c.deal());
  EXPECT_EQ(cells(c.index()->fc.ix_vect), kSub1);
  EXPECT_EQ(rates(c.named(kSub)), kSub1);
}

} // namespace
