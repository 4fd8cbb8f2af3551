// The LOAN_ATTR list: its ends, unknown codes, and the pairs skipped when descriptive items are
// ignored.
#include "parser/features/loan_attr_list.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/pool_record.h"
#include "parser/lexer/cursor_fixture.h"
#include "support/taking_trap.h"

namespace {

struct AttrList : Cursor {
  pool *pip = nullptr;
  OCMOMISC_ALTEROPT opt{};
  explicit AttrList(const char *text) : Cursor(text) {
    pip = cm_new_pip(&deal);
    std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "L1");
    deal.alteropt = &opt;
  }
  ~AttrList() {
    deal.alteropt = nullptr;
    cm_free_pip(&deal, pip);
  }
  int run() { return land([&] { cm_pars_loanattr_list(&deal, pip); }); }
};

TEST(LoanAttrList, Lists) {
  struct Case {
    const char *text;
    int32_t ignore;      // alto_ignore_descriptive_info
    uint8_t need;        // the deal's loan-attribute need word
    const char *message; // nullptr: the list is read whole
    const char *rest;    // what follows the list
  } cases[] = {
      {"", 0, 0, nullptr, ""},
      {"; NEXT 1", 0, 0, nullptr, " NEXT 1"},
      {"XEND NEXT", 0, 0, nullptr, " NEXT"},
      {"PT 1 OC 2 XEND NEXT", 1, 0, nullptr, " NEXT"},
      {"BOGUS 1 ZZ 2 ;", 1, 0, nullptr, ""},
      {"BOGUS 1", 0, 0, "For deal TESTDEAL loan L1  Bad LOANATTR keyword.", nullptr},
      {"BOGUS 1", 1, 2, "Bad LOANATTR keyword.", nullptr},
      {"PT 1", 0, 0, "cm_pars_maybe_loanattrp is not supported yet", nullptr},
  };
  for (const Case &c : cases) {
    AttrList a(c.text);
    a.opt.alto_ignore_descriptive_info = c.ignore;
    a.deal.coll.loanattr_need = c.need;
    const int jump = a.run();
    if (c.message) {
      EXPECT_NE(jump, 0) << c.text;
      EXPECT_NE(a.msg().find(c.message), std::string::npos) << c.text << ": " << a.msg();
      continue;
    }
    ASSERT_EQ(jump, 0) << c.text << ": " << a.msg();
    EXPECT_EQ(a.rest(), c.rest) << c.text;
    EXPECT_EQ(a.pip->pi_loanattrp, nullptr) << c.text;
  }
}

// Taken errors go on after the word: a list of unknown codes ends without looping.
TEST(LoanAttrList, TakenErrorsGoOn) {
  AttrList a("BOGUS 1 PT 2");
  TakingTrap trap(&a.deal);
  ASSERT_EQ(a.run(), 0) << a.msg();
  EXPECT_TRUE(trap.took("Bad LOANATTR keyword."));
  EXPECT_TRUE(trap.took("cm_pars_maybe_loanattrp is not supported yet"));
  EXPECT_EQ(a.rest(), "");
}

} // namespace
