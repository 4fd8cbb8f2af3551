// The asset-information table ASSETINF.IDL: for each loan-data item that applies to assets (rows
// whose LEVEL is "ASSET"), its data type and the group calculation code by which pool clustering
// combines it ("WAVG" 2, "SUM" 1, else 0). Loaded once per shared environment through the file
// cache, on the first request, and released with the environment.
//
// The table is reached from the environment (`cmoenv::assetinf`). Worker threads never hold a
// copy of their own: loading and reading go to the shared environment, and the load runs under
// the deal's asset-information lock, so that the table is built once however many threads ask.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "util/hash_table.h"

struct cmo_assetinf_entry {
  char *assetinf_name;       // the ASSET_INFO value: a loan-data item name
  char *assetinf_datatype;   // the DATATYPE value, or NULL
  int32_t assetinf_grp_calc; // 2 for "WAVG", 1 for "SUM", 0 otherwise
};

// The table. Its count is 16-bit: a file of more than CMO_MAX_IDL_ROWS taken rows is refused.
struct cmo_assetinf_table {
  orvexsys_hash_table *assetinf_names_hash; // name to entry index; exists once a load was tried
  cmo_assetinf_entry *v_assetinf_idl;       // the taken rows, in file order
  int16_t n_assetinf_idl;
};

constexpr int32_t CMO_MAX_IDL_ROWS = 32767;
constexpr int32_t CMO_ASSETINF_START_ROWS = 2500;

extern const char CMO_MSG_IDL_MISSING_FILE[];   // "Missing or bad file: \"%s\""
extern const char CMO_MSG_IDL_MISSING_FIELD[];  // "Missing field \"%s\" in file \"%s\""
extern const char CMO_MSG_IDL_TOO_MANY_ROWS[];  // the 16-bit count's refusal

// Loads ASSETINF.IDL of the deal's reference-table directory into the shared environment unless
// it is loaded or was tried (the environment argument, or NULL for the calling thread's, names
// whose). `#_IGNORE_ASSETINF_IDL` skips it. A missing file is reported (unless `quiet`) at
// SERIOUS on every call that finds the table empty; a missing column at SERIOUS; a table of more
// than CMO_MAX_IDL_ROWS taken rows at SERIOUS, with the table left empty. Rows without GRP_CALC
// are taken only at error-check level EXTENDED or more; the first row of a name wins.
void cm_load_assetinf_idl(cmoenv *env, cmop deal, int quiet);
// A worker's load on behalf of its environment copy: made in the shared environment under the
// asset-information mutex, then the copy refreshed.
void cm_thread_load_assetinf_idl(cmoenv *copy, cmop deal, int quiet);

// The loaded table of the deal's shared environment, or NULL before the first load.
const cmo_assetinf_table *cm_assetinf_table(cmop deal);

// Copies the GRP_CALC code of each table row into the deal's required loan-data item of that
// name (the table loaded first when needed). At error-check level EXTENDED an integer or decimal
// item without a code that is not kept apart by a CLUSTER SEPARATE definition is reported.
void cm_set_req_loandata_clustering_flags(cmop deal);

// Releases the environment's table and nulls its slot.
void cmo_free_assetinf_idl(cmop deal, cmoenv *env);
