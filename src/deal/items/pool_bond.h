// A pool's bond record with the bond-information block it owns: copied and freed together, and
// the block that the pool data reader filled taken over into the pool.
#pragma once

#include "deal/record/deal.h"

struct pi_bond;
struct pibond;
struct pool;

// A new bond record with its own copy of `src`'s bond block and of everything the block owns
// (schedules, texts, option yields). NULL when `src` is NULL or memory fails.
pi_bond *cm_copy_pi_bond(cmop deal, const pi_bond *src);

// Frees the bond record in `slot` with its bond block and what the block owns; nulls the slot.
void cm_free_pi_bond(cmop deal, pi_bond *&slot);

// Moves the bond block in `from` (the reader's slot, nulled) into the pool: the pool's bond
// record is made when absent, the block it held before is freed, and its coupons per year are
// the block's payments per year. Nothing happens when `from` is NULL. Memory that cannot be had
// for the record leaves the block in `from`.
void cm_take_pibond(cmop deal, pool *pip, pibond *&from);
