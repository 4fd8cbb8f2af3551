// The loan-data sums of a pool cluster (see collateral/clustering/loandata_sums.h).
#include "collateral/clustering/loandata_sums.h"

#include "collateral/clustering/cluster_strids.h"
#include "collateral/clustering/servicing_sums.h"
#include "deal/items/loan_data.h"
#include "deal/items/loandata_requests.h"

namespace {

// Carries loan-data values from the members of a cluster to its representative, one slot for each
// entry of the deal's loan-data table. Members are added first: the vectors are made when a first
// value turns up, and a held mark records which entries have one. The closing step reads only the
// held entries, divides the weighted sums and packs the results through the deal's temporary
// slots. The key functions choose the items that clusters are made on and number their texts.
constexpr int8_t kClusterLevel = 3;
constexpr uint8_t kKeepFirst = 0;
constexpr uint8_t kWeighted = 2;

uint8_t cluster_code(const cmo_loandata_entry &e) {
  return static_cast<uint8_t>(e.ld_cluster_flag & CMO_LD_GRP_CALC_MASK);
}

bool summed(cmop deal) {
  return cm_cluster_top_has_handle(deal) && deal->loandata.n_req_loandata > 0;
}

} // namespace

void cm_cpy_loandata_short(cmop, cmo_loandata *to, const cmo_loandata *from) {
  if (!from) return;
  *to = *from;
  // The struct copy also took the source's forecast pointer; clearing it keeps the sum from
  // sharing that data.
  to->ld_forecast = nullptr;
}

void cm_cluster_accum_pclp_loandata(cmop deal, const pool *pip, pclp acc, double w) {
  if (!summed(deal)) return;
  const cmo_loandata_table &t = deal->loandata;
  for (int32_t no = 0; no < t.n; ++no) {
    const cmo_loandata_entry &e = t.entries[no];
    if (e.ld_req_level != kClusterLevel) continue;
    const uint8_t code = cluster_code(e);
    const size_t i = static_cast<size_t>(no);
    // The vectors stay empty until a first value is stored, hence the size test; a kept item
    // already held needs no further lookup.
    if (i < acc->pcl_ld_held.size() && acc->pcl_ld_held[i] && code == kKeepFirst) continue;
    const cmo_loandata_item *item = cmo_find_pi_loandatap(deal, pip, no, nullptr);
    if (!item) continue;
    if (acc->pcl_ld_vals.empty()) {
      acc->pcl_ld_n = t.n;
      acc->pcl_ld_vals.assign(static_cast<size_t>(t.n), cmo_loandata{});
      acc->pcl_ld_wts.assign(static_cast<size_t>(t.n), 0.0);
      acc->pcl_ld_held.assign(static_cast<size_t>(t.n), 0);
    }
    cmo_loandata &sum = acc->pcl_ld_vals[i];
    if (!acc->pcl_ld_held[i]) {
      cm_cpy_loandata_short(deal, &sum, &item->ld);
      // The first member's number is added below like the later ones, so the copied one must not
      // count twice.
      if (code != kKeepFirst) sum.ld_value = 0.0;
      acc->pcl_ld_held[i] = 1;
    }
    if (code == kWeighted) {
      sum.ld_value += item->ld.ld_value * w;
      // Only members that have the item add weight, so one without it does not dilute the mean: 3
      // at weight 100 and 5 at weight 300 give 1800 / 400 = 4.5.
      acc->pcl_ld_wts[i] += w;
    } else if (code != kKeepFirst) {
      sum.ld_value += item->ld.ld_value;
    }
  }
}

void cm_cluster_waccum_loandata(cmop deal, pclp acc, pool *rep) {
  if (!summed(deal) || acc->pcl_ld_vals.empty()) return;
  const cmo_loandata_table &t = deal->loandata;
  cmo_init_tmpbuff_loandatap(deal);
  int32_t nslots = 0;
  for (int32_t no = 0; no < t.n && no < acc->pcl_ld_n; ++no) {
    const size_t i = static_cast<size_t>(no);
    if (t.entries[no].ld_req_level != kClusterLevel || !acc->pcl_ld_held[i]) continue;
    cmo_loandata *slot = cm_new_tmpbuff_slot(deal, no, &nslots);
    if (!slot) return;
    *slot = acc->pcl_ld_vals[i];
    if (cluster_code(t.entries[no]) == kWeighted && acc->pcl_ld_wts[i] != 0.0)
      slot->ld_value /= acc->pcl_ld_wts[i];
  }
  if (nslots > 0) cm_make_pi_loandata_vects(deal, rep, nslots);
}

int32_t cm_cluster_loandata_id(cmop deal, cluster_strid &table, const pool *pip, int32_t number) {
  const cmo_loandata_item *item = cmo_find_pi_loandatap(deal, pip, number, nullptr);
  if (!item || item->ld.ld_numeric || !item->ld.ld_strval) return 0;
  return cm_cluster_strid(deal, table, item->ld.ld_strval, 0);
}

bool cm_cluster_loandata_item(const cmo *deal, int32_t number) {
  return deal->loandata.entries[number].ld_req_level == kClusterLevel;
}
