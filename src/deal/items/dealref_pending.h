// The pending children of a child-deal reference: the child deals allocated for the reference
// whose parse is not linked to it yet. A slot is filled when a child is allocated for the
// reference and emptied when that child is linked or detached; a deal whose references still
// have pending children must not be freed.
#pragma once

#include <cstdint>

#include "deal/items/dealrefs.h"

extern const char CMO_MSG_DEALREF_N_PENDING[]; // "MAX_N_DEALREF_PENDING_CMOPS exceeded"

// Records a child allocated for the reference: a child already recorded stays; otherwise the
// last empty slot among those opened takes it, else a new slot is opened; a third slot raises
// "MAX_N_DEALREF_PENDING_CMOPS exceeded".
void cm_add_dealref_pending_cmop(cmop deal, cmo_dealref *ref, cmo *child);
// Empties every slot of the reference that holds the child (the count of opened slots stays).
void cm_remove_dealref_pending_cmop(cmop deal, cmo_dealref *ref, const cmo *child);
// 1 and the first non-empty slot's index in *index (may be NULL) when the reference has a
// pending child, else 0.
int32_t cm_check_dealref_pending_cmop(const cmo *deal, const cmo_dealref *ref, int32_t *index);
// 1 when a live reference of the deal has a pending child, else 0.
int32_t cm_has_pending_child_cmop(const cmo *deal);
