// The result buffers that a deal keeps for the additional-info requests of its public handle:
// one buffer per pointer slot of the request record, each with its capacity and the pointer the
// deal last handed out in the slot, and the message buffer of a failed request. The buffers belong
// to the deal (its allocation context) and live until the deal is freed, unless a caller takes
// one over by changing the record's slot.
#pragma once

#include <cstdint>

struct cmo;
struct cm_addlinfo_slots;

// The pointer slots of the request record, in the record's order.
enum cmo_retval_slot : int32_t {
  CMO_RETVAL_VINT = 0,
  CMO_RETVAL_VLONG,
  CMO_RETVAL_VDBL,
  CMO_RETVAL_VSTR,
  CMO_RETVAL_VPTR,
  CMO_RETVAL_PTR,  // text result
  CMO_RETVAL_PTR2, // second pointer result
  CMO_RETVAL_NSLOTS
};

struct cmo_retval_buff {
  void *buf = nullptr;       // the buffer; NULL until first used
  int32_t capacity = 0;      // elements for the array slots, bytes for the text slot
  void *handed_out = nullptr; // what the record's slot was set to by the last request
  // The deal whose buffer `handed_out` is when a request was answered by a child deal's handle;
  // NULL when it is this deal's own.
  cmo *handed_out_owner = nullptr;
};

struct cmo_retval_buffs {
  cmo_retval_buff slots[CMO_RETVAL_NSLOTS];
  char *msg = nullptr;     // message of the last failed request
  int32_t msg_capacity = 0; // bytes
  // The request families' handlers for this deal (not owned); NULL: the built-in table.
  const cm_addlinfo_slots *handlers = nullptr;
  // The block information list of the last tranche-blocks request (owned). Its records are the
  // interface layer's, so the request that builds the list leaves the routine that releases it
  // here, and the deal's teardown calls it.
  void *blockinfo_list = nullptr;
  void (*blockinfo_release)(cmo *deal, void **head) = nullptr;
};

// Frees the seven result buffers and the message buffer through the deal's allocation context,
// releases the block information list through its release routine, and clears them; run when
// the deal is freed.
void cmo_free_retval_buffs(cmo *deal);
