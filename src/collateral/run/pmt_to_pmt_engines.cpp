// The pool engines of a deal paid period by period (see collateral/run/pmt_to_pmt_engines.h).
//
// They live in the deal copy's collateral-run record: a deal freed while in the mode takes them
// with it (the teardown releases them), and copies run on other threads each have their own.
#include "collateral/run/pmt_to_pmt_engines.h"

#include <map>
#include <memory>

#include "collateral/run/pmt_to_pmt_pool_engine.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

// A deal copy's engines, by pool. The blocks are the deal's: they go back through its
// allocation context.
struct cmo_pmt2pmt_engines {
  cmop deal;
  std::map<const pool *, cmo_pmt2pmt_engine> pools;
  ~cmo_pmt2pmt_engines() {
    for (auto &entry : pools) {
      cmo_mb_free_record(deal, &entry.second.block);
      cmo_mb_free_record(deal, &entry.second.full_run);
    }
  }
};

void cmo_pmt2pmt_engines_release::operator()(cmo_pmt2pmt_engines *engines) const {
  std::default_delete<cmo_pmt2pmt_engines>()(engines);
}

cmo_pmt2pmt_engine &cm_pmt2pmt_engine(cmop deal, const pool *pip, bool fresh) {
  auto &owner = cm_collat_run(deal).pmt2pmt_engines;
  if (!owner) owner.reset(std::make_unique<cmo_pmt2pmt_engines>(cmo_pmt2pmt_engines{deal, {}}).release());
  cmo_pmt2pmt_engine &e = owner->pools[pip];
  if (!fresh) return e;
  cmo_mb_free_record(deal, &e.block);
  cmo_mb_free_record(deal, &e.full_run);
  e.end_per = -1;
  e.prev_frac = 0.0;
  e.full_run_n = 0;
  mb *shape = cm_thread_threads_active(deal) ? cm_thread_get_pool_mbp(deal) : deal->pool_mbp;
  e.block = cm_cpymalloc_mbp(deal, nullptr, shape);
  return e;
}

void cm_release_pmt2pmt_engine(cmop deal, const pool *pip) {
  cmo_pmt2pmt_engines *owner = deal->collrun ? deal->collrun->pmt2pmt_engines.get() : nullptr;
  if (!owner) return;
  const auto it = owner->pools.find(pip);
  if (it == owner->pools.end()) return;
  cmo_mb_free_record(deal, &it->second.block);
  cmo_mb_free_record(deal, &it->second.full_run);
  owner->pools.erase(it);
}

void cm_release_pmt2pmt_engines(cmop deal) {
  if (deal->collrun) deal->collrun->pmt2pmt_engines.reset();
}
