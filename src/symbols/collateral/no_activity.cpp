// Saving, switching off and putting back the counts of the assumption vectors that add activity
// to a loan's plain schedule.
#include "symbols/collateral/no_activity.h"

#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"

namespace {

// The handled counts of an assumptions record, in the order of cmo_noact_save::counts.
int32_t *count(cfassum &a, int32_t i) {
  // Copying, zeroing and writing back all go through this mapping, so a new count needs its own
  // case and a higher CMO_NOACT_NCOUNTS. An index past 7 lands on the last field.
  switch (i) {
  case 0: return &a.cfa_ratemod.cfaratemod_nrate;
  case 1: return &a.cfa_int_reduce_nrate;
  case 2: return &a.cfa_cash_reduce_nfrac;
  case 3: return &a.cfa_n_delinq_rates;
  case 4: return &a.cfa_n_delinq_recov_frac;
  case 5: return &a.cfa_draw_n_rates;
  case 6: return &a.cfa_non_performing_n_flags;
  case 7: return &a.cfa_forb_recov.cfaforb_recov_nfrac;
  default: return &a.cfa_spserv_collect_nfrac;
  }
}

void copy_counts(cfassum &a, cmo_noact_save &s) {
  for (int32_t i = 0; i < CMO_NOACT_NCOUNTS; ++i) s.counts[i] = *count(a, i);
  for (int32_t k = 0; k < CMO_N_CFADJ; ++k) s.cfadj_nfrac[k] = a.cfa_v_cfadj[k].cfadj_nfrac;
}

// Only the counts are cleared, not the vectors they measure, so putting the counts back is enough
// to restore the assumptions.
void zero_counts(cfassum &a) {
  for (int32_t i = 0; i < CMO_NOACT_NCOUNTS; ++i) *count(a, i) = 0;
  for (cfa_cfadj &adj : a.cfa_v_cfadj) adj.cfadj_nfrac = 0;
}

void write_back(cfassum &a, const cmo_noact_save &s) {
  for (int32_t i = 0; i < CMO_NOACT_NCOUNTS; ++i) *count(a, i) = s.counts[i];
  for (int32_t k = 0; k < CMO_N_CFADJ; ++k) a.cfa_v_cfadj[k].cfadj_nfrac = s.cfadj_nfrac[k];
}

bool skipped(cmop deal, int32_t flags) {
  return (flags & CMO_NOACT_SKIP_IN_THREAD) && cm_thread_threads_active(deal);
}

} // namespace

void cmo_copy_cfassum_no_activity(cmop deal, cmo_noact_save *save) {
  // Without active assumptions the save record stays as it was, and its saved mark is not set here
  // in either case.
  if (cfassum *a = cm_active_cfassump(deal)) copy_counts(*a, *save);
}

void cmo_reset_assum_no_activity(cmop deal, mb *block, int32_t flags, cmo_noact_save *save,
                                 cmo_noact_block_save *block_save) {
  // The skip comes before any step, so a save and its restore must agree on it; a restore after a
  // skipped save would write back counts that were never taken.
  if (skipped(deal, flags)) return;
  cfassum *a = cm_active_cfassump(deal);
  // Saving runs before zeroing, so one call with both flags records the live values first.
  if (flags & CMO_NOACT_SAVE) {
    save->saved = 1;
    if (a) copy_counts(*a, *save);
    if (block) block_save->speed_type = block->hd.mb_speed_type;
  }
  if (flags & CMO_NOACT_ZERO) {
    if (a) zero_counts(*a);
    if (block) block->hd.mb_speed_type = 0;
  }
  // The block's speed type comes from `block_save`, so the block must have been given at the save
  // as well.
  if (flags & CMO_NOACT_RESTORE_ONLY) {
    if (a) write_back(*a, *save);
    if (block) block->hd.mb_speed_type = block_save->speed_type;
    save->saved = 0;
  }
}

// This overload only moves the saved mark; it touches no counts or speed type, and the zero flag
// has no effect.
void cmo_reset_assum_no_activity(cmop deal, mb *, int32_t flags, cmo_noact_settings *saved,
                                 cmo_noact_block_save *) {
  if (skipped(deal, flags)) return;
  if (flags & CMO_NOACT_SAVE) saved->saved = 1;
  if (flags & CMO_NOACT_RESTORE_ONLY) saved->saved = 0;
}
