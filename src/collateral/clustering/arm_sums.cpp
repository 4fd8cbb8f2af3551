// The ARM step sums of the pool cluster accumulator and their averaging (see
// collateral/clustering/arm_sums.h).
#include "collateral/clustering/arm_sums.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "collateral/clustering/arm_steps.h"
#include "collateral/clustering/int_dbldiv.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/arm_stages.h"

namespace {

// Sums the weighted ARM steps of a cluster's member pools and divides the sums to give the
// representative pool its own steps. cm_cluster_accum_arm runs once per member: it lengthens the
// list of step accumulators, lets the first member at a step fill the descriptive fields and later
// ones narrow them, then sums either the step fields or the first step's schedule by month.
// cm_cluster_waccum_arm runs after the last member. Members with and without a schedule have
// separate balances, so each set of sums is divided by its own weight.
constexpr double kZeroBalance = 0.0005;
constexpr double kNoValue = 99999.0;   // a cap, floor or limit that is not given
constexpr double kRateBound = 90.0;    // rates at or above this are not rates
constexpr double kNegamBound = 999.0;
constexpr double kMultUnset = -1e20;
constexpr int32_t kDummyIndex = -999;
constexpr int32_t kScheduleIndex = -1; // a step that follows its rate schedule, no index
constexpr double kScheduleMargin = 999.0;
constexpr int32_t kNoReset = 9999;
constexpr double kPresentZero = 1e-20; // a schedule month whose sum cancels to 0 stays present

bool has_schedule(const pi_arm *a) {
  return a && a->arm_stepup && a->arm_nsteps > 0 && a->arm_step_months && a->arm_step_coupons;
}

// Zero and negative values count as given; values from 90 up do not.
bool is_cap(double v) { return v != kNoValue && v < kRateBound; }

// The step accumulators 1 .. n, made as copies of the one before (with their own number and
// still empty of first-member fields) where the chain is shorter.
void extend_steps(pcl_arm_sums &acc, int32_t n) {
  // The copy keeps the sums and counts because earlier, shorter members pair their last step with
  // the new number too. After two one-step members, a three-step member finds steps 2 and 3
  // already holding both members' sums and pclas_n = 2.
  while (acc.pcl_arm_nextra + 1 < n) {
    pcl_arm_step next = acc.pcl_arm_more.empty() ? acc.pcl_arm : acc.pcl_arm_more.back();
    next.pclas_stepno += 1;
    next.pclas_used = 0;
    acc.pcl_arm_more.push_back(std::move(next));
    acc.pcl_arm_nextra += 1;
  }
}

void first_member_fields(const pi_arm *a, pcl_arm_step &s) {
  s.pclas_index = a->piarm_index_code;
  std::memcpy(s.pclas_index_name, a->piarm_index_name, sizeof s.pclas_index_name);
  // The copy takes all 30 bytes whatever the name's length, so the terminator is forced here.
  s.pclas_index_name[sizeof s.pclas_index_name - 1] = '\0';
  s.pclas_lookback = a->piarm_lookback;
  s.pclas_attr = a->piarm_convertible;
  s.pclas_b1 = static_cast<uint8_t>(a->piarm_index_kind);
  s.pclas_b2 = a->piarm_negam_limit_action;
  s.pclas_limits.clear();
  for (const pi_arm_rounding *r = a->piarm_rounding; r; r = r->rnd_next)
    s.pclas_limits.push_back({r->rnd_precision, r->rnd_target, r->rnd_method, true});
  // Runs only while this is 0, so it ends at 1 and sends later members to later_member_fields.
  s.pclas_used += 1;
}

// Position in the chain does not matter, but the precision must match exactly, without a
// tolerance.
bool carries(const pi_arm *a, const pcl_arm_limit &l) {
  for (const pi_arm_rounding *r = a->piarm_rounding; r; r = r->rnd_next)
    if (r->rnd_precision == l.value && r->rnd_target == l.code1 && r->rnd_method == l.code2)
      return true;
  return false;
}

void later_member_fields(const pi_arm *a, pcl_arm_step &s) {
  // Once 0, the mark stays 0: a later nonzero mark differs from it and clears it again.
  if (s.pclas_attr != a->piarm_convertible) s.pclas_attr = 0;
  // Rules are only switched off here; one that the first member lacks is not added.
  for (pcl_arm_limit &l : s.pclas_limits)
    if (!carries(a, l)) l.enabled = false;
}

// The sums of one member's step; h is the member's HMBS servicing fee.
void step_sums(cmop deal, const pool *pip, const pi_arm *a, double w, double h, bool step1,
               pcl_arm_step &s) {
  s.pclas_sum_ntillreset += a->piarm_ntill_intreset * w;
  s.pclas_sum_resetper += a->piarm_intreset_freq * w;
  s.pclas_sum_paym_ntillreset += a->piarm_ntill_pmtreset * w;
  s.pclas_sum_paym_resetper += a->piarm_pmtreset_freq * w;
  const double mult = a->piarm_index_mult;
  // A multiplier of 0 or kMultUnset counts as 1, so members without one do not pull the average
  // down.
  s.pclas_sum_index_mult += (mult == 0.0 || mult == kMultUnset ? 1.0 : mult) * w;
  // The margin left out here is matched in fill_step, which takes the weight of dummy-index
  // members off the divisor.
  if (!(a->piarm_index_code == kDummyIndex && deal->clus.wavg_in_progress))
    s.pclas_sum_margin += (a->piarm_margin - h) * w;
  s.pclas_sum_int1 += a->piarm_init_resetper * w;
  s.pclas_sum_int2 += a->piarm_recast * w;
  s.pclas_sum_int3 += a->piarm_init_recast * w;
  // The count goes with the sum because a sum alone cannot show that some member had no cap. The
  // average is given out only when the count reaches pclas_n.
  if (is_cap(a->piarm_reset_cap)) {
    s.pclas_sum_resetcap += a->piarm_reset_cap * w;
    ++s.pclas_n_resetcap;
  }
  if (is_cap(a->piarm_life_cap)) {
    s.pclas_sum_lifecap += (a->piarm_life_cap - h) * w;
    ++s.pclas_n_lifecap;
  }
  if (is_cap(a->piarm_reset_floor)) {
    s.pclas_sum_resetfloor += a->piarm_reset_floor * w;
    ++s.pclas_n_resetfloor;
  }
  s.pclas_sum_lifefloor += a->piarm_life_floor * w;
  const double negam = a->piarm_max_negam;
  if (a->piarm_negam) s.pclas_negam = 1;
  // Either the flag or a nonzero maximum lets the step in, but a maximum of 0, kNoValue or 999 and
  // above adds nothing to the sum.
  if ((a->piarm_negam || std::fabs(negam) > 1e-12) && negam != kNoValue && negam != 0.0 &&
      negam < kNegamBound) {
    s.pclas_sum_maxnegam += negam * w;
    ++s.pclas_n_maxnegam;
    if (negam != 100.0) s.pclas_negam_not100 = 1;
  }
  // Here 0 means not given, unlike the caps tested by is_cap; fill_step likewise writes 0 when
  // some member has no payment cap.
  if (a->piarm_pmt_cap != 0.0 && a->piarm_pmt_cap < kRateBound) {
    s.pclas_sum_rate3 += a->piarm_pmt_cap * w;
    ++s.pclas_n_rate3;
  }
  if (a->piarm_next_rate != 0.0 && a->piarm_next_rate < kRateBound) {
    s.pclas_sum_rate4 += (a->piarm_next_rate - h) * w;
    ++s.pclas_n_rate4;
  }
  // Without an original rate, step 1 falls back on the pool's gross rate; further steps add
  // nothing.
  if (a->piarm_orig_rate > 0.0)
    s.pclas_sum_grossrate += a->piarm_orig_rate * w;
  else if (step1)
    s.pclas_sum_grossrate += (pip->pi_wac + pip->pi_servfee) * w;
  s.pclas_sum_dbl1 += a->piarm_pmt_floor * w;
  s.pclas_sum_dbl2 += a->piarm_minpmt_pct * w;
  s.pclas_sum_dbl3 += a->piarm_index_val1 * w;
  // The reset cap stands in for a missing initial cap. The bound keeps the 99999 of an absent
  // reset cap out of the sum.
  if (a->piarm_init_percap > 0.0)
    s.pclas_sum_init_percap += a->piarm_init_percap * w;
  else if (a->piarm_reset_cap < kRateBound)
    s.pclas_sum_init_percap += a->piarm_reset_cap * w;
}

void schedule_sums(const pool *pip, const pi_arm *a, double w, pcl_arm_sums &acc) {
  // Even a schedule whose months have all passed leaves a length of 1, which is how
  // cm_cluster_waccum_arm sees that one was summed.
  acc.pcl_sched_len = std::max(acc.pcl_sched_len, 1);
  for (int32_t i = 0; i < a->arm_nsteps; ++i) {
    // Months are counted from the member's age so that members of different ages line up: month 60
    // at age 24 and month 48 at age 12 both fall in slot 36.
    int32_t k = a->arm_step_months[i] - pip->pi_wala;
    if (k < 0) continue;
    // Months beyond the table are gathered in its last slot, 479.
    k = std::min(k, CMO_PCL_SCHED_LEN - 1);
    double &r = acc.pcl_sched_rate[k];
    r += w * a->arm_step_coupons[i];
    // Increments of +1 and -1 at equal weight cancel to 0, which schedule_of would skip as an
    // empty month.
    if (r == 0.0) r = kPresentZero;
    if (a->arm_step_servs) acc.pcl_sched_rate2[k] += w * a->arm_step_servs[i];
    acc.pcl_sched_len = std::max(acc.pcl_sched_len, k + 1);
  }
}

int32_t chain_length(const pool *pip) {
  int32_t n = 0;
  for (const pi_arm *a = pip->pi_armp; a; a = a->piarm_next) ++n;
  return n;
}

// Step 2 is element 0 of the vector. The reference holds only until extend_steps grows the vector
// again.
pcl_arm_step &step_at(pcl_arm_sums &acc, int32_t k) {
  return k == 1 ? acc.pcl_arm : acc.pcl_arm_more[static_cast<size_t>(k - 2)];
}

// --- Averaging ---

// A sum to which every member of the step contributed.
bool all_contributed(int32_t counter, const pcl_arm_step &s) {
  // The test for 0 refuses a step without members, where 0 >= 0 would pass.
  return counter != 0 && counter >= s.pclas_n;
}

double max_negam(const pcl_arm_step &s, double Wa) {
  const double sum = s.pclas_sum_maxnegam;
  if (sum == 0.0) return 0.0;
  // When every contributed maximum is 100 the answer is 100, even if some members contributed
  // none.
  if (!s.pclas_negam_not100) return 100.0;
  // Members of weight 100 each at 110 and 115 give 22500 / 200 = 112.5. Had the second no maximum,
  // the count of 1 against 2 members would give kNoValue.
  if (!all_contributed(s.pclas_n_maxnegam, s) || sum < Wa - 1.0) return kNoValue;
  const double v = sum / Wa;
  // Takes rounding noise off an average that is 100 in substance.
  return std::fabs(v - 100.0) < 1e-8 * std::fabs(v) ? 100.0 : v;
}

void fill_step(cmop deal, const pcl_arm_step &s, double Wa, double Wn, pi_arm *a) {
  a->piarm_index_code = s.pclas_index;
  std::memcpy(a->piarm_index_name, s.pclas_index_name, sizeof a->piarm_index_name);
  a->piarm_convertible = s.pclas_attr;
  a->piarm_index_kind = static_cast<char>(s.pclas_b1);
  a->piarm_negam_limit_action = s.pclas_b2;
  a->piarm_lookback = static_cast<int32_t>(s.pclas_lookback);
  // The representative is a teaser only when every member of the step is.
  a->piarm_teaser = s.pclas_nflag == s.pclas_n ? 1 : 0;
  a->piarm_ntill_intreset = int_dbldiv(s.pclas_sum_ntillreset, Wa);
  a->piarm_intreset_freq = int_dbldiv(s.pclas_sum_resetper, Wa);
  a->piarm_ntill_pmtreset = int_dbldiv(s.pclas_sum_paym_ntillreset, Wa);
  a->piarm_pmtreset_freq = int_dbldiv(s.pclas_sum_paym_resetper, Wa);
  a->piarm_init_resetper = int_dbldiv(s.pclas_sum_int1, Wa);
  a->piarm_recast = int_dbldiv(s.pclas_sum_int2, Wa);
  a->piarm_init_recast = int_dbldiv(s.pclas_sum_int3, Wa);
  const double mult = s.pclas_sum_index_mult / Wa;
  // A stored 0 would be read by step_sums as a missing multiplier and count as 1, so a tiny value
  // takes its place.
  a->piarm_index_mult = mult == 0.0 ? 1e-20 : mult;
  // During the weighted-average build the dummy-index weight is excluded. If nothing remains, the
  // margin keeps the value cm_init_armp gave it.
  if (!deal->clus.wavg_in_progress)
    a->piarm_margin = s.pclas_sum_margin / Wa;
  else if (Wa - Wn != 0.0)
    a->piarm_margin = s.pclas_sum_margin / (Wa - Wn);
  // Weights 100 and 300 with caps 2 and 1 give 500 / 400 = 1.25; if either member lacks the cap
  // the result is kNoValue, not a partial average.
  const auto capped = [&](double sum, int32_t n) {
    return all_contributed(n, s) ? sum / Wa : kNoValue;
  };
  a->piarm_reset_cap = capped(s.pclas_sum_resetcap, s.pclas_n_resetcap);
  a->piarm_reset_floor = capped(s.pclas_sum_resetfloor, s.pclas_n_resetfloor);
  a->piarm_life_cap = capped(s.pclas_sum_lifecap, s.pclas_n_lifecap);
  if (s.pclas_negam || s.pclas_sum_maxnegam > 0.0) {
    if (s.pclas_negam) a->piarm_negam = 1;
    a->piarm_max_negam = max_negam(s, Wa);
  }
  a->piarm_pmt_cap = all_contributed(s.pclas_n_rate3, s) ? s.pclas_sum_rate3 / Wa : 0.0;
  a->piarm_next_rate = all_contributed(s.pclas_n_rate4, s) ? s.pclas_sum_rate4 / Wa : 0.0;
  a->piarm_life_floor = s.pclas_sum_lifefloor / Wa;
  a->piarm_orig_rate = s.pclas_sum_grossrate / Wa;
  a->piarm_pmt_floor = s.pclas_sum_dbl1 / Wa;
  a->piarm_minpmt_pct = s.pclas_sum_dbl2 / Wa;
  a->piarm_index_val1 = s.pclas_sum_dbl3 / Wa;
  a->piarm_init_percap = s.pclas_sum_init_percap / Wa;
  pi_arm_rounding **tail = &a->piarm_rounding;
  for (const pcl_arm_limit &l : s.pclas_limits) {
    if (!l.enabled) continue;
    auto *r = cmo_alloc_record<pi_arm_rounding>(deal);
    // A failed allocation ends the list early; the rules already linked stay.
    if (!r) return;
    r->rnd_precision = l.value;
    r->rnd_target = l.code1;
    r->rnd_method = l.code2;
    *tail = r;
    tail = &r->rnd_next;
  }
}

pi_arm *new_step(cmop deal) {
  auto *a = cmo_alloc_record<pi_arm>(deal);
  if (a) cm_init_armp(a);
  return a;
}

void steps_of(cmop deal, const pcl_arm_sums &acc, double Wa, double Wn, pool *rep) {
  // Starting at the head means any chain the representative already has is replaced.
  pi_arm **tail = &rep->pi_armp;
  const int32_t n = 1 + acc.pcl_arm_nextra;
  for (int32_t k = 1; k <= n; ++k) {
    pi_arm *a = new_step(deal);
    if (!a) return;
    *tail = a;
    tail = &a->piarm_next;
    const pcl_arm_step &s =
        k == 1 ? acc.pcl_arm : acc.pcl_arm_more[static_cast<size_t>(k - 2)];
    fill_step(deal, s, Wa, Wn, a);
  }
}

// The first step's rate schedule, on the representative's first step or on a new step that
// follows the schedule alone. A new step has no caps: its reset cap and floor are "not given".
void schedule_of(cmop deal, const pcl_arm_sums &acc, double Ws, pool *rep) {
  // When the cluster also has members without a schedule, steps_of has already made this step, and
  // the schedule is added to its averaged fields.
  pi_arm *a = rep->pi_armp;
  if (!a) {
    a = new_step(deal);
    if (!a) return;
    a->piarm_index_code = kScheduleIndex;
    a->piarm_margin = kScheduleMargin;
    a->piarm_intreset_freq = a->piarm_pmtreset_freq = kNoReset;
    a->piarm_life_cap = a->piarm_reset_cap = a->piarm_reset_floor = kNoValue;
    rep->pi_armp = a;
    if (rep->pi_pars_wala == CMO_PI_UNSET_INT) rep->pi_pars_wala = 0;
  }
  int32_t count = 0;
  bool second = false;
  for (int32_t k = 0; k < acc.pcl_sched_len; ++k)
    if (acc.pcl_sched_rate[k] != 0.0 || acc.pcl_sched_rate2[k] != 0.0) {
      ++count;
      second = second || acc.pcl_sched_rate2[k] != 0.0;
    }
  cmo_release(deal, a->arm_step_months);
  cmo_release(deal, a->arm_step_coupons);
  cmo_release(deal, a->arm_step_servs);
  // The spare element keeps the request above zero when no month is left.
  a->arm_step_months = cmo_alloc_vector<int32_t>(deal, count + 1);
  a->arm_step_coupons = cmo_alloc_vector<double>(deal, count + 1);
  if (second) a->arm_step_servs = cmo_alloc_vector<double>(deal, count + 1);
  // Returning before arm_stepup is set keeps has_schedule from accepting a half-built schedule.
  if (!a->arm_step_months || !a->arm_step_coupons || (second && !a->arm_step_servs)) return;
  a->arm_stepup = 1;
  a->arm_nsteps = count;
  deal->run.stepup_flag = 1;
  int32_t i = 0;
  for (int32_t k = 0; k < acc.pcl_sched_len; ++k) {
    // This test must match the counting pass above, or i would run past the arrays.
    if (acc.pcl_sched_rate[k] == 0.0 && acc.pcl_sched_rate2[k] == 0.0) continue;
    // Turns the slot back into a month by the representative's own age, so pi_wala must be set by
    // now: slot 36 at age 18 becomes month 54.
    a->arm_step_months[i] = k + rep->pi_wala;
    a->arm_step_coupons[i] = acc.pcl_sched_rate[k] / Ws;
    if (second) a->arm_step_servs[i] = acc.pcl_sched_rate2[k] / Ws;
    // The first remaining month also sets the time to the next rate and payment reset; slot 0
    // counts as 1.
    if (i == 0) a->piarm_ntill_intreset = a->piarm_ntill_pmtreset = k + 1;
    ++i;
  }
}

// Returning exactly 0 for a negligible balance lets the callers skip the division; negative
// balances of real size pass.
double weight(double v, double W) { return W == 0.0 || std::fabs(v) < kZeroBalance ? 0.0 : v; }

} // namespace

void cm_cluster_accum_arm(cmop deal, const pool *pip, double w, double h, pcl_arm_sums &acc) {
  const pi_arm *first = pip->pi_armp;
  if (!first) return;
  // The first step alone decides this, and it holds for all of the member's steps.
  const bool sched = has_schedule(first);
  (sched ? acc.pcl_bal_armsched : acc.pcl_bal_arm) += w;
  if (first->piarm_index_code == kDummyIndex && deal->clus.wavg_in_progress)
    acc.pcl_bal_noindex += w;
  const int32_t m = chain_length(pip);
  extend_steps(acc, m);
  // May exceed m, as an earlier member may have had a longer chain.
  const int32_t n = 1 + acc.pcl_arm_nextra;
  for (int32_t k = 1; k <= n; ++k) {
    // A member with fewer steps pairs its last step with the further accumulators.
    const pi_arm *a = nextarm(pip, std::min(k, m) - 1);
    pcl_arm_step &s = step_at(acc, k);
    // A member of zero weight can fill an empty step but cannot narrow one already filled.
    if (s.pclas_used == 0)
      first_member_fields(a, s);
    else if (w != 0.0)
      later_member_fields(a, s);
    // Counts zero-weight and schedule members too, so it is the number that the conditional
    // counters must reach.
    s.pclas_n += 1;
    if (a->piarm_teaser) s.pclas_nflag += 1;
    if (!sched) step_sums(deal, pip, a, w, h, k == 1, s);
  }
  if (sched) schedule_sums(pip, first, w, acc);
}

void cm_cluster_waccum_arm(cmop deal, const pcl_arm_sums &acc, double W, pool *rep) {
  const double Wa = weight(acc.pcl_bal_arm, W);
  const double Ws = weight(acc.pcl_bal_armsched, W);
  const double Wn = weight(acc.pcl_bal_noindex, W);
  // The steps must come first, since schedule_of adds to the first step if it finds one.
  if (acc.pcl_arm.pclas_used && Wa != 0.0) steps_of(deal, acc, Wa, Wn, rep);
  if (acc.pcl_sched_len > 0 && Ws != 0.0) schedule_of(deal, acc, Ws, rep);
}
