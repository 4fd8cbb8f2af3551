// The pass-through notes of a pool: which note pool of a loan stands for the loan in a group
// that names its notes by tag (PNOTE, PNOTE_MAIN and PNOTE_TRUST groups and subset groups tied
// to notes).
#pragma once

#include <cstdint>
#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The pool of the first of the pool's notes (its PNOTE records, in order) whose tag equals one of
// the `count` names, the names tried in order from `*start` (from the first without `start`).
// Each name's search stops at a note whose pool is the pool itself, so a note pool, whose list
// starts at its own note, finds nothing. With `start`, it is left after the matching name, or at
// `count` when none matched. No names give NULL. A pool without notes of its own, in a deal that
// runs in settings mode and whose CDI section asks for loan matching, searches the notes of the
// first pool of the deal's pool list with its name (and its child tranche, when that pool is
// backed by a child deal), stopping at that pool's own note.
pool *cm_find_pnote_pip(cmop deal, const pool *pip, int32_t count, const char *const *names,
                        int32_t *start = nullptr);

// Whether a group tied to pass-through notes (a positive gp_pnote_assoc_mode) takes the pool's
// own amounts: not those of a note pool, which count through its loan, nor those of a loan one
// of whose notes the group names, since that note stands in the group for the loan.
bool cm_pnote_group_takes_pip(cmop deal, const pool *pip, const group &g);

// The pools that stand for `pip` in the note group `g` (a group that names notes by tag): the
// pool's notes named by the group, one after the other as the names find them, the walk ending
// when a note is the pool itself; without such a note the pool itself, unless it is a note pool,
// whose amounts count through its loan. A group without names takes the pool itself.
std::vector<pool *> cm_group_pnote_pips(cmop deal, pool *pip, const group &g);
