// The special servicing fee: the deal's mark, the rate read into an item's slot with its
// conventions, and the refusals of a second rate and of a formula.
#include "parser/records/servfee_rates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "parser/records/records_fixture.h"
#include "support/taking_trap.h"

// Two separate parsers are used here. The record itself has no operands and only marks the deal,
// hence the empty text; the rate is read by a second function, which fills a slot owned by the
// caller.
TEST(SpecialServfee, MarkAndRate) {
  RecordDeal d;
  ASSERT_EQ(d.parse(&cm_pars_special_servfee, ""), 0);
  EXPECT_EQ(d.deal.run.special_servfee, 1);

  std::unique_ptr<intrate> slot;
  d.set("0.25");
  // The call runs inside land so that a raised error comes back as a nonzero value and does not
  // leave the test. "G1" is the item's name, which the parser puts at the front of its messages.
  ASSERT_EQ(d.land([&] { cm_pars_special_servfee_intratep(&d.deal, slot, "G1"); }), 0)
      << d.msg();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->value.value, 0.25);
  EXPECT_EQ(slot->businessday, nullptr) << "no business-day rule given";

  std::unique_ptr<intrate> with_bd;
  // Set before the parse, because a BUSINESSDAY rule loads the holidays of its centre from this
  // directory. The text names no centre, so the deal's default is used.
  d.deal.conv.idl_dir = std::string(OCMO_TEST_DATA) + "/holidays/";
  d.set("BUSINESSDAY MFOLLOWING 0.5");
  ASSERT_EQ(d.land([&] { cm_pars_special_servfee_intratep(&d.deal, with_bd, "G2"); }), 0)
      << d.msg();
  ASSERT_NE(with_bd->businessday, nullptr);
  EXPECT_EQ(d.deal.conv.bdcenter, "NYC") << "the deal's default centre, made when it had none";
  ASSERT_NE(with_bd->businessday->calendar, nullptr);
  EXPECT_EQ(with_bd->businessday->calendar->count, 10) << "the NYC holidays of the test files";
}

TEST(SpecialServfee, Refusals) {
  struct Case {
    bool filled;      // the slot holds a rate already
    const char *text;
    const char *message;
  };
  const Case cases[] = {
      {true, "0.5", "G1 special servfee already defined"},
      {false, "(DBAL*0.01)", "G1 special servfee not allowed to have formula"},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    std::unique_ptr<intrate> slot;
    // A default-constructed rate is enough: the refusal depends on the slot being filled, not on
    // the value in it.
    if (c.filled) slot = std::make_unique<intrate>();
    const intrate *before = slot.get();
    {
      // The trap takes the error, so the result of land is not looked at; the test asks the trap
      // whether it took the expected message.
      TakingTrap trap(&d.deal);
      d.set(c.text);
      d.land([&] { cm_pars_special_servfee_intratep(&d.deal, slot, "G1"); });
      EXPECT_TRUE(trap.took(c.message)) << c.text;
    }
    // Comparing addresses covers both cases: the filled slot must hold the same object, and the
    // empty one must still be null after the formula is refused.
    EXPECT_EQ(slot.get(), before) << c.text << ": the slot is left as it was";
  }
}
