// The index table INDEXES.IDL as the environment keeps it once loaded (`cmoenv::indexes_idl`):
// the rows' names (upper case, in file order, NULL-terminated) and their description records,
// parallel, with the row count. The loader and the look-ups are in
// parser/reference/index_table.h; the table is released with the environment.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/record/environment.h"

struct cmo_indexes_idl {
  char **names = nullptr;    // n + 1 entries, the last NULL
  indexidl **defs = nullptr; // the rows' description records, owned, by row
  int32_t n = 0;             // rows taken
};

// Releases the table (the environment's, or one being built) and nulls the slot.
void cmo_free_indexes_idl(cmop deal, cmo_indexes_idl *&table);
