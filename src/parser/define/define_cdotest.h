// DEFINE CDOTEST: a collateral quality test of a group,
//   DEFINE CDOTEST "name" [GROUP g] = formula
// The name is looked up in the deal's test names (the ten built-in tests first) or added as a
// test of the deal's own; the group's test table (deal/items/cdo_tests.h) gets the test, marked
// referenced, with the formula.
#pragma once

#include "deal/record/deal.h"

// Message text.
extern const char CMO_MSG_CDOTEST_TWICE[]; // name, group

// The DEFINE kind (cursor after CDOTEST); the terminator result of the formula.
int cm_pars_define_cdotest(cmop deal);
