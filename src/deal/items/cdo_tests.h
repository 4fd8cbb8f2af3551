// CDO tests as formulas reach them: the deal's list of test names (the ten built-in tests, then
// those the deal defines; a name's index is the test's code) and each group's table of tests,
// with the marking of a test as referenced by a formula.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Slots of the name list (the highest code plus a terminating NULL) and entries of a group table.
constexpr int32_t CMO_CDOTEST_NAME_SLOTS = 111;
constexpr int32_t CDOTEST_MAX_N_TYPES = 110;
constexpr int32_t CMO_N_BUILTIN_CDOTESTS = 10;

// One entry of a group's test table.
struct cmo_cdotest {
  int32_t cdotest_type = -1;          // the code; -1 for an entry never defined
  const char *cdotest_name = nullptr; // points into the deal's name list
  int32_t cdotest_referenced = 0;     // 1 once a formula or the definition names the test
  char *cdotest_expr = nullptr;       // the formula of a deal-defined test, owned
};

// The built-in test names in code order.
extern const char *const lcl_cdotest_name_list[CMO_N_BUILTIN_CDOTESTS + 1];

// Makes the deal's name list with the ten built-in names (once).
void cm_init_cdotest_names(cmop deal);
// The code of the test named `name` (exact): its index in the name list, or else the next code,
// under which a copy of the name is appended. A name beyond CDOTEST_MAX_N_TYPES is fatal.
int32_t cm_cdotest_name_code(cmop deal, const char *name);
// The group's entry for the code; the group's table is made on first need when `create` is set
// (entries 0 to 9 with their built-in code and name). NULL without a table, or with
// `only_referenced` for an entry not referenced.
cmo_cdotest *cm_group_cdotestp(cmop deal, int32_t groupno, int32_t code, int only_referenced,
                               int create);
// Marks the group's test referenced; a test the group does not define is fatal.
void cm_set_cdotest_ref(cmop deal, int32_t groupno, int32_t code);
// Releases the name list and the group tables.
void cm_free_cdotests(cmop deal);
