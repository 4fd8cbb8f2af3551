// Scenarios of the tranche store and the set-up of a run's store.
#include "payment/interest/store_scenarios.h"

#include <algorithm>

#include "clock/deal_clock.h"
#include "collateral/groups/group_skip_flags.h"
#include "deal/errors/errdie.h"
#include "deal/items/group_record.h"
#include "deal/items/irr_records.h"
#include "deal/items/lookups.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/store_seams.h"
#include "payment/interest/store_sizing.h"
#include "payment/interest/tranche_record.h"
#include "payment/stages/block_stage_passes.h"

// Keeps one record per scenario slot for a deal's tranche store, holding the formats, the
// per-tranche vectors and a copy of the deal fields that differ between scenarios. cm_init_cmoio
// prepares the current slot for a run: it grows the slot list, frees old records, builds the
// formats, sizes the vectors, attaches the surplus and saves the deal's state.
// cm_save_restore_cmo_scenario_info then moves that state either way between deal and record. The
// order matters, since the per-period vectors take their length from the first format. The deal's
// residual cash flow is only a view into a record's surplus, so freeing that record must also
// detach it.
const char CMO_MSG_INIT_NO_TRANCHES[] = "CM_INIT_CMOIO: Uninitialized # tranches";
const char CMO_MSG_INIT_NO_FN_DSKIO[] = "CM_INIT_CMOIO: Uninitialized fn_dskio";
const char CMO_MSG_INIT_NTRANCHES_MISMATCH[] = "CM_INIT_CMOIO: internal error cmo_ntranches mismatch ";

namespace {

// The top deal's handle keeps the stores of other scenarios.
bool keeps_scenarios(cmop deal) {
  // True when the top deal is on a scenario other than 0 or is told to retain them. cm_init_cmoio
  // then leaves the other slots alone and does not report the stride.
  const OCMO *h = cm_thread_get_matriarch_cmop(deal)->ocmop;
  return h && (h->ocmo_ith_scenario != 0 || h->ocmo_retain_scenarios != 0);
}

// Per-tranche vectors hold one entry per tranche number and per extra tranche of the handle.
int32_t tranche_vect_size(cmop deal) {
  const cmo_store_fields &s = deal->store;
  // Tranche numbers index these vectors directly, so n tranches need n + 1 entries. With 10
  // tranches and extra counts of 8 and 5 the size is max(11, 14) = 14.
  return std::max(deal->items.cmo_ntranches + 1, s.vect_ntr_a + s.vect_ntr_b + 1);
}

// An empty stage list stays empty and a longer one is never cut; new entries are null.
void grow_stages(block &b, int32_t n) {
  if (!b.b_scen_stages.empty() && static_cast<int32_t>(b.b_scen_stages.size()) < n)
    b.b_scen_stages.resize(static_cast<size_t>(n), nullptr);
}

template <class T>
void copy_dir(T &deal_field, T &saved, int32_t save) {
  if (save) saved = deal_field;
  else deal_field = saved;
}

// Copies the first n values of the deal's vector into the scenario's (both sized at least n).
void copy_values(const std::vector<double> &from, std::vector<double> &to, int32_t n) {
  // The count is cut to the shorter vector, so entries past a short source keep the value they
  // were assigned, such as a factor of 1.0.
  const size_t count = std::min({static_cast<size_t>(n), from.size(), to.size()});
  std::copy_n(from.begin(), count, to.begin());
}

// Puts the scenario's forced conventions back: forcing them again needs the interface's
// forcing service unless nothing was forced then and nothing is forced now.
void restore_forced_codes(cmop deal, const scen_dskio *scen) {
  const cmo_conventions &c = deal->conv;
  const bool forced_now = c.forced_dc || c.forced_bd || c.no_roll;
  // Both sides must be free of forcing to skip the call: -1 in both saved codes says nothing was
  // forced at the save, while the -3 saved for no_roll counts as forced.
  if (scen->sv_daycount == -1 && scen->sv_bizday == -1 && !forced_now) return;
  cmo_set_force_daycount_businessday_seam(deal);
}

} // namespace

void cm_free_scen_dskio(cmop deal, int32_t slot) {
  cmo_store_fields &s = deal->store;
  if (slot < 0 || slot >= static_cast<int32_t>(s.v_scen_dskiop.size())) return;
  std::span<double> &attached = deal->items.rules.classes.residual_cf;
  // The deal's residual cash flow may be a view of this record's surplus. It is dropped before the
  // record is destroyed, as it would otherwise point at freed memory; a view of another slot's
  // surplus is kept.
  if (const scen_dskio *scen = s.v_scen_dskiop[slot].get();
      scen && attached.data() && attached.data() == scen->scen_surplus.data())
    attached = {};
  s.v_scen_dskiop[slot].reset();
  // The stages that blocks keep for the slot are released even when the slot holds no record. The
  // slot itself stays in the list as a null pointer, so the other scenario numbers do not shift.
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    cm_free_block_scen_stages(deal, b, slot);
  for (cmo_irr *irr = deal->items.irrs; irr; irr = irr->irr_next)
    cm_free_block_scen_stages(deal, &irr->irr_blk, slot);
}

void cm_extend_v_scen_dskiop(cmop deal, int32_t n) {
  cmo_store_fields &s = deal->store;
  if (s.has_scen_stages) {
    for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) grow_stages(*b, n);
    for (cmo_irr *irr = deal->items.irrs; irr; irr = irr->irr_next) grow_stages(irr->irr_blk, n);
  }
  // The list only grows: asking for 3 slots when 5 exist changes nothing. New slots are null, and
  // existing records keep their addresses because only the owning pointers move.
  if (n > s.n_scen_dskiop) {
    s.v_scen_dskiop.resize(static_cast<size_t>(n));
    s.n_scen_dskiop = n;
  }
}

void cm_alloc_scen_tranche_vects(cmop deal, scen_dskio *scen, int32_t n) {
  const size_t count = static_cast<size_t>(n);
  scen->scen_per_vect.clear();
  scen->scen_surplus.clear();
  // The formats must be built before this call, since their last period sets the length: periods
  // 0..360 need 361 entries. Without formats both per-period vectors stay empty and no surplus can
  // be attached.
  if (scen->scen_fmts) {
    const size_t periods = static_cast<size_t>(scen->scen_fmts->fmt_lastper) + 1;
    if (deal->store.coll_per_vect) scen->scen_per_vect.assign(periods, 0.0);
    scen->scen_surplus.assign(periods, 0.0);
  }
  scen->sv_pdwhen_per.assign(count, 0);
  scen->sv_entitled_per.assign(count, 0);
  for (std::vector<int32_t> &marks : scen->scen_tr_marks) marks.assign(count, 0);
  scen->scen_tr_dbl_a.assign(count, 0.0);
  scen->scen_tr_dbl_b.assign(count, 0.0);
  // Factors start at 1.0, not 0: a scenario of a deal without a factor vector of its own would
  // otherwise reduce every tranche to nothing once it is selected with the factor switch set.
  scen->scen_tr_factor.assign(count, 1.0);
  // Group numbers run from 0, so a highest number of 3 gives 4 groups to save and 5 flags, one of
  // them spare.
  scen->sv_grp_flag.assign(static_cast<size_t>(deal->max_groupno + 2), 0);
  scen->sv_ngroups = deal->max_groupno + 1;
}

std::span<double> cm_attach_scen_surplus(cmop deal, scen_dskio *scen) {
  std::span<double> &attached = deal->items.rules.classes.residual_cf;
  // Cleared first, so that every early return leaves the deal with no view rather than one of an
  // earlier scenario.
  attached = {};
  if (!scen || scen->scen_surplus.empty()) return attached;
  const cmo_store_fields &s = deal->store;
  // When only one tranche is kept, the surplus is attached only if that tranche exists and is
  // collateral.
  if (s.pay_tranches_where == CMO_PAY_TRANCHES_SINGLE) {
    const tranche *single = deal->items.cmo_trp_list;
    while (single && single->t_trno != s.single_trno) single = single->t_next;
    if (!single || !cm_is_collat_tranche(single)) return attached;
  }
  attached = scen->scen_surplus;
  return attached;
}

void cm_save_scenario_force_daycount_businessday(cmop deal, scen_dskio *scen) {
  const cmo_conventions &c = deal->conv;
  // no_roll wins over a forced day count, whose method is then not saved. The code -1 stands for
  // nothing forced, which restore_forced_codes relies on.
  scen->sv_daycount = c.no_roll ? -3 : c.forced_dc ? c.forced_dc->method : -1;
  scen->sv_bizday = c.forced_bd ? c.forced_bd->convention : -1;
}

void cm_save_restore_cmo_scenario_info(cmop deal, int32_t scenario, int32_t save) {
  cmo_store_fields &s = deal->store;
  if (scenario < 0 || scenario >= static_cast<int32_t>(s.v_scen_dskiop.size())) return;
  scen_dskio *scen = s.v_scen_dskiop[scenario].get();
  if (!scen) return;
  cmo_clock &clk = deal->clock;
  copy_dir(s.coll_span_a, scen->sv_coll_span_a, save);
  copy_dir(s.coll_span_b, scen->sv_coll_span_b, save);
  copy_dir(clk.endper, scen->sv_endper, save);
  copy_dir(s.last_stored_per, scen->sv_last_stored_per, save);
  copy_dir(s.single_trno, scen->sv_single_trno, save);
  copy_dir(s.pay_tranches_where, scen->sv_pay_tranches_where, save);
  copy_dir(clk.terminate_date, scen->sv_terminate_date, save);
  copy_dir(clk.optredeem_per, scen->sv_optredeem_per, save);
  if (save) {
    scen->sv_optredeem_flags = static_cast<uint8_t>(clk.optredeem_flags);
    cm_save_scenario_force_daycount_businessday(deal, scen);
    scen->sv_ntranches = deal->items.cmo_ntranches;
  } else {
    clk.optredeem_flags = scen->sv_optredeem_flags;
    restore_forced_codes(deal, scen);
    // The termination period is not saved but worked out again from the date, so this must come
    // after the date has been copied back.
    if (s.has_terminate) clk.terminate_per = cm_deal_terminate_date_to_curper(deal, clk.terminate_date);
  }
  if (!scen->scen_fmts) return;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    const int32_t no = t->t_trno;
    // A tranche numbered above the count at the time of the save has no saved values, so a restore
    // leaves its present ones.
    if (!save && no > scen->sv_ntranches) continue;
    if (no < 0 || no >= static_cast<int32_t>(scen->sv_pdwhen_per.size())) continue;
    if (save) {
      scen->sv_pdwhen_per[no] = t->t_pdwhen_per;
      scen->sv_entitled_per[no] = t->t_entitled_per;
    } else {
      t->t_pdwhen_per = scen->sv_pdwhen_per[no];
      // The record keeps the value in 32 bits, and only the low 16 go back to the tranche.
      t->t_entitled_per = static_cast<uint16_t>(scen->sv_entitled_per[no] & 0xffff);
    }
  }
  // Bounded by the saved group count as well, because the deal may have gained groups since the
  // flags were sized. Numbers without a group are skipped.
  for (int32_t g = 0; g <= deal->max_groupno && g < scen->sv_ngroups; ++g) {
    group *gp = cm_group_at(deal, g);
    if (!gp) continue;
    copy_dir(gp->grp_delinq_on_default_used, scen->sv_grp_flag[g], save);
  }
}

void cm_init_cmoio(cmop deal, int32_t reinit, int32_t *out) {
  cmo_store_fields &s = deal->store;
  // Scenario 2 needs slots 0..2, so 3; scenario 0 or a negative number still gets one slot.
  const int32_t needed = s.ith_scen >= 1 ? s.ith_scen + 1 : 1;
  if (needed > s.n_scen_dskiop) cm_extend_v_scen_dskiop(deal, needed);
  const int32_t n = tranche_vect_size(deal);
  if (s.tr_int_vect.empty()) s.tr_int_vect.assign(static_cast<size_t>(n), 0);
  const bool keep = keeps_scenarios(deal);
  // This runs before the checks below, so a run that stops on one of their errors has already lost
  // its earlier scenarios.
  if (!keep)
    for (int32_t slot = 0; slot < s.n_scen_dskiop; ++slot) cm_free_scen_dskio(deal, slot);
  // cm_errdie may come back to its caller, so each error here is followed by a return.
  if (deal->items.cmo_ntranches < 1) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_INIT_NO_TRANCHES, nullptr, nullptr);
    return;
  }
  // The single-tranche mode is the one choice that may go without a store name.
  if (!s.fn_dskio && s.pay_tranches_where != CMO_PAY_TRANCHES_SINGLE) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_INIT_NO_FN_DSKIO, nullptr, nullptr);
    return;
  }
  if (s.ith_scen < 0 || s.ith_scen >= s.n_scen_dskiop) return;
  // The current slot is rebuilt even when scenarios are kept, and freeing it first also clears the
  // block stages and any surplus view left from its last run.
  cm_free_scen_dskio(deal, s.ith_scen);
  s.v_scen_dskiop[s.ith_scen] = std::make_unique<scen_dskio>();
  scen_dskio *scen = s.v_scen_dskiop[s.ith_scen].get();
  cm_setup_dskiofmt(deal, scen, reinit);
  s.setup_scen = s.ith_scen;
  cm_alloc_scen_tranche_vects(deal, scen, n);
  cm_attach_scen_surplus(deal, scen);
  const int32_t values = deal->items.cmo_ntranches + 1;
  if (!s.tr_dbl_a.empty()) {
    // The deal's vectors are copied by tranche number, so the handle must agree on the number of
    // tranches. On a mismatch the new record stays in its slot, but the deal's state is not saved
    // into it.
    if (!deal->ocmop || deal->ocmop->ocmo_ntranches != deal->items.cmo_ntranches) {
      cm_errdie(deal, 0, nullptr, CMO_MSG_INIT_NTRANCHES_MISMATCH, nullptr, nullptr);
      return;
    }
    copy_values(s.tr_dbl_a, scen->scen_tr_dbl_a, values);
    copy_values(s.tr_dbl_b, scen->scen_tr_dbl_b, values);
  }
  if (!s.tr_factor.empty()) copy_values(s.tr_factor, scen->scen_tr_factor, values);
  // The save comes after the vectors are sized, because it writes tranche and group values only
  // within their bounds.
  cm_save_restore_cmo_scenario_info(deal, s.ith_scen, 1);
  cm_alloc_free_mb_addlvects(deal);
  // The stride is the number of doubles the first format keeps per period, its fields times its
  // tranches: 4 fields for 11 tranche slots give 44.
  if (out && !keep && scen->scen_fmts) *out = scen->scen_fmts->fmt_per_stride;
  cm_set_group_skip_calc_cfs(deal, 0);
}
