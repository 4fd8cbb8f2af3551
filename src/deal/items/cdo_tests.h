// CDO tests as formulas reach them: the deal's list of test names (the ten built-in tests, then
// those the deal defines; a name's index is the test's code) and each group's table of tests,
// with the marking of a test as referenced by a formula.
#pragma once

#include <cstdint>

#include "api/ocmo_cdotest.h"
#include "deal/record/deal.h"

// Slots of the name list (the highest code plus a terminating NULL) and entries of a group table.
constexpr int32_t CMO_CDOTEST_NAME_SLOTS = 111;
constexpr int32_t CDOTEST_MAX_N_TYPES = 110;
constexpr int32_t CMO_N_BUILTIN_CDOTESTS = 10;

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
// Release a detail record of the diversity score and of a weighted average; the slot is nulled.
void cm_free_cdotest_modiv(cmop deal, void *&detail);
void cm_free_cdotest_debtp(cmop deal, void *&detail);
// Releases what the entry owns (message, detail record, formula) and empties it: no kind, no
// name, nothing calculated.
void cm_clear_cdotest(cmop deal, cmo_cdotest *entry);
// With the setting alto_ignore_descriptive_info's bit 4, switches off every test kind that no
// expression needs: one no expression names, or one named only inside a trigger that no
// expression names. With no kind left on, the deal runs no CDO test.
void cm_init_cdo_tests(cmop deal);
// Releases the name list and the group tables.
void cm_free_cdotests(cmop deal);
