// Treasury index rates off the deal's curve, and class present-value settings.
#include "deal/runstate/treasury_rates.h"

#include <cmath>

#include "clock/deal_clock.h"
#include "deal/items/classes.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/tranche_index_deps.h"
#include "deal/items/definevar.h"
#include "deal/items/definevar_sticky.h"
#include "deal/runstate/index_subnames.h"
#include "deal/items/lookups.h"
#include "util/calendar.h"
#include "util/lists.h"
#include "util/text.h"

// Looks up a rate for a term in months by finding the two curve points around it, moving the deal
// clock to the requested period, reading one or both indexes there and putting the clock back.
// Index reads go through one range check, inside an error frame that is also handed the clock's
// restore. Separate helpers tell which indexes count as Treasuries and register them as used. The
// rest keeps, for a class, one script and spread per cash-flow type, and turns on the run's class
// present-value flags when one is set.
const char *const cmo_pv_cf_list[] = {"WOULDBE_CF", "REMAIN_CF", "PREP_CF", "REINV",
                                      "WAC_OVER_REINV", "WOULDBE_REINV",
                                      "WOULDBE_WAC_OVER_REINV", nullptr};

namespace {

constexpr const char *kRoundMsg = " CMO_GET_TREAS_RATE: wrong round_type ";
constexpr const char *kBadIndexMsg = "CMO_GET_TREAS_RATE: bad index  #";
constexpr const char *kMultipleFmt =
    "For deal %.200s PV_CLASS class \"%s\" type \"%s\" multiple PREPAY SCRIPTs are not supported  ";
constexpr const char *kNoValueFmt = "CM_GET_INDEX_VAL: index %s has no value";

// ---- Stand-in for the index-value layer ----
// The index's value at the deal's index date (cm_get_index_val2): the deal's initial value of
// the index, which must be given.
double cm_get_index_val2(cmop deal, int32_t index) {
  const cmo_vindex_info *rec = deal->vindex_info[index];
  if (rec->cmi_init_value == CMO_NO_INIT_INDEX_VALUE) cm_errdief(deal, 0, kNoValueFmt, rec->cmi_name);
  return rec->cmi_init_value;
}
// ---- End of stand-in ----

double index_value(cmop deal, int32_t index) {
  // The highest index number is itself valid, so the test is > and not >=; the loop in
  // cmo_set_treas_refs runs to the same bound.
  if (index < 0 || index > deal->cmo_nindex_info || !deal->vindex_info || !deal->vindex_info[index]) {
    cm_errdieno(deal, kBadIndexMsg, index);
    return 0.0;
  }
  return cm_get_index_val2(deal, index);
}

// The deal clock moved to a period for a look-up, and put back.
struct clock_move {
  // Calls come in pairs: back() does not clear moved, so a second back() after one to() would pop
  // the sticky flags again.
  cmop deal;
  bool moved = false;
  int32_t curper = 0, curdate = 0, index_date = 0;
  void to(int32_t period) {
    // Period 1 is the deal's start period: with startper 5, period 3 gives target 7.
    const int32_t target = period + deal->clock.startper - 1;
    index_date = deal->run.index_date;
    if (target != deal->curper) {
      // The push comes before curper changes, and back() pops only after curper and curdate are
      // restored, so both happen with the clock at its original period.
      cmo_reset_definevar_flags(deal, CMO_STICKY_PUSH);
      curper = deal->curper;
      curdate = deal->curdate;
      moved = true;
      deal->curper = target;
      deal->curdate = addmo_yyyymmdd(deal->clock.curper_anchor_date, deal->curper - 1);
      if (deal->clock.clock_info_kind != CMO_CLOCK_INFO_UNSET) {
        const int32_t day = cm_get_deal_paydd(deal, deal->curper);
        // Swaps the day of a yyyymmdd date: 20240301 with pay day 25 becomes 20240325. A day of 0
        // or less leaves the date as computed.
        if (day > 0) deal->curdate = deal->curdate / 100 * 100 + day;
      }
    }
    // Set even when the period did not change, because index_date may differ from curdate; back()
    // therefore restores it before testing moved.
    deal->run.index_date = deal->curdate;
    deal->run.treas_lookup = 1;
  }
  void back() {
    deal->run.treas_lookup = 0;
    deal->run.index_date = index_date;
    if (!moved) return;
    deal->curper = curper;
    deal->curdate = curdate;
    cmo_reset_definevar_flags(deal, CMO_STICKY_POP);
  }
};

} // namespace

int cmo_is_us_treas_index(cmop deal, int32_t index) {
  // Without an altu record the mask is 0, so indexes 5, 7 and 11, which each need their own bit,
  // are not counted.
  const int32_t nodes = deal->altu ? deal->altu->altu_yldcrv_nodes : 0;
  switch (index) {
  case 4: case 6: case 8: case 12: case 13: case 15: return 1;
  case 5: return (nodes & 8) != 0;
  case 7: return (nodes & 4) != 0;
  case 11: return (nodes & 2) != 0;
  default: return 0;
  }
}

int32_t cmo_is_deal_treas_index(cmop deal, int32_t index) {
  const ratecrv *c = deal->treas_curve;
  return c ? int_in_list(index, c->npoints, c->indexes) : 0;
}

// Each Treasury index is marked used and recorded as a dependency of every tranche, in list
// order.
void cmo_set_treas_refs(cmop deal) {
  deal->run.treas_refs_used = 1;
  for (int32_t i = 0; i <= deal->cmo_nindex_info; ++i) {
    if (!cmo_is_deal_treas_index(deal, i)) continue;
    cm_set_index_used2(deal, i, "NONAME", nullptr, 4, nullptr);
    for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
      cmo_push_index_dependency(deal, t, i, "NONAME");
  }
}

// Needs a curve with at least one point and terms in ascending order, since the search stops at
// the first point that reaches the term.
double cmo_get_treas_rate(cmop deal, int32_t period, double term, int32_t round_type,
                          int32_t *index_used) {
  const ratecrv *c = deal->treas_curve;
  const int32_t n = c->npoints;
  if (term < 0) term = 0;
  // A term beyond the last point leaves both ends on that point, so the curve is flat there.
  int32_t up = n - 1, lo = n - 1;
  for (int32_t i = 0; i < n; ++i) {
    const double months = c->terms[i] * 12;
    // Curve terms are in years and the request in months. The tiny relative tolerance lets a point
    // match when years times 12 rounds to just under the term.
    if (months >= term || term - months < 1e-12 * std::fabs(term)) {
      up = i;
      // With points at 12, 24 and 60 months, a term of 30 gives up = 60 and lo = 24. At or below
      // the first point both ends are that point.
      lo = i > 0 ? i - 1 : 0;
      break;
    }
  }
  const double up_m = c->terms[up] * 12, lo_m = c->terms[lo] * 12;
  clock_move clock{deal};
  clock.to(period);
  double rate = 0;
  int32_t used = -1;
  cm_with_error_frame(
      deal,
      [&] {
        switch (round_type) {
        case CMO_TREAS_NEAREST:
          // A tie goes to the shorter point: 42 months between 24 and 60 is 18 from each, so the
          // 24-month index is used.
          used = term - lo_m <= up_m - term ? c->indexes[lo] : c->indexes[up];
          rate = index_value(deal, used);
          break;
        case CMO_TREAS_LONGER:
          used = c->indexes[up];
          rate = index_value(deal, used);
          break;
        case CMO_TREAS_SHORTER:
          used = c->indexes[lo];
          rate = index_value(deal, used);
          break;
        case CMO_TREAS_INTERP_WHOLE_MONTHS:
        case CMO_TREAS_INTERP: {
          // Interpolation reports the shorter index as the one used, though both feed the rate.
          used = c->indexes[lo];
          // One point at both ends would make an interval of zero width, so its value is taken
          // directly.
          if (lo == up) {
            rate = index_value(deal, used);
            break;
          }
          // Halves round up: 30.5 becomes 31 and 30.4 becomes 30.
          const double t = round_type == CMO_TREAS_INTERP_WHOLE_MONTHS ? std::trunc(term + 0.5) : term;
          const double upper = index_value(deal, c->indexes[up]);
          const double lower = index_value(deal, c->indexes[lo]);
          // With 4.0 at 24 months and 5.0 at 60, a term of 33 gives 4.0 + 9/36 = 4.25.
          rate = linappr(lo_m, lower, up_m, upper, t);
          break;
        }
        default:
          cm_errdie(deal, 0, nullptr, kRoundMsg, "", "");
        }
      },
      [&] { clock.back(); });
  clock.back();
  if (index_used) *index_used = used;
  return rate;
}

// The slot indexes both class_pvcfp and cmo_pv_cf_list, so it must lie from 0 to 6 and the two
// must keep the same order.
void cmo_set_class_pvcf(cmop deal, cmo_class *cls, int32_t slot, const void *script, double spread) {
  class_pvcf *&rec = cls->class_pvcfp[slot];
  // The first call creates the record. A repeat with the same script pointer and exactly equal
  // spread is accepted; a different script or spread raises the error and leaves the stored
  // settings alone.
  if (!rec) {
    rec = cmo_alloc_record<class_pvcf>(deal);
  } else if (rec->pv_script != script || rec->pv_spread != spread) {
    cm_errdief(deal, 0, kMultipleFmt, deal->deal_name.c_str(), cm_longname(&cls->class_name),
               cmo_pv_cf_list[slot]);
    return;
  }
  rec->pv_script = script;
  rec->pv_spread = spread;
  deal->run.class_pv_needed = 1;
  deal->run.class_pv_mode = 1;
}

void cm_free_class_pvcfs(cmop deal, cmo_class *cls) {
  for (class_pvcf *&rec : cls->class_pvcfp) {
    // The cash-flow array is reached through the record that owns it, so it has to be released
    // first.
    if (rec) cmo_release(deal, rec->pv_cfs);
    cmo_release(deal, rec);
  }
}
