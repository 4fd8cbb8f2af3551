// Define-variable records and the deal's standardized variables: a record made and appended to
// the deal's define-variable list, its registration as a standardized variable of a type (the
// STANDARDIZE types of `ocmo_standardvar_type_namelist`, with the override kind and the rule
// that some types have at most one variable a deal), the records of a symbol variable, and the
// look-ups by type that the credit model and the excess capacity use.
//
// The records belong to the deal's define-variable list (`deal->definevars`) and are released
// with it; the standardized list (`deal->cmo_standardvars`, linked by `next_std`) holds the same
// records.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct definevar;

// The built-in STANDARDIZE type names, NULL-terminated; the index is the type code.
extern const char *const ocmo_standardvar_type_namelist[];
constexpr int32_t CMO_N_STD_TYPES = 57;
// Type codes used by the engine itself.
enum : int32_t {
  CMO_STD_ORIG_COLL_BAL = 22,
  CMO_STD_INFO = 39,
  CMO_STD_GROUP_INFO = 40,
  CMO_STD_HEDGE_TERMINATION_DATE = 46,
  CMO_STD_ORIG_EXCESS_CAPACITY = 54,
};
// std_flags: a TR_SCALE_PCT variable.
constexpr uint32_t CMO_STD_TR_SCALE_PCT = 4;

extern const char CMO_MSG_STD_TWO_TR_SCALE_PCT[]; // other name, name, tranche number
extern const char CMO_MSG_STD_TWO_UNIQUE[];       // type name, earlier name, name

// A new zero-filled record at the end of the deal's define-variable list, with group 0 and the
// type, tranche and override kind unset (-1); stored through `out` when given. NULL when the
// allocation fails and the context returns.
definevar *cm_addnew_definevar(cmop deal, definevar **out);

// Registers the record as a standardized variable of the type: appends it to the standardized
// list, gives it its symbol variable's printable name and value, the type with its name (the
// environment's, else the built-in one) and, when unset, the type's override kind. A TR_SCALE_PCT
// variable marks the deal, and another one for the same tranche is reported at level 1. A type
// that allows one variable a deal refuses a second one (fatal), except while the public parser
// access parses a text (its mode 2); the deal's slot of the type takes the symbol variable.
void cm_add_definevar_as_standardvar(cmop deal, definevar *r, int32_t type);

// Takes a record that is not of kind COLLAT off the define-variable list and the standardized
// list, unlinks its symbol variable from it and frees it; a COLLAT record stays where it is.
void cm_remove_definevar(cmop deal, definevar *r);

// The define-variable record of the symbol variable in that slot and its standardized record
// (the same record when it is standardized); each NULL when there is none. Either out pointer
// may be NULL.
void cm_definevarp_from_bucketno(cmop deal, int32_t slot, definevar **dv, definevar **std);

// The deal's first standardized variable of the type for the group, or NULL.
definevar *cm_find_stdvar(cmop deal, int32_t type, int32_t group);
// 1 when the deal defines a standardized variable of the type for the group, else 0.
int cm_check_exist_stdvar(cmop deal, int32_t type, int32_t group);
// The deal's standardized variable of that name (exact text), or NULL.
definevar *cm_find_stdvar_by_name(cmop deal, const char *name);
