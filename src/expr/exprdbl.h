// A value that deal text may give either as a number or as a formula: the pair of the number and
// the formula's handle. Records of every layer hold such pairs; the parser reads and copies them
// (parser/front/number_or_expr.h).
#pragma once

#include "expr/parseval.h"

// A number or a formula: the value, and the formula (NULL for a plain number). The formula is
// shared by link count: copies add a link, clearing drops one.
struct exprdbl {
  double value = 0.0;
  exprp expr = nullptr;
};
