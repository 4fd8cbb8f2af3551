// Release of the additional-info result buffers of a deal.
#include "deal/record/retval_buffs.h"

#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"

void cmo_free_retval_buffs(cmop deal) {
  cmo_retval_buffs &b = deal->retval_buffs;
  for (cmo_retval_buff &slot : b.slots) {
    if (slot.buf) orvexsys_free(slot.buf, 0, cmo_ctx(deal));
    // Clears handed_out and its owner too; that pointer may lie in a child deal's buffer, so only
    // buf is freed.
    slot = cmo_retval_buff{};
  }
  cmo_release(deal, b.msg);
  b.msg_capacity = 0;
  // Needs both the list and its routine; the head is cleared afterwards either way.
  if (b.blockinfo_list && b.blockinfo_release) b.blockinfo_release(deal, &b.blockinfo_list);
  b.blockinfo_list = nullptr;
}
