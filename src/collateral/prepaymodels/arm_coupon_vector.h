// The ARM coupon vector of a pool: the pool's projected gross coupon for the 360 model months,
// worked out by the loan calculator's reset rule over the model's rate path of the index the
// pool's current ARM step floats on. The ADCO and ESPIEL models feed it to their libraries.
#pragma once

#include "api/ocmo.h"
#include "deal/items/pools.h"

// Fills elements 0 to 359 of the pool's ARM coupon vector (made when the pool's model loan
// record has none yet): months within the pool's remaining term take the calculator's net
// coupon path plus the pool's servicing rate, later months repeat the last of them. A current
// step without an index keeps the pool's gross coupon flat; a step whose index the model holds
// no rate vector for ends the process with the missing-index message.
void ppmdl_arm_coup_vector(OCMO *h, pool *p);
