// The BALANCE clause of IRR records: the balance, the schedule by update date, and the
// refused schedule dates.
#include "parser/tranches/irr_balance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/irr_records.h"
#include "parser/lexer/cursor_fixture.h"
#include "support/taking_trap.h"

namespace {

// One schedule node reduced to the values the tests compare, in the order update date, EFFECT
// date, balance. The defaulted equality lets whole vectors be compared, and effect is 0 when the
// clause gives no EFFECT.
struct Entry {
  int32_t date;
  int32_t effect;
  double balance;
  bool operator==(const Entry &) const = default;
};

struct BalanceDeal : Cursor {
  cmo_irr irr;
  explicit BalanceDeal(const char *text) : Cursor(text) {
    irr.irr_balance = irr.irr_cur_balance = 9000.0; // the sum of the blocks, before the clause
  }
  // irr is a plain member, so its schedule is freed here. This body runs before the Cursor base is
  // destroyed, while deal still exists, and also when an ASSERT leaves the test early.
  ~BalanceDeal() { cm_free_irr_addl_bal_list(&deal, &irr); }
  std::vector<Entry> schedule() const {
    std::vector<Entry> out;
    for (const cmo_irr_bal *b = irr.irr_addl_bals; b; b = b->ib_next)
      out.push_back({b->ib_date, b->ib_effect_date, b->ib_balance});
    return out;
  }
};

TEST(IrrBalance, BalanceAndSchedule) {
  struct Case {
    const char *text;
    double balance;
    std::vector<Entry> schedule;
    const char *rest;
    const char *reason;
  } cases[] = {
      {"5000 COMPOUND TRUE", 5000.0, {}, "COMPOUND TRUE", "a balance alone"},
      {"5000 BALANCE ASOF_CDU 20240301 4800 BALANCE ASOF_CDU 20240401 EFFECT 20240425 4600",
       5000.0, {{20240301, 0, 4800.0}, {20240401, 20240425, 4600.0}}, "",
       "the balance, then the schedule"},
      {"ASOF_CDU 20240301 4800 ANNUM", 9000.0, {{20240301, 0, 4800.0}}, "ANNUM",
       "the schedule alone: the balance stays the blocks' sum"},
      {"ASOF_CDU 20240301 4800 BALANCE 7000", 9000.0, {{20240301, 0, 4800.0}}, "BALANCE 7000",
       "a BALANCE without ASOF_CDU after the schedule is the next keyword's"},
  };
  for (const Case &c : cases) {
    BalanceDeal d(c.text);
    ASSERT_EQ(d.land([&] { cm_pars_irr_balance(&d.deal, &d.irr); }), 0) << c.text << d.msg();
    EXPECT_EQ(d.irr.irr_balance, c.balance) << c.reason;
    EXPECT_EQ(d.irr.irr_cur_balance, c.balance) << c.reason;
    EXPECT_EQ(d.schedule(), c.schedule) << c.reason;
    // The unread text shows where the parser stopped. For "ASOF_CDU 20240301 4800 BALANCE 7000"
    // the word BALANCE must still be there, although the parser had to look past it to find that
    // no ASOF_CDU follows.
    EXPECT_EQ(d.rest(), c.rest) << c.reason;
  }
  // A second clause replaces the schedule.
  BalanceDeal d("ASOF_CDU 20240301 4800");
  cm_pars_irr_balance(&d.deal, &d.irr);
  // Only the text changes; irr keeps the list of the first call, so the second call meets a
  // schedule that is already filled.
  d.set("ASOF_CDU 20240501 4500");
  cm_pars_irr_balance(&d.deal, &d.irr);
  EXPECT_EQ(d.schedule(), (std::vector<Entry>{{20240501, 0, 4500.0}}));
}

TEST(IrrBalance, RefusedScheduleDates) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"ASOF_CDU 20240315 4800", "ASOF_CDU date must have dd = 01"},
      {"ASOF_CDU 20240301 4800 BALANCE ASOF_CDU 20240301 4700", "ASOF_CDU date must increase"},
      {"ASOF_CDU 20240401 4800 BALANCE ASOF_CDU 20240301 4700", "ASOF_CDU date must increase"},
      {"5000 BALANCE 20240301 4700", "ASOF_CDU"},
  };
  // Dates must rise strictly: 20240301 after 20240301 is refused just as 20240301 after 20240401
  // is. In the last row the BALANCE after an amount must be followed by ASOF_CDU, so a bare date
  // there is an error.
  for (const Case &c : cases) {
    BalanceDeal d(c.text);
    EXPECT_NE(d.land([&] { cm_pars_irr_balance(&d.deal, &d.irr); }), 0) << c.text;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.text << ": " << d.msg();
  }
  // When the error comes back the entry is dropped and the reading goes on.
  BalanceDeal d("ASOF_CDU 20240315 4800 BALANCE ASOF_CDU 20240401 4700");
  // With the trap in place the parser's error returns to the parser instead of ending the call, so
  // no land is needed around it.
  TakingTrap trap(&d.deal);
  cm_pars_irr_balance(&d.deal, &d.irr);
  EXPECT_TRUE(trap.took("ASOF_CDU date must have dd = 01"));
  EXPECT_EQ(d.schedule(), (std::vector<Entry>{{20240401, 0, 4700.0}}));
}

} // namespace
