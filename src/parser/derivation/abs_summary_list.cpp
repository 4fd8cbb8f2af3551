// The deal-wide ABS summary list (see parser/derivation/abs_summary_list.h).
#include "parser/derivation/abs_summary_list.h"

#include <cmath>

#include "deal/errors/graded_errors.h"
#include "deal/input/macros.h"
#include "deal/items/abssum_ids.h"
#include "deal/items/abssum_records.h"
#include "deal/items/footnotes.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/records/abs_summary_info.h"

// Derives missing summary values and then threads the records of all types into one deal-wide
// list. The input is cmo_v_absi_refs, one linked list of records per type number, and derived
// records are added to those same lists. Loss percentages and the two CRR passes work on separate
// types, so their order among themselves is free, but the final linking must run last or it would
// miss added records. Both CRR passes share one crr_periods object, so the period count is looked
// up at most once.
const char CMO_MSG_ABSI_LIST_EXISTS[] =
    "Internal error BUILD_ABS_SUMMARY_INFO_LIST: cmo_abs_summary_info != NULL";

namespace {

constexpr int32_t kAccumLoss = 4;
constexpr int32_t kAccumLossPct = 195;
constexpr int32_t kMonthsPerRatePeriod = 226;
constexpr int32_t kDefaultPeriods = 12;
constexpr int32_t kDerivedCrr = 1; // footnote code of a derived CRR

// CRR type, CPR type, CDR type.
struct crr_rule {
  int32_t crr, cpr, cdr;
};
// Recomputed where a valued CRR exists: a type 35 record is overwritten from the type 34 and 33
// records of the same item.
constexpr crr_rule kRuleA[] = {{35, 34, 33}, {63, 62, 61}, {253, 67, 247}, {254, 69, 248},
                               {255, 70, 249}};
// Filled in where the CRR is missing: an item with types 297 and 292 but no 302 gets a new 302
// record.
constexpr crr_rule kRuleB[] = {{302, 297, 292}, {303, 298, 293}, {304, 299, 294},
                               {305, 300, 295}, {306, 301, 296}};

// The next link is read after the callback returns. The callbacks here add records only to a type
// other than the one being walked, so the walk does not meet its own additions.
template <class F>
void each_record(cmop deal, int32_t type, F f) {
  for (cmo_absi_link *l = deal->cmo_v_absi_refs[type]; l; l = l->next) f(l->record);
}

// The periods of the CRR formula: the deal's months per rate period, 12 when absent or below 1.
struct crr_periods {
  cmop deal;
  int32_t n = 0;
  // Zero means not looked up yet. The stored value is cut to a whole number, so 0.5 becomes 0 and
  // then 12; the result is at least 1 and can be used as a divisor.
  int32_t get() {
    if (n == 0) {
      const absip *r = cm_find_abs_summary_info(deal, nullptr, kMonthsPerRatePeriod,
                                                CMO_ABSI_DEAL, 1);
      n = r ? static_cast<int32_t>(r->absi_value) : 0;
      if (n < 1) n = kDefaultPeriods;
    }
    return n;
  }
};

void set_derived_crr(cmop deal, absip *rec, double value) {
  rec->absi_value = value;
  rec->absi_valued = 1;
  rec->absi_footnote_code = kDerivedCrr;
  // Notes that belonged to a reported value are dropped before the one for the derived value is
  // added.
  cmo_free_footnote_list(deal, rec->absi_footnotes);
  cm_add_footnote_from_idl_to_list(deal, "CPR_CDR_DIFF", rec->absi_footnotes);
}

void accumulated_loss_percentages(cmop deal) {
  each_record(deal, kAccumLoss, [&](absip *loss) {
    if (!loss->absi_valued) return;
    // A negative item number takes its balance from group 0.
    const group *g = cm_group_at(deal, loss->absi_itemno < 0 ? 0 : loss->absi_itemno);
    // Written as a negated comparison so that a NaN balance is skipped along with zero and
    // negative ones.
    if (!g || !(g->gp_orig_bal > 0.0)) return;
    absip *pct = cm_find_abs_summary_info(deal, nullptr, kAccumLossPct, loss->absi_itemno, 0);
    if (!pct) {
      pct = cmo_add_absi_link(deal, kAccumLossPct, loss->absi_itemno, -1, nullptr, nullptr);
      if (!pct) return;
      // Only a newly added percentage takes over the loss's footnote; a negative code means there
      // is none to look up.
      const char *const *keywords = cm_absi_footnote_keywords(kAccumLoss);
      if (loss->absi_footnote_code >= 0 && keywords)
        cm_add_footnote_from_idl_to_list(deal, keywords[loss->absi_footnote_code],
                                         pct->absi_footnotes);
    }
    // A percentage that already has a value wins over the derived one. Otherwise a loss of 250,000
    // on a balance of 10,000,000 gives 2.5.
    if (pct->absi_valued) return;
    pct->absi_value = loss->absi_value / g->gp_orig_bal * 100.0;
    pct->absi_valued = 1;
  });
}

void crr_from_given_rates(cmop deal, crr_periods &n) {
  for (const crr_rule &r : kRuleA)
    each_record(deal, r.crr, [&](absip *crr) {
      if (!crr->absi_valued) return;
      const absip *cpr = cm_find_abs_summary_info(deal, nullptr, r.cpr, crr->absi_itemno, 1);
      const absip *cdr = cm_find_abs_summary_info(deal, nullptr, r.cdr, crr->absi_itemno, 1);
      if (!cpr || !cdr) {
        // Without both rates the reported CRR loses its valued mark, but the record stays in its
        // list.
        crr->absi_valued = 0;
        return;
      }
      set_derived_crr(deal, crr, cm_calc_crr_from_cpr_cdr(deal, cpr->absi_value,
                                                          cdr->absi_value, n.get()));
    });
}

void crr_where_missing(cmop deal, crr_periods &n) {
  for (const crr_rule &r : kRuleB)
    each_record(deal, r.cpr, [&](absip *cpr) {
      const int32_t item = cpr->absi_itemno;
      if (cm_find_abs_summary_info(deal, nullptr, r.crr, item, 1)) return;
      const absip *cdr = cm_find_abs_summary_info(deal, nullptr, r.cdr, item, 1);
      if (!cdr) return;
      absip *crr = cmo_add_absi_link(deal, r.crr, item, -1, nullptr, nullptr);
      if (crr)
        set_derived_crr(deal, crr, cm_calc_crr_from_cpr_cdr(deal, cpr->absi_value,
                                                            cdr->absi_value, n.get()));
    });
}

void link_final_list(cmop deal) {
  cmo_abssum_lists *lists = cm_abssum_lists(deal);
  // The list is built once per deal; a second run would thread the same absi_next fields again.
  if (lists->cmo_abs_summary_info) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_ABSI_LIST_EXISTS);
    return;
  }
  absip **tail = &lists->cmo_abs_summary_info;
  for (int32_t type = 0; type < OCMOABSI_N_TYPES; ++type)
    each_record(deal, type, [&](absip *rec) {
      *tail = rec;
      tail = &rec->absi_next;
    });
  *tail = nullptr;
}

} // namespace

double cm_calc_crr_from_cpr_cdr(cmop, double cpr, double cdr, int32_t n) {
  // Works on per-period survival factors: each yearly rate is reduced to its n-th root, the
  // default part is taken out of the total, and the rest is compounded back. CPR 10 and CDR 2 give
  // 8 for n = 1 and about 8.15 for n = 12. Rates of 100 or more are held at factor 0, which avoids
  // the logarithm of zero. A CDR above the CPR gives a negative result, and n must not be zero.
  const double p = std::fmax(1.0 - cpr * 0.01, 0.0);
  const double sp = p > 0.0 ? std::exp(std::log(p) / n) : 0.0;
  const double d = std::fmax(1.0 - cdr * 0.01, 0.0);
  const double sd = d > 0.0 ? std::exp(std::log(d) / n) : 0.0;
  const double x = 1.0 + sp - sd;
  const double y = x > 0.0 ? std::exp(std::log(x) * n) : 0.0;
  return (1.0 - y) * 100.0;
}

// The groups' own reported rates would fill the rate types first; the model keeps no such rates
// for a group, so the build starts from the section's values.
void cm_build_abs_summary_info_list(cmop deal) {
  if (!deal->cmo_v_absi_refs) return;
  crr_periods n{deal};
  accumulated_loss_percentages(deal);
  // When the macro is found, reported CRR values stay as given; the pass that adds missing ones
  // runs either way.
  if (!cm_get_macro_by_name(deal, "#_RETAIN_LEGACY_ABSI_CRR", 0)) crr_from_given_rates(deal, n);
  crr_where_missing(deal, n);
  link_final_list(deal);
}
