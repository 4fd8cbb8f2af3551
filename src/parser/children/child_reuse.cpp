// The reuse of parsed children (see parser/children/child_reuse.h).
#include "parser/children/child_reuse.h"

#include <algorithm>

#include "clock/child_clock.h"
#include "clock/child_updates.h"
#include "clock/deal_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/record_vectors.h"
#include "deal/threads/thread_access.h"
#include "parser/children/cdocollat_plug.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/children/child_validation.h"
#include "parser/children/deal_tree_links.h"
#include "parser/driver/deal_header.h"
#include "util/calendar.h"

const char CMO_MSG_CHILD_PAYDATE_DISCREPANCY[] =
    "Child deal %.200s requires multiple payments to support the %ld payment of %s.          The "
    "%ld payment is used to back %s, while the %ld payment is used via a different path.          "
    "This suggests a parent-child paydate discrepancy. Please check the top deal's paydd, or use "
    "USE_CHILD_FIRSTPAY_DATE to override the default relationship.";

namespace {

// Deal categories and asset types that excuse the paydate discrepancy report.
constexpr int32_t kCategoryWholeLoans = 2;
constexpr int32_t kCategoryCoveredBond = 7;
constexpr int32_t kAssetCln = 19;
constexpr int32_t kAssetCdo = 20;
constexpr int32_t kModePricing = 0;
constexpr int32_t kModePricingAtIssue = 5;
constexpr uint8_t kPlugMisfitSeen = 2;


// The covered-bond and whole-loan CLN or CDO tops, and pre-pricing re-REMIC runs opened for
// pricing, expect their children's paydates to differ.
bool discrepancy_expected(cmop deal) {
  cmop top = cm_thread_get_matriarch_cmop(deal);
  const int32_t category = top->run.deal_category;
  const int32_t type = cm_deal_asset_type(top);
  if ((type == kAssetCln || type == kAssetCdo) && category == kCategoryWholeLoans) return true;
  if (category == kCategoryCoveredBond) return true;
  const bool prepricing =
      deal->cmo_altercollatp && deal->cmo_altercollatp->altc_prepricing_reremic;
  return prepricing && (top->open_mode == kModePricing || top->open_mode == kModePricingAtIssue);
}

// A copy whose dates do not fit may be one whose pay dates run a period apart from the deal's.
// (No copy is parsed for a single independent group: the system variable that says so has no
// deal-part vectors to test yet.)
void report_paydate_discrepancy(cmop deal, cmop copy) {
  if (discrepancy_expected(deal)) return;
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  const int32_t d1 = cm_curper_to_deal_paydate(copy, copy->clock.settle_per);
  const int32_t d2 = cm_curper_to_deal_paydate(
      copy, deal->clock.settle_per + cmo_diff_curper_to_child(deal, copy));
  if (d2 >= d1) return;
  cmop top = cm_thread_get_matriarch_cmop(deal);
  const int32_t top_date = cm_curper_to_deal_paydate(top, top->clock.settle_per);
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_CHILD_PAYDATE_DISCREPANCY,
                    copy->deal_name.c_str(), static_cast<long>(addmo_yyyymmdd(top_date, 1)),
                    top->deal_name.c_str(), static_cast<long>(addmo_yyyymmdd(d2, 1)),
                    deal->deal_name.c_str(), static_cast<long>(addmo_yyyymmdd(d1, 1)));
}

// Every group the tranche's blocks fall in is one that the copy's partial latest update
// carries.
bool groups_all_in_partial_update(cmop copy, const tranche *t) {
  const std::vector<int32_t> &carried = copy->clock.partial_cdu_groups;
  bool any = false;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    blkp b = cmo_link_blockp(copy, l);
    if (!b) continue;
    any = true;
    if (std::find(carried.begin(), carried.end(), b->blk_groupno) == carried.end()) return false;
  }
  return any;
}

// A copy whose partial latest update is its last carries only some groups' collateral: the
// tranches over those groups alone cannot be served by it.
bool partial_update_serves(cmop copy, const tranche *t) {
  const cmo_clock &k = copy->clock;
  if (k.partial_cdu_groups.empty() || k.latest_cdu_partial || k.newer_cdu_exists) return true;
  return !groups_all_in_partial_update(copy, t);
}

// The fit test over the reference's pools: the tranches fail on a missing or badly
// served tranche; the dates fail when a tranche needs history the copy lacks.
int32_t pools_fit(cmop deal, const cmo_dealref *ref, cmop copy, bool *tranches_fail) {
  int32_t bits = 0;
  for (pool *pip : ref->dr_pools) {
    if (!pip) break;
    const trp t = cmo_child_trname_to_trp(deal, copy, pip->pi_pooltype, 0);
    if (!t) {
      *tranches_fail = true;
      continue;
    }
    if (cm_child_nextpay_shift(deal, copy, t, 0, nullptr, nullptr)) bits |= CMO_CHILD_MISFIT_DATES;
    if (!partial_update_serves(copy, t)) *tranches_fail = true;
  }
  return bits;
}

// A deal never becomes its own descendant: the deal itself and its ancestors are no copies to
// reuse (a recursive reference parses a copy of its own).
bool is_ancestor(cmop d, cmop deal) {
  for (cmop a = deal; a; a = a->parent)
    if (a == d) return true;
  return false;
}

} // namespace

int32_t cmo_is_parsed_child_ok_for_parent_dealref(cmop deal, const cmo_dealref *ref, cmop copy) {
  int32_t bits = 0;
  if (cm_check_dealref_settleper(deal, ref, copy, 0) ||
      cm_determine_child_adj_settle_date(deal, ref, copy, copy->settle_date) < copy->settle_date)
    bits |= CMO_CHILD_MISFIT_DATES;
  bool tranches_fail = false;
  bits |= pools_fit(deal, ref, copy, &tranches_fail);
  if (bits & CMO_CHILD_MISFIT_DATES) report_paydate_discrepancy(deal, copy);
  if (tranches_fail || cm_check_dealref_define_whole_deal(deal, ref, copy, 0))
    bits |= CMO_CHILD_MISFIT_TRANCHES;
  if (cm_check_cdocollat_plug_badmatch(deal, copy)) {
    bits |= CMO_CHILD_MISFIT_PLUG;
    cm_thread_get_matriarch_cmop(deal)->recursive_child_seen |= kPlugMisfitSeen;
  }
  return bits;
}

cmop cm_get_previously_parsed_child(cmop deal, cmo_dealref *ref, int32_t no_share,
                                    int32_t skip_recursive) {
  cmop top = cm_thread_get_matriarch_cmop(deal);
  cmop fallback = nullptr;
  for (cmop d = top->next_in_tree; d; d = d->next_in_tree) {
    if (d->deal_name != ref->dr_name || is_ancestor(d, deal)) continue;
    const bool recursive_copy = skip_recursive && cm_recursive_ancestor(d);
    if (d->own_dealref == ref && !recursive_copy) return d;
    if (ref->dr_kinds != CMO_DEALREF_KIND_POOLSCF) top->shared_child_seen = 1;
    if (no_share || recursive_copy) continue;
    // Every deal is parsed outside any partition: the first copy that fits is adopted.
    if (!cmo_is_parsed_child_ok_for_parent_dealref(deal, ref, d) && !fallback) fallback = d;
  }
  if (fallback) fallback->own_dealref = ref;
  return fallback;
}
