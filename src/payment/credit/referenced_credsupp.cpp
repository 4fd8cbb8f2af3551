// Credit support that a tranche takes from another tranche (see
// payment/credit/referenced_credsupp.h).
#include "payment/credit/referenced_credsupp.h"

#include <cstring>

#include "clock/child_clock.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/items/dealref_pending.h"
#include "deal/items/dealrefs.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/threads/thread_access.h"
#include "payment/credit/credit_basis.h"
#include "payment/credit/tranche_credit_support.h"
#include "payment/interest/tranche_record.h"
#include "payment/writedowns/unrealized_writedowns.h"

const char CMO_MSG_NO_SAMEAS_CMOP[] =
    "Internal error: no SAMEAS cmop - invalid reference in GET_CREDSUPP_FROM_REFERENCED_TRANCHE";
const char CMO_MSG_NO_SAMEAS_TRP[] =
    "Internal error: no SAMEAS trp - invalid reference in GET_CREDSUPP_FROM_REFERENCED_TRANCHE";
const char CMO_MSG_CREDSUPP_REFERENCE_CYCLE[] =
    "Credit support reference of tranche %.200s comes back to a tranche it passed";

namespace {

// The value of a record field that does not apply.
constexpr double kNotApplicable = 8888888.0;
// A stored support percentage is measured against this basis.
constexpr double kPercentBasis = 100.0;
// CREDIT_SUPPORT_FROM_CHILD_DEAL.
constexpr uint16_t kFromChildDeal = 0x0100;

// The deal and the tranche whose records a tranche takes.
struct reference_source {
  cmop deal = nullptr;   // NULL: the reference's child deal is missing
  trp tranche = nullptr; // NULL: the source deal has no such tranche
};

// The child's tranche of that name, or NULL.
trp named_tranche(cmop child, const char *name) {
  if (!name) return nullptr;
  for (trp k = child->items.cmo_trp_list; k; k = k->t_next)
    if (std::strcmp(cm_longname(&k->t_name), name) == 0) return k;
  return nullptr;
}

// The deal's tranche of that number, or NULL: a missing tranche is judged by the caller, which
// may let it pass.
trp numbered_tranche(cmop deal, int32_t no) {
  for (trp k = deal->items.cmo_trp_list; k; k = k->t_next)
    if (k->t_trno == no) return k;
  return nullptr;
}

// A CREDIT_SUPPORT_FROM_CHILD_DEAL tranche names the child deal's tranche; any other reference
// is the tranche numbered `t_ref_trno` of `t_ref_child`, or of the deal itself without one.
reference_source source_of(cmop deal, const tranche *t) {
  if (t->t_cs_flags & kFromChildDeal) {
    const cmo_dealref *ref = t->t_cs_childref;
    const cmop child = ref ? ref->dr_child : nullptr;
    return {child, child ? named_tranche(child, t->t_cs_childref_trname) : nullptr};
  }
  const cmop from = t->t_ref_child ? t->t_ref_child : deal;
  return {from, numbered_tranche(from, t->t_ref_trno)};
}

bool has_reference(const tranche *t) { return (t->t_cs_flags & kFromChildDeal) || t->t_ref_trno; }

// The child deal of the reference is still being parsed: it is allocated for the reference and
// not linked to it yet.
bool child_parse_pending(cmop deal, const cmo_dealref *ref) {
  return ref && cm_check_dealref_pending_cmop(deal, ref, nullptr);
}

// A missing source is passed over quietly, the records staying as they are, when the
// declaration said NO_CHECK, when the child is still being parsed, or when the deal ended at an
// optional redemption that the current update has reached (its references are no longer kept).
bool missing_source_excused(cmop deal, const tranche *t) {
  if (t->t_cs_child_no_check || child_parse_pending(deal, t->t_cs_childref)) return true;
  const cmo_clock &c = deal->clock;
  return c.redeem_cdu_date != 0 && c.redeem_cdu_date <= c.cur_cdu_date;
}

// The open of the deal has finished: its public handle has taken its defaults. Until then no
// deal of the tree has run, and a child's stored records do not exist.
bool open_finished(const cmo *deal) { return deal->ocmop && deal->ocmop->ocmo_run_stage >= 1; }

// Copies the source's own and group-directed records of the mode's slot where both sides have
// them.
void copy_slot(trp to, trp from, int32_t mode) {
  for (const int32_t which : {0, 1}) {
    cmo_credsupp *d = cm_tranche_credsupp_rec(to, mode, which);
    const cmo_credsupp *s = cm_tranche_credsupp_rec(from, mode, which);
    if (d && s) set_credit_support(d, s);
  }
}

// The tranche's current record from the child's stored record of the period: the support
// percentage over 100, every component not applicable.
void stored_percentage(cmop child, trp to, trp from, int32_t period, int32_t mode) {
  cmo_credsupp *r = cm_tranche_credsupp_rec(to, mode, 0);
  if (!r) return;
  r->cs_orig = cm_get_child_dskiofld_amt(child, from->t_trno, period, DSKIOFLD_SUPPORT_PCT, 1);
  r->cs_basis = kPercentBasis;
  r->cs_defeased = r->cs_subord = r->cs_financial_guaranty = r->cs_letter_of_credit =
      r->cs_reserve_fund = r->cs_excess_int = r->cs_oc = kNotApplicable;
}

// The copy itself, made while the source deal's lock is held. Another deal computes its own
// records first for the original and latest slots; the deal itself has them from this pass.
void copy_from(cmop deal, cmop source, trp to, trp from, int32_t mode) {
  const bool other = source != deal;
  if (cm_cs_orig_mode(mode) || cm_cs_latest_mode(mode)) {
    const int32_t m = cm_cs_orig_mode(mode) ? CMO_CS_MODE_ORIG : CMO_CS_MODE_LATEST;
    if (other) cm_set_tranche_credit_support(source, m);
    copy_slot(to, from, m);
    return;
  }
  // Once the deal is open and the child has run a period, the child's stored percentage of the
  // matching period stands for its records. While the deal is being opened the child has stored
  // nothing: it computes its current records, which are copied; before its first period, and
  // within the deal, the current records are copied as they stand.
  const bool opening = !open_finished(deal);
  const int32_t period = deal->curper + (other ? cmo_diff_curper_to_child(deal, source) : 0);
  if (other && period >= 1 && !opening) return stored_percentage(source, to, from, period, mode);
  if (other && opening) cm_set_tranche_credit_support(source, mode);
  copy_slot(to, from, mode);
}

// The copy under the source deal's lock when that deal runs with threads. The lock goes back
// however the copy ends: an error of the source's passes on only after it, or the next caller
// of the source would wait for ever.
void locked_copy(cmop deal, cmop source, trp to, trp from, int32_t mode) {
  if (!cm_thread_threads_active(source)) return copy_from(deal, source, to, from, mode);
  const cmo_thlock_hold hold(&source->th.deal_lock);
  cm_with_error_frame(source, [&] { copy_from(deal, source, to, from, mode); }, [] {});
}

// One tranche's copy; `depth` counts the references followed within the deal to reach it, so
// that a chain that comes back to a tranche it passed ends in an error instead of for ever.
void copy_reference(cmop deal, trp t, int32_t mode, int32_t depth) {
  const reference_source s = source_of(deal, t);
  if (!s.deal || !s.tranche) {
    if (!missing_source_excused(deal, t))
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", s.deal ? CMO_MSG_NO_SAMEAS_TRP : CMO_MSG_NO_SAMEAS_CMOP);
    return;
  }
  if (s.deal == deal && has_reference(s.tranche)) {
    if (depth >= deal->items.cmo_ntranches) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CREDSUPP_REFERENCE_CYCLE, cm_longname(&t->t_name));
      return;
    }
    copy_reference(deal, s.tranche, mode, depth + 1);
  }
  locked_copy(deal, s.deal, t, s.tranche, mode);
}

} // namespace

void get_credsupp_from_referenced_tranche(cmop deal, trp t, int32_t mode) {
  copy_reference(deal, t, mode, 0);
}
