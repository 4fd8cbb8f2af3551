// The checks that a child deal serves its reference (see parser/children/child_validation.h).
#include "parser/children/child_validation.h"

#include <algorithm>

#include "clock/child_clock.h"
#include "clock/child_updates.h"
#include "clock/deal_clock.h"
#include "clock/tranche_dates.h"
#include "clock/update_history.h"
#include "deal/errors/graded_errors.h"
#include "deal/threads/thread_access.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/children/deal_tree_links.h"
#include "parser/lexer/item_names.h"
#include "util/calendar.h"

// Checks a linked child deal against the reference that uses it and works out how far its update
// history has to reach. cm_validate_dealref_cmop runs the checks in order and stops at the first
// failure, while the tranche and history checks can also be called alone for a quiet answer. The
// history checks turn the parent's dates into the child's, compare them with the child's clock,
// and let months without a pay rule count as covered by the latest update.
const char CMO_MSG_PV_CLASS_CHILDREN[] = "Deal %.200s with PV_CLASS can't have child deals";
const char CMO_MSG_NO_DIRECT_PARENT[] = "child deal %.200s has no direct parent";
const char CMO_MSG_CHILD_TRANCHE_MISSING[] =
    "For deal %.200s referenced child's tranche \"%s\" is not in the child deal %.200s ";
const char CMO_MSG_CHILD_NOT_WHOLE[] =
    "Internal error - old message: child deal %.200s parsed for some tranches only but required "
    "full mode - put \"define DEALREF \"%s\" WHOLE_DEAL \" in %s.CDI";
const char CMO_MSG_CHILD_NO_COLLAT_TR[] =
    "child deal %.200s parsed without collat tr but used by a parent deal -- put \"define "
    "DEALREF %s MAKE_COLLAT_TR\" in %s.CDI";
const char CMO_MSG_CHILD_CDU_RANGE[] =
    "Child deal %.200s couldn't require %4.4d CDU to support a parent deal %.200s, because it is "
    "already parsed for %4.4d to %4.4d CDU to support other deals in deal tree";
const char CMO_MSG_CHILD_CDU[] =
    "Child deal %.200s couldn't require %4.4d CDU to support a parent deal %.200s, because it is "
    "already parsed for %4.4d CDU to support other deals in deal tree";
const char CMO_MSG_NEED_CDP_DATE[] = "Need explicit CDP_DATE %ld for child deal %.200s";

namespace {

// Walks of months stop here: no deal's history or run is longer.
constexpr int32_t kMaxMonths = 1200;
// The two open_mode values of the top deal under which prepricing_exception lets a short child
// history pass.
constexpr int32_t kModePricing = 0;
constexpr int32_t kModePricingAtIssue = 5;


// Keeps the two-digit year and the month: 20240315 gives 202403, then 2403. January 2005 gives
// 501, which the messages' %4.4d prints as 0501.
int32_t yymm(int32_t date) { return date / 100 % 10000; }

bool prepricing_reremic(const cmo *deal) {
  return deal->cmo_altercollatp && deal->cmo_altercollatp->altc_prepricing_reremic;
}

// A pre-pricing re-REMIC run of a top deal opened for pricing may use a child's history as far
// as it goes.
bool prepricing_exception(cmop deal) {
  // The mode comes from the top deal, but the re-REMIC mark is the referencing deal's own.
  const uint8_t mode = cm_thread_get_matriarch_cmop(deal)->open_mode;
  return prepricing_reremic(deal) && (mode == kModePricing || mode == kModePricingAtIssue);
}

// The update months of the child past its latest one that are no pay-rule months: its history
// stands for them.
int32_t months_before_next_payrule(cmop child, int32_t from) {
  // Testing starts with the month after `from`: a pay rule there gives 0, and one three months on
  // gives 2. The cap ends the walk when no later pay rule turns up.
  int32_t n = 0;
  while (n < kMaxMonths && !cm_is_payrule_cdu_date(child, addmo_yyyymmdd(from, n + 1))) ++n;
  return n;
}

void report_cdu_range(cmop deal, cmop child, int32_t need) {
  const cmo_clock &k = child->clock;
  // The range start is counted from the latest update: settle_per 3 and startper 7 give 3 - 7 + 1
  // = -3, three months earlier. With settle_per equal to startper - 1 both ends fall together and
  // the single-month message is used.
  const int32_t y = addmo_yyyymmdd(k.latest_cdu_date, k.settle_per - k.startper + 1);
  if (y != k.latest_cdu_date)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CHILD_CDU_RANGE, child->deal_name.c_str(),
               yymm(need), deal->deal_name.c_str(), yymm(y), yymm(k.latest_cdu_date));
  else
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CHILD_CDU, child->deal_name.c_str(), yymm(need),
               deal->deal_name.c_str(), yymm(k.latest_cdu_date));
}

// Whether the backing tranche's need of an explicit CDP_DATE is reported: never while the top
// deal's settlement is the requested one; for a child whose latest update was set for a parent,
// only when the top deal's reference to it gives no CDP_DATE as late as the update needed.
bool cdp_date_wanted(cmop deal, cmop child, int32_t cdu) {
  cmop top = cm_thread_get_matriarch_cmop(deal);
  if (top->clock.settle_from_request) return false;
  if (!child->clock.child_cdu_from_parent) return true;
  const cmo_dealref *ref = cm_find_dealref(top, child->deal_name.c_str());
  // No reference found, or one whose date is 0 or earlier than the update, leaves the date wanted.
  return !ref || ref->dr_cdp_date < cdu;
}

void report_cdp_date(cmop deal, cmop child, int32_t cdu) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  // This silences the message only; cm_child_nextpay_shift still returns 1 for such a child.
  if (child->no_settlement && prepricing_reremic(deal)) return;
  if (!cdp_date_wanted(deal, child, cdu)) return;
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_NEED_CDP_DATE, static_cast<long>(cdu),
                    child->deal_name.c_str());
}

} // namespace

bool cm_child_paid_down(const cmo *child) {
  // A date of 0 means none was given; without the first test every child would pass the
  // comparison. The month of the date itself already counts.
  const int32_t pd = child->clock.paiddown_cdu_date;
  return pd && child->clock.latest_cdu_date >= pd;
}

int32_t cm_required_child_settleper(cmop deal, cmop child) {
  // With startper 5 and an offset of -2 this gives 5 - 2 - 1 = 2; startper 1 with offset -3 would
  // give -3 and is held at 0.
  return std::max(0, deal->clock.startper + cmo_diff_curper_to_child(deal, child) - 1);
}

int32_t cm_check_dealref_define_whole_deal(cmop deal, const cmo_dealref *ref, cmop child,
                                           int32_t raise) {
  const uint8_t mode = cm_dealref_tranche_mode(*ref);
  if (mode == CMO_DEALREF_TRANCHE_MODE_WHOLE) return 0;
  const size_t n = mode == CMO_DEALREF_TRANCHE_MODE_ONE ? 1 : ref->dr_tranches.size();
  for (size_t i = 0; i < n; ++i) {
    const char *name = ref->dr_tranches[i].c_str();
    // A result of 0 means the tranche is served, so the loop goes on; the first name not served
    // decides the answer.
    if (!cm_is_deal_parsed_ok_for_tranche(child, name)) continue;
    if (!raise) return 1;
    // The lookup separates a tranche the child does not have from one it has but was not parsed
    // for.
    if (!get_tranche_trp_choice(child, name))
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CHILD_TRANCHE_MISSING, deal->deal_name.c_str(),
                 name, child->deal_name.c_str());
    else
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CHILD_NOT_WHOLE, child->deal_name.c_str(),
                 child->deal_name.c_str(), cm_thread_get_matriarch_cmop(deal)->deal_name.c_str());
    return 1;
  }
  return 0;
}

int32_t cm_check_dealref_settleper(cmop deal, const cmo_dealref *ref, cmop child, int32_t raise) {
  if (deal->clock.latest_cdu_partial && deal->clock.partial_cdu_state == CMO_PARTIAL_CDU_ACCEPTED)
    return 0;
  // A deal that has read no update file needs no update date of its children.
  if (!deal->clock.latest_cdu_date) return 0;
  const cmo_clock &k = child->clock;
  const int32_t need = cm_cdu_date_parent_to_child(deal, child, deal->clock.latest_cdu_date);
  int32_t months = std::max(0, modiff_yyyymmdd(k.latest_cdu_date, k.base_cdu_date));
  // Months after the latest update up to the child's next pay-rule month hold no new update:
  // the latest one stands for them.
  for (int32_t d = k.latest_cdu_date, i = 0; i < kMaxMonths; ++i) {
    // `months` is the reach of the history counted from the base date. With base January, latest
    // update March and the next pay rule in May, it grows from 2 to 3, so a need in April is met
    // and one in May is not.
    if (need <= addmo_yyyymmdd(k.base_cdu_date, months)) break;
    d = addmo_yyyymmdd(d, 1);
    if (cm_is_payrule_cdu_date(child, d)) break;
    ++months;
  }
  // A date before issue is accepted, but one from issue up to the base date is not, as the history
  // counted here begins at the base.
  const bool in_range = need >= k.base_cdu_date || need < k.issue_cdu_date;
  const bool within = in_range && need <= addmo_yyyymmdd(k.base_cdu_date, months);
  // The pre-pricing exception excuses only a need past the end of the history, not one in the gap
  // before the base; a paid-down child is excused from both.
  const bool short_history = !in_range || (!within && !prepricing_exception(deal));
  if (short_history && !cm_child_paid_down(child)) {
    if (raise) report_cdu_range(deal, child, need);
    return 1;
  }
  if (k.newer_cdu_exists) {
    // When newer updates exist than the one the child was read at, the need moved by the history
    // offset must also stay within the months the latest update stands for. Latest March with the
    // next pay rule in May makes `last` April.
    const int32_t last = addmo_yyyymmdd(k.latest_cdu_date,
                                        months_before_next_payrule(child, k.latest_cdu_date));
    const int32_t hist = cm_determine_child_use_hist(child, deal, ref, need, nullptr);
    if (addmo_yyyymmdd(need, hist) > last) return 1;
  }
  return 0;
}

int32_t cm_child_nextpay_shift(cmop deal, cmop child, const tranche *t, int32_t raise,
                               int32_t *n_pays, int32_t *shift) {
  int32_t pays = 0;
  int32_t periods = 0;
  int32_t result = 0;
  const int32_t cutoff = deal->hdr.cutoff_date;
  // Without a cutoff date there is no window to count in, so the payments, the shift and the
  // result all stay 0.
  if (cutoff) {
    const int32_t p = cmo_diff_curper_to_child(deal, child) + deal->clock.startper;
    // The deal's start period in child periods, rebased to the tranche's settlement period, is the
    // first payment looked at. Counting stops at the first period without a date or with one past
    // the cutoff.
    const int32_t first = p - t->t_settle_per;
    for (int32_t q = first; pays < kMaxMonths; ++q) {
      const int32_t d = cm_tr_coupdate(child, t->t_trno, q, 0);
      if (d <= 0 || d > cutoff) break;
      ++pays;
    }
    // A first payment needs no later update; each further one moves the needed date on by a month,
    // so 3 payments ask for 2 months beyond the start.
    if (pays > 1) {
      const cmo_clock &k = child->clock;
      const int32_t d = cm_deal_paydate_to_cdu_date(child, cm_curper_to_deal_paydate(child, p - 1));
      int32_t cdu = addmo_yyyymmdd(d, pays - 1);
      if (k.latest_cdu_date) {
        // Steps back over months without a pay rule, since they need no update of their own. It
        // stops at the latest update or at a pay-rule month, whichever is met first.
        for (int32_t i = 0; i < kMaxMonths && cdu > k.latest_cdu_date &&
                            !cm_is_payrule_per(child, cm_cdu_date_to_curper(child, cdu), nullptr);
             ++i)
          cdu = addmo_yyyymmdd(cdu, -1);
      }
      // Still past the history: the shift is then measured to the latest update instead, and the
      // result of 1 tells the caller so whether or not a message was raised.
      if (cdu > k.latest_cdu_date) {
        if (raise) report_cdp_date(deal, child, cdu);
        cdu = k.latest_cdu_date;
        result = 1;
      }
      periods = std::max(0, cm_cdu_date_to_curper(child, cdu) - k.settle_per);
    }
  }
  if (n_pays) *n_pays = pays;
  if (shift) *shift = periods;
  return result;
}

// The reference must already hold its child, as `dr_child` is read without a test. The parent
// check has to come before the collateral-tranche check, whose message reads the parent's name.
void cm_validate_dealref_cmop(cmop deal, const cmo_dealref *ref) {
  cmop child = ref->dr_child;
  if (deal->run.class_pv_mode) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PV_CLASS_CHILDREN, deal->deal_name.c_str());
    return;
  }
  if (!child->parent) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NO_DIRECT_PARENT, child->deal_name.c_str());
    return;
  }
  if (cm_check_dealref_define_whole_deal(deal, ref, child, 1)) return;
  if (ref->dr_make_collat_tr && !child->make_collat_tranche) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CHILD_NO_COLLAT_TR, child->deal_name.c_str(),
               child->deal_name.c_str(), child->parent->deal_name.c_str());
    return;
  }
  cm_check_dealref_settleper(deal, ref, child, 1);
}
