// The deal's lookup tables: look-ups of a table and a column by name, appending, the increasing
// check of a key column, release.
#include "deal/items/deal_tables.h"

#include <cstring>

#include "deal/record/deal_alloc.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/item_records.h"

namespace {

// Tables sit in a vector of pointers in the deal's item records, beside a vector of bytes that
// shares its count, so one position serves both. Appending stores that position in the table, and
// the key check uses it to find the table's byte. Name look-ups scan in order and return
// positions. Releasing everything frees each table before the two vectors and then clears the
// count.
constexpr const char *kNotIncreasingMsg = "CMOSYMBL: LOOKUP tbl's x values not all increasing";
constexpr int32_t kRememberedCols = 8;

// True when the column's values increase strictly, the last two allowed to be equal.
bool column_increases(const double *x, int32_t n) {
  // The loop stops short of the last pair, which gets the looser test below: {1, 2, 2} passes,
  // while {1, 1, 2} fails at i = 1.
  for (int32_t i = 1; i < n - 1; ++i)
    if (x[i] <= x[i - 1]) return false;
  // Testing n < 2 first keeps an empty or one-row column from reading x[n - 2].
  return n < 2 || x[n - 2] <= x[n - 1];
}

void free_text_column(cmop deal, char **&texts, int32_t nrows) {
  if (!texts) return;
  for (int32_t i = 0; i < nrows; ++i) cmo_release(deal, texts[i]);
  cmo_release(deal, texts);
}

} // namespace

void cm_free_table(cmop deal, cmo_table **slot) {
  cmo_table *t = slot ? *slot : nullptr;
  if (!t) return;
  for (int32_t c = 0; c < t->tbl_ncols; ++c) {
    // Each array is tested by itself, since a table may carry names and numeric columns but no
    // text columns.
    if (t->tbl_colnames) cmo_release(deal, t->tbl_colnames[c]);
    if (t->tbl_numcols) cmo_release(deal, t->tbl_numcols[c]);
    if (t->tbl_textcols) free_text_column(deal, t->tbl_textcols[c], t->tbl_nrows);
  }
  cmo_release(deal, t->tbl_colnames);
  cmo_release(deal, t->tbl_numcols);
  cmo_release(deal, t->tbl_textcols);
  cmo_release(deal, t->tbl_name);
  cmo_free_record(deal, *slot);
}

int32_t cm_tblname_to_tblno(cmop deal, const char *name) {
  const cmo_item_records &r = deal->items.records;
  for (int32_t i = 0; i < r.n_tables; ++i)
    if (r.tables[i]->tbl_name && std::strcmp(r.tables[i]->tbl_name, name) == 0) return i;
  return -1;
}

int32_t cm_colname_to_colno(cmop, const cmo_table *table, const char *name) {
  if (!table || !table->tbl_colnames) return -1;
  for (int32_t c = 0; c < table->tbl_ncols; ++c)
    if (std::strcmp(table->tbl_colnames[c], name) == 0) return c;
  return -1;
}

cmo_table *cm_append_table(cmop deal, const char *name, int32_t strat) {
  cmo_item_records &r = deal->items.records;
  cmo_table *t = cmo_alloc_record<cmo_table>(deal);
  if (!t) return nullptr;
  int32_t n = r.n_tables;
  // The byte goes in first, counted by the local n, so that r.n_tables moves only with the table
  // itself and both land at the same position.
  if (!cmo_append_vect(deal, r.tables_checked, n, uint8_t{0}, CMO_TABLES_START_SIZE) ||
      !cmo_append_vect(deal, r.tables, r.n_tables, t, CMO_TABLES_START_SIZE)) {
    cmo_free_record(deal, t);
    return nullptr;
  }
  t->tbl_index = r.n_tables - 1;
  t->tbl_name = cmo_copy_text(deal, name);
  t->tbl_strat = strat;
  return t;
}

cmo_table *cm_add_table(cmop deal, const char *name, const char *const *colnames, int32_t ncols,
                        const double *rows, int32_t nrows) {
  cmo_table *t = cm_append_table(deal, name, 0);
  if (!t) return nullptr;
  t->tbl_colnames = cmo_alloc_vector<char *>(deal, ncols);
  t->tbl_numcols = cmo_alloc_vector<double *>(deal, ncols);
  if (!t->tbl_colnames || !t->tbl_numcols) return t;
  // The counts are set only once both arrays exist; a table returned earlier keeps zero columns,
  // so look-ups and release index neither array.
  t->tbl_ncols = ncols;
  t->tbl_nrows = nrows;
  for (int32_t c = 0; c < ncols; ++c) {
    t->tbl_colnames[c] = orvexsys_cpymalloc(colnames[c], &deal->ctx);
    t->tbl_numcols[c] = cmo_alloc_vector<double>(deal, nrows);
    if (!t->tbl_numcols[c]) continue;
    // Turns rows into columns: with ncols = 3, row 2 of column 1 comes from rows[7].
    for (int32_t i = 0; i < nrows; ++i) t->tbl_numcols[c][i] = rows[i * ncols + c];
  }
  return t;
}

void validate_monotone_tbl_col(cmop deal, cmo_table *table, int32_t col) {
  cmo_item_records &r = deal->items.records;
  const int32_t no = table->tbl_index;
  uint8_t *checked =
      no >= 0 && no < r.n_tables && r.tables_checked ? &r.tables_checked[no] : nullptr;
  const bool remembered = checked && col >= 0 && col < kRememberedCols;
  // Bit col of the byte stands for the column, so column 3 tests mask 8; columns from 8 up have no
  // bit and are checked on every call.
  if (remembered && (*checked >> col & 1)) return;
  if (col >= 0 && col < table->tbl_ncols && table->tbl_numcols[col] &&
      !column_increases(table->tbl_numcols[col], table->tbl_nrows))
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", kNotIncreasingMsg);
  // The bit is set after a failed check too, so if the error call returns, the same column is not
  // reported again.
  if (remembered) *checked = static_cast<uint8_t>(*checked | 1u << col);
}

void cm_free_tables(cmop deal) {
  cmo_item_records &r = deal->items.records;
  for (int32_t i = 0; i < r.n_tables; ++i) cm_free_table(deal, &r.tables[i]);
  r.tables = static_cast<cmo_table **>(orvexsys_extend_vect(
      r.tables, r.n_tables, -1, sizeof(cmo_table *), CMO_TABLES_START_SIZE, &deal->ctx, nullptr));
  r.tables_checked = static_cast<uint8_t *>(orvexsys_extend_vect(
      r.tables_checked, r.n_tables, -1, 1, CMO_TABLES_START_SIZE, &deal->ctx, nullptr));
  // Cleared last because both vector calls above take the old count.
  r.n_tables = 0;
  r.cur_table = nullptr;
}
