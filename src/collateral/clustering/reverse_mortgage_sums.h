// The reverse-mortgage part of a pool cluster's servicing sums: the members' REVERSE_MORTGAGE
// terms summed and averaged into the representative's record.
//
// The amounts of a line of credit add up over the members: the scheduled payment, the
// servicing amount, the maximum claim, the available line of credit and (members with a
// balance only) the principal limit. A line of credit or principal limit that a member leaves
// unset (-999) leaves the cluster's unset too: a total without that member's part would be
// taken for the whole. The MIP and line growth rates and the two terms (INIT_PER_LEN and
// SCHED_PMT_TERM) are balance-weighted means, a growth rate left to the note rate (-1) by any
// member staying -1; the type is the first member's.
//
// The initial period: once a member has one, the cluster keeps a second total of scheduled
// payments and available lines of credit, starting from the sums of the members before it; that
// member and every later one add their initial period's amounts, or their own amounts when they
// have no initial period. The representative's initial period is then its own terms with those
// two totals.
//
// Maximum-claim strata: a HECM member with a balance w (at least 0.0005) falls in the bucket of
// its claim ratio q = maximum claim / w, named "100." above 100, by q to three decimals ("%.3f")
// when positive, else "0."; a bucket sums its members' claims and balances. The
// representative's record gets one stratum per bucket, by ascending ratio r = claims / balances
// (a tie keeps the order of arrival): claim amount r x T and share balances / T of the total
// balance T of all buckets.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "deal/items/reverse_mortgage.h"
#include "deal/record/deal.h"

constexpr int32_t CMO_CLUSTER_RML_NAMOUNTS = 5;

struct pcl_rml_sums {
  // The scheduled payment, servicing amount, maximum claim, available line of credit and
  // principal limit, summed; an unset one marks the sum unset for good.
  double amounts[CMO_CLUSTER_RML_NAMOUNTS] = {};
  bool unset[CMO_CLUSTER_RML_NAMOUNTS] = {};
  double mip_rate = 0.0, growth_rate = 0.0; // x w
  bool no_growth = false;                   // some member's growth rate is the note rate's
  double init_per_len = 0.0, sched_pmt_term = 0.0; // x w
  int32_t type = 0;                         // the first member's
  // The initial period's scheduled payments and available lines of credit, once a member has
  // an initial period.
  bool has_init = false;
  double init_sched_pmt = 0.0, init_available_loc = 0.0;
  bool init_loc_unset = false;
  // The maximum-claim buckets in order of arrival, and their positions by name.
  struct claim_bucket {
    double claims = 0.0;
    double balance = 0.0;
    double ratio = 0.0;
    std::string key;
  };
  std::vector<claim_bucket> claim_buckets;
  std::unordered_map<std::string, size_t> claim_bucket_at;
};

// The order of the buckets: -1, 0 or 1 as a's ratio is below, equal to or above b's.
int cm_cluster_waccum_MCA_qwiksort_cmpfcn(const pcl_rml_sums::claim_bucket &a,
                                          const pcl_rml_sums::claim_bucket &b);
// The bucket name of a claim ratio.
std::string cm_cluster_claim_ratio_key(double q);
// Adds a HECM member with a balance into the maximum-claim buckets; nothing for another member.
void cm_cluster_accum_pirml_max_claim_amt(const pirml *r, double w, pcl_rml_sums &sums);
// Gives the representative's record its strata from the buckets (nothing without buckets).
void cm_cluster_waccum_pirml_max_claim_amt(cmop deal, const pcl_rml_sums &sums, pirml *r);
// Adds the member's record with the balance weight w.
void cm_cluster_accum_pirml(const pirml *r, double w, pcl_rml_sums &sums);
// Gives the representative its record from the sums, with its balance Wb (0: no averages).
void cm_cluster_waccum_pirml(cmop deal, const pcl_rml_sums &sums, double Wb, pool *rep);
