// Installing a pool list in an opened deal: the deal takes the list, its groups are emptied and
// filled again from the pools, and the deal's pool counts, term maxima and collateral vector
// size follow the new pools. What the opening derived further from the collateral is redone by
// the public replacement (ocmo_replace_collat_list).
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMOI_MSG_REPLACE_NOT_GROUND[]; // "Deal uses GROUPs, so loan %.100s ..."
extern const char CMOI_MSG_REPLACE_NULL_LIST[];  // "OCMO_REPLACE_COLLAT_LIST:  New pool list is NULL"

// Installs `list` as the deal's pool list; a NULL list is refused, before anything changes, for a
// deal made from an MBS pool or an agency pool (CMOI_MSG_REPLACE_NULL_LIST). With `free_old`
// the pools of the former list are freed (never when `list` is that list). Every group's parse-time totals are cleared and every
// pool of the list is added into its ground group again; a pool whose group is missing or not a
// ground group raises CMOI_MSG_REPLACE_NOT_GROUND, a pool backed by a child deal too. Tranches
// backed by promissory notes are linked to the notes of the new list and the note groups'
// association lists counted again (parser/derivation/pnote_associations.h). A pool
// without an age (negative; its fallback age is not held yet) is not supported.
void cmoi_replace_coll_list(cmop deal, pool *list, int free_old);
