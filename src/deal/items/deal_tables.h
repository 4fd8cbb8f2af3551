// The deal's lookup tables (DEFINE TABLE) as formulas reach them: each table has a name and
// named columns with a common row count; a table's index in the deal's table vector is its
// number. Beside the vector the deal keeps a byte per table that remembers which of its first
// eight columns have passed the increasing check.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Start size of the deal's table vector (it doubles when full).
constexpr int32_t CMO_TABLES_START_SIZE = 100;

struct cmo_table {
  char *tbl_name = nullptr; // owned
  int32_t tbl_index = 0;    // the table's number
  int32_t tbl_strat = 0;    // 1: a STRAT table, which may be given again (the repeat is dropped)
  int32_t tbl_nrows = 0;
  int32_t tbl_ncols = 0;
  char **tbl_colnames = nullptr;  // owned, tbl_ncols entries
  double **tbl_numcols = nullptr; // owned, per column its tbl_nrows values, or NULL
  char ***tbl_textcols = nullptr; // owned, per column its tbl_nrows texts, or NULL
};

// The number of the first table named exactly `name`, or -1.
int32_t cm_tblname_to_tblno(cmop deal, const char *name);
// The number of the table's first column named exactly `name`, or -1.
int32_t cm_colname_to_colno(cmop deal, const cmo_table *table, const char *name);
// Appends an empty table of that name (a copy) and STRAT flag to the deal's vector, numbered
// after the others; NULL when the allocation error comes back.
cmo_table *cm_append_table(cmop deal, const char *name, int32_t strat);
// Appends a table of numeric columns with the name, column names and rows (row-major, ncols
// values a row) to the deal's vector.
cmo_table *cm_add_table(cmop deal, const char *name, const char *const *colnames, int32_t ncols,
                        const double *rows, int32_t nrows);
// The check of a key column at error-check level MODERATE and above: every value must exceed the
// one before, except that the last two may be equal. Each of the first eight columns is checked
// once.
void validate_monotone_tbl_col(cmop deal, cmo_table *table, int32_t col);
// Releases one table with its names and columns and nulls the slot.
void cm_free_table(cmop deal, cmo_table **slot);
// Releases the deal's tables and their vector.
void cm_free_tables(cmop deal);
