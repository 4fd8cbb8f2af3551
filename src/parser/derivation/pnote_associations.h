// The tranches backed by the promissory notes of a FULLY_ASSOCIATED note group: each pool's
// notes in the group add the tranche they back (ASSOC_TR) to the group's association list, a
// note without one drops the group's association, and at the issue update a note's balance must
// match its tranche's.
#pragma once

#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_PNOTE_NOT_ASSOCIATED[]; // "fully associated PNOTE group \"%s\" ..."
extern const char CMO_MSG_PNOTE_ORIGBAL[];        // "PNOTE \"%s\" (%s) origbal %.2f not ..."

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
