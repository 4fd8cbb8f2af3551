// The request record's pointer slots and the hand-over of the buffers behind them.
#include "api/addlinfo/record_slots.h"

// Reads and writes the record's typed pointer fields by slot number, and drops a deal's hold on a
// buffer it has handed out. The two switches must pair the same slot with the same field. The
// setter's casts are unchecked, so a value must already point to the field's type;
// CMO_RETVAL_NSLOTS reads as nullptr and writes nothing.
void *cm_record_slot(const OCMO_ADDL_INFO *info, cmo_retval_slot slot) {
  switch (slot) {
  case CMO_RETVAL_VINT: return info->retval_vint;
  case CMO_RETVAL_VLONG: return info->retval_vlong;
  case CMO_RETVAL_VDBL: return info->retval_vdbl;
  case CMO_RETVAL_VSTR: return info->retval_vstr;
  case CMO_RETVAL_VPTR: return info->retval_vptr;
  case CMO_RETVAL_PTR: return info->retval_ptr;
  case CMO_RETVAL_PTR2: return info->retval_ptr2;
  case CMO_RETVAL_NSLOTS: break;
  }
  return nullptr;
}

void cm_set_record_slot(OCMO_ADDL_INFO *info, cmo_retval_slot slot, void *value) {
  switch (slot) {
  case CMO_RETVAL_VINT: info->retval_vint = static_cast<int32_t *>(value); break;
  case CMO_RETVAL_VLONG: info->retval_vlong = static_cast<int32_t *>(value); break;
  case CMO_RETVAL_VDBL: info->retval_vdbl = static_cast<double *>(value); break;
  case CMO_RETVAL_VSTR: info->retval_vstr = static_cast<char **>(value); break;
  case CMO_RETVAL_VPTR: info->retval_vptr = static_cast<void **>(value); break;
  case CMO_RETVAL_PTR: info->retval_ptr = static_cast<char *>(value); break;
  case CMO_RETVAL_PTR2: info->retval_ptr2 = value; break;
  case CMO_RETVAL_NSLOTS: break;
  }
}

// The slot indexes the array unchecked, so it must be below CMO_RETVAL_NSLOTS.
cmop cm_retval_owner(cmop deal, cmo_retval_slot slot) {
  cmop owner = deal->retval_buffs.slots[slot].handed_out_owner;
  return owner ? owner : deal;
}

void cm_retval_forget(cmop deal, cmo_retval_slot slot) {
  cmo_retval_buff &own = deal->retval_buffs.slots[slot];
  // Without a separate owner, `held` and `own` are the same entry.
  cmo_retval_buff &held = cm_retval_owner(deal, slot)->retval_buffs.slots[slot];
  if (held.buf != own.handed_out) return;
  // Dropped, not freed: the block now belongs to the caller.
  held.buf = nullptr;
  held.capacity = 0;
}
