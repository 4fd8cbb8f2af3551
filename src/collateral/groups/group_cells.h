// One cell of a group or band per-period vector, read or added to with the vector's bounds
// checked: a missing vector or a cell outside it reads 0 and takes nothing.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"

inline bool cm_group_cell_ok(const cmo *deal, const double *v, int32_t p) {
  return v && p >= 0 && p < deal->vect_len + CMO_VECT_TAIL;
}
inline double cm_group_cell(const cmo *deal, const double *v, int32_t p) {
  return cm_group_cell_ok(deal, v, p) ? v[p] : 0.0;
}
inline void cm_group_cell_add(const cmo *deal, double *v, int32_t p, double x) {
  if (cm_group_cell_ok(deal, v, p)) v[p] += x;
}
