// The agency pool loop behind the public entry points: the agency's master deal pointed at
// successive pools through the agency pool data connection, each pool handed to the caller's
// function with the optional outputs copied into the caller's options record.
#pragma once

#include <cstdint>

#include "api/ocmo_mbsloop.h"
#include "collateral/agencypools/mbspool_connection.h"

// Loops over the pools of one agency; the number delivered. `stop` is set when the caller's
// function or an error ended the loop.
int32_t cm_mbspool_loop(OCMOMBSLOOP *options, const char *path, int32_t agency, int32_t yymm,
                        ocmo_mbsloop_fcn fcn, int32_t *stop);

// Prepares the delivered pools: an ARM step whose index lies beyond the deal's index list is
// dropped, and each pool's cash-flow type is filled again. 1 when the deal has no pool.
int32_t cm_mbsloop_fix_pool(OCMOMBSLOOP *options, cmop deal);

// Copies the CUSIP and, with the connection's history switch on, the history vectors.
void cm_mbsloop_optional_output(OCMOMBSLOOP *options, cmop deal, const cmo_mbspool &s);
