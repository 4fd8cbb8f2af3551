// Tranche numbers from quoted tranche names.
#include "parser/lexer/tranche_numbers.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/item_model.h"

namespace {

// Each row reads one name with cm_pars_trno inside a landing trap, so a success shows as the
// tranche number given to add_tranche and a refusal as a nonzero jump with its message.
TEST(TrancheNumbers, QuotedNamesOfDeclaredTranches) {
  struct Case {
    const char *text;
    int32_t expected;
    const char *message, *reason;
  } cases[] = {
      {"\"A2\" rest", 2, "", "a declared tranche"},
      {" \"a1\"", 1, "", "names are upper-cased before the look-up"},
      {"\"NOPE\"", -1, "Tranche NOPE must be declared before use", "an undeclared tranche"},
      {"A2", -1, "Expecting: \"\"\"", "the opening quote is required before any look-up"},
  };
  for (const Case &c : cases) {
    ItemModel m(c.text);
    m.add_tranche(0, "R", 0);
    m.add_tranche(1, "A1", 1);
    m.add_tranche(2, "A2", 1);
    int32_t got = -7;
    const int jumped = m.land([&] { got = cm_pars_trno(&m.deal); });
    // An empty message marks a row that must succeed. Refused rows skip the number check, so their
    // -1 is never compared.
    if (*c.message) {
      EXPECT_NE(jumped, 0) << c.reason;
      EXPECT_NE(m.msg().find(c.message), std::string::npos) << c.reason << ": " << m.msg();
      continue;
    }
    EXPECT_EQ(jumped, 0) << c.reason << ": " << m.msg();
    EXPECT_EQ(got, c.expected) << c.reason;
  }
}

} // namespace
