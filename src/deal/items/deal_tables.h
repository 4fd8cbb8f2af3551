// The deal's lookup tables (DEFINE TABLE) as formulas reach them: each table has a name and
// named columns with a common row count; a table's index in the deal's table vector is its
// number. Beside the vector the deal keeps a byte per table that remembers which of its first
// eight columns have passed the increasing check.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmo_table {
  char *tbl_name = nullptr; // owned
  int32_t tbl_index = 0;    // the table's number
  int32_t tbl_nrows = 0;
  int32_t tbl_ncols = 0;
  char **tbl_colnames = nullptr;  // owned, tbl_ncols entries
  double **tbl_numcols = nullptr; // owned, per column its tbl_nrows values, or NULL
};

// The number of the first table named exactly `name`, or -1.
int32_t cm_tblname_to_tblno(cmop deal, const char *name);
// The number of the table's first column named exactly `name`, or -1.
int32_t cm_colname_to_colno(cmop deal, const cmo_table *table, const char *name);
// Appends a table of numeric columns with the name, column names and rows (row-major, ncols
// values a row) to the deal's vector.
cmo_table *cm_add_table(cmop deal, const char *name, const char *const *colnames, int32_t ncols,
                        const double *rows, int32_t nrows);
// The check of a key column at error-check level MODERATE and above: every value must exceed the
// one before, except that the last two may be equal. Each of the first eight columns is checked
// once.
void validate_monotone_tbl_col(cmop deal, cmo_table *table, int32_t col);
// Releases the deal's tables and their vector.
void cm_free_tables(cmop deal);
