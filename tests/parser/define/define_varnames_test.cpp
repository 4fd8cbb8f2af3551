// DEFINE VARNAMES: simple variables, arrays and rolling arrays with their consecutive cells, the
// references the cells answer to, repeats, and the refusals.
#include "parser/define/define_varnames.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/symvar_table.h"
#include "parser/define/define_fixture.h"
#include "parser/sections/symvar_names.h"

namespace {

// Deal for the variable tests, run at check level 0. slot() gives the position of a name in the
// symbol table and entry() the record at that position, so tests can compare positions as well as
// contents.
struct VarDeal : DefineDeal {
  VarDeal() : DefineDeal(0) {}
  int32_t slot(const char *name) { return cm_symvar_lookup(&deal, name); }
  symvar *entry(const char *name) { return cm_symvar_entry(&deal, slot(name)); }
  // The slot a reference at the text resolves to (index allowed), or the jump value negated.
  int32_t reference(const char *text) {
    set(text);
    // The lambda fills n by reference. When the parser jumps out, the assignment is never reached
    // and the negated jump value is returned instead, so a caller can tell a refusal from a slot
    // by the sign.
    int32_t n = -1;
    const int jump = land([&] { n = cm_pars_varname2(&deal, 1, CMO_VARNAME_REFERENCE, 1, 0, 0); });
    return jump ? -jump : n;
  }
};

} // namespace

TEST(DefineVarnames, SimpleVariablesAndArrays) {
  VarDeal d;
  ASSERT_EQ(d.dispatch("DEFINE VARNAMES #A, #B\nDEFINE VARNAMES #ARR[3], #C ! note\n"), 0)
      << d.msg();
  for (const char *name : {"#A", "#B", "#C"}) {
    ASSERT_NE(d.entry(name), nullptr) << name;
    EXPECT_EQ(d.entry(name)->sv_value, 0.0) << name;
    EXPECT_EQ(d.entry(name)->sv_array_len, 0) << name;
  }
  // The array name has a slot of its own and cell i sits at arr + i. #ARR[3] therefore takes four
  // slots, arr to arr + 3, which puts #C at arr + 4.
  const int32_t arr = d.slot("#ARR");
  ASSERT_GE(arr, 0);
  EXPECT_EQ(d.entry("#ARR")->sv_array_len, 3);
  for (int32_t i = 1; i <= 3; ++i) {
    const std::string cell = "#ARR[" + std::to_string(i) + "]";
    EXPECT_EQ(d.slot(cell.c_str()), arr + i) << "cells follow the name in order";
    // Zero marks a cell of an ordinary array; in a rolling array this field holds the slot of the
    // array's name.
    EXPECT_EQ(d.entry(cell.c_str())->sv_rolling_base, 0);
  }
  EXPECT_EQ(d.slot("#C"), arr + 4);
  EXPECT_EQ(d.reference("#ARR[3]"), arr + 3);
  // Slot arr + 4 exists, but it belongs to #C. The refusal must come from comparing the index with
  // the array length, as a check on the table size alone would let 4 through.
  EXPECT_LT(d.reference("#ARR[4]"), 0);
  EXPECT_NE(d.msg().find("bad array index value"), std::string::npos) << d.msg();

  const int32_t before = d.deal.symtab.n_symvars;
  ASSERT_EQ(d.dispatch("DEFINE VARNAMES #A\n"), 0) << d.msg();
  EXPECT_EQ(d.deal.symtab.n_symvars, before) << "declaring a variable again changes nothing";
}

TEST(DefineVarnames, RollingArrays) {
  VarDeal d;
  ASSERT_EQ(d.dispatch("DEFINE VARNAMES #R[12, ROLLING]\n"), 0) << d.msg();
  const int32_t base = d.slot("#R");
  ASSERT_GE(base, 0);
  EXPECT_EQ(d.entry("#R")->sv_array_len, 12);
  // The loop starts at 0 because the name's own slot carries the base too: 13 entries for a length
  // of 12.
  for (int32_t i = 0; i <= 12; ++i)
    EXPECT_EQ(cm_symvar_entry(&d.deal, base + i)->sv_rolling_base, base) << "cell " << i;
}

TEST(DefineVarnames, Refusals) {
  struct Case {
    const char *records;
    const char *message;
  };
  // A simple variable can't become an array, as its cells must directly follow its name. The
  // conflict is tried with #A as the last variable and with #B already in the next slot, and the
  // refusal is the same.
  const Case cases[] = {
      {"DEFINE VARNAMES X\n", "#var name expected: X"},
      {"DEFINE VARNAMES #A #B\n", "unexpected info after #var name declaration: #B"},
      {"DEFINE VARNAMES #A[0]\n", "array length must be a positive number"},
      {"DEFINE VARNAMES #A\nDEFINE VARNAMES #A[2]\n",
       "can't define \"#A\" as array because it is already defined as simple #var"},
      {"DEFINE VARNAMES #A, #B\nDEFINE VARNAMES #A[2]\n",
       "can't define \"#A\" as array because it is already defined as simple #var"},
      {"DEFINE VARNAMES #A[2, FIXED]\n", "Expecting: whole word of \"ROLLING\""},
      {"DEFINE VARNAMES #A[2\n", "Expecting: \"]\""},
  };
  // A new deal per case keeps #A undeclared at the start. The records double as the failure text.
  for (const Case &c : cases) {
    VarDeal d;
    expect_refused(d, [&] { return d.dispatch(c.records); }, c.message, c.records);
  }
}
