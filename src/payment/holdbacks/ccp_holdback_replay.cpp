// The replay pieces of the CCP holdback (see payment/holdbacks/ccp_holdback_replay.h).
#include "payment/holdbacks/ccp_holdback_replay.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "clock/clock_setup.h"
#include "collateral/groups/coll_queries.h"
#include "deal/items/blocks.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/waterfall_records.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/tranche_store.h"
#include "payment/period/known_cashflows.h"
#include "payment/posting/record_writes.h"

namespace {

// Positions in a group's slot.
constexpr int32_t kBandPrepaid = 5, kBandPrincTot = 15, kBondValue = 25;

// A vector the group does not have is passed over on save and restore alike, leaving its slot
// position untouched.
void move_entry(double *v, int32_t period, double &saved, int32_t restore) {
  if (!v) return;
  if (restore) v[period] = saved;
  else saved = v[period];
}

void save_restore_group(group *g, double *slot, int32_t period, int32_t restore) {
  mb &m = g->run.gp_mb;
  double *entries[] = {m.mb_vinterest, m.mb_vprincipal, m.mb_vcashflow, m.mb_vbalance,
                       m.mb_vbalance2};
  for (int32_t k = 0; k < 5; ++k) move_entry(entries[k], period, slot[k], restore);
  if (!g->gp_formula)
    for (int32_t b = 0; b < cm_group_nbands(g); ++b) {
      xrs_band *band = g->gp_vxrs[b];
      if (!band) continue;
      // Band b uses positions 5 + b and 15 + b, so band 3 is at 8 and 18. The two ranges and the
      // bond value at 25 stay apart while b is below 10.
      move_entry(band->xrs_v[CMO_COLL_P_PREPAID], period, slot[kBandPrepaid + b], restore);
      move_entry(band->xrs_v[CMO_COLL_P_PRINC_TOT], period, slot[kBandPrincTot + b], restore);
    }
  move_entry(g->run.GP_vbondvals, period, slot[kBondValue], restore);
}

using period_record = std::array<double, CMO_DSKIO_NFLDS>;

period_record read_record(cmop deal, const tranche *t, int32_t period) {
  cm_read_tranche_extended(deal, t->t_trno, period, 1.0, 0);
  period_record rec;
  // Copied out because the store has one record buffer, which the next read fills again.
  std::memcpy(rec.data(), deal->store.dskio_rec, sizeof deal->store.dskio_rec);
  return rec;
}

// Writes the record as the tranche's record of the period, with the period's attributes.
void write_record(cmop deal, trp t, period_record rec, int32_t period) {
  cm_set_dskiofld_cf_attrib(deal, t, rec.data(), period);
  std::memcpy(deal->store.dskio_rec, rec.data(), sizeof deal->store.dskio_rec);
  cm_write_tranche(deal, t->t_trno, period);
}

// The tranche's records of T+1..R: R the first pass less the replay with the first pass's state
// fields, the periods between no flows with the replay's state fields.
void recovery_records(cmop deal, trp t, int32_t T, int32_t R) {
  cm_tranche_period_marks &marks = cm_tranche_marks(deal, t);
  if (marks.last_prin_per >= T || marks.last_int_per >= T) marks.last_prin_per = R;
  const period_record replay = read_record(deal, t, T);
  // Read before R is written below, while R still holds the first pass. A flow of 100 in the first
  // pass and 95 in the replay leaves 5 for R.
  const period_record first = read_record(deal, t, R);
  period_record diff;
  for (int32_t k = 0; k < CMO_DSKIO_NFLDS; ++k) diff[k] = first[k] - replay[k];
  // A difference of state fields has no meaning, so they are replaced by the first pass's after
  // the subtraction.
  cm_cpy_action_cfs(deal, t, diff.data(), first.data(), 1);
  write_record(deal, t, diff, R);
  period_record between{};
  cm_cpy_action_cfs(deal, t, between.data(), replay.data(), 1);
  // With T = 5 and R = 8 this writes periods 6 and 7; with R = T + 1 it writes nothing.
  for (int32_t p = T + 1; p < R; ++p) write_record(deal, t, between, p);
}

} // namespace

void cm_ccphb_save_restore_group_cfs(cmop deal, cmoccphbp &r, int32_t restore) {
  const size_t need = static_cast<size_t>(deal->top_groupno + 1) * CM_CCPHB_GROUP_SLOT;
  // The buffer only grows, so one kept from an earlier set-up is used again. With top_groupno 3 it
  // needs 4 * 30 = 120 doubles, group 0 included.
  if (r.ccphb_group_cfs.size() < need) r.ccphb_group_cfs.resize(need, 0.0);
  // The group vectors are indexed by collateral period, counted from 1 at startper: startper 3 and
  // curper 5 give 3.
  const int32_t period = deal->curper - deal->clock.startper + 1;
  for (int32_t n = 0; n <= deal->top_groupno; ++n)
    if (group *g = cm_group_at(deal, n))
      save_restore_group(g, &r.ccphb_group_cfs[static_cast<size_t>(n) * CM_CCPHB_GROUP_SLOT],
                         period, restore);
}

// Has to run before the thaw and the replay, after which curper holds the replay's records. Each
// read leaves its record in the store's buffer and the write takes it from there, so nothing may
// touch the buffer in between.
void cm_ccphb_save_recov_cfs(cmop deal, const cmoccphbp &r) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (!cm_posting_writes(deal, t)) continue;
    cm_read_tranche_extended(deal, t->t_trno, deal->curper, 1.0, 0);
    cm_write_tranche(deal, t->t_trno, r.ccphb_release_per);
  }
}

void cm_ccphb_calc_recov_cfs(cmop deal, const cmoccphbp &r) {
  // Both are fixed here because the loop further down advances curper until it reaches R.
  const int32_t T = deal->curper, R = r.ccphb_release_per;
  deal->store.last_stored_per = R;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (cm_posting_writes(deal, t)) recovery_records(deal, t, T, R);
  while (deal->curper < R) cm_next_month(deal);
  const int32_t p = R - deal->clock.startper + 1;
  deal->clock.collatper = p;
  // A non-zero marker earlier than p moves up to p: with p = 8 a marker of 5 becomes 8, while 0
  // stays 0.
  for (int32_t n = 0; n <= deal->top_groupno; ++n)
    if (group *g = cm_group_at(deal, n))
      for (int32_t *marker : {&g->gp_paiddown_per, &g->gp_paiddown_per2})
        if (*marker != 0 && *marker < p) *marker = p;
}

void cm_clear_waterfall_report_curper(cmop deal, int32_t period) {
  const cmo_wtr_fields &wtr = deal->items.rules.wtr;
  if (!wtr.report_enabled) return;
  const int32_t i = period - deal->clock.startper + 1;
  if (i < 0) return;
  for (wtrap *w = wtr.actions; w; w = w->next) {
    // Without this, amounts of the first pass could remain for actions that the replay does not
    // run.
    if (w->amounts) w->amounts[i] = 0.0;
    if (w->from_bals) w->from_bals[i] = -1e20;
  }
}
