// The records of the deal's smaller declared items that formulas name by their own names:
// optional redemptions, hedges, lookup tables, make-whole definitions and CDO tests, the largest
// lag of each index that formulas read, and the items that argument parsing treats as current
// (the hedge, OC structure and table whose names the next arguments refer to). The deal record
// carries one `cmo_item_records` (`deal->items.records`); `cm_free_item_records` releases
// everything it holds as part of the deal teardown.
#pragma once

#include <cstdint>

#include "deal/items/item_name.h"

struct cmo;
struct cmo_optredeem;
struct hedge;
struct cmo_oc_struct;
struct cmo_table;
struct cmo_mwa;
struct cmo_cdotest;
struct cmo_amendments;

struct cmo_item_records {
  cmo_optredeem *optredeems = nullptr; // declaration order
  int32_t n_optredeems = 0;
  hedge *hedges = nullptr;      // order of creation
  int32_t n_hedges = 0;         // the next hedge number
  int32_t n_hedge_legs = 0;     // legs of all hedges
  uint8_t has_termination_legs = 0; // a hedge has a TERMINATION_LEG
  cmo_table **tables = nullptr; // by table number, 0 to n_tables - 1
  int32_t n_tables = 0;
  uint8_t *tables_checked = nullptr; // per table: bit c, column c (below 8) passed the check
  cmo_mwa *mwas = nullptr;           // make-whole definitions, declaration order
  char **cdotest_names = nullptr;    // CDO test names by code; CMO_CDOTEST_NAME_SLOTS slots
  int32_t n_cdotest_names = 0;
  cmo_cdotest **cdotest_tables = nullptr; // per group number: the group's test table, or NULL
  int32_t n_cdotest_tables = 0;           // group numbers the vector covers
  uint8_t cdotests_on = 0;                // a test is attached to a group
  int32_t *index_max_lags = nullptr;      // per index number, the largest lag formulas give
  int32_t n_index_max_lags = 0;           // index numbers the vector covers
  // DEAL_AMENDED_ON and DEAL_RELATED_TO (deal/items/amendments.h); owned, made on first use.
  cmo_amendments *amends = nullptr;
  // Items the following arguments refer to.
  hedge *cur_hedge = nullptr;
  cmo_oc_struct *cur_oc_struct = nullptr;
  cmo_table *cur_table = nullptr;
};

// Stores a name in a record's name field: as it is when it fits the 20 characters, else in the
// long form with a copy the field owns.
void cm_set_record_name(cmo *deal, cmo_itemname *field, const char *name);
// Raises the largest lag recorded for the index to `lag` when it is larger.
void cm_raise_index_max_lag(cmo *deal, int32_t index, int32_t lag);
// Releases every record of `deal->items.records` and clears the fields (the OC structures of
// the groups go with their groups, cm_free_group).
void cm_free_item_records(cmo *deal);
