// The store of loan-level define-variable values (LOANVAL): STATIC LOANVAL variables keep one
// value per loan for the run, COLLAT LOANVAL variables one per loan and collateral period. Each
// kind has an anchor on the deal (`define.definevar_loanval_anchor`,
// `define.definevar_staticloanval_anchor`) with the rows of values in blocks chained by period;
// a loan's servicing record points at its STATIC row and at its row of each period. A variable
// never written reads 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "deal/record/deal.h"

struct cmpiserv;
struct pool;

// A block of rows of one period; the first block of a later period has room for every pool.
struct cm_loanval_block {
  std::unique_ptr<cm_loanval_block> next;
  int32_t capacity = 0;
  int32_t used = 0;
  std::vector<double> values; // capacity rows of the anchor's value count
};

struct cm_loanval_anchor {
  int32_t count = 0;    // variables of the kind; a variable's id is its index in definition order
  int32_t nperiods = 0; // collateral periods that can be stored
  std::vector<std::unique_ptr<cm_loanval_block>> chains; // by period
  double *current = nullptr; // the row that accesses without creating read and write, or NULL
};

// A loan's rows: its STATIC row, and its COLLAT row of each period (NULL: none).
struct cm_loan_loanvals {
  std::vector<double> static_row;
  std::vector<double *> period_rows;
};

extern const char CMO_MSG_LOANVAL_OVERFLOW[];   // "CM_ACCESS_COLLAT_LOANVAL_DEFINEVAR: collatper overflow %d >= %d"
extern const char CMO_MSG_LOANVAL_BAD_ID[];     // "CM_ACCESS_COLLAT_LOANVAL_DEFINEVAR: bad loanval_id: %d"
extern const char CMO_MSG_LOANVAL_NO_CONTEXT[]; // "COLLAT LOANVAL variable can be used only in ..."

// A new anchor for `count` variables over `nperiods` periods; NULL when the allocation failed.
cm_loanval_anchor *cm_new_loanval_anchor(cmop deal, int32_t count, int32_t nperiods);
// Frees the deal's two anchors.
void cm_free_loanval_anchors(cmop deal);
// Frees the loan rows a servicing record points at.
void cm_free_loan_loanvals(cmop deal, cmpiserv *s);
// Frees the COLLAT rows of a period (-2: of every period; -1 or another negative value: of every
// period from 1) in the deal, in its pool workers' copies (whose stores hold the rows of the
// deal's loans they ran) and in its child deals, and forgets the current rows. The loans' links
// to the freed rows are cleared. Returns 1 when rows were freed that loans were linked to (in
// the deal, a copy or a child), else 0; 0 for a deal without a COLLAT store or for a negative
// period.
int32_t cm_free_loanval_list(cmop deal, int32_t period);

// The variable's value in the current row (with `create`: a new row of `period`, which becomes
// current) after storing *value when given. A period beyond the anchor, a bad id, or no current
// row without `create` raise; the access then returns 0.
double cm_access_loanval_definevar(cmop deal, cm_loanval_anchor *anchor, int32_t period,
                                   int32_t id, const double *value, int32_t create);
// The same for a loan (anchor NULL: the deal's COLLAT anchor); a created row of a period >= 0
// is kept as the loan's row of that period.
double cm_access_collat_loanval_definevar(cmop deal, cm_loanval_anchor *anchor, int32_t period,
                                          int32_t id, const double *value, int32_t create,
                                          pool *pip);
// Stores the loan's STATIC value; returns it.
double cm_set_static_loanval_definevar(cmop deal, pool *pip, int32_t id, const double *value);
// The loan's STATIC value; 0 when the loan has no servicing record or no STATIC row.
double cm_get_static_loanval_definevar(cmop deal, const pool *pip, int32_t id);
// The loan's COLLAT value at the period (a negative period reads period 0); 0 without a row.
double cm_access_pip_collat_loanval_definevar(cmop deal, const pool *pip, int32_t period, int32_t id);
