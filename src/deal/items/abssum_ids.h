// The ABS summary identifier table: the info types of ABS summary information (a number and a
// name such as "1MO_CPR", a descriptive name, the kind of deal item the type applies to and its
// datatype), loaded once per shared environment from the reference table "ABSSUMID.IDL" in the
// deal's reference-table directory, or built from the built-in type list when that file cannot
// be read. The built-in list `abs_info_list` is also what the file is checked against in QA
// mode: row n of the file must carry name n.
//
// The table is reached from the environment (`cmoenv::abssumid`) and released with it. Worker
// threads never hold a copy of their own: loading and reading always go to the shared
// environment, and the load runs under the deal's ABS summary identifier lock, so that the
// table is built once however many threads ask for it.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "util/hash_table.h"

// Room of the identifier table and the number of the built-in types.
constexpr int32_t OCMOABSI_N_TYPES = 800;
constexpr int32_t OCMOABSI_N_TYPES_DEFINED = 343;

// Item kinds (codes of `abssumid_applicable_to_list`).
enum : int32_t {
  OCMOABSITRTYP_TRANCHE = 0,
  OCMOABSITRTYP_GROUP = 1,
  OCMOABSITRTYP_CREDIT = 2,
  OCMOABSITRTYP_CLASS = 3,
  OCMOABSITRTYP_SYMVAR = 4,
  OCMOABSITRTYP_TRIGGER = 5,
  OCMOABSITRTYP_INDEX = 6,
  OCMOABSITRTYP_HEDGELEG = 7,
  OCMOABSITRTYP_FOREX = 8,
  OCMOABSITRTYP_EXPENSE = 9,
  OCMOABSITRTYP_HEDGE = 10,
  OCMOABSITRTYP_CLAIMBUCKET = 11,
};

// The built-in type names, indexed by type number, NULL-terminated.
extern const char *const abs_info_list[];
// Item kind keywords, indexed by code, NULL-terminated.
extern const char *const abssumid_applicable_to_list[];
// Datatype keywords (NA 0 ... YYYYMMDD 12), indexed by code, NULL-terminated.
extern const char *const ocmo_datatype_list[];

// One info type. The texts are the table's own; ABS summary records point at them.
struct abssumid_entry {
  char *abssumid_name;          // ABS_NAME
  char *abssumid_full_name;     // ABS_FULL_NAME
  int32_t abssumid_applicable_to; // item kind
  int32_t abssumid_datatype;
};

// The environment's table. Its existence records that a load was tried; a count of 0 means that
// the load stopped at a missing field (or was ended by an error) and is not tried again.
struct cmo_abssumid_table {
  abssumid_entry *v_abssumid_idl = nullptr; // OCMOABSI_N_TYPES entries, indexed by type number
  int16_t n_abssumid_idl = 0;
  orvexsys_hash_table *abssumid_names_hash = nullptr; // type name -> type number; 512 chains
};

// Loads the identifier table into the shared environment of `env` (NULL: the calling thread's)
// unless a load was tried there already. With `qa` set the file is also checked against the
// built-in list, row numbers, deal-type words and its size, each fault fatal. A missing file is
// reported at EXTENDED level and replaced by the built-in list; a missing field is reported at
// SERIOUS level and leaves the table empty. Errors go through the deal's error routine.
void cm_load_abssumid_idl(cmoenv *env, cmop deal, int qa);
// A worker's load on behalf of its environment copy: made in the shared environment under the
// ABS-summary-identifier mutex, then the copy refreshed.
void cm_thread_load_abssumid_idl(cmoenv *copy, cmop deal, int qa);

// The table of the deal's shared environment as it stands (NULL when no load was tried).
const cmo_abssumid_table *cm_abssumid_ids(cmop deal);

// The built-in item kind of a type number; any number outside 0 to 340 is a TRANCHE type.
int32_t cm_abs_summary_trancheno_type(cmop deal, int32_t type);

// Releases the environment's identifier table with its texts and name hash and clears the slot.
void cmo_free_v_abssumid_idl(cmop deal, cmoenv *env);
