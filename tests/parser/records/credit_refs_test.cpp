// Credit-enhancement references by number and by name, and the undeclared name.
#include "parser/records/credit_refs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "parser/records/records_fixture.h"
#include "deal/items/credits.h"
#include "support/taking_trap.h"

namespace {

// A deal with two declared credit enhancements held as members of the fixture, numbered from 0 in
// cr_number.
struct CreditDeal : RecordDeal {
  cmo_credit first, second;
  credp list[2] = {&first, &second};
  CreditDeal() {
    first.cr_number = 0;
    std::strcpy(first.cr_name.text, "RESERVE_A");
    second.cr_number = 1;
    std::strcpy(second.cr_name.text, "LOC");
    deal.items.credits = list;
    deal.items.n_credits = 2;
  }
  // The base destructor runs after these members are gone, so the deal must stop pointing at them
  // first.
  ~CreditDeal() {
    deal.items.credits = nullptr;
    deal.items.n_credits = 0;
  }
  int32_t read(const char *text) {
    set(text);
    // An error that ends the parse early leaves this 0, which keeps it distinct from the -1 the
    // parser returns when a trap takes the error.
    int32_t n = 0;
    land([&] { n = cm_pars_creditno(&deal); });
    return n;
  }
};

TEST(CreditRefs, ByNumberAndByName) {
  // Names resolve to a number counted from 1: RESERVE_A has cr_number 0 and reads as 1, LOC has 1
  // and reads as 2.
  struct Case {
    const char *text;
    int32_t expected;
    const char *reason;
  } cases[] = {
      {" 2", 2, "a number as written"},
      {" 7", 7, "a number is not checked here"},
      {" RESERVE_A", 1, "the first declared enhancement"},
      {" \"LOC\"", 2, "a quoted name"},
  };
  for (const Case &c : cases) {
    CreditDeal d;
    EXPECT_EQ(d.read(c.text), c.expected) << c.reason;
    EXPECT_EQ(d.msg(), "") << c.reason;
  }
}

TEST(CreditRefs, UndeclaredNames) {
  CreditDeal d;
  EXPECT_EQ(d.read(" SURETY"), 0);
  EXPECT_EQ(d.msg().rfind("Credit enhancement: SURETY not yet declared", 0), 0u) << d.msg();
  TakingTrap trap(&d.deal);
  EXPECT_EQ(d.read(" SURETY"), -1) << "a trap taking the error gives no number";
  EXPECT_TRUE(trap.took("Credit enhancement: SURETY not yet declared"));
}

} // namespace
