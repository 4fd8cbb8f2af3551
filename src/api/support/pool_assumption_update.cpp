// A pool's own assumptions in a payment-by-payment run (see api/support/pool_assumption_update.h).
#include "api/support/pool_assumption_update.h"

#include "api/ocmo.h"
#include "api/support/pool_scenario_info.h"
#include "collateral/run/run_speeds.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/definevar.h"
#include "deal/items/pool_stdvar_copies.h"
#include "deal/items/pools.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/assumption_holder.h"
#include "deal/threads/thread_access.h"

// Keeps one pool's assumptions and override vectors with the pool, so that a later month can run
// on them again. A save copies the caller's record into the pool's work record and then files the
// overrides; an update writes that copy back and then adjusts the overrides. Both steps share the
// work record's w_cfassump, so a save must come before the first update. A wrong order or an
// unknown mode is reported through the deal's error calls.
const char CMO_MSG_PIP_NULL[] = "CMO_UPDATE_CFASSUM_PIP: internal error: pip is NULL ";
const char CMO_MSG_PIP_SAVE_TWICE[] =
    "CMO_UPDATE_CFASSUM_PIP: internal error: mb_workp->w_cfassump != NULL for PIP_SAVE ";
const char CMO_MSG_PIP_NO_COPY[] =
    "CMO_UPDATE_CFASSUM_PIP: internal error: mb_workp->w_cfassump is NULL ";
const char CMO_MSG_PIP_BAD_MODE[] = "CMO_UPDATE_CFASSUM_PIP: bad update_mode";

namespace {

constexpr int32_t kSaveTwiceGrade = 12;
constexpr int32_t kPerAssetOverride = 2; // definevar::std_override of a vector-kind variable

void fatal(cmop deal, const char *text) { cm_errdie(deal, 0, nullptr, text, "", ""); }

void save(cmop deal, pool *pip, const cfassum &a) {
  mb_work *w = pip->run.pi_workp;
  if (!w) {
    cm_not_supported(deal, "Saving a pool's assumptions without", "a work record");
    return;
  }
  if (w->w_cfassump) {
    cm_graded_errdief(deal, kSaveTwiceGrade, "%s", CMO_MSG_PIP_SAVE_TWICE);
    // When the graded error returns, the old copy is freed here, before the assignment below
    // overwrites the only pointer to it used in this function.
    cmo_mbwork_cfassum_free(deal, w);
  }
  w->w_cfassump = cm_cpymalloc_cfassump_length(deal, nullptr, &a, 0, 0, nullptr);
  cm_save_standardvar_assum(deal, pip);
}

// In a threaded run the holder of the calling thread's copy of the assumptions, which the pool
// block reads; NULL outside one.
cmoth_cfassum_holder *thread_holder(cmop deal) {
  if (!cm_thread_threads_active(deal)) return nullptr;
  cmoth_cfassum_holder *holder = cm_thread_get_cmoth_cfassump(deal);
  // A holder without a copy counts as none, so update falls back on the caller's record.
  return holder && holder->copy ? holder : nullptr;
}

// The pool block of the calling thread takes the pool's assumptions again.
void reload_block(cmop deal, pool *pip, const cfassum &a) {
  mb *block = cm_thread_get_pool_mbp(deal);
  if (!block) return;
  cm_load_block_speeds(deal, *block, a.cfa_n_speeds, a.cfa_vspeeds);
  if (cm_has_prepay_penalty_switch(deal))
    cmoi_set_misc_scenario_info_for_poolcf_prepaypenalty(deal, pip, block, &a);
  if (cm_needs_pool_scenario_info(deal, a))
    cmoi_set_misc_scenario_info_for_poolcf(deal, pip, block, &a);
}

// In a threaded run the thread's copy is written and `a` is ignored. Otherwise `a` is written, and
// when it is null only the override step at the end runs.
void update(cmop deal, pool *pip, cfassum *a, int32_t month) {
  mb_work *w = pip->run.pi_workp;
  if (!w || !w->w_cfassump) {
    fatal(deal, CMO_MSG_PIP_NO_COPY);
    return;
  }
  if (cmoth_cfassum_holder *t = thread_holder(deal)) {
    // The holder's plain record tells which of its copy's vectors have room.
    cm_cpymalloc_cfassump_length(cm_thread_get_thread_top_cmop(deal), t->copy, w->w_cfassump, 1,
                                 month, &t->plain);
    // The reload has to follow the copy, since the block takes its values from the thread's record
    // just written.
    reload_block(deal, pip, *t->copy);
  } else if (a) {
    cm_cpymalloc_cfassump_length(deal, a, w->w_cfassump, 1, month, nullptr);
  }
  cm_restore_standardvar_assum(deal, pip);
}

bool per_asset(const definevar *v) { return v->std_override == kPerAssetOverride; }

} // namespace

void cmoi_update_cfassum_pip(OCMO *h, pool *pip, cfassum *a, int32_t mode, int32_t month,
                             int32_t) {
  cmop deal = h ? h->ocmo_cmop : nullptr;
  if (!pip) {
    fatal(deal, CMO_MSG_PIP_NULL);
    return;
  }
  if (mode == CMO_PIP_SAVE) {
    // A null `a` saves nothing and raises no error.
    if (a) save(deal, pip, *a);
  } else if (mode == CMO_PIP_UPDATE) {
    update(deal, pip, a, month);
  } else {
    fatal(deal, CMO_MSG_PIP_BAD_MODE);
  }
}

void cm_save_standardvar_assum(cmop deal, pool *pip) {
  for (definevar *v = deal->cmo_standardvars; v; v = v->next_std) {
    if (!per_asset(v)) continue;
    pool_stdvar_copy *e = cm_find_pool_stdvar_copy(pip, v->std_type, v->group);
    // The mark wins over both branches below: the pool's copy is neither rewritten nor dropped,
    // even when the variable's count is now 0.
    if (e && e->mark) continue;
    if (v->std_n_override > 0 && v->std_v_override)
      cm_put_pool_stdvar_copy(deal, pip, v->std_type, v->group, v->std_n_override,
                              v->std_v_override);
    else if (e)
      cm_drop_pool_stdvar_copy(deal, pip, e);
  }
}

// Only the count is cleared, not the vector pointer; a count of 0 is enough for a save to see no
// override. With a count of 3 and no pool copy the count becomes 0; with a copy it stays 3.
void cm_restore_standardvar_assum(cmop deal, pool *pip) {
  for (definevar *v = deal->cmo_standardvars; v; v = v->next_std)
    if (per_asset(v) && v->std_n_override > 0 &&
        !cm_find_pool_stdvar_copy(pip, v->std_type, v->group))
      v->std_n_override = 0;
}
