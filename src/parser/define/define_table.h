// DEFINE TABLE: a lookup table of the deal file that formulas read by table and column name,
//   DEFINE TABLE [STRAT] "name" (rows, columns) = "column" ... "column"
// followed by exactly `rows` data records of one value per column. A column whose first value
// is double-quoted holds texts, any other column numbers. A STRAT table may be given again
// under the same name (an update file repeating it): the repeat is read and then dropped, so
// the first table stays in force.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_TABLE_TWICE[];        // "Table \"%s\" defined more than once"
extern const char CMO_MSG_TABLE_NO_ROWS[];      // "table must have at least one row"
extern const char CMO_MSG_TABLE_NO_COLUMNS[];   // "table must have at least one column"
extern const char CMO_MSG_TABLE_COLUMN_TWICE[]; // column, table
extern const char CMO_MSG_TABLE_HEADER_REST[];  // "unexpected info in \"define TABLE ...\""
extern const char CMO_MSG_TABLE_EOF[];          // "end-of-file reached before completion ..."
extern const char CMO_MSG_TABLE_SHORT[];        // table, rows, rows read
extern const char CMO_MSG_TABLE_TOO_MANY_COLS[]; // table

// The DEFINE kind (cursor after TABLE); reads the header and the data records.
void cm_pars_define_table(cmop deal);
