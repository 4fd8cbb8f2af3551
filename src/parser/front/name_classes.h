// Names in formulas: what a name at the cursor is (a system symbol, a deal function, an index, a
// symbol variable), the rewriting of names of the older syntax into their current forms in the
// record text, the marks that a few names set on the deal for the collateral runs, and the first
// argument type of a deal function for the argument parser.
//
// Old names are collateral quantities written as symbols (COLL_BAL), averages with the period in
// the name (AVG_BAL_3MO), index names written as symbols (1MO_LIBOR) and symbol variables written
// as names (V3, #RATE); their current forms are calls of COLL, XRS_FRAC, AVG_COLL, INDEX, SYMVAR
// and CONST_SYMVAR.
#pragma once

#include <cstdint>

#include "deal/items/group_setup.h"
#include "deal/record/deal.h"
#include "util/hash_table.h"

constexpr int32_t CMO_N_OLD_SYMS = 40;
constexpr int32_t CMO_N_OLD_FCNS = 45;
constexpr int32_t CMO_N_INDEX2 = 17;

// Parallel lists: an old symbol is replaced by conv_sym_list's text at its position; an old
// function name with its "(" by conv_fcn_list's text, whose end lets the call's arguments follow.
extern const char *const old_sym_list[CMO_N_OLD_SYMS + 1];
extern const char *const conv_sym_list[CMO_N_OLD_SYMS + 1];
extern const char *const old_fcn_list[CMO_N_OLD_FCNS + 1];
extern const char *const conv_fcn_list[CMO_N_OLD_FCNS + 1];
// Alternate index names; a name's position is the number of its index in index_list.
extern const char *const index2_list[CMO_N_INDEX2 + 1];

// Name kinds of the classifiers.
enum : int32_t {
  CMO_NAME_SYMBOL = 0,       // a symbol not followed by "("
  CMO_NAME_FUNCTION = 1,     // a function (its "(" not consumed)
  CMO_NAME_INDEX = 2,        // an index name not followed by "("
  CMO_NAME_INDEX_CALL = 3,   // an index name followed by "(" (consumed)
  CMO_NAME_SYMVAR = 4,       // a symbol variable
  CMO_NAME_UNDEFINED = 5,    // nothing recognised; the cursor is back at the name
};

// Argument type that leaves a function's arguments as written.
constexpr int32_t CMO_ARGTYPE_AS_WRITTEN = 30;

// Classifies the name at the cursor against the symbol and function lists (counts 0: up to
// NULL; sorted set: binary search). Returns the number and stores the kind; a symbol or function
// is read past its name, an index call past its "(".
int32_t cm_pars_sym_fcn(cmop deal, const char *const *syms, int32_t nsyms,
                        const char *const *fcns, int32_t nfcns, int32_t unused1, int32_t unused2,
                        int32_t *kind, int32_t sorted);
// The same among the old names.
int32_t cm_pars_old_sym_fcn(cmop deal, int32_t unused1, int32_t unused2, int32_t *kind);
// Records the marks of the name at the cursor and rewrites it in the record when it is an old
// name; the cursor ends back at the name.
void cm_set_symbol_flags_and_conv_old_syntax(cmop deal);
// The first argument type of the function with this number in the deal's function list.
int32_t cm_get_fcn_family_type(cmop deal, int32_t fcnno);
