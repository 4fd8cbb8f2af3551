// The callback context of the INSTRUCT writers. Every callback receives the top deal's public
// handle; while a child deal is described, the handle's deal-name and internal-deal fields are
// the child's, so that the callback learns which deal it is answering for. For the top deal
// nothing is swapped.
#pragma once

#include "api/ocmo.h"
#include "deal/record/deal.h"

// Puts a copy of `name` (allocated in the deal's context) into the handle's deal-name field and
// the deal into its internal-deal field; returns the text the deal-name field held before.
char *cmo_replace_matriarch_dealname_and_cmop(OCMO *handle, cmop deal, const char *name);
// Releases the copy the deal-name field holds, then puts the saved name and deal back.
void cmo_restore_matriarch_dealname_and_cmop(OCMO *handle, cmop saved_deal, char *saved_name);

// The top deal's public handle, the one every callback receives.
OCMO *cm_instruct_top_handle(cmop deal);

// The swap for one callback: in force from construction until `undo` (or the end of the
// scope), so that an error raised while it is in force finds the handle restored.
class cm_instruct_swap {
public:
  explicit cm_instruct_swap(cmop deal);
  ~cm_instruct_swap() { undo(); }
  cm_instruct_swap(const cm_instruct_swap &) = delete;
  cm_instruct_swap &operator=(const cm_instruct_swap &) = delete;
  void undo();
  OCMO *handle() const { return handle_; }

private:
  OCMO *handle_ = nullptr;
  cmop deal_ = nullptr;       // the deal whose copy of the handle's allocation was made
  cmop saved_deal_ = nullptr;
  char *saved_name_ = nullptr;
  bool swapped_ = false;
};
