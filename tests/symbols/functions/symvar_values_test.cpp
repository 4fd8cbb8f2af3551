// Tests of the symbol-variable table as the formulas read it: slots and growth, reuse of a freed
// slot, the value of a variable, an element or a span of elements (each brought up to date
// through its definition), the refusal of spans outside the table, and the rolling-array ring.
#include "symbols/functions/symvar_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "parser/front/front_fixture.h"
#include "support/taking_trap.h"

namespace {

using ::testing::HasSubstr;

// An array variable "#A" of `len` elements holding 10, 20, 30, ... after `first_free` plain
// variables, in a fresh deal.
struct ArrayDeal {
  FrontDeal d;
  int32_t base = 0;
  explicit ArrayDeal(int32_t len) {
    base = cm_addnew_symvar(&d.deal, "#A", 0.0);
    cm_symvar_entry(&d.deal, base)->sv_array_len = len;
    for (int32_t k = 1; k <= len; ++k)
      cm_addnew_symvar(&d.deal, ("#A[" + std::to_string(k) + "]").c_str(), 10.0 * k);
  }
  const symvar *head() { return cm_symvar_entry(&d.deal, base); }
  double read(int32_t from, int32_t to) {
    return cmsymbl_get_symvar_value(&d.deal, base, from, to, head(), 0, 0);
  }
};

TEST(SymvarTable, SlotsGrowthAndReuse) {
  FrontDeal d;
  EXPECT_EQ(cm_addnew_symvar(&d.deal, "#FIRST", 1.0), 10) << "V0 to V9 take slots 0 to 9";
  EXPECT_EQ(d.deal.symtab.max_symvars, 20);
  for (int32_t i = 11; i < 20; ++i)
    cm_addnew_symvar(&d.deal, ("#X" + std::to_string(i)).c_str(), 0);
  EXPECT_EQ(d.deal.symtab.max_symvars, 20) << "slots 0 to 19 fit the first capacity";
  EXPECT_EQ(cm_addnew_symvar(&d.deal, "#X20", 0), 20);
  EXPECT_EQ(d.deal.symtab.max_symvars, 60) << "the 21st variable grows 20 to 2 * 20 + 20";

  cm_remove_symvar(&d.deal, 12);
  EXPECT_STREQ(cm_symvar_name_list(&d.deal)[12], "?");
  EXPECT_EQ(cm_symvar_lookup(&d.deal, "#X12"), -1);
  d.deal.symtab.symvar_free_slot = 0;
  cm_remove_symvar(&d.deal, 12);
  EXPECT_EQ(d.deal.symtab.symvar_free_slot, 0) << "a free slot is left alone";
  d.deal.symtab.symvar_free_slot = 1;
  EXPECT_EQ(cm_addnew_symvar(&d.deal, "#NEW", 4.0), 12) << "the freed slot is taken again";
  EXPECT_EQ(cm_symvar_lookup(&d.deal, "#NEW"), 12);
  EXPECT_EQ(cm_addnew_symvar(&d.deal, "#NEXT", 0), 21) << "the next addition appends";
}

TEST(SymvarValues, VariableElementAndSpans) {
  ArrayDeal a(4); // #A at slot 10, elements 1 to 4 (10, 20, 30, 40) at slots 11 to 14
  cm_symvar_entry(&a.d.deal, a.base)->sv_value = 5.0;
  struct Case {
    int32_t from, to;
    double expected;
    const char *reason;
  } cases[] = {
      {-1, -1, 5.0, "no offsets: the variable itself"},
      {2, -1, 20.0, "from 2 alone: the single element n + 2"},
      {3, 1, 30.0 + 20.0 + 10.0, "3 down to 1: n + 3, n + 2, n + 1"},
      {1, 4, 100.0, "1 up to 4"},
      {2, 2, 20.0, "start = end: one step"},
  };
  for (const Case &c : cases) EXPECT_EQ(a.read(c.from, c.to), c.expected) << c.reason;

  cm_symvar_entry(&a.d.deal, 5)->sv_value = 2.5;
  for (int32_t from : {-1, 0, 3})
    EXPECT_EQ(cmsymbl_get_symvar_value(&a.d.deal, 5, from, 7, nullptr, 0, 0), 2.5)
        << "V5 ignores offsets";
}

// A span reaching past the table would read entries that do not exist: refused, not read.
TEST(SymvarValues, SpansOutsideTheTableAreRefused) {
  ArrayDeal a(2); // slots 10 to 12 exist
  EXPECT_EQ(a.d.land([&] { a.read(1, 5); }), CMO_JUMP_PARSE);
  EXPECT_THAT(a.d.msg(),
              HasSubstr("CMOSYMBL: #var #A span 11 to 15 lies outside the symbol-variable table"));
  TakingTrap trap(&a.d.deal);
  EXPECT_EQ(cmsymbl_get_symvar_value(&a.d.deal, 40, -1, -1, nullptr, 0, 0), 0.0)
      << "a slot beyond the table, the error taken";
  EXPECT_TRUE(trap.took("span 40 to 40"));
}

// Length 3: four slots, element j in period p at base + ((p - first - j) mod 4).
TEST(SymvarValues, RollingArrayRing) {
  ArrayDeal a(3);
  for (int32_t k = 0; k <= 3; ++k) cm_symvar_entry(&a.d.deal, a.base + k)->sv_rolling_base = a.base;
  a.d.deal.clock.startper = 7;
  const int32_t period = 7 + 5;
  const int32_t expected_slot[] = {1, 0, 3, 2};
  for (int32_t j = 0; j <= 3; ++j)
    EXPECT_EQ(cm_translate_rolling_array(&a.d.deal, a.base + j, period),
              a.base + expected_slot[j])
        << "element " << j;
  EXPECT_EQ(cm_translate_rolling_array(&a.d.deal, 4, period), 4) << "not rolling";
  // Reading element 1 in that period takes the value of slot base + 0 (the name entry's).
  cm_symvar_entry(&a.d.deal, a.base)->sv_value = 99.0;
  a.d.deal.curper = period;
  EXPECT_EQ(a.read(1, -1), 99.0);
}

// An element with a definition is brought up to date before it is read.
TEST(SymvarValues, ElementsAreEvaluatedThroughTheirDefinitions) {
  ArrayDeal a(2);
  definevar constant{};
  constant.kind = CMO_DEFVAR_CONSTANT;
  constant.value = 7.0;
  cm_symvar_entry(&a.d.deal, a.base + 2)->sv_definevar = &constant;
  EXPECT_EQ(a.read(1, 2), 10.0 + 7.0);
  EXPECT_EQ(cm_symvar_entry(&a.d.deal, a.base + 2)->sv_value, 7.0) << "stored in the entry";
  cm_symvar_entry(&a.d.deal, a.base + 2)->sv_definevar = nullptr;
}

} // namespace
