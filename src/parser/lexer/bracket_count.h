// A count written in square brackets, "[n]", before the n values it announces.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Reads "[", an integer (or a parenthesised expression) and "]" at the cursor, blanks allowed
// around each, and returns the integer; a missing bracket is the syntax error of pars_exact_char.
int32_t pars_bracket_count(cmop deal);
