// The records of a parsed script: the script handle `scrhdl` (also the handle of every function
// a script declares), its statement nodes and variable records, and their release.
//
// Name layout. With D the deal's symbol names and F its function names, a script's `symnames`
// holds the deal's symbols, the caller's symbols, then the script's variables in declaration
// order, so a symbol number s is a deal symbol below D, a caller symbol below D +
// script_nsymlist, else script variable s - D - script_nsymlist with its slot in `vars`.
// `fcnnames` holds the deal's functions, the caller's functions, the parent script's functions
// and the script's own; `fcns` holds the handles of the script functions among them. A function
// handle starts from copies of its script's tables (the variable slots shared), so it sees what
// was declared before it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "api/ocmo_script.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

struct scriptnode;
using scriptnodep = scriptnode *;
struct SCRIPT_TBL_SCENARIO;
struct orvexfile;
struct payrule_script_info;
struct scrhdl;
using scrhdlp = scrhdl *;

// Statement kinds.
enum : int32_t {
  CM_SNODE_EMPTY = 0,
  CM_SNODE_BLOCK = 1,
  CM_SNODE_BLOCK_END = 2,
  CM_SNODE_IF = 3,
  CM_SNODE_SWITCH = 4,
  CM_SNODE_CASE = 5,
  CM_SNODE_RETURN = 6,
  CM_SNODE_FOR = 7,
  CM_SNODE_WHILE = 8,
  CM_SNODE_SYMVAR_ASSIGN = 9,
  CM_SNODE_VAR_ASSIGN = 10,
  CM_SNODE_CALL = 11,
  CM_SNODE_PRINT = 12,
  CM_SNODE_KIND = 13,
  CM_SNODE_BREAK = 14,
};

// RETURN forms (`number` of a RETURN node).
enum : int32_t { CM_RETURN_NOTHING = 0, CM_RETURN_NULL = 1, CM_RETURN_VALUE = 2 };

// SERIES positions: values 1 to CM_SERIES_MAX, position 0 unused.
constexpr int32_t CM_SERIES_SLOTS = 480;
constexpr int32_t CM_SERIES_MAX = CM_SERIES_SLOTS - 1;
constexpr int32_t CM_SERIES_AGE = -1; // `series_start` of SERIES AGE

struct scriptnode {
  scriptnodep child = nullptr;  // body: block, then-part, loop body, CASE list, CASE statements
  scriptnodep child2 = nullptr; // IF's else-part
  scriptnodep next = nullptr;
  int32_t kind = CM_SNODE_EMPTY;
  int32_t number = 0; // variable number, kind keyword number or RETURN form
  exprp index_expr = nullptr;
  exprp expr = nullptr;
  scriptnodep for_init = nullptr;
  scriptnodep for_step = nullptr;
  int32_t line = 0;
  double *series = nullptr; // CM_SERIES_SLOTS values
  int32_t nseries = 0;
  int32_t series_start = 0; // yyyymmdd of START, CM_SERIES_AGE, or 0
  // TABLE_FILE of a PREPAY script: the file's name, the file while it is read, and its
  // scenarios (CM_SCRIPT_TBL_SLOTS slots, owned; NULL until the first run reads the file).
  std::string tbl_filename;
  orvexfile *tbl_file = nullptr;
  SCRIPT_TBL_SCENARIO *tbls = nullptr;
  int32_t ntbls = 0;
  // The expression nodes of the file's LOAN and USER dimensions, chained by `next` (owned here:
  // a column dimension is shared by every scenario).
  scriptnodep tbl_dims = nullptr;
  // A PAYRULE statement's targets, sources and section (symbols/scripts/payrule_script.h); owned.
  payrule_script_info *payload = nullptr;
};

// One declared script variable.
struct scrvar {
  int32_t is_static = 0;     // declared STATIC with an initial value
  exprp init_expr = nullptr; // the initial-value expression, kept for listing
  double init_value = 0.0;
  cm_dataval value{}; // the variable's slot; its type is the declared type
};

// The kind's statement parser: (deal, handle, list head, list's last node, ended flag, 0); 0 when
// the statement is none of the kind's (cursor untouched), else 1 with a kind node appended.
using cm_script_pars_hook = int (*)(cmop deal, scrhdlp h, scriptnodep *head, scriptnodep *last,
                                    int *ended, int zero);
// The kind's statement executor: the status of a statement list.
using cm_script_exec_hook = int (*)(cmop deal, scrhdlp h, scriptnodep node);
// The kind's statement lister: (deal, handle, node, file or NULL, indentation); 0.
using cm_script_list_hook = int (*)(cmop deal, scrhdlp h, scriptnodep node, FILE *file,
                                    int indent);

constexpr int32_t CM_SCRIPT_NAME_SIZE = 24;
constexpr int32_t CM_SCRIPT_INDEXDEPS = 502;
constexpr int32_t CM_RET_TYPE_UNDECLARED = -1;

struct scrhdl {
  scrhdl() = default;
  ~scrhdl();
  scrhdl(const scrhdl &) = delete;
  scrhdl &operator=(const scrhdl &) = delete;

  char name[CM_SCRIPT_NAME_SIZE] = {};
  char *full_name = nullptr; // owned
  int32_t script_type = 0;   // OCMO_SCRIPT_*; 0 in function handles
  int32_t loose_syntax = 0;  // 1 LOOSE, 0 FORMAL; always 0 in function handles
  OCMO *ocmop = nullptr;
  cmop deal = nullptr; // the internal deal the script was parsed for
  // Built-in arguments of the kind, or a function's parameters (stable slots: `vars` points
  // into them).
  std::deque<cm_dataval> args;
  cm_dataval retval{};
  bool has_retvals = false;
  std::vector<std::string> retvals; // SCRIPT_RETURN_VALUES
  // The caller's lists (copies of the pointer arrays, NULL-terminated; the texts are the caller's).
  std::vector<const char *> script_symlist, script_funclist;
  int32_t script_nsymlist = 0, script_nfunclist = 0;
  int32_t dbg_mode = 0;
  scrhdlp outer = nullptr;     // the script or function a function was declared in
  scrhdlp next_fcn = nullptr;  // next function of the same script
  scrhdlp first_fcn = nullptr; // owned chain of this script's functions
  scrhdlp parent = nullptr;
  scriptnodep top_node = nullptr;
  uint8_t *indexdeps = nullptr; // CM_SCRIPT_INDEXDEPS bytes; only the outermost script has it
  ocmo_script_symhandler_t symhandler = nullptr;
  ocmo_script_funchandler_t funchandler = nullptr;
  std::vector<std::string> symnames;
  std::vector<cm_dataval *> vars;
  std::vector<scrvar *> varrecs; // owned
  int32_t n_inherited_syms = 0;
  std::vector<std::string> fcnnames;
  std::vector<scrhdlp> fcns;
  int32_t n_inherited_fcns = 0;
  std::vector<std::string> errmsgs;
  int32_t ret_type = CM_RET_TYPE_UNDECLARED;
  cm_script_pars_hook pars_hook = nullptr;
  cm_script_exec_hook exec_hook = nullptr;
  cm_script_list_hook list_hook = nullptr;
  int32_t loop_depth = 0;
  int32_t deal_nsyms = 0, deal_nfcns = 0; // D and F of the name layout
  int32_t text_input = 0; // from a caller's text: its end is the script's, not a file's
};

// cm_set_dataval and cm_get_dataval on the slot of script variable v.
void cm_set_script_var(cmop deal, scrhdlp h, int32_t v, exprp expr, double x);
double cm_get_script_var(cmop deal, scrhdlp h, int32_t v, exprp expr);

// The outermost script of a function handle (the handle itself for a script).
scrhdlp cm_outermost_script(scrhdlp h);

// Releases a statement list and everything its nodes own; the list pointer becomes NULL.
void cm_free_script_nodes(cmop deal, scrhdlp h, scriptnodep *list);
// Releases the handle, its functions and everything they own; the pointer becomes NULL. NULL is
// fine.
void cm_free_script_handle(cmop deal, scrhdlp *h);
