// The argument types of the function-argument parser that name symbol variables (SYMVAR,
// CONST_SYMVAR, PHASEVAL, LAGVAR, LAGVAR_ACCUM, FIND_COLLAT_STSUM, STSUM_INFO, AGGINFO), and the
// record of the blocks that a symbol variable's defining formula references. Internal to the
// parser.
#pragma once

#include <cstdint>

#include "parser/front/arg_types.h"

// The cases of the symbol-variable types, terminated by a {0, NULL} entry.
extern const cmo_arg_case cmo_arg_cases_symvars[];

// While a symbol variable's DEFINE record is parsed (symvar_in_def), adds the block number to
// the variable's set of referenced blocks (each number once); otherwise does nothing.
void cm_add_symvar_ref_block(cmop deal, int32_t blockno);
