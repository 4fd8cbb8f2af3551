// Student-loan status timelines (see parser/features/student_loan_timeline.h).
#include "parser/features/student_loan_timeline.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/record/deal_alloc.h"

// Brings a student loan's status-change list into a consistent order and derives from it the
// months to each status and the repayment term. A pass walks the list and either removes entries
// in place or changes one and asks for a restart; once a pass completes, the end of the list is
// checked, and only then are the values derived. The same list and fields can be set aside and
// brought back, which is how a loan is forced into repayment for a while. A saved state owns the
// list moved into it until it is restored.
const char CMO_MSG_STL_LONGER_THAN_REMTERM[] =
    "For deal %.200s loan %s NMON_TO_STATUS (%d) longer than remterm (%d)";
const char CMO_MSG_STL_EQUAL_PERIODS[] = "NMON_TO_STATUS for two or more status are equal";
const char CMO_MSG_STL_REPAY_LAST[] = "REPAY must be the last status";
const char CMO_MSG_STL_POST_IBR_ORDER[] = "NMON_TO_STATUS POST_IBR must follow IN_IBR status";
const char CMO_MSG_STL_AFTER_POST_IBR[] = "no status change allowed after POST_IBR";
const char CMO_MSG_STL_AFTER_IN_IBR[] = "only POST_IBR status allowed after IN_IBR";

namespace {

// Stored as the saved status once a state has been brought back, so that a second restore does
// nothing.
constexpr int32_t kRestored = -1;
constexpr int32_t kForcedRepay = 99;

bool is_ibr(int32_t status) { return status == CMO_STL_IN_IBR || status == CMO_STL_POST_IBR; }

// Takes the address of the link, so head and middle entries unlink alike. Afterwards the slot
// already points at the following entry, and the caller must not advance it.
void remove_at(cmop deal, stl_status_change **slot) {
  stl_status_change *e = *slot;
  *slot = e->next;
  cmo_free_record(deal, e);
}

// restart means the list was changed in a way that needs a fresh pass from the head; stop means a
// message was handed to the caller and the values must not be derived.
enum class pass_end { done, restart, stop };

// One normalisation of a loan's list; its passes repeat until one completes.
struct timeline {
  cmop deal;
  pool *pip;
  pistl *s;
  std::string *err;
  bool quiet;
  bool check_remterm;
  // Set once the loan's own repayment month has been put in the list. A pass may remove that entry
  // again, and without this mark ending() could keep adding it without end.
  bool repay_added = false;
  stl_status_change *last = nullptr;  // the last entry kept by the pass
  stl_status_change *repay = nullptr; // the last REPAY entry kept by the pass

  // Reports a problem; true when the caller must return at once (the message is in `err`).
  bool report(const char *message) {
    // A false return tells the caller to repair the list and go on. That happens in quiet mode,
    // and also after the fatal error below if that call returns.
    if (quiet) return false;
    if (err) {
      *err = message;
      return true;
    }
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", message);
    return false;
  }

  void past_remterm(int32_t period, int32_t remterm) {
    // Only the message depends on these conditions; entries() cuts or removes the late entry in
    // either case.
    if (pip->pi_factor > 0.0 && !deal->coll.reading_reinv)
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_STL_LONGER_THAN_REMTERM,
                        deal->deal_name.c_str(), pip->pi_pnum, period, remterm);
  }

  // The order rules of an entry after `prev`; the message when it breaks one, else NULL.
  static const char *order_fault(const stl_status_change *prev, const stl_status_change *e) {
    // POST_IBR needs IN_IBR directly before it, so it can be neither the first entry kept nor
    // follow another status.
    if (e->status == CMO_STL_POST_IBR && (!prev || prev->status != CMO_STL_IN_IBR))
      return CMO_MSG_STL_POST_IBR_ORDER;
    if (prev && prev->status == CMO_STL_POST_IBR) return CMO_MSG_STL_AFTER_POST_IBR;
    if (prev && prev->status == CMO_STL_IN_IBR && e->status != CMO_STL_POST_IBR)
      return CMO_MSG_STL_AFTER_IN_IBR;
    return nullptr;
  }

  pass_end entries() {
    // Both pointers refer to entries of the current pass and must be cleared, as entries seen
    // earlier may have been freed since.
    last = repay = nullptr;
    const int32_t remterm = cm_stl_remterm(pip);
    stl_status_change **slot = &s->pistl_wstl.status_changes;
    while (stl_status_change *e = *slot) {
      // Also the second half of a removal: where the previous entry has to go, its slot is no
      // longer at hand, so it is marked with -1 and taken out here on the next pass.
      if (e->period < 0) {
        remove_at(deal, slot);
        continue;
      }
      if (check_remterm && e->period > remterm) {
        past_remterm(e->period, remterm);
        if (e->status != CMO_STL_REPAY) {
          remove_at(deal, slot);
          continue;
        }
        // A late REPAY is moved to the remaining term instead of being dropped. With a remaining
        // term of 120, REPAY at 130 becomes 120, and a different status kept just before it is
        // marked for removal. On the next pass 120 is no longer past the term, so this does not
        // repeat.
        e->period = remterm;
        if (last && last->status != CMO_STL_REPAY) {
          last->period = -1;
          return pass_end::restart;
        }
      }
      // The income-based statuses need the FFELP flag; otherwise they become plain REPAY, and the
      // restart lets the duplicate rule below merge them with a neighbouring REPAY.
      if (!s->pistl_ffelp && is_ibr(e->status)) {
        e->status = CMO_STL_REPAY;
        return pass_end::restart;
      }
      // A repeated status changes nothing, so the earlier entry and its month stand. This comes
      // before the equal-month test, so two equal entries count as a duplicate and not as a
      // conflict.
      if (last && e->status == last->status) {
        remove_at(deal, slot);
        continue;
      }
      if (last && e->period == last->period) {
        if (report(CMO_MSG_STL_EQUAL_PERIODS)) return pass_end::stop;
        // Of two statuses in the same month the later one in the list wins.
        last->period = -1;
        return pass_end::restart;
      }
      // A loan already in repayment needs no opening REPAY entry; with nothing kept before it, the
      // entry would mark no change.
      if (e->status == CMO_STL_REPAY && !last && s->pistl_status == CMO_STL_REPAY) {
        remove_at(deal, slot);
        continue;
      }
      if (const char *fault = order_fault(last, e)) {
        if (report(fault)) return pass_end::stop;
        remove_at(deal, slot);
        continue;
      }
      // Recorded only after the tests above, so neither pointer can refer to an entry this pass
      // removed.
      if (e->status == CMO_STL_REPAY) repay = e;
      last = e;
      slot = &e->next;
    }
    return pass_end::done;
  }

  // The end of a completed pass: restart, or go on to the derived values (done), or stop.
  pass_end ending() {
    // An income-based status is a valid end, so no REPAY is required after it.
    if (last && is_ibr(last->status)) return pass_end::done;
    if (repay) {
      // repay is the last REPAY kept, so whatever follows it is a trailing status of another kind.
      // If the report does not stop the run, that tail is cut off.
      if (repay->next) {
        if (report(CMO_MSG_STL_REPAY_LAST)) return pass_end::stop;
        cm_free_stl_status_changes(deal, repay->next);
      }
      return pass_end::done;
    }
    if (!last) {
      if (s->pistl_status == CMO_STL_REPAY) return pass_end::done;
      // The list is empty and the loan is not in repayment, so the start must come from the loan's
      // own month count. Without a positive one, repayment is set to begin in month 1.
      if (s->pistl_nmon_to_repay < 1) {
        if (report(CMO_MSG_STL_REPAY_LAST)) return pass_end::stop;
        s->pistl_nmon_to_repay = 1;
        s->pistl_repay_term = cm_stl_remterm(pip) - 1;
      }
      add_repay();
      return pass_end::restart;
    }
    // The list ends in another status without any REPAY. The loan's own month is tried once; after
    // that, or when there is none, the last entry itself becomes REPAY.
    if (s->pistl_nmon_to_repay > 0 && !repay_added)
      add_repay();
    else
      last->status = CMO_STL_REPAY;
    return pass_end::restart;
  }

  void add_repay() {
    cm_addto_stl_status_change_list(deal, &s->pistl_wstl, s->pistl_nmon_to_repay, CMO_STL_REPAY);
    repay_added = true;
  }

  void derive() {
    bool seen[CMO_STL_NSTATUS] = {};
    std::fill(std::begin(s->pistl_nmon_to_status), std::end(s->pistl_nmon_to_status), 0);
    int32_t *months = s->pistl_nmon_to_status;
    const stl_status_change *tail = nullptr;
    for (const stl_status_change *e = s->pistl_wstl.status_changes; e; e = e->next) {
      // The first entry of a status gives its month; later returns to the same status do not
      // change it.
      if (!seen[e->status]) months[e->status] = e->period;
      seen[e->status] = true;
      // Income-based repayment counts as the start of repayment when no REPAY month has been found
      // before it.
      if (e->status == CMO_STL_IN_IBR && months[CMO_STL_REPAY] == 0)
        months[CMO_STL_REPAY] = e->period;
      tail = e;
    }
    const int32_t remterm = cm_stl_remterm(pip);
    if (s->pistl_status != CMO_STL_REPAY) {
      if (months[CMO_STL_REPAY] <= 0) return;
      s->pistl_nmon_to_repay = months[CMO_STL_REPAY];
      // With a remaining term of 120 and REPAY at 6, another status at 30 and REPAY at 42, the
      // interruption is 12 months and the term is 120 - 6 - 12 = 102.
      s->pistl_repay_term =
          remterm - s->pistl_nmon_to_repay -
          cm_interupted_repay_pers(deal, &s->pistl_wstl, s->pistl_nmon_to_repay, tail->period);
      return;
    }
    // Only a positive count is cleared. A negative one means months already in repayment and
    // lengthens the term: 100 remaining with -20 gives 120.
    if (s->pistl_nmon_to_repay > 0) s->pistl_nmon_to_repay = 0;
    s->pistl_repay_term = remterm - s->pistl_nmon_to_repay;
    if (tail) s->pistl_repay_term -= cm_interupted_repay_pers(deal, &s->pistl_wstl, 0, tail->period);
  }

  void run() {
    for (;;) {
      pass_end r = entries();
      if (r == pass_end::stop) return;
      if (r == pass_end::restart) continue;
      r = ending();
      if (r == pass_end::stop) return;
      if (r == pass_end::done) break;
    }
    derive();
  }
};

// Counterpart of restore_state: a field added to one has to be added to the other. The status list
// is left out because the caller moves it.
void copy_state(stl_saved &to, const pistl &s, const pool &pip) {
  to.status = s.pistl_status;
  to.nmon_to_repay = s.pistl_nmon_to_repay;
  to.nmon_to_intcap = s.pistl_nmon_to_intcap;
  to.force_reset = s.pistl_force_reset;
  std::memcpy(to.nmon_to_status, s.pistl_nmon_to_status, sizeof to.nmon_to_status);
  to.remterm = pip.pi_remterm;
  to.accruedint = s.pistl_accruedint;
  to.factor = pip.pi_factor;
}

void restore_state(pistl &s, pool &pip, const stl_saved &from) {
  s.pistl_status = from.status;
  s.pistl_nmon_to_repay = from.nmon_to_repay;
  s.pistl_nmon_to_intcap = from.nmon_to_intcap;
  s.pistl_force_reset = from.force_reset;
  std::memcpy(s.pistl_nmon_to_status, from.nmon_to_status, sizeof s.pistl_nmon_to_status);
  pip.pi_remterm = from.remterm;
  s.pistl_accruedint = from.accruedint;
  pip.pi_factor = from.factor;
}

pistl *stl_of(const pool *pip) {
  return pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_pistlp : nullptr;
}

} // namespace

void cm_check_stl_nmon_to_status(cmop deal, pool *pip, std::string *err, int quiet,
                                 int check_remterm) {
  pistl *s = stl_of(pip);
  if (!s) return;
  timeline t{deal, pip, s, err, quiet != 0, check_remterm != 0};
  t.run();
}

int32_t cm_interupted_repay_pers(cmop, const wstl *work, int32_t from, int32_t to) {
  int32_t months = 0;
  for (const stl_status_change *e = work->status_changes; e && e->period < to; e = e->next) {
    // An entry that starts before the range is skipped whole, even if its status lasts into the
    // range.
    if (e->period < from || e->status == CMO_STL_REPAY) continue;
    if (e->status == CMO_STL_IN_IBR) break;
    // A status lasts until the next entry, or until the end of the range when it is the last.
    months += (e->next ? e->next->period : to) - e->period;
  }
  return months;
}

void cm_save_stl_info(cmop deal, pool *pip, int restore) {
  pistl *s = stl_of(pip);
  if (!s) return;
  stl_saved *saved = s->pistl_savedp;
  if (restore) {
    if (!saved || saved->status == kRestored) return;
    // The live list is freed before the saved one takes its place; clearing the saved pointer then
    // leaves a single owner.
    cm_free_stl_status_changes(deal, s->pistl_wstl.status_changes);
    restore_state(*s, *pip, *saved);
    s->pistl_wstl.status_changes = saved->status_changes;
    saved->status_changes = nullptr;
    saved->status = kRestored;
    return;
  }
  if (!saved) {
    saved = s->pistl_savedp = cmo_alloc_record<stl_saved>(deal);
    if (!saved) return;
  }
  // The record is reused by later saves, so a list still held from an earlier save is released
  // first. Copying the state also overwrites the restored mark.
  cm_free_stl_status_changes(deal, saved->status_changes);
  copy_state(*saved, *s, *pip);
  saved->status_changes = s->pistl_wstl.status_changes;
  s->pistl_wstl.status_changes = nullptr;
}

void cm_set_pi_stl_status_to_repay(cmop deal, pool *pip, int restore) {
  if (restore) {
    cm_save_stl_info(deal, pip, 1);
    return;
  }
  pistl *s = stl_of(pip);
  if (!s || s->pistl_status == CMO_STL_REPAY) return;
  // Must come before any change below, since it records the values a later restore brings back.
  cm_save_stl_info(deal, pip, 0);
  s->pistl_status = CMO_STL_REPAY;
  // The save has normally moved the list away; entries are left here only when its record could
  // not be allocated.
  cm_free_stl_status_changes(deal, s->pistl_wstl.status_changes);
  std::fill(std::begin(s->pistl_nmon_to_status), std::end(s->pistl_nmon_to_status), 0);
  if (!deal->settings.stl_interim_status_no_extend_maturity)
    pip->pi_remterm = s->pistl_repay_term + pip->pi_cmpiservp->cmpiserv_prefund_nmos;
  s->pistl_nmon_to_repay = 0;
  // Accrued interest is added to the balance through the factor: 500 on an original balance of
  // 10000 raises it by 0.05. Without a positive original balance the amount is added as it is.
  if (s->pistl_accruedint > 0.0)
    pip->pi_factor += pip->pi_origbal > 0.0 ? s->pistl_accruedint / pip->pi_origbal
                                            : s->pistl_accruedint;
  s->pistl_nmon_to_intcap = 0;
  s->pistl_accruedint = 0.0;
  s->pistl_force_reset = kForcedRepay;
}
