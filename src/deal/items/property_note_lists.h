// The release of the two lists a commercial loan's loan-attribute record heads: its properties
// (PROPERTY records) and its promissory notes (PNOTE records) with the notes' own pool records.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Releases the property list that starts at `first`: each property's texts, its loan-data list
// (unless that is the attribute record's own list) and the record. The head is nulled.
void cmo_free_property_list(cmop deal, loanattr *attr, cmo_property *&first);

// Releases the note list that starts at `first`: each note's pool record (its back-link to the
// note cleared first, so that the pool release lets it through), its tag and the record. The
// head is nulled.
void cm_free_pnote_list(cmop deal, cmo_pnote *&first);

// A note pool: its loan-attribute record's note list starts at the pool's own note. Such a pool
// belongs to its note and is released only with the note list.
bool cm_is_pnote_pool(const pool *pip);
