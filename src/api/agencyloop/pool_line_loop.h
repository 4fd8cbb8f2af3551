// The agency pool loop as the collateral parser uses it: one pool line's agency pool looked up
// in the agency's master file, the found pool handed to the parser's callback.
#pragma once

#include <cstdint>

#include "deal/items/mbspool_conn.h"

// Runs the agency pool loop for the connection's one pool (single mode from the connection's
// mode word, the target pool's factor handed over, the GNMA tape and the settings of the
// connection) at month yymm; every pool found goes to `callback` with the connection as its
// context. An error of the loop is raised on the connection's deal. Returns the pools found.
int32_t cm_mbspool_conn_loop(cmo_mbspool_conn *conn, const char *location, int32_t agency,
                             int32_t yymm, cmo_poolinfo_fcn callback);

// Puts the loop and the loan-data text store into the engine's services, where the parser's
// agency pool connection takes them from.
void cm_install_agency_pool_connectors();
