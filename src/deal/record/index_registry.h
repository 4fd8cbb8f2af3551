// The index registry: the environment's list of index names, numbered from 0 (the built-in
// indexes 0 to 25, then the extended ones registered while deals are parsed, at most 500 in
// all), with a definition record per number and the name hash; and each deal's per-index
// records (`cmo_vindex_info`), which follow the environment's list lazily: a reader that meets a
// number the deal does not cover yet extends the deal's records first.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/environment.h"

// The most index numbers the environment holds.
constexpr int32_t CMO_ABS_MAX_INDEX = 500;
// The number every index a deal may not add stands for ("UNKNOWN").
constexpr int32_t CMO_INDEX_UNKNOWN = 25;
// The spare indexes whose names begin with "MISC_".
constexpr int32_t CMO_FIRST_MISC_INDEX = 22;
constexpr int32_t CMO_LAST_MISC_INDEX = 24;

// Message texts.
extern const char CMO_MSG_INDEX_LIMIT[]; // "Can't add index name %s to INDEX_NAME_LIST - ..."

// A deal-owned per-index record for number k of the environment: zero-filled, the environment's
// name, the definition's second name (else the name), an unknown initial value and, for the
// standard indexes, the history expected from the IDX file; NULL when an
// error trap took the allocation failure.
cmo_vindex_info *cm_make_cmip(cmop deal, const cmoenv *env, int32_t k);

// The number of the name in the environment's index list (exact match, the lowest number when a
// name is listed twice), or -1 when the environment, its list or the name is missing. Every
// look-up of an index by name in a given environment goes through here.
int32_t cm_env_index_number(const cmoenv *env, const char *name);

// The name of index number k in the deal's environment (the calling thread's), "" when the
// number has none.
const char *cm_env_index_name(cmop deal, int32_t k);

// Brings the deal's per-index records up to the environment's highest number, when the deal
// accepts extended indexes.
void cm_fill_deal_extended_index_info(cmop deal);

// An index the deal references: its record's reference flag, the use level (use.cmi_used), is
// not 0. The use bits (use.cmi_referenced_by_flag) say in which ways a referenced index is used;
// without a level they make no reference.
bool cm_index_referenced(const cmo_vindex_info *rec);

// The deal's per-index record of number k: a number the deal does not cover is first brought in
// from the environment; one still outside raises "Bad index# %d " and gives NULL when an error
// trap takes it.
cmo_vindex_info *cm_get_cmip(cmop deal, int32_t k);

// Registers the name in the environment (NULL: the calling thread's) and returns its number:
// the definition is the caller's record, which the environment then owns (marked extended), or
// a new {name, second name or name, "DEFINED"}. On a worker's copy the name goes to the shared
// list under the deal's global lock (added only when still missing there) and the copy learns
// it. The 501st number raises the limit message and gives -1 when an error trap takes it.
int32_t cm_add_index_to_env_TS(cmoenv *env, cmop deal, const char *name, const char *name2,
                               indexidl *def);

// The two operations above on a worker's environment copy: made on the shared environment under
// the deal's global lock, the copy's name hash brought along.
int32_t cm_thread_add_index_to_env(cmoenv *copy, cmop deal, const char *name, const char *name2,
                                   indexidl *def);
int32_t cm_thread_index_define_with_misc(cmoenv *env, cmop deal, int32_t k, const char *new_name);

// Registers an index the deal met and returns the number the deal must use: the new number,
// with the deal's records extended; or, when the deal does not accept extended indexes, 25,
// whose record takes "UNKNOWN" as both names.
int32_t cm_add_new_extended_index(cmop deal, const char *name, const char *name2, indexidl *def);

// Marks that index k asks for the initial value of UNKNOWN; a top-level deal copies that value
// into k when k has none and UNKNOWN has one.
void cm_inherit_unknown_initial_index(cmop deal, int32_t k);

// Gives a spare MISC_ index the new name: slot k when its name begins with "MISC_", else the
// first of 22 to 24 that does. Returns the slot, or -1 when no spare is left.
int32_t cm_index_define_with_misc(cmoenv *env, cmop deal, int32_t k, const char *new_name);

// The index's tax value (its TAX_INDEX value), after the deal's records are brought up to the
// environment; a number outside them raises "Bad index# %d " and gives 0.0.
double cmoi_tax_index_val(cmop deal, int32_t index);
