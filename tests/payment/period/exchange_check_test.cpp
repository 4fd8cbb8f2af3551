// The end-of-period check of MACR exchanges: which tests each WRAPPED exclusion leaves, the
// tolerance as a lower bound of what is reported, the end date, tranches of kind 2 out of the
// balance sums, the check level of top and child deals, the note of a combine class's exchange,
// and a side naming no tranche. Tranches A, B and C carry hand-set period amounts.
#include "payment/period/exchange_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/exchange_list.h"
#include "deal/items/exchanges.h"
#include "deal/items/item_model.h"
#include "parser/define/define_exchange.h"
#include "support/taking_trap.h"
#include "util/error_record.h"

namespace {

struct Amounts {
  double interest, principal, balance;
};

struct ExchangeDeal : ItemModel {
  ExchangeDeal() {
    for (const char *name : {"A", "B", "C"})
      add_tranche(static_cast<int32_t>(tranches.size()) + 1, name, 1);
    deal.curdate = 20240225;
    deal.errp->errchk_level = CMO_ERRCHK_MODERATE;
    deal.tol.cmo_tolerance_defaults[CMO_TOL_EXCHANGE] = 0.05;
  }
  ~ExchangeDeal() { cm_free_exchange_list(&deal); }
  void set(int32_t trno, Amounts a) {
    trp t = &tranches[static_cast<size_t>(trno - 1)];
    t->t_int = a.interest;
    t->t_prin = a.principal;
    t->t_bal = a.balance;
  }
  // DEFINE EXCHANGE left = right, shares 1.
  cmo_exchange *exchange(std::vector<int32_t> left, std::vector<int32_t> right, int32_t wrapped = 0,
                         int32_t date = 0) {
    cmo_exchange *x = cm_append_exchange(&deal);
    fill(x, std::move(left), std::move(right), wrapped, date);
    return x;
  }
  static void fill(cmo_exchange *x, std::vector<int32_t> left, std::vector<int32_t> right,
                   int32_t wrapped, int32_t date) {
    x->xd_kind = CMO_EXCHANGE_PLAIN;
    x->xd_vleft_share.assign(left.size(), 1.0);
    x->xd_vright_share.assign(right.size(), 1.0);
    x->xd_vleft = std::move(left);
    x->xd_vright = std::move(right);
    x->xd_wrapped = wrapped;
    x->xd_date = date;
  }
  // The messages the check raised; each is taken so that the check goes on.
  std::vector<std::string> check() {
    TakingTrap trap(&deal, true);
    land([&] { cm_check_exchange_cf(&deal); });
    return trap.messages;
  }
};

// Counts the messages naming the test ("interest", "principal", "balance").
int reported(const std::vector<std::string> &messages, const char *test) {
  int n = 0;
  const std::string key = std::string("\"") + test + "\" mismatch";
  for (const std::string &m : messages) n += m.find(key) != std::string::npos;
  return n;
}

} // namespace

// A against B differs in all three amounts: NONE reports all three tests, INT leaves out the
// interest test, PRINC the principal and balance tests, CF all of them.
TEST(ExchangeCheck, ExclusionsLeaveOutTheirTests) {
  struct Case {
    int32_t wrapped;
    int interest, principal, balance;
  } cases[] = {{0, 1, 1, 1}, {1, 0, 1, 1}, {2, 1, 0, 0}, {3, 0, 0, 0}};
  for (const Case &c : cases) {
    ExchangeDeal d;
    d.set(1, {1000, 500, 10000});
    d.set(2, {900, 400, 9000});
    d.exchange({1}, {2}, c.wrapped);
    const std::vector<std::string> m = d.check();
    EXPECT_EQ(reported(m, "interest"), c.interest) << c.wrapped;
    EXPECT_EQ(reported(m, "principal"), c.principal) << c.wrapped;
    EXPECT_EQ(reported(m, "balance"), c.balance) << c.wrapped;
  }
}

// The message names the left side, then the right side, each tranche in quotes joined by " + ",
// and prints the left and the right sums as %13.2f. A difference of at least the tolerance is
// reported, a smaller one is not.
TEST(ExchangeCheck, ToleranceAndMessage) {
  struct Case {
    double right_interest, tolerance;
    bool reported;
  } cases[] = {
      {999.90, 0.05, true},
      {999.97, 0.05, false},
      {999.50, 0.50, true}, // exactly the tolerance apart
      {999.75, 0.50, false},
  };
  for (const Case &c : cases) {
    ExchangeDeal d;
    d.deal.tol.cmo_tolerance_defaults[CMO_TOL_EXCHANGE] = c.tolerance;
    d.set(1, {600, 0, 0});
    d.set(2, {400, 0, 0});
    d.set(3, {c.right_interest, 0, 0});
    d.exchange({1, 2}, {3});
    const std::vector<std::string> m = d.check();
    EXPECT_EQ(reported(m, "interest"), c.reported ? 1 : 0) << c.right_interest;
    EXPECT_EQ(reported(m, "principal") + reported(m, "balance"), 0) << c.right_interest;
  }
  ExchangeDeal d;
  d.set(1, {600, 0, 0});
  d.set(2, {400, 0, 0});
  d.set(3, {999.90, 0, 0});
  d.exchange({1, 2}, {3});
  const std::vector<std::string> m = d.check();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].substr(0, m[0].find('\n')),
            "MACR EXCHANGE \"A\" + \"B\" = \"C\" \"interest\" mismatch:       1000.00 <>  "
            "      999.90");
}

// Only open MACR exchanges are checked: one whose end date is the current date or earlier is
// not, nor an exchange of another kind.
TEST(ExchangeCheck, OnlyOpenMacrExchanges) {
  struct Case {
    int32_t date;
    int32_t kind;
    bool checked;
  } cases[] = {
      {0, CMO_EXCHANGE_PLAIN, true},
      {20240226, CMO_EXCHANGE_PLAIN, true},
      {20240225, CMO_EXCHANGE_PLAIN, false},
      {20240101, CMO_EXCHANGE_PLAIN, false},
      {0, CMO_EXCHANGE_REFI, false},
  };
  for (const Case &c : cases) {
    ExchangeDeal d;
    d.set(1, {100, 0, 0});
    d.exchange({1}, {2}, 0, c.date)->xd_kind = c.kind;
    EXPECT_EQ(d.check().size(), c.checked ? 1u : 0u) << c.date << " " << c.kind;
  }
}

// A tranche of kind 2 counts in the interest and principal sums but not in the balance sum.
TEST(ExchangeCheck, KindTwoTranchesStayOutOfTheBalanceSums) {
  ExchangeDeal d;
  d.set(1, {100, 50, 1000});
  d.set(2, {60, 30, 1000});
  d.set(3, {40, 20, 700});
  d.tranches[2].t_kind = 2;
  d.exchange({1}, {2, 3});
  EXPECT_TRUE(d.check().empty());
  d.tranches[2].t_kind = 0;
  const std::vector<std::string> m = d.check();
  EXPECT_EQ(reported(m, "balance"), 1);
  EXPECT_EQ(reported(m, "interest") + reported(m, "principal"), 0);
}

// The check runs at error-check level 10 for a top deal and 12 for a child deal, and raises its
// mismatches with that level as their code.
TEST(ExchangeCheck, CheckLevel) {
  struct Case {
    int32_t errchk_level;
    bool child;
    bool checked;
  } cases[] = {
      {CMO_ERRCHK_SERIOUS, false, false}, {CMO_ERRCHK_MODERATE, false, true},
      {CMO_ERRCHK_MODERATE, true, false}, {CMO_ERRCHK_EXTENDED, true, true},
  };
  for (const Case &c : cases) {
    ExchangeDeal d;
    cmo parent;
    if (c.child) d.deal.parent = &parent;
    d.deal.errp->errchk_level = c.errchk_level;
    d.set(1, {100, 0, 0});
    d.exchange({1}, {2});
    EXPECT_EQ(d.check().size(), c.checked ? 1u : 0u) << c.errchk_level << " " << c.child;
  }
  // Not taken, the mismatch stops the check with its level as the code.
  ExchangeDeal d;
  d.set(1, {100, 0, 0});
  d.exchange({1}, {2});
  EXPECT_NE(d.land([&] { cm_check_exchange_cf(&d.deal); }), 0);
  EXPECT_NE(d.msg().find("\"interest\" mismatch"), std::string::npos) << d.msg();
}

// The exchange a COMBINE_CLASSES class stands for is checked after the deal's table; when a
// class tree other than the first has it at its root, its message carries the note on
// non-MACR structures.
TEST(ExchangeCheck, CombineClassExchange) {
  ExchangeDeal d;
  d.set(1, {100, 0, 0});
  classp first = d.add_class("FIRST", {1});
  classp combined = d.add_class("COMB", {2});
  cmo_class *k = d.add_class("K", {3});
  k->class_ncombine = 1;
  cmo_class *vcombine[] = {combined};
  k->class_vcombine = vcombine;
  k->class_exchange = cmo_alloc_record<cmo_exchange>(&d.deal);
  ExchangeDeal::fill(k->class_exchange, {1}, {2}, 0, 0);
  classp tops[] = {first, k};
  d.deal.items.cmo_vtop_classes = tops;
  d.deal.items.cmo_ntop_classes = 2;
  std::vector<std::string> m = d.check();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].find("add a keyword before COMBINE_CLASSES indicating the nature"),
            std::string::npos)
      << m[0];
  d.deal.items.cmo_ntop_classes = 1;
  m = d.check();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].find("COMBINE_CLASSES"), std::string::npos) << m[0];
  k->class_vcombine = nullptr;
  d.deal.items.cmo_vtop_classes = nullptr;
  d.deal.items.cmo_ntop_classes = 0;
}

// A side that names no tranche raises the tranche error; taken, the check stops there.
TEST(ExchangeCheck, BadTrancheNumber) {
  ExchangeDeal d;
  d.exchange({1}, {9});
  d.exchange({1}, {2});
  d.set(1, {100, 0, 0});
  const std::vector<std::string> m = d.check();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(reported(m, "interest"), 0) << m[0];
}
