// Building pools from clusters (see collateral/clustering/cluster_build.h).
#include "collateral/clustering/cluster_build.h"

#include <cstdio>

#include "collateral/clustering/amort_sched.h"
#include "collateral/clustering/pool_accumulator.h"
#include "collateral/clustering/wavg_pools.h"
#include "collateral/clustering/weighted_average.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pool_cluster.h"
#include "deal/items/pool_record.h"

// Adds a run of like pools into a temporary accumulator, averages it into a new pool and appends
// that pool to the caller's list. The run's members are used up: each is freed once added, or
// moved to the representative's cluster record for the schedule and detail passes. Naming and
// capping work on the averaged fields, so they follow the averaging. The name counters and warning
// text are the caller's and carry over between runs.
const char CM_MSG_WAVG_TERM_EXCEEDS[] =
    "Weighted average remterm (%d) or origterm (%d) exceeds maximum of any pool (%d).  Probable "
    "cause is negative loan factor.";

namespace {

// The representative's name within its group.
void name_pool(pool *rep, std::vector<int32_t> &counters) {
  const int32_t g = rep->pi_groupno;
  // A negative group number cannot index the counters, so such a pool gets no name here.
  if (g < 0) return;
  if (static_cast<size_t>(g) >= counters.size()) counters.resize(static_cast<size_t>(g) + 1, 0);
  char name[32];
  // The counter is raised before use, so the second representative of group 3 is "WA030002".
  std::snprintf(name, sizeof name, "WA%02d%4.4d", g, ++counters[static_cast<size_t>(g)]);
  cm_cluster_copy_name(rep->pi_pnum, name);
}

// Averages above every pool's terms can come of negative factors: they are capped, and the first
// such case of the clustering keeps its warning.
void cap_terms(cmop deal, pool *rep, std::string &warning) {
  const int32_t rem = deal->coll.max_remterm;
  const int32_t orig = deal->coll.max_origterm;
  if (rep->pi_remterm <= rem && rep->pi_remterm2 <= rem && rep->pi_origterm <= orig) return;
  // The text is made before the terms are capped, so it shows the averages as they came out. Later
  // cases are capped without a new text.
  if (warning.empty() && cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS)) {
    char text[300];
    std::snprintf(text, sizeof text, CM_MSG_WAVG_TERM_EXCEEDS, rep->pi_remterm, rep->pi_origterm,
                  rem);
    warning = text;
  }
  if (rep->pi_remterm > rem) rep->pi_remterm = rem;
  if (rep->pi_remterm2 > rem) rep->pi_remterm2 = rem;
  if (rep->pi_origterm > orig) rep->pi_origterm = orig;
}

// Without cluster details the members go once the schedule is built from them.
void release_members(cmop deal, pi_cluster *c) {
  while (pool *m = c->picl_members) {
    // The member is unlinked before it is freed, as its pi_next cannot be read afterwards.
    c->picl_members = m->pi_next;
    cm_free_pip(deal, m);
  }
}

// The cluster user callback's data goes with the representative, released with its cluster
// record.
void hand_over_user_data(cmop deal, pcl *acc, pool *rep) {
  if (!acc->pcl_user_data) return;
  pi_cluster *c = cm_pi_cluster_of(deal, rep);
  if (!c) return;
  // Data already held by the record is released before its pointer is overwritten.
  cm_release_picluster_userdata(c);
  c->picl_user_data = acc->pcl_user_data;
  c->picl_user_free = deal->cluster ? deal->cluster->cluster_user_free_fcn : nullptr;
  // Ownership has moved, so the accumulator, freed at the end of the build, must not keep the
  // pointer.
  acc->pcl_user_data = nullptr;
}

} // namespace

void cm_cluster_addto_pi_cluster(cmop deal, pool *rep, pool *member) {
  if (!rep || !member) return;
  pi_cluster *c = cm_pi_cluster_of(deal, rep);
  if (!c) return;
  // Overwrites pi_next, so the member must already be off any other list.
  member->pi_next = c->picl_members;
  c->picl_members = member;
}

void cm_build_pool_from_cluster(cmop deal, const std::vector<pool *> &members, pool **&tail,
                                std::vector<int32_t> &counters, std::string &warning) {
  const OCMOMISC_CLUSTER *s = deal->cluster;
  const bool details = s && s->cluster_with_details;
  const bool schedule = s && s->cluster_with_amort_sched;
  const bool keep = details || schedule;
  pool *rep = cm_new_pip(deal);
  pclp acc = cm_new_cluster(deal);
  if (!rep || !acc) {
    cm_free_pip(deal, rep);
    cm_free_cluster(deal, acc);
    return;
  }
  acc->pcl_contrib_type = -1;
  acc->pcl_marker = 1;
  for (pool *p : members) {
    // The member must be added before it is freed below.
    cm_cluster_accum(deal, p, acc);
    if (keep) {
      cm_cluster_addto_pi_cluster(deal, rep, p);
    } else {
      pool *gone = p;
      cm_free_pip(deal, gone);
    }
  }
  cm_cluster_waccum(deal, acc, rep);
  hand_over_user_data(deal, acc, rep);
  if (deal->closing_sched_case != 2) name_pool(rep, counters);
  cap_terms(deal, rep, warning);
  rep->pi_next = nullptr;
  *tail = rep;
  // The tail is the caller's own pointer, so the next run is appended behind this pool.
  tail = &rep->pi_next;
  if (keep && rep->pi_clusterp) {
    // Needs the member list, so it comes before release_members.
    if (schedule) cm_calc_picluster_amort_sched(deal, rep);
    if (details)
      cm_cluster_wavg(deal, nullptr, rep->pi_clusterp->picl_members, rep, 0);
    else
      release_members(deal, rep->pi_clusterp);
  }
  cm_free_cluster(deal, acc);
}
