// The pointer slots of the request record by number, and the deal's bookkeeping of the buffers it
// hands out in them.
#pragma once

#include "api/ocmo.h"
#include "deal/record/deal.h"

// The record's pointer in slot `slot`.
void *cm_record_slot(const OCMO_ADDL_INFO *info, cmo_retval_slot slot);
void cm_set_record_slot(OCMO_ADDL_INFO *info, cmo_retval_slot slot, void *value);

// The deal that owns the buffer `deal` handed out last in the slot: the child deal that answered
// a delegated request, else `deal` itself.
cmop cm_retval_owner(cmop deal, cmo_retval_slot slot);

// The caller took the buffer `deal` handed out last in the slot: the deal that owns it forgets it
// (buffer NULL, capacity 0), so it is neither reused nor freed there. Nothing happens when the
// owner's buffer is no longer that block.
void cm_retval_forget(cmop deal, cmo_retval_slot slot);
