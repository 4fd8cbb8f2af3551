// The temporary-buffer pool.
#include "deal/input/temp_buffers.h"

#include <cstddef>

#include "deal/errors/graded_errors.h"
#include "deal/input/input_files.h"
#include "deal/threads/thread_access.h"

namespace {

constexpr char kTooManyBuffers[] = "CMOUTIL2: assert(xenvp->xenv_n_tmpbuff_allocated < 10) hit";
constexpr char kNotInUse[] = "CMOUTIL2: assert(0) hit";

// The buffer sits inside its block, so stepping back by the field's offset finds the list header.
// This works only for the exact pointer cm_alloc_tmpbuff returned, not for one moved along the
// text.
cmo_tmpbuff_block *block_of(char *buf) {
  return reinterpret_cast<cmo_tmpbuff_block *>(buf - offsetof(cmo_tmpbuff_block, buf));
}

} // namespace

char *cm_alloc_tmpbuff(cmop deal) {
  cmo_reader_env &env = cm_reader_env(deal);
  cmo_tmpbuff_block *b = env.xenv_tmpbuff_free;
  if (b) {
    env.xenv_tmpbuff_free = b->next;
  } else {
    // Checked before the new block is counted: with 8 blocks made, 8 + 1 = 9 passes; with 9 made,
    // 9 + 1 = 10 is reported.
    if (env.xenv_n_tmpbuff_allocated + 1 >= 10 &&
        !cm_thread_get_cmoenvp(deal)->uses_cross_deals_cache)
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", kTooManyBuffers);
    orvexsys ctx = cm_env_ctx(deal);
    b = static_cast<cmo_tmpbuff_block *>(
        orvexsys_sizemalloc_exact(sizeof(cmo_tmpbuff_block), &ctx, nullptr));
    // Counts blocks created, not blocks in use; giving one back does not lower it.
    ++env.xenv_n_tmpbuff_allocated;
  }
  b->next = env.xenv_tmpbuff_inuse;
  env.xenv_tmpbuff_inuse = b;
  return b->buf;
}

void cm_free_tmpbuff(cmop deal, char **slot) {
  if (!slot || !*slot) return;
  cmo_tmpbuff_block *const b = block_of(*slot);
  *slot = nullptr;
  cmo_reader_env &env = cm_reader_env(deal);
  // Walking the links rather than the blocks lets the head be unlinked like any other block. The
  // block's own fields are touched only after it is found in the list.
  for (cmo_tmpbuff_block **link = &env.xenv_tmpbuff_inuse; *link; link = &(*link)->next) {
    if (*link == b) {
      *link = b->next;
      b->next = env.xenv_tmpbuff_free;
      env.xenv_tmpbuff_free = b;
      return;
    }
  }
  cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", kNotInUse);
}

void cm_free_active_tmpbuffs(cmop deal) {
  // A public call made from inside a caller's callback (or inside another entry point) is not
  // the outermost one: the buffers of the call that is still running stay taken.
  const cmoerrp e = cm_thread_get_cmoerrp(deal);
  if (e->callback_depth > 0 || e->call_depth > 0) return;
  cmo_reader_env &env = cm_reader_env(deal);
  cmo_tmpbuff_block *in_use = env.xenv_tmpbuff_inuse;
  if (!in_use) return;
  cmo_tmpbuff_block *last = in_use;
  while (last->next) last = last->next;
  // The whole in-use chain goes in front of the free list, so only its last link has to change.
  last->next = env.xenv_tmpbuff_free;
  env.xenv_tmpbuff_free = in_use;
  env.xenv_tmpbuff_inuse = nullptr;
}
