// The deal's front end to the expression language for formulas in deal text: the preparation of
// a formula in the record (string literals in their letter case as read, old names rewritten,
// the arguments of deal functions handed to the function-argument parser), its parsing against
// the deal's name lists, the stored text (the formula as written, blanks removed), the
// terminator check, the deal's error and noise callbacks and the folding of constant
// sub-expressions.
//
// The token map ties places of the prepared text to places of the unprepared copy: each entry
// holds a position in the prepared text (from the start of the formula) and the total length the
// prepared text has gained (negative: lost) up to and including the rewrite recorded there.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"
#include "expr/parseval.h"

struct cmo_tkn_map_entry {
  int32_t pos;
  int32_t shift;
};
using cmo_tkn_map = std::vector<cmo_tkn_map_entry>;

// Parses the formula at the cursor. NULL lists stand for the deal's own. With `prepare` the
// formula is prepared first; with `fold` constant sub-expressions are folded; with `terminator`
// a formula must be followed by ",", ";", ")", the end, XEND or OF (checked at SERIOUS). The
// cursor ends past the formula, the record after it holds its text as written. Never NULL: a
// formula that does not parse is a fatal error (the record's rest is then put back unprepared).
exprp cm_pars_expr_full(cmop deal, const char *const *syms, const char *const *fcns, int prepare,
                        int fold, int terminator);
// The text parsed as a formula (prepared, folded unless the deal forbids it, terminator checked);
// the cursor is unchanged.
exprp cm_pars_expr_str(cmop deal, const char *text);
// A standard variable's ACTIVE_WHEN formula at the cursor, in which only SYMVAR may be called.
exprp cm_pars_stdvar_active_when_expr(cmop deal);
// The stored text of the formula at the cursor, old names kept as written, as a new string of the
// deal's allocation context (the caller frees it); the cursor ends past the formula.
char *cm_pars_expr_as_str(cmop deal);

// Prepares the formula at the cursor in the record (and the string literals of the unprepared
// copy, when a copy and a map are given); the cursor ends back at the formula's start.
void cm_pars_expr_pre_process(cmop deal, const char *const *syms, const char *const *fcns,
                              char *unprepared, cmo_tkn_map *map);
// Records that the prepared text changed in length by `change` at `pos`.
void cm_updt_tkn_map_strv(cmo_tkn_map *map, int32_t pos, int32_t change);
// The position in the unprepared copy of position `pos` of the prepared text.
int32_t cm_get_orig_tkn_len(const cmo_tkn_map *map, int32_t prepared_len, int32_t unprepared_len,
                            int32_t pos);
// The stored form of a formula's text: no blank or control character, and redundant double
// parentheses around the whole text dropped ("((A+B))" becomes "(A+B)").
void cm_normalizes_expr_str(cmop deal, char *text);
// Installs the deal's callbacks on the expression: the error callback, and the noise callback
// when forced or at EXPRNOISE.
void cm_setup_exprnoise_check(cmop deal, exprp expr, int force);
// The noise callback of deal expressions: "EXPRNOISE: %s", raised at EXPRNOISE. Returns 0.
int cm_expr_noisechk_fcn(exprp expr, const char *message);
