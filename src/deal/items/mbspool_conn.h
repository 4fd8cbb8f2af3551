// The agency pool-data connection of a top deal: what the agency pool loop is asked for (the
// pool number, the GNMA tape) and where the found pool data go (the target pool record), with
// the settings record the deal was opened with. Made on first use by the extended agency data
// of a pool line and kept by the top deal.
#pragma once

#include <cstdint>
#include <string>

#include "api/ocmo.h"

struct cmo;
struct pool;
struct cmo_loandata_item;
struct cmo_mbspool_conn;

// The callback of the agency pool loop: (loop context, an argument it ignores, found pool record
// or NULL); returns 0.
using cmo_poolinfo_fcn = int32_t (*)(void *context, void *ignored, pool *found);
// The agency pool loop of the pool-data connectors (connection, location string, agency code,
// yymm, callback); returns the count of pools found.
using cmo_mbspool_loop_fcn = int32_t (*)(cmo_mbspool_conn *conn, const char *location,
                                         int32_t agency, int32_t yymm, cmo_poolinfo_fcn callback);
// Stores a text value of a pool's loan-data item (the item the reference names) as a loan-data
// forecast of the public handle: the item's text becomes the handle's string-table copy.
using cmo_ldp_set_strval_fcn = void (*)(OCMO *handle, cmo_loandata_item **ref, const char *text);

struct cmo_mbspool_conn {
  std::string pnum;            // the pool number to look for
  pool *target = nullptr;      // the pool record the found data go into (a reference)
  cmo *deal = nullptr;         // the deal of the target pool (a reference)
  char gnma_tape_id = 0;       // GNMA_TAPE of the update file's master record; 0 none
  int32_t mode = 2;            // the loop's mode word
  OCMOMISC *settings = nullptr; // the caller's settings record (not owned)
  // The pool-data connectors behind the connection, taken from the engine's services when the
  // connection is made (deal/runstate/engine_services.h); an empty slot is reported as not
  // supported.
  cmo_mbspool_loop_fcn ocmo_mbspool_loop = nullptr;
  cmo_ldp_set_strval_fcn pool_ldp_set_strval = nullptr;
};
