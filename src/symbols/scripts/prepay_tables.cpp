// PREPAY table files (see prepay_tables.h): the reader of the file format and the look-up of a
// loan's cell.
//
// Format, record by record through the deal-language record reader (empty records and records
// starting with "!" are skipped):
//   PREPAY_UNITS [=] <keyword>     units of the scenarios stored after it (PSA before any)
//   AGE < 12 <= 24 ELSE            the first dimension record: the column buckets
//   LOAN_X / 100; < 1 ELSE         LOAN (or USER) first: an expression up to ";", then as above
//   SCENARIO [=] 2                 the next scenario (numbered 1, 2, ...)
//   NETRATE                        a keyword alone: the row dimension; its row block follows
//   < 5    1.0 2.0 3.0             a row: its bound, then one cell per column
//   ELSE   4.0 5.0 6.0             the ELSE row ends the block
#include "symbols/scripts/prepay_tables.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/file_location.h"
#include "deal/input/input_files.h"
#include "deal/input/parser_state.h"
#include "deal/input/record_reader.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_strings.h"
#include "parser/driver/file_start.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "symbols/scripts/script_exec.h"
#include "symbols/scripts/script_parse.h"
#include "symbols/scripts/script_prepay.h"
#include "symbols/scripts/script_values.h"

const char *const table_file_keyword_list[] = {
    "PREPAY_UNITS",   // 0
    "LOSS_UNITS",     // 1
    "TABLE_DATA",     // 2
    "NETRATE",        // 3
    "GROSSRATE",      // 4
    "RATE_INCENTIVE", // 5
    "AGE",            // 6
    "SCENARIO",       // 7
    "LOAN",           // 8
    "USER",           // 9
    nullptr,
};

const char *const table_oper[] = {"<", "<=", "=", "==", ">=", ">", "<>", "ELSE", nullptr};

namespace {

enum : int32_t {
  kPrepayUnits = 0, kLossUnits = 1, kTableData = 2, kNetRate = 3, kGrossRate = 4,
  kRateIncentive = 5, kAge = 6, kScenario = 7, kLoan = 8, kUser = 9,
};
enum : int32_t {
  kLess = 0, kLessEq = 1, kEq = 2, kGreaterEq = 4, kGreater = 5, kNotEq = 6, kElse = 7,
};

constexpr int32_t kPrefixThenToken = 1;
constexpr int32_t kPsa = 3;              // units before any units record
constexpr int32_t kTableFileKeyword = 31;
constexpr uint8_t kTableInputKind = 5;
// The rate a rate incentive is measured from.
constexpr double kIncentiveBase = 7.99;

const char kTooManyBuckets[] = "Too many TABLE_FILE range buckets";
const char kBadBucket[] = "Bucketing ranges must be of form: \"<x\", \"<=x\", or \"ELSE\" ";
const char kNoElseColumns[] = "PrepayScript TABLE_FILE syntax error: AGE cases must end terminate "
                              "with an ELSE keyword on the record";
const char kNoElseRows[] =
    "PrepayScript TABLE_FILE syntax error: Missing \"ELSE\" to terminate RATE rows.";
const char kBadScenarioNo[] = "PrepayScript TABLE_FILE syntax error: Expected scenario# %d, but "
                              "you entered scenario # %d.";
const char kTooManyScenarios[] = "Too many TABLE_FILE scenarios.";
const char kNoCells[] =
    "PrepayScript TABLE_FILE syntax error: Missing \"AGE\" or \"xxRATExx\" records.";
const char kUnitsTableFile[] =
    "PrepayScript TABLE_FILE syntax error: TABLE_FILE can't be the units of a table file";
const char kNotAString[] =
    "PAY_SCRIPT_NODE: TABLE_FILE expression must be a string (identifying a table file)";
const char kCantOpen[] = "PrepayScript TABLE_FILE: can't open table file %s";

// The reader state of one file: the scenario being read and the cells of its row block.
struct table_reader {
  int32_t units = kPsa;
  bool have_columns = false;
  bool in_rows = false;
  bool pending = false; // a row dimension was read since the last store
  SCRIPT_TBL_DIMENSION col, row;
  int32_t rows = 0;
  std::vector<double> cells = std::vector<double>(CM_SCRIPT_TBL_BUCKETS * CM_SCRIPT_TBL_BUCKETS);
};

bool at_comment_or_end(cmop deal) {
  pars_skip_blanks(deal);
  return !pars_data_remains(deal) || pars_peek_char(deal, '!');
}

// Stores the scenario read so far into slot ntbls - 1.
void pars_store_script_scenario(cmop deal, scriptnodep node, const table_reader &r) {
  if (node->ntbls > CM_SCRIPT_TBL_SLOTS) {
    cm_errdief(deal, 0, "%s", kTooManyScenarios);
    return;
  }
  SCRIPT_TBL_SCENARIO &s = node->tbls[node->ntbls - 1];
  s.units = r.units;
  s.row = r.row;
  s.col = r.col;
  const int32_t n = r.rows * r.col.n;
  if (n < 1) {
    cm_errdief(deal, 0, "%s", kNoCells);
    return;
  }
  delete[] s.cells;
  s.cells = new double[static_cast<size_t>(n)];
  std::copy_n(r.cells.begin(), n, s.cells);
  s.ncells = n;
}

void pars_units(cmop deal, table_reader &r) {
  pars_skip_blanks(deal);
  pars_maybe_char(deal, '=');
  pars_skip_blanks(deal);
  const int32_t units =
      pars_ith_name_from_list2(deal, script_PREPAY_keyword_list, 0, 1, kPrefixThenToken, -1);
  if (units == kTableFileKeyword) cm_errdief(deal, 0, "%s", kUnitsTableFile);
  if (units >= 0 && units != kTableFileKeyword) r.units = units;
}

// The column dimension: its bounds, which must end with ELSE on the record.
void pars_columns(cmop deal, table_reader &r, int32_t kind) {
  r.col = SCRIPT_TBL_DIMENSION{};
  r.col.kind = kind;
  r.have_columns = true;
  while (!at_comment_or_end(deal)) {
    if (r.col.n >= CM_SCRIPT_TBL_BUCKETS) {
      cm_errdief(deal, 0, "%s", kTooManyBuckets);
      return;
    }
    const int op = pars_script_tbl_bucket_val(deal, r.col.n, r.col.oper, r.col.bound);
    ++r.col.n;
    if (op == kElse) return;
  }
  cm_errdief(deal, 0, "%s", kNoElseColumns);
}

// A scenario record: the optional "=" and operator, then the next scenario's number. The
// scenario read before it is stored first.
void pars_scenario(cmop deal, scriptnodep node, table_reader &r) {
  if (r.pending) {
    if (node->ntbls == 0) node->ntbls = 1;
    pars_store_script_scenario(deal, node, r);
    r.pending = false;
  }
  pars_skip_blanks(deal);
  pars_maybe_char(deal, '=');
  pars_maybe_script_operator(deal);
  pars_skip_blanks(deal);
  const int32_t number = pars_longint(deal);
  if (number != node->ntbls + 1)
    cm_errdief(deal, 0, kBadScenarioNo, node->ntbls + 1, number);
  ++node->ntbls;
  r.rows = 0;
}

// One row of the row block: its bound, then one cell per column; the ELSE row ends the block.
void pars_row(cmop deal, table_reader &r) {
  if (r.rows >= CM_SCRIPT_TBL_BUCKETS) {
    cm_errdief(deal, 0, "%s", kTooManyBuckets);
    return;
  }
  const int op = pars_script_tbl_bucket_val(deal, r.rows, r.row.oper, r.row.bound);
  for (int32_t c = 0; c < r.col.n; ++c) {
    pars_skip_blanks(deal);
    r.cells[static_cast<size_t>(r.rows * r.col.n + c)] = pars_dbl(deal);
  }
  r.row.n = ++r.rows;
  if (op == kElse) r.in_rows = false;
}

// A LOAN or USER record begins with its measure: the record from its start, keyword included,
// is an expression ended by ";", kept in a new node on the table's chain. NULL when the
// expression's error came back.
scriptnodep pars_dimension_expr(cmop deal, scrhdlp h, scriptnodep node, char *record_start) {
  deal->rec_cursor = record_start;
  exprp e = cm_pars_script_expr(deal, h);
  if (!e) return nullptr;
  auto *dim = new scriptnode;
  dim->kind = CM_SNODE_BLOCK;
  dim->line = deal->rec_no;
  dim->expr = e;
  dim->next = node->tbl_dims;
  node->tbl_dims = dim;
  pars_skip_blanks(deal);
  pars_exact_char(deal, ';');
  return dim;
}

void pars_table_record(cmop deal, scrhdlp h, scriptnodep node, table_reader &r) {
  if (r.in_rows) {
    pars_row(deal, r);
    return;
  }
  char *const record_start = deal->rec_cursor;
  const int32_t kind =
      pars_ith_name_from_list2(deal, table_file_keyword_list, 0, 1, kPrefixThenToken, -1);
  scriptnodep measure_node = nullptr;
  switch (kind) {
  case kPrepayUnits: case kLossUnits: case kTableData: pars_units(deal, r); return;
  case kLoan: case kUser:
    measure_node = pars_dimension_expr(deal, h, node, record_start);
    if (!measure_node) return;
    break;
  case -1: return; // the keyword error came back
  default: break;
  }
  if (!r.have_columns) {
    pars_columns(deal, r, kind);
    r.col.node = measure_node;
  } else if (at_comment_or_end(deal)) {
    r.row = SCRIPT_TBL_DIMENSION{};
    r.row.kind = kind;
    r.row.node = measure_node;
    r.rows = 0;
    r.in_rows = r.pending = true;
  } else {
    pars_scenario(deal, node, r);
  }
}

// Puts the reader back on every way out: the table's input closed, its file released and the
// parked reader state restored.
struct reader_restore {
  cmop deal;
  scriptnodep node;
  pfile *saved;
  const char *previous = nullptr;
  bool read = false; // the whole file was read; else the node forgets its partial table
  ~reader_restore() {
    if (!read) cm_free_script_tbls(node);
    cm_pars_file_close(deal, previous);
    cmo_orvexfile_free(deal, &node->tbl_file);
    cm_restore_pars_status(deal, saved, 1);
  }
};

// The loan measure of a dimension. A USER dimension keeps its expression but measures 0.
double measure(cmop deal, scrhdlp h, const mb_work_fixed &f, const SCRIPT_TBL_DIMENSION *dim) {
  switch (dim->kind) {
  case kNetRate: return f.w_gross_rate - f.w_serv_rate;
  case kGrossRate: return f.w_gross_rate;
  case kRateIncentive: return f.w_gross_rate - kIncentiveBase;
  case kAge: return f.w_per + f.w_age - f.w_age_offset;
  case kUser: return 0.0;
  case kLoan:
    if (!dim->node)
      cm_errdie(deal, 0, nullptr,
                "EVAL_SCRIPT_TBL_FIND_BUCKET: Expected LOAN function, but found NULL SCRIPT "
                "pointer",
                nullptr, nullptr);
    return dim->node ? cm_eval_script_expr_or_series(deal, h, dim->node) : 0.0;
  default:
    cm_errdieno(deal, "EVAL_SCRIPT_TBL_FIND_BUCKET: bad table_type", dim->kind);
    return 0.0;
  }
}

std::mutex &table_read_mutex() {
  static std::mutex mutex;
  return mutex;
}

} // namespace

int pars_maybe_script_operator(cmop deal) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "ELSE")) return kElse;
  if (pars_maybe_char(deal, '<')) {
    pars_skip_blanks(deal);
    if (pars_maybe_char(deal, '=')) return kLessEq;
    if (pars_maybe_char(deal, '>')) return kNotEq;
    return kLess;
  }
  if (pars_maybe_char(deal, '>')) {
    pars_skip_blanks(deal);
    return pars_maybe_char(deal, '=') ? kGreaterEq : kGreater;
  }
  if (pars_maybe_char(deal, '=')) pars_maybe_char(deal, '=');
  return kEq;
}

int pars_script_tbl_bucket_val(cmop deal, int32_t i, int32_t *operators, double *bounds) {
  const int op = pars_maybe_script_operator(deal);
  operators[i] = op;
  bounds[i] = 0.0;
  if (op == kLess || op == kLessEq) {
    pars_skip_blanks(deal);
    bounds[i] = pars_dbl(deal);
  } else if (op != kElse) {
    cm_errdief(deal, 0, "%s", kBadBucket);
  }
  return op;
}

void pars_script_tbl(cmop deal, scrhdlp h, scriptnodep node) {
  reader_restore restore{deal, node, cm_save_pars_status(deal, nullptr)};
  deal->rec_in_memory = 0;
  cmo_pars_file_start(deal, node->tbl_filename.c_str(), node->tbl_file, kTableInputKind,
                      &restore.previous);
  cm_free_script_tbls(node);
  node->tbls = new SCRIPT_TBL_SCENARIO[CM_SCRIPT_TBL_SLOTS];
  node->ntbls = 0;
  table_reader r;
  while (cm_rdrec_v3(deal, 1, 3, nullptr) == 0) {
    if (at_comment_or_end(deal)) continue;
    pars_table_record(deal, h, node, r);
  }
  if (r.in_rows) cm_errdief(deal, 0, "%s", kNoElseRows);
  if (node->ntbls == 0) node->ntbls = 1;
  pars_store_script_scenario(deal, node, r);
  restore.read = true;
}

int32_t eval_script_tbl_find_bucket(cmop deal, pool *, scrhdlp h,
                                    const SCRIPT_TBL_DIMENSION *dim) {
  if (!dim) {
    cm_errdie(deal, 0, nullptr, "EVAL_SCRIPT_TBL_FIND_BUCKET: NULL SCRIPT_TBL_DIMENSION", nullptr,
              nullptr);
    return 0;
  }
  scrhdlp script = cm_outermost_script(h);
  const auto *block = script->args.size() > 1 ? static_cast<mb *>(script->args[1].v.p) : nullptr;
  if (!block || !block->mb_workp) {
    cm_errdie(deal, 0, nullptr, "EVAL_SCRIPT_TBL_FIND_BUCKET: NULL mbp", nullptr, nullptr);
    return 0;
  }
  const double x = measure(deal, h, block->mb_workp->fx, dim);
  const int32_t n = dim->n;
  if (n <= 1) return 0;
  // The bounds take a relative tolerance: "<" a hair below the bound, "<=" a hair above it.
  for (int32_t j = 0; j < n - 1; ++j) {
    if (dim->oper[j] == kLess && x < dim->bound[j] * 0.99999999) return j;
    if (dim->oper[j] == kLessEq && x < dim->bound[j] * 1.00000001) return j;
  }
  return n - 1;
}

void eval_script_tbl(cmop deal, pool *pip, scrhdlp h, scriptnodep node, int32_t *debug_code) {
  int32_t s = cm_thread_get_matriarch_cmop(deal)->store.ith_scen;
  if (s < 0) {
    cm_errdie(deal, 0, nullptr, "EVAL_SCRIPT_TABLE: bad scenario#", nullptr, nullptr);
    return;
  }
  // A count past the slots stands only after a refusal a trap took: the last slot is the last.
  s = std::min({s, node->ntbls - 1, CM_SCRIPT_TBL_SLOTS - 1});
  const SCRIPT_TBL_SCENARIO &t = node->tbls[s];
  const int32_t r = eval_script_tbl_find_bucket(deal, pip, h, &t.row);
  const int32_t c = eval_script_tbl_find_bucket(deal, pip, h, &t.col);
  const int32_t offset = r * t.col.n + c;
  if (offset < 0 || offset >= t.ncells) {
    cm_errdieno(deal, "EVAL_SCRIPT_TABLE: bad data offset into scenario data table", offset);
    return;
  }
  cm_store_loancf(deal, h, pip, t.units, node, t.cells[offset], debug_code);
}

namespace {

// The value names the file: it must be a string of the script language.
void read_table_file(cmop deal, scrhdlp h, scriptnodep node, double v) {
  const char *name = cm_is_string_code(v) ? cm_thread_val2str(deal, v) : nullptr;
  if (!name) {
    cm_errdie(deal, 0, nullptr, kNotAString, nullptr, nullptr);
    return;
  }
  node->tbl_filename = name;
  node->tbl_file = cmo_orvexfile_fopen(deal, name, "rb");
  if (!node->tbl_file) {
    cm_errdief(deal, 0, kCantOpen, name);
    return;
  }
  pars_script_tbl(deal, h, node);
}

} // namespace

void cm_script_table_file(cmop deal, scrhdlp h, pool *pip, scriptnodep node, double v,
                          int32_t *debug_code) {
  if (!node) {
    cm_errdieno(deal, "PAY_SCRIPT_NODE: bad use of TABLE_FILE (scriptnodep is NULL)",
                kTableFileKeyword);
    return;
  }
  {
    // Pool runs on worker threads share the script's nodes: the first run reads the file once,
    // the others wait for its table.
    std::lock_guard<std::mutex> lock(table_read_mutex());
    if (!node->tbls) read_table_file(deal, h, node, v);
  }
  if (!node->tbls) return; // the read's error came back
  eval_script_tbl(deal, pip, h, node, debug_code);
}

void cm_free_script_tbls(scriptnodep node) {
  // The dimension nodes hold expressions only: their release needs neither deal nor handle.
  cm_free_script_nodes(nullptr, nullptr, &node->tbl_dims);
  if (!node->tbls) return;
  for (int32_t i = 0; i < CM_SCRIPT_TBL_SLOTS; ++i) delete[] node->tbls[i].cells;
  delete[] node->tbls;
  node->tbls = nullptr;
  node->ntbls = 0;
}
