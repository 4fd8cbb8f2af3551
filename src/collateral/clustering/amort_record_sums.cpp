// The amortisation sums of a cluster (see collateral/clustering/amort_record_sums.h).
#include "collateral/clustering/amort_record_sums.h"

#include <algorithm>
#include <cstdio>

#include "deal/items/pool_record.h"
#include "deal/record/deal_alloc.h"

namespace {

// A stored integer from its weighted sum: truncated after adding 0.4999, as the record keeps it.
int32_t rounded_mean(double sum, double Wb) { return static_cast<int32_t>(sum / Wb + 0.4999); }

// A copy of the record's texts and words; the summed fields start at zero.
amort_info *kept_copy(cmop deal, const amort_info &from) {
  amort_info *to = cmo_alloc_record<amort_info>(deal);
  if (!to) return nullptr;
  to->clause_text = cmo_copy_text(deal, from.clause_text);
  to->formula_text = cmo_copy_text(deal, from.formula_text);
  to->curpmt_text = cmo_copy_text(deal, from.curpmt_text);
  to->io_formula_text = cmo_copy_text(deal, from.io_formula_text);
  to->saved_noamort = from.saved_noamort;
  to->saved_type = from.saved_type;
  to->no_negam = from.no_negam;
  to->freq_mos = from.freq_mos;
  to->io_pct = from.io_pct;
  // Stays -1 when no member brings a constant payment or a positive weighted remaining term,
  // because cm_cluster_waccum_amort then skips both term fields.
  to->constant_pmt_remterm = -1;
  return to;
}

// The summed interest-only amount; an amount given as such (not as IO_PCT) keeps its text in
// the "(%.6f);" form the parser writes, so that the text and the amount agree.
void io_amount(cmop deal, amort_info *a, double sum) {
  a->io_amount = sum;
  // With a percentage the first member's text stays, although the amount above is still replaced
  // by the sum.
  if (a->io_pct > 0.0) return;
  char text[64];
  std::snprintf(text, sizeof text, "(%.6f);", sum);
  cmo_release(deal, a->io_formula_text);
  a->io_formula_text = cmo_copy_text(deal, text);
}

// Shifts the member's schedule so that entry 1 is the month after its age: with length 360 and age
// 24 the span is 336, and entry 1 takes schedule month 25. Entry 0 stays unused, hence the cap one
// below the vector's size.
void add_schedule(const cmpiserv *s, int32_t age, pcl_amort_sums &sums) {
  const int32_t span = std::min(s->serv_amort_sched_len - age, CMO_PCL_AMORT_SCHED_LEN - 1);
  // A member already at or past the end of its schedule adds nothing and does not create the
  // vector.
  if (span < 1) return;
  if (sums.pas_sched.empty()) sums.pas_sched.assign(CMO_PCL_AMORT_SCHED_LEN, 0.0);
  for (int32_t i = 1; i <= span; ++i) sums.pas_sched[i] += s->serv_amort_sched[i + age];
  sums.pas_sched_span = std::max(sums.pas_sched_span, span);
}

// The summed schedule as the representative's SCHEDULE AMORT vector by loan month.
void hand_schedule(cmop deal, pcl_amort_sums &sums, pool *rep, cmpiserv *s, double Wb) {
  // Undoes the shift of add_schedule with the representative's own age: at age 10 and span 336 the
  // vector runs to month 346 and month 11 takes summed entry 1.
  const int32_t age = std::max(rep->pi_wala, 0);
  const int32_t len = sums.pas_sched_span + age;
  double *v = cmo_alloc_vector<double>(deal, static_cast<int64_t>(len) + 1);
  if (!v) return;
  for (int32_t i = 1; i <= sums.pas_sched_span; ++i) v[i + age] = sums.pas_sched[i];
  cmo_release(deal, s->serv_amort_sched);
  s->serv_amort_sched = v;
  s->serv_amort_sched_len = len;
  // The remaining term is only lengthened here, so that it covers the longest member schedule; the
  // original term follows to stay no shorter than it.
  if (Wb > 0.0 && rep->pi_remterm < sums.pas_sched_span) {
    rep->pi_remterm = sums.pas_sched_span;
    rep->pi_origterm = std::max(rep->pi_origterm, rep->pi_remterm);
  }
}

} // namespace

// Names the first feature found, or gives NULL for a pool without a record. kept_copy carries none
// of these three, so they would be lost in the sums.
const char *cm_cluster_amort_unbuilt(const cmpiserv *s) {
  const amort_info *a = s->cmpiserv_amortp;
  if (!a) return nullptr;
  if (a->stages) return "AMORT stage vectors of cluster members";
  if (a->saved_vect) return "SCHEDULE INTEREST vectors of cluster members";
  if (a->post_io_curpmt_given) return "Post-interest-only payments of cluster members";
  return nullptr;
}

void cm_cluster_accum_amort(cmop deal, const pool *pip, pcl_amort_sums &sums, double w) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (const amort_info *a = s->cmpiserv_amortp) {
    // Taken from the first member that has a record, which need not be the first member added.
    if (!sums.pas_kept) sums.pas_kept = kept_copy(deal, *a);
    sums.pas_io_amount += a->io_amount;
    sums.pas_constant_pmt += a->constant_pmt;
    sums.pas_remterm += a->constant_pmt_remterm * w;
    sums.pas_maturity += a->maturity_term * w;
  }
  // Outside the test above, so a schedule counts even without an amortisation record.
  if (s->serv_amort_sched && s->serv_amort_sched_len > 0)
    add_schedule(s, std::max(pip->pi_wala, 0), sums);
}

void cm_cluster_waccum_amort(cmop deal, pcl_amort_sums &sums, pool *rep, cmpiserv *s, double Wb,
                             bool one_type) {
  if (sums.pas_kept) {
    cm_free_amort_info(deal, s->cmpiserv_amortp);
    amort_info *a = s->cmpiserv_amortp = sums.pas_kept;
    // Ownership has passed to the servicing record; clearing the pointer keeps
    // cm_cluster_free_amort from releasing it again.
    sums.pas_kept = nullptr;
    if (sums.pas_io_amount > 0.0) io_amount(deal, a, sums.pas_io_amount);
    if (sums.pas_constant_pmt > 0.0 || sums.pas_remterm > 0.0) {
      a->constant_pmt = sums.pas_constant_pmt;
      if (Wb > 0.0) {
        // For example, terms 300 and 301 at weight 1 each give 300.5, which becomes 300.
        a->constant_pmt_remterm = rounded_mean(sums.pas_remterm, Wb);
        a->maturity_term = rounded_mean(sums.pas_maturity, Wb);
      }
    }
  }
  if (one_type && rep->pi_amort_type == CMO_AMORT_SCHEDULE && !sums.pas_sched.empty())
    hand_schedule(deal, sums, rep, s, Wb);
}

void cm_cluster_free_amort(cmop deal, pcl_amort_sums &sums) {
  cm_free_amort_info(deal, sums.pas_kept);
}
