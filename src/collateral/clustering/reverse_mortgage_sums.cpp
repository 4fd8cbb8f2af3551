// The reverse-mortgage sums of a pool cluster (see collateral/clustering/reverse_mortgage_sums.h).
#include "collateral/clustering/reverse_mortgage_sums.h"

#include <algorithm>
#include <cstdio>

#include "collateral/clustering/int_dbldiv.h"
#include "deal/items/loan_strat.h"
#include "deal/record/deal_alloc.h"

namespace {

constexpr double kZeroBalance = 0.0005;
// These positions index the amounts and unset arrays as well as both switches below, so a
// reordering must change all of them together.
constexpr int32_t kAvailableLoc = 3;
constexpr int32_t kPrincipalLimit = 4;

// The amounts in the order of the sums.
double amount(const pirml_terms &t, int32_t i) {
  switch (i) {
  case 0: return t.pirml_sched_pmt;
  case 1: return t.pirml_servicing_fee;
  case 2: return t.pirml_max_claim_amount;
  case kAvailableLoc: return t.pirml_available_loc;
  default: return t.pirml_principal_limit;
  }
}

void set_amount(pirml_terms &t, int32_t i, double v) {
  switch (i) {
  case 0: t.pirml_sched_pmt = v; break;
  case 1: t.pirml_servicing_fee = v; break;
  case 2: t.pirml_max_claim_amount = v; break;
  case kAvailableLoc: t.pirml_available_loc = v; break;
  default: t.pirml_principal_limit = v; break;
  }
}

bool is_unset(double v) { return v == CMO_RML_UNSET; }

// The initial period's two totals: started from the sums so far by the first member with an
// initial period, then added by it and every later member.
void initial_period_sums(const pirml *r, pcl_rml_sums &s) {
  if (!s.has_init && !r->pirml_initp) return;
  if (!s.has_init) {
    // The seed stands for the earlier members, none of which had an initial period, so their
    // regular terms fill in. If a first member pays 100 and a second pays 200 after an initial 50,
    // the initial total is 100 + 50 = 150 while the regular total is 300.
    s.has_init = true;
    s.init_sched_pmt = s.amounts[0];
    s.init_available_loc = s.amounts[kAvailableLoc];
    s.init_loc_unset = s.unset[kAvailableLoc];
  }
  const pirml_terms &t = r->pirml_initp ? *r->pirml_initp : static_cast<const pirml_terms &>(*r);
  s.init_sched_pmt += t.pirml_sched_pmt;
  // The unset marker is also added into the running total below; this flag makes the final step
  // write CMO_RML_UNSET in place of that total.
  s.init_loc_unset = s.init_loc_unset || is_unset(t.pirml_available_loc);
  s.init_available_loc += t.pirml_available_loc;
}

constexpr double kTopClaimRatio = 100.0;

// A strata record of n entries through the deal's context; NULL when an allocation failed and
// came back.
cmo_loan_strat *new_strat(cmop deal, int32_t n) {
  cmo_loan_strat *st = cmo_alloc_record<cmo_loan_strat>(deal);
  if (!st) return nullptr;
  st->n = n;
  st->values = cmo_alloc_vector<double>(deal, n);
  st->fractions = cmo_alloc_vector<double>(deal, n);
  if (st->values && st->fractions) return st;
  cmo_release(deal, st->values);
  cmo_release(deal, st->fractions);
  cmo_free_record(deal, st);
  return nullptr;
}

} // namespace

int cm_cluster_waccum_MCA_qwiksort_cmpfcn(const pcl_rml_sums::claim_bucket &a,
                                          const pcl_rml_sums::claim_bucket &b) {
  return a.ratio < b.ratio ? -1 : a.ratio > b.ratio ? 1 : 0;
}

// Ratios that agree to three decimals share a bucket: 1.2341 and 1.2344 both give "1.234". The
// negated comparison also sends a NaN to "0.", while a tiny positive ratio such as 0.0001 gets its
// own key "0.000".
std::string cm_cluster_claim_ratio_key(double q) {
  if (q > kTopClaimRatio) return "100.";
  if (!(q > 0.0)) return "0.";
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", q);
  return text;
}

void cm_cluster_accum_pirml_max_claim_amt(const pirml *r, double w, pcl_rml_sums &s) {
  // The weight floor keeps the division below away from zero and means that each bucket has a
  // positive balance.
  if (!r || r->pirml_type != CMO_RML_HECM || w < kZeroBalance) return;
  const std::string key = cm_cluster_claim_ratio_key(r->pirml_max_claim_amount / w);
  // The size before the insertion is the index the new bucket takes in the push that follows; a
  // known key keeps its old index.
  auto [at, added] = s.claim_bucket_at.try_emplace(key, s.claim_buckets.size());
  if (added) s.claim_buckets.push_back({0.0, 0.0, 0.0, key});
  pcl_rml_sums::claim_bucket &b = s.claim_buckets[at->second];
  b.claims += r->pirml_max_claim_amount;
  b.balance += w;
}

void cm_cluster_waccum_pirml_max_claim_amt(cmop deal, const pcl_rml_sums &s, pirml *r) {
  if (s.claim_buckets.empty()) return;
  // Sorting a copy leaves the buckets of s in insertion order, which the indices in
  // claim_bucket_at depend on.
  std::vector<pcl_rml_sums::claim_bucket> buckets = s.claim_buckets;
  double total = 0.0;
  for (pcl_rml_sums::claim_bucket &b : buckets) {
    b.ratio = b.claims / b.balance;
    total += b.balance;
  }
  // Stable sorting keeps buckets of equal ratio in the order in which their first members arrived.
  std::stable_sort(buckets.begin(), buckets.end(), [](const auto &a, const auto &b) {
    return cm_cluster_waccum_MCA_qwiksort_cmpfcn(a, b) < 0;
  });
  const auto n = static_cast<int32_t>(buckets.size());
  cmo_loan_strat *st = new_strat(deal, n);
  if (!st) return;
  for (int32_t i = 0; i < n; ++i) {
    const pcl_rml_sums::claim_bucket &b = buckets[static_cast<size_t>(i)];
    // Each value is the claim amount the whole balance would have at this bucket's ratio. Claims
    // of 150 on 100 and 600 on 300 give ratios 1.5 and 2, values 600 and 800 and fractions 0.25
    // and 0.75; the weighted sum is 750, the total claims.
    st->values[i] = b.ratio * total;
    st->fractions[i] = b.balance / total;
  }
  // The old strata are freed only once the new record is complete, so a failed allocation leaves
  // them in place.
  cm_free_loan_strat(deal, r->pirml_strat);
  r->pirml_strat = st;
}

void cm_cluster_accum_pirml(const pirml *r, double w, pcl_rml_sums &s) {
  if (!r) return;
  // This must run before the loop adds the member's regular amounts; otherwise the seed would
  // already contain them and the member would count twice in the initial totals.
  initial_period_sums(r, s);
  for (int32_t i = 0; i < CMO_CLUSTER_RML_NAMOUNTS; ++i) {
    // A member without a positive weight adds nothing to the principal limit and cannot mark it
    // unset, though its other amounts still count.
    if (i == kPrincipalLimit && w <= 0.0) continue;
    const double v = amount(*r, i);
    s.unset[i] = s.unset[i] || is_unset(v);
    s.amounts[i] += v;
  }
  s.mip_rate += r->pirml_mip_rate * w;
  // One member without growth decides for the cluster: the averaged growth rate is then dropped
  // for CMO_RML_NO_GROWTH.
  s.no_growth = s.no_growth || r->pirml_growth_rate == CMO_RML_NO_GROWTH;
  s.growth_rate += r->pirml_growth_rate * w;
  s.init_per_len += r->pirml_init_per_len * w;
  s.sched_pmt_term += r->pirml_sched_pmt_term * w;
  // The first non-zero type is kept; later members of another type do not change it.
  if (s.type == 0) s.type = r->pirml_type;
}

void cm_cluster_waccum_pirml(cmop deal, const pcl_rml_sums &s, double Wb, pool *rep) {
  pirml *r = static_cast<pirml *>(cm_malloc_pirmlp(deal, rep, 0));
  if (!r) return;
  r->pirml_type = s.type;
  for (int32_t i = 0; i < CMO_CLUSTER_RML_NAMOUNTS; ++i)
    set_amount(*r, i, s.unset[i] ? CMO_RML_UNSET : s.amounts[i]);
  cm_cluster_waccum_pirml_max_claim_amt(deal, s, r);
  // Wb divides sums of value x w, so it has to be the total of the same weights. When it is not
  // positive, these four fields stay as cm_malloc_pirmlp left them.
  if (Wb > 0.0) {
    r->pirml_init_per_len = int_dbldiv(s.init_per_len, Wb);
    r->pirml_sched_pmt_term = int_dbldiv(s.sched_pmt_term, Wb);
    r->pirml_mip_rate = s.mip_rate / Wb;
    r->pirml_growth_rate = s.no_growth ? CMO_RML_NO_GROWTH : s.growth_rate / Wb;
  }
  if (!s.has_init) return;
  pirml_terms *ip = cm_malloc_pirmlp(deal, rep, 1);
  if (!ip) return;
  *ip = *r;
  // The other initial terms are those of the finished representative, copied just above, so this
  // block has to follow the amounts and averages.
  ip->pirml_sched_pmt = s.init_sched_pmt;
  ip->pirml_available_loc = s.init_loc_unset ? CMO_RML_UNSET : s.init_available_loc;
}
