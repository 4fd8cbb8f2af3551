// Price/yield bases: the keywords and the formulas of the group and tranche bases.
#include "parser/tranches/py_basis.h"

#include <cstdio>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"

// Reads a tranche's price/yield basis and reduces it to a stored formula where one is needed. A
// group or tranche balance is printed into formula text, which pars_internal_py_basis_formula
// parses like a FORMULA basis. Afterwards the kind therefore reads PY_FORMULA, and only the source
// and reference fields still tell where the basis came from. PRINC_BAL and NOTIONAL_BAL store no
// formula.
const char CMO_MSG_PY_BASIS_DUPLICATED[] = "For deal %.200s tranche \"%s\" duplicated PY_BASIS ";
const char CMO_MSG_PY_GROUP_FORMULA[] =
    "(IF IS_PAYMONTH THEN COLL_BAL(\"%s\") ELSE COLL_PREV_BAL(\"%s\"))";
const char CMO_MSG_PY_GROUPNO_FORMULA[] =
    "(IF IS_PAYMONTH THEN COLL_BAL(%d) ELSE COLL_PREV_BAL(%d))";
const char CMO_MSG_PY_TRANCHE_FORMULA[] = "(TBAL(\"%s\"))";

namespace {

const char *const kWords[] = {"PY_BASIS", "ORIG_PY_BAL", nullptr};
// The basis kinds after PY_BASIS; the code is the position plus one (0: nothing given).
const char *const kKinds[] = {"PRINC_BAL", "NOTIONAL_BAL", "GROUP_BAL", "TRANCHE_BAL", "FORMULA",
                              nullptr};
// These follow the order of kKinds, so both must change together: GROUP_BAL is at position 2 there
// and becomes PY_GROUP, 3.
enum : int8_t { PY_NONE = 0, PY_PRINC = 1, PY_NOTIONAL = 2, PY_GROUP = 3, PY_TRANCHE = 4,
                PY_FORMULA = 5 };
constexpr int32_t kWholeWord = 2;
constexpr int32_t kPrefix = 0;

// The pointer is cleared because one GROUP_BAL or TRANCHE_BAL record comes here twice, first from
// py_basis and then from pars_internal_py_basis_formula; the second pass must not release the same
// link again.
void drop_formula(trp t) {
  free_expr_unlink(t->t_py_formula);
  t->t_py_formula = nullptr;
}

// TRANCHE_BAL name: the tranche's balance.
void tranche_basis(cmop deal, trp t) {
  cm_pars_tmp_trname(deal);
  std::string name = cm_longname(&deal->items.tmp_trname);
  // The lookup below gets a writable buffer, so the formula is printed from this separate copy.
  const std::string printed = name;
  t->t_py_basis_source = PY_TRANCHE;
  t->t_py_basis_ref = static_cast<int16_t>(trblkname_trno_blockno(deal, name.data(), 2));
  char text[400];
  std::snprintf(text, sizeof text, CMO_MSG_PY_TRANCHE_FORMULA, printed.c_str());
  pars_internal_py_basis_formula(deal, t, text);
}

// PY_BASIS kind ...
void py_basis(cmop deal, trp t) {
  if (t->t_py_basis_kind != PY_NONE)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PY_BASIS_DUPLICATED,
                      deal->deal_name.c_str(), cm_longname(&t->t_name));
  drop_formula(t);
  // A missing kind gives 0, and so does an unmatched one when the matcher returns -1 (-1 + 1); the
  // tranche then stays at PY_NONE with no formula.
  const int32_t code =
      pars_data_remains(deal) ? pars_ith_name_from_list2(deal, kKinds, 0, 1, kPrefix, -1) + 1 : 0;
  t->t_py_basis_kind = static_cast<int8_t>(code);
  switch (code) {
  case PY_NOTIONAL: deal->blocks.cmo_py_notional_used = 1; return;
  case PY_GROUP: {
    const int32_t g = cm_pars_group(deal);
    // A negative group number leaves the kind at PY_GROUP, without source or formula.
    if (g >= 0) cm_set_py_group_basis(deal, t, g);
    return;
  }
  case PY_TRANCHE: tranche_basis(deal, t); return;
  case PY_FORMULA:
    t->t_py_basis_source = PY_FORMULA;
    deal->blocks.cmo_py_formula_used = 1;
    t->t_py_formula = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 0);
    cm_pars_end_expr(deal);
    return;
  default: return;
  }
}

} // namespace

int cm_pars_maybe_py_basis_info(cmop deal, trp t, int err) {
  char *const start = deal->rec_cursor;
  const int32_t word = pars_ith_name_from_list2(deal, kWords, 0, err, kWholeWord, -1);
  if (word < 0) {
    deal->rec_cursor = start;
    return 0;
  }
  if (word == 1) {
    t->t_orig_py_bal = pars_dbl(deal);
    // The flag tells a balance given as 0 from one not given.
    t->t_orig_py_bal_set = 1;
    return 1;
  }
  py_basis(deal, t);
  return 1;
}

void pars_internal_py_basis_formula(cmop deal, trp t, const char *text) {
  drop_formula(t);
  deal->blocks.cmo_py_formula_used = 1;
  t->t_py_basis_kind = PY_FORMULA;
  t->t_py_formula = cm_pars_expr_str(deal, text);
}

void cm_set_py_group_basis(cmop deal, trp t, int32_t groupno) {
  t->t_py_basis_source = PY_GROUP;
  t->t_py_basis_ref = static_cast<int16_t>(groupno);
  group *g = cm_setup_group(deal, groupno);
  // A group that is not found or has no name is referenced by number: group 3 gives (IF
  // IS_PAYMONTH THEN COLL_BAL(3) ELSE COLL_PREV_BAL(3)).
  const char *name = g ? cm_longname(&g->gp_name) : "";
  char text[400];
  if (*name) std::snprintf(text, sizeof text, CMO_MSG_PY_GROUP_FORMULA, name, name);
  else std::snprintf(text, sizeof text, CMO_MSG_PY_GROUPNO_FORMULA, groupno, groupno);
  pars_internal_py_basis_formula(deal, t, text);
}
