// PREPAY table files: the value of a TABLE_FILE statement names a text file of up to 10
// scenarios, each a two-dimensional table of rates whose rows and columns are buckets of a loan
// measure (age, gross rate, net rate, rate incentive, or an expression of the loan). The file is
// read once, at the statement's first run, into the statement node; each run picks the run's
// scenario, the loan's row and column buckets, and applies the cell as the table's units keyword
// (CPR, CDR, ...).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "symbols/scripts/script_handle.h"

struct pool;

constexpr int32_t CM_SCRIPT_TBL_SLOTS = 10;   // scenarios of one file
constexpr int32_t CM_SCRIPT_TBL_BUCKETS = 30; // bounds of one dimension

// The dimension keywords of a table file, position = code.
extern const char *const table_file_keyword_list[];
// The bucket operators, position = code (0 "<", 1 "<=", 7 "ELSE").
extern const char *const table_oper[];

// One row or column dimension of a scenario.
struct SCRIPT_TBL_DIMENSION {
  int32_t kind = 0;              // code of its keyword in table_file_keyword_list
  scriptnodep node = nullptr;    // LOAN and USER: the measure's expression (the table owns it)
  int32_t n = 0;                 // bucket count
  int32_t oper[CM_SCRIPT_TBL_BUCKETS] = {};
  double bound[CM_SCRIPT_TBL_BUCKETS] = {};
};

// One scenario: its units keyword (a code of script_PREPAY_keyword_list), its dimensions and
// its cells, row-major (row bucket r, column bucket c at r x columns + c).
struct SCRIPT_TBL_SCENARIO {
  int32_t units = 0;
  SCRIPT_TBL_DIMENSION row, col;
  int32_t ncells = 0;
  double *cells = nullptr; // owned
};

// Reads the table file opened on the node (tbl_file) into its scenario slots.
void pars_script_tbl(cmop deal, scrhdlp h, scriptnodep node);
// An optional bucket operator at the cursor (two-token forms combined); 2 ("=") when none.
int pars_maybe_script_operator(cmop deal);
// Reads bucket i of a dimension; returns its operator.
int pars_script_tbl_bucket_val(cmop deal, int32_t i, int32_t *operators, double *bounds);
// The whole TABLE_FILE statement with value v: reads the file at the first run, then applies
// the loan's cell.
void cm_script_table_file(cmop deal, scrhdlp h, pool *pip, scriptnodep node, double v,
                          int32_t *debug_code);
// Looks the loan's cell up and applies it as the scenario's units keyword.
void eval_script_tbl(cmop deal, pool *pip, scrhdlp h, scriptnodep node, int32_t *debug_code);
// The bucket of one dimension for the current loan and period.
int32_t eval_script_tbl_find_bucket(cmop deal, pool *pip, scrhdlp h,
                                    const SCRIPT_TBL_DIMENSION *dim);
// Releases the node's scenario table (the node's release calls it).
void cm_free_script_tbls(scriptnodep node);
