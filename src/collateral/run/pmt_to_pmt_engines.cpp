// The pool engines of a deal paid period by period (see collateral/run/pmt_to_pmt_engines.h).
//
// The deal record has no slot for them, so they are held here by deal; deals paid on several
// threads at once each have their own entry.
#include "collateral/run/pmt_to_pmt_engines.h"

#include <map>
#include <memory>
#include <mutex>

#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

// A deal copy's engines, by pool.
struct cmo_pmt2pmt_engines {
  cmop deal;
  std::map<const pool *, cmo_pmt2pmt_engine> pools;
  ~cmo_pmt2pmt_engines() {
    for (auto &entry : pools) cmo_mb_free_record(deal, &entry.second.block);
  }
};

void cmo_pmt2pmt_engines_release::operator()(cmo_pmt2pmt_engines *engines) const {
  std::default_delete<cmo_pmt2pmt_engines>()(engines);
}

namespace {

std::mutex g_lock;
std::map<const cmo *, std::unique_ptr<cmo_pmt2pmt_engines>> g_engines;

cmo_pmt2pmt_engines &engines_of(cmop deal) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto &slot = g_engines[deal];
  if (!slot) slot = std::make_unique<cmo_pmt2pmt_engines>(cmo_pmt2pmt_engines{deal, {}});
  return *slot;
}

} // namespace

cmo_pmt2pmt_engine &cm_pmt2pmt_engine(cmop deal, const pool *pip, bool fresh) {
  cmo_pmt2pmt_engine &e = engines_of(deal).pools[pip];
  if (!fresh) return e;
  cmo_mb_free_record(deal, &e.block);
  e.end_per = -1;
  mb *shape = cm_thread_threads_active(deal) ? cm_thread_get_pool_mbp(deal) : deal->pool_mbp;
  e.block = cm_cpymalloc_mbp(deal, nullptr, shape);
  return e;
}

void cm_release_pmt2pmt_engines(cmop deal) {
  std::unique_ptr<cmo_pmt2pmt_engines> gone;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_engines.find(deal);
    if (it == g_engines.end()) return;
    gone = std::move(it->second);
    g_engines.erase(it);
  }
}
