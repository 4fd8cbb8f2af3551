// The tranches backed by the promissory notes of a FULLY_ASSOCIATED note group: each pool's
// notes in the group add the tranche they back (ASSOC_TR) to the group's association list, a
// note without one drops the group's association, and at the issue update a note's balance must
// match its tranche's. When the pool list is replaced the tranches are linked to the new list's
// notes again and the lists counted again. A deal may also run its main notes as collateral in
// place of their loans.
#pragma once

#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The deal's note-association state while its lists are linked to a new pool list.
constexpr uint8_t CMO_PNOTE_RECONNECTING = 2;

extern const char CMO_MSG_PNOTE_NOT_ASSOCIATED[]; // "fully associated PNOTE group \"%s\" ..."
extern const char CMO_MSG_PNOTE_ORIGBAL[];        // "PNOTE \"%s\" (%s) origbal %.2f not ..."
extern const char CMO_MSG_POOL_LIST_LOOPS[];      // "pool list of deal %s links pool %s twice ..."

// Adds the tranches that the pool's notes back to the association lists of the fully associated
// note groups among the pool's subset groups (only in a deal with subset groups). A pool whose
// memberships are not set up has them worked out first, without adding to the groups' totals
// again; a list made only for this is released after.
void cm_setup_group_pnote_assoc_vtrno(cmop deal, pool *pip);
// Clears the note link of every tranche in the group's association list and sets its count to
// 0; the list itself stays.
void cm_remove_group_pnote_assoc(cmop deal, group *g);
// Marks every tranche of an association list whose note group is not set yet with the number
// of the group listing it, plus 1.
void cm_mark_pnote_assoc_tranches(cmop deal);
// Links every tranche that a note of the deal's pools backs (ASSOC_TR) to that note ("Bad
// tranche# %d " for a number beyond the highest), no other tranche keeping a link, then counts again every association list
// whose count is not positive: its length when every listed tranche found its note, else 0. A
// positive count marks the deal as having fully associated note groups.
void cm_reconnect_group_pnote_assoc(cmop deal);
// After the deal's pool list was replaced: when the deal has note associations, every group's
// list is dropped, the deal marked as reconnecting (CMO_PNOTE_RECONNECTING) and the lists linked
// to the new list's notes again (cm_reconnect_group_pnote_assoc), so that no tranche keeps a
// link to a note of the former list.
void cm_relink_group_pnote_assoc(cmop deal);
// With USE_PNOTE_MAIN_AS_COLLAT: each pool of the collateral list that has notes of the
// lowest-numbered PNOTE_MAIN group gives its place to the chain of those note pools, in the
// group's tag order, each note marked used_as_collat; the loan goes to the deal's set-aside list
// (coll.setaside_pools), which owns it and so its notes. A loan among its own notes stays in its
// chain; a note pool is never linked into the list twice. Without a PNOTE_MAIN group nothing
// changes.
void cm_use_pnote_main_as_collat(cmop deal);
