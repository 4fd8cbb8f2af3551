// The expected values and the value ranges of a standardized variable, and the clipping of a
// value to its hard range. Both lists live in the deal's allocation context and belong to the
// define-variable record that holds them (or to the DEFINE handler until it stores them).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct definevar;

// One documented value: a label and its number. Kept in input order.
struct cmo_stdvar_expval {
  cmo_stdvar_expval *next;
  char *label; // owned
  double value;
};

// Kinds of a range record, in the order the list keeps them along ascending values.
enum : int32_t {
  CMO_RANGE_HARD_MIN = 0,
  CMO_RANGE_SOFT_MIN = 1,
  CMO_RANGE_SOFT_MAX = 2,
  CMO_RANGE_HARD_MAX = 3,
};
// "HARD MIN", "SOFT MIN", "SOFT MAX", "HARD MAX", index = kind, NULL-terminated.
extern const char *const cmo_stdvar_range_kind_names[];

// One bound. A finished list is sorted by ascending value, its kinds never decrease along it,
// it holds at most one HARD MIN and one HARD MAX and no two equal values.
struct cmo_stdvar_range {
  cmo_stdvar_range *next;
  char *description; // owned
  int32_t kind;      // CMO_RANGE_*
  double value;
};

// Free a whole list (or one range record) and null the slot.
void cm_free_stdvar_expval_list(cmop deal, cmo_stdvar_expval **list);
void cm_free_stdvar_range(cmop deal, cmo_stdvar_range **range);
void cm_free_stdvar_range_list(cmop deal, cmo_stdvar_range **list);

// The value clipped to the list's HARD MIN and HARD MAX (SOFT bounds ignored); the value itself
// for no list.
double cm_apply_stdvar_range_list(const cmo_stdvar_range *list, double value);

// Frees what a DEFINE of a variable gave the record (strings, lists, formulas, vectors, index
// references) and nulls those fields; the record itself stays.
void cm_free_definevar_define_parts(cmop deal, definevar *dv);
