// DEFINE TABLE (see parser/define/define_table.h).
#include "parser/define/define_table.h"

#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/input/record_reader.h"
#include "deal/items/deal_tables.h"
#include "deal/items/item_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"

const char CMO_MSG_TABLE_TWICE[] = "Table \"%s\" defined more than once";
const char CMO_MSG_TABLE_NO_ROWS[] = "table must have at least one row";
const char CMO_MSG_TABLE_NO_COLUMNS[] = "table must have at least one column";
const char CMO_MSG_TABLE_COLUMN_TWICE[] = "Column \"%s\" in table \"%s\" defined more than once";
const char CMO_MSG_TABLE_HEADER_REST[] = "unexpected info in \"define TABLE ...\"";
const char CMO_MSG_TABLE_EOF[] = "end-of-file reached before completion of a table";
const char CMO_MSG_TABLE_SHORT[] = "Table \"%s\" reqires %d rows of data, only %d rows parsed";
const char CMO_MSG_TABLE_TOO_MANY_COLS[] = "Too many columns in table \"%s\"";

namespace {

constexpr const char *kLabel = "DEFINE TABLE";

// A double-quoted text at the cursor (after blanks) as a new string of the deal; the letter
// case of the record (as formulas name tables and columns) or, with asread, as read.
char *quoted(cmop deal, int asread) {
  char *text = nullptr;
  pars_skip_blanks(deal);
  cm_pars_quoted_string(deal, &text, 1, asread, kLabel, "");
  return text;
}

int32_t read_dimension(cmop deal) {
  pars_skip_blanks(deal);
  return pars_longint(deal);
}

// "(rows, columns) =": the row count into the table, the column count into *cols (the table
// counts the column names stored so far); false after a refusal that came back.
bool read_dimensions(cmop deal, cmo_table *t, int32_t *cols_out) {
  pars_skip_blanks(deal);
  pars_exact_char(deal, '(');
  const int32_t rows = read_dimension(deal);
  pars_skip_blanks(deal);
  pars_exact_char(deal, ',');
  const int32_t cols = read_dimension(deal);
  pars_skip_blanks(deal);
  pars_exact_char(deal, ')');
  pars_skip_blanks(deal);
  pars_exact_char(deal, '=');
  if (rows <= 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_TABLE_NO_ROWS);
    return false;
  }
  if (cols <= 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_TABLE_NO_COLUMNS);
    return false;
  }
  t->tbl_colnames = cmo_alloc_vector<char *>(deal, cols);
  if (!t->tbl_colnames) return false;
  t->tbl_nrows = rows;
  *cols_out = cols;
  return true;
}

// The column names, each once; the column count grows with each name stored.
bool read_column_names(cmop deal, cmo_table *t, int32_t cols) {
  while (t->tbl_ncols < cols) {
    char *name = quoted(deal, 0);
    if (!name) return false;
    if (cm_colname_to_colno(deal, t, name) >= 0) {
      const std::string text = name; // the message outlives the copy
      cmo_release(deal, name);
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TABLE_COLUMN_TWICE, text.c_str(), t->tbl_name);
      return false;
    }
    t->tbl_colnames[t->tbl_ncols++] = name;
  }
  if (pars_at_record_end(deal)) return true;
  cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_TABLE_HEADER_REST);
  return false;
}

// The row vectors of a column whose kind its first value gives; false when none can be made.
bool make_column(cmop deal, cmo_table *t, int32_t col, bool text) {
  const int32_t n = t->tbl_ncols;
  if (text) {
    if (!t->tbl_textcols && !(t->tbl_textcols = cmo_alloc_vector<char **>(deal, n))) return false;
    t->tbl_textcols[col] = cmo_alloc_vector<char *>(deal, t->tbl_nrows);
    return t->tbl_textcols[col] != nullptr;
  }
  if (!t->tbl_numcols && !(t->tbl_numcols = cmo_alloc_vector<double *>(deal, n))) return false;
  t->tbl_numcols[col] = cmo_alloc_vector<double>(deal, t->tbl_nrows);
  return t->tbl_numcols[col] != nullptr;
}

bool is_text_column(const cmo_table *t, int32_t col) {
  return t->tbl_textcols && t->tbl_textcols[col];
}

// One data record: a value per column in order, nothing after the last.
bool read_row(cmop deal, cmo_table *t, int32_t row) {
  for (int32_t col = 0; col < t->tbl_ncols; ++col) {
    pars_skip_blanks(deal);
    if (row == 0 && !make_column(deal, t, col, *deal->rec_cursor == '"')) return false;
    if (is_text_column(t, col)) {
      char *text = quoted(deal, 1);
      if (!text) return false;
      t->tbl_textcols[col][row] = text;
    } else {
      t->tbl_numcols[col][row] = pars_dbl(deal);
    }
  }
  if (pars_at_record_end(deal)) return true;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TABLE_TOO_MANY_COLS, t->tbl_name);
  return false;
}

bool read_rows(cmop deal, cmo_table *t) {
  for (int32_t row = 0; row < t->tbl_nrows; ++row) {
    if (cm_rdrec_v3(deal, 1, 3, nullptr) != 0) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_TABLE_EOF);
      return false;
    }
    if (*deal->rec_cursor == '!') {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TABLE_SHORT, t->tbl_name, t->tbl_nrows, row);
      return false;
    }
    if (!read_row(deal, t, row)) return false;
  }
  return true;
}

} // namespace

void cm_pars_define_table(cmop deal) {
  pars_skip_blanks(deal);
  const int32_t strat = pars_maybe_word(deal, "STRAT") ? 1 : 0;
  char *copy = quoted(deal, 0);
  if (!copy) return;
  const std::string name = copy;
  cmo_release(deal, copy);
  const bool repeat = cm_tblname_to_tblno(deal, name.c_str()) >= 0;
  if (repeat && !strat) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TABLE_TWICE, name.c_str());
    return;
  }
  cmo_table *t = cm_append_table(deal, name.c_str(), strat);
  if (!t) return;
  int32_t cols = 0;
  if (!read_dimensions(deal, t, &cols) || !read_column_names(deal, t, cols) || !read_rows(deal, t)) return;
  if (!repeat) return;
  cmo_item_records &r = deal->items.records;
  cm_free_table(deal, &r.tables[--r.n_tables]);
}
