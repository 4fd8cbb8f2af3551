// The distribution tables of an update file: what each tranche and pseudo tranche received in
// the update month and how its balances stand, one row per item under the table of its kind
// (Tranche_, Credit_, Expense_, Hedge_ and Collateral_Distributions), taken from the statistics
// of the latest cash-flow run. The update reader takes the rows back into the tranches'
// distribution items by the column names of each table's header line.
#pragma once

#include <cstdint>

#include "api/writer/cdu_write_state.h"

// Order errors of the tranche list: each later kind of item must follow all earlier ones.
extern const char CMO_MSG_WCDU_CREDIT_LAST[];  // "... Credit pseudo tranches must be the last ..."
extern const char CMO_MSG_WCDU_EXPENSE_LAST[]; // "... Expense pseudo tranches must be the last ..."
extern const char CMO_MSG_WCDU_HEDGE_LAST[];   // "... Hedge pseudo tranches must be the last ..."
extern const char CMO_MSG_WCDU_COLLAT_LAST[];  // "... COLLAT pseudo tranches must be the last ..."

// The tables, in the order their items must come in the tranche list.
enum cdu_dist_table : int32_t {
  CMO_WCDU_TABLE_NONE = -1,
  CMO_WCDU_TABLE_TRANCHE = 0,
  CMO_WCDU_TABLE_CREDIT = 1,
  CMO_WCDU_TABLE_EXPENSE = 2,
  CMO_WCDU_TABLE_HEDGE = 3,
  CMO_WCDU_TABLE_COLLATERAL = 4,
};

// The table whose place in the tranche list a tranche kind takes (kinds 0, 1, 2, 3, 9 and 15
// the tranche table, 5 to 7 credit, 10 expense, 12 and 13 hedge, 4 collateral); NONE for a kind
// that has no table.
cdu_dist_table cm_wcdu_dist_table_of_kind(int32_t kind);

// The title line and the column-name line of a table for the deal's category (the wide
// categories have the full column sets) and coupon-cap tracking.
std::string cm_wcdu_dist_header(cdu_dist_table table, int32_t deal_category, bool couponcap);

// The row index of tranche `trno` into the handle's vectors after its statistics, from the row's
// offset (the update month on the tranche's own period scale): the offset, or 0 before the
// tranche's first period; -1 when that lies after the deal's last period or after the tranche's
// last period of the run.
int32_t cm_wcdu_dist_row_index(const cdu_write_state &w, int32_t trno, int32_t offset);

// Writes the five tables in one pass over the handle's tranche list (tranche 0 first when the
// deal has a residual), running the statistics of each item that gets a row, and the "!" line
// after them. An item of an earlier kind after a later kind stops the write with the order
// error of the later kind.
void cm_wcdu_write_dist_tables(cdu_write_state &w);
