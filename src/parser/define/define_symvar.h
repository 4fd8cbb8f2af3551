// DEFINE of a symbol variable: the handler of the DEFINE kind SYMVAR, which the dispatcher also
// gives every record whose first word is no DEFINE kind.
//
//   DEFINE UNDEF #name
//   DEFINE {clause} [kind [options]] #name[[index]] [= value] [REDUCE_WHEN ...]
//
// The kinds (index = kind code): STATIC (the default), STANDARDSTATIC, COLLAT, DYNAMIC,
// CONSTANT, EXPORT, IMPORT, PHASEVAL. The clauses are those of parser/define/stdvar_clauses.h.
// The handler enters the variable into the symbol-variable table with its starting value as
// value and reset value and, for every variable but a plain STATIC one, fills a define-variable
// record that the evaluators read.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Option lists, index = code, NULL-terminated.
extern const char *const cmo_collat_definevar_list[];  // SUM ... STSUM
extern const char *const cmo_dynamic_definevar_list[]; // SLIPPERY, STICKY, PERIOD_STICKY
extern const char *const cmo_loanval_cluster_list[];   // SUM, WAVG, SEPARATE
extern const char *const cmo_collat_eval_mode_list[];  // "???", AT_PARSE_ONLY, ...

extern const char CMO_MSG_DYNAMIC_NO_MODE[];
extern const char CMO_MSG_VAR_NO_HASH[];         // "DEFINE var must start with # : %.200s"
extern const char CMO_MSG_VAR_TWICE[];           // "var %s defined more than once"
extern const char CMO_MSG_ROLLING_CELL[];
extern const char CMO_MSG_IMPORT_NO_HASH[];
extern const char CMO_MSG_RANGE_START[];         // "for deal %.200s, %s has starting value ..."
extern const char CMO_MSG_PERIOD_STICKY_LOAN[];  // " LOAN(\"%s\") cannot be referenced in ..."
extern const char CMO_MSG_SYMVAR_TRANCHE_LOAN[]; // " symvar tranche \"%s\" cannot reference ..."
extern const char CMO_MSG_AFTER_ASSIGNMENT[];    // "Unexpected characters in record after ..."
extern const char CMO_MSG_ORIG_COLL_BAL_TWICE[]; // "Multiple definitions of ORIG_COLL_BAL ..."

// Parses the rest of one DEFINE record (cursor at the first word after DEFINE, or after SYMVAR).
void cm_pars_symvar_define(cmop deal);
