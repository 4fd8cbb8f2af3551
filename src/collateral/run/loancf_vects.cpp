// The per-loan cash-flow result vectors of a deal family (see collateral/run/loancf_vects.h).
#include "collateral/run/loancf_vects.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/threads/thread_access.h"

namespace {

// What the deals of a family use.
struct family_needs {
  bool extra = false, rml = false, stl = false;
};

// Scans the deal and the child deals its pools reach, each once (a child referenced twice, or a
// reference loop, is not scanned again).
void scan(cmop deal, family_needs &needs, std::unordered_set<cmop> &seen) {
  // The deal is marked as seen before its pools are followed, which is what ends a reference loop:
  // if A reaches B and B reaches A, the second visit to A returns here.
  if (!deal || !seen.insert(deal).second) return;
  if (deal->has_student_loans) needs.stl = true;
  for (const pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
    if (cm_is_cds_pool(pip)) needs.extra = true;
    if (pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_pirmlp) needs.rml = true;
    scan(pip->pi_cmop, needs, seen);
  }
}

// Only an empty vector is sized and zeroed. One already made keeps its contents and its address,
// so a repeated allocation call does not clear old results.
void give(std::vector<double> &v) {
  if (v.empty()) v.assign(CMO_LOANCF_VECTSIZE, 0.0);
}

} // namespace

bool cm_is_cds_pool(const pool *pip) {
  constexpr int32_t kCdsType = 91, kCdsIndexType = 93;
  return pip->pi_agency == kCdsType || pip->pi_agency == kCdsIndexType;
}

void cm_alloc_loancf_vects_mbp(cmop deal, mb *, cmoenv *, int32_t free_flag, int32_t) {
  cmop top = cm_thread_get_matriarch_cmop(deal);
  // This is a reference to the top deal's own pointer, so a call from any child deal creates or
  // frees the one set the family shares.
  std::unique_ptr<cmo_loancf_vects> &kept = cm_collat_run(top).ovrd.loancf;
  if (free_flag) {
    kept.reset();
    // The shown pointer is dropped together with the vectors, so that it cannot outlast them.
    cm_collat_run(top).ovrd.loancf_shown = nullptr;
    return;
  }
  family_needs needs;
  std::unordered_set<cmop> seen;
  // The scan starts at the top deal, not at the calling one, so the needs of sibling deals count
  // too.
  scan(top, needs, seen);
  if (!kept) kept = std::make_unique<cmo_loancf_vects>();
  if (needs.extra) give(kept->extra);
  if (needs.rml)
    for (std::vector<double> &v : kept->rml) give(v);
  if (needs.stl)
    for (std::vector<double> &v : kept->stl) give(v);
  for (std::vector<double> &v : kept->cfadj) give(v);
  for (std::vector<double> &v : kept->addl) give(v);
}

// The caller borrows the pointer; the top deal keeps ownership, and a call with the free flag ends
// its validity.
cmo_loancf_vects *cm_loancf_vects(cmop deal) {
  if (!deal || deal->th.worker_parent || cm_thread_threads_active(deal)) return nullptr;
  return cm_collat_run(cm_thread_get_matriarch_cmop(deal)).ovrd.loancf.get();
}

// Sizes stay as they are, so groups never allocated remain empty. Where the lookup gives null, as
// in a threaded run, nothing is cleared. cm_project_pool_block calls this just before the loan
// calculator.
void cm_clear_loancf_vects(cmop deal) {
  cmo_loancf_vects *v = cm_loancf_vects(deal);
  if (!v) return;
  const auto empty = [](std::vector<double> &a) { std::fill(a.begin(), a.end(), 0.0); };
  empty(v->extra);
  std::for_each(v->rml.begin(), v->rml.end(), empty);
  std::for_each(v->stl.begin(), v->stl.end(), empty);
  std::for_each(v->cfadj.begin(), v->cfadj.end(), empty);
  std::for_each(v->addl.begin(), v->addl.end(), empty);
}
