// The deal's dating as the graded checks read it: the bounds of the two dating fields, and the
// collection-account interest check, which asks for a deal dated by intchk_date_b on or after
// 20030716 and checks a monthly deal whatever its dating.
#include "payment/support/deal_dating.h"

#include <gtest/gtest.h>

#include "deal/threads/thread_access.h"
#include "payment/interest/interest_paid.h"
#include "payment/period/period_fixture.h"
#include "support/taking_trap.h"

namespace {

struct Dating {
  int32_t sel;
  uint8_t late;
  int32_t date_a, date_b;
};

void date(cmop deal, const Dating &d) {
  cmo_interest_step &s = deal->intstep;
  s.intchk_sel = d.sel;
  s.intchk_late = d.late;
  s.intchk_date_a = d.date_a;
  s.intchk_date_b = d.date_b;
}

TEST(DealDating, BoundsOfTheTwoDatingFields) {
  struct Case {
    Dating dating;
    int32_t bound_b;
    bool after;
    const char *why;
  } cases[] = {
      {{0, 0, 19980430, 0}, 20061001, false, "date a on 19980430 is old"},
      {{0, 0, 19980501, 0}, 20061001, true, "date a after 19980430"},
      {{0, 1, 20000430, 0}, 20061001, false, "late: date a on 20000430 is old"},
      {{0, 1, 20000501, 0}, 20061001, true, "late: date a after 20000430"},
      {{0, 0, 19980501, 0}, 20990101, true, "date a ignores the caller's bound"},
      {{1, 0, 20240101, 20061001}, 20061001, false, "date b on the bound is old"},
      {{1, 0, 19900101, 20061002}, 20061001, true, "date b after the bound, date a ignored"},
  };
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr);
  for (const Case &c : cases) {
    date(d.deal, c.dating);
    EXPECT_EQ(cm_deal_dated_after(d.deal, c.bound_b), c.after) << c.why;
  }
}

// The collection-account interest check on the plain run deal with a root class of its own: the
// bonds' interest due exceeds the account by 100, beyond the tolerance 10, so a deal the check
// applies to is reported.
TEST(DealDating, CollectionAccountCheckAppliesByTheDealsDating) {
  struct Case {
    int32_t freq;
    Dating dating;
    bool checked;
    const char *why;
  } cases[] = {
      {3, {1, 0, 0, 20030715}, false, "date b before 20030716"},
      {3, {1, 0, 0, 20030716}, true, "date b on 20030716"},
      {3, {0, 0, 19980430, 0}, false, "date a on 19980430"},
      {3, {0, 0, 19980501, 0}, true, "date a after 19980430"},
      {3, {0, 1, 20000430, 0}, false, "late: date a on 20000430"},
      {1, {1, 0, 0, 19900101}, true, "a monthly deal whatever its dating"},
  };
  for (const Case &c : cases) {
    OpenedDeal d("PLAINRUN");
    ASSERT_NE(d.deal, nullptr);
    cmop deal = d.deal;
    cmo_class root;
    deal->items.cmo_root_classp = &root;
    cm_thread_get_cmoerrp(deal)->errchk_level = 10;
    deal->cmo_accept_extended_index_list = 1;
    deal->curper = deal->clock.startper;
    deal->clock.dci.dci_freq = c.freq;
    deal->intstep.intchk_kind = 2;
    deal->intstep.int_short_tol_value = 10.0;
    date(deal, c.dating);
    const double start = 1'000'000.0;
    root.class_period.class_bond_int = start + 100.0;
    TakingTrap trap(deal, true);
    cm_collat_int_errchk(deal, start);
    EXPECT_EQ(trap.took("insufficient collateral interest"), c.checked) << c.why;
    deal->items.cmo_root_classp = nullptr;
  }
}

} // namespace
