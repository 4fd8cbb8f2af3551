/*
 * Lends the top deal's public handle to a child deal for one callback and then takes it back. The
 * constructor saves the handle's deal and name before installing the child's, and undo reverses
 * that once: swapped_ turns the destructor's later call into a no-op.
 */
#include "api/instruct/callback_context.h"

#include "deal/record/deal_alloc.h"

char *cmo_replace_matriarch_dealname_and_cmop(OCMO *handle, cmop deal, const char *name) {
  char *previous = handle->ocmo_dealname;
  handle->ocmo_dealname = cmo_copy_text(deal, name);
  handle->ocmo_cmop = deal;
  return previous;
}

void cmo_restore_matriarch_dealname_and_cmop(OCMO *handle, cmop saved_deal, char *saved_name) {
  // The copy was made in the swapped-in deal's context: release it there.
  if (handle->ocmo_dealname) cmo_release(handle->ocmo_cmop, handle->ocmo_dealname);
  handle->ocmo_dealname = saved_name;
  handle->ocmo_cmop = saved_deal;
}

OCMO *cm_instruct_top_handle(cmop deal) {
  cmop top = deal->matriarch ? deal->matriarch : deal;
  return top->ocmop;
}

cm_instruct_swap::cm_instruct_swap(cmop deal) : handle_(cm_instruct_top_handle(deal)), deal_(deal) {
  // With no handle swapped_ stays false, so undo touches nothing.
  if (!deal->parent || !handle_) return;
  saved_deal_ = handle_->ocmo_cmop;
  saved_name_ = cmo_replace_matriarch_dealname_and_cmop(handle_, deal, deal->deal_name.c_str());
  swapped_ = true;
}

void cm_instruct_swap::undo() {
  if (!swapped_) return;
  swapped_ = false;
  cmo_restore_matriarch_dealname_and_cmop(handle_, saved_deal_, saved_name_);
}
