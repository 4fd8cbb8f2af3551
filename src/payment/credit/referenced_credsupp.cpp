// Credit support that a tranche takes from another deal's tranche (see
// payment/credit/referenced_credsupp.h).
#include "payment/credit/referenced_credsupp.h"

#include <cstring>
#include <utility>

#include "clock/child_clock.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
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

namespace {

// The value of a record field that does not apply.
constexpr double kNotApplicable = 8888888.0;
// A stored support percentage is measured against this basis.
constexpr double kPercentBasis = 100.0;

// The child's tranche of that name, or NULL.
trp named_tranche(cmop child, const char *name) {
  if (!name) return nullptr;
  for (trp k = child->items.cmo_trp_list; k; k = k->t_next)
    if (std::strcmp(cm_longname(&k->t_name), name) == 0) return k;
  return nullptr;
}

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

// The copy itself, made while the child's lock is held.
void copy_from(cmop deal, cmop child, trp to, trp from, int32_t mode) {
  if (cm_cs_orig_mode(mode) || cm_cs_latest_mode(mode)) {
    const int32_t m = cm_cs_orig_mode(mode) ? CMO_CS_MODE_ORIG : CMO_CS_MODE_LATEST;
    cm_set_tranche_credit_support(child, m);
    copy_slot(to, from, m);
    return;
  }
  // The current records are asked for by the tranche posting of each period; by then the
  // child has run and stored the period. Before the first period the child computes them.
  const int32_t period = deal->curper + cmo_diff_curper_to_child(deal, child);
  if (period >= 1) return stored_percentage(child, to, from, period, mode);
  cm_set_tranche_credit_support(child, mode);
  copy_slot(to, from, mode);
}

} // namespace

void get_credsupp_from_referenced_tranche(cmop deal, trp t, int32_t mode) {
  const cmo_dealref *ref = t->t_cs_childref;
  const cmop child = ref ? ref->dr_child : nullptr;
  const trp from = child ? named_tranche(child, t->t_cs_childref_trname) : nullptr;
  if (!from) {
    if (!t->t_cs_child_no_check)
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s",
                 child ? CMO_MSG_NO_SAMEAS_TRP : CMO_MSG_NO_SAMEAS_CMOP);
    return;
  }
  if (!cm_thread_threads_active(child)) return copy_from(deal, child, t, from, mode);
  thlock *lock = &child->th.deal_lock;
  cm_thread_get_thlock(lock, 1, orvexsys_thread_self());
  // The child's lock goes back however the copy ends: an error of the child's passes on only
  // after it, or the next caller of the child would wait for ever.
  bool held = true;
  const auto release = [&] {
    if (std::exchange(held, false)) cm_thread_release_thlock(lock);
  };
  cm_with_error_frame(child, [&] { copy_from(deal, child, t, from, mode); }, release);
  release();
}
