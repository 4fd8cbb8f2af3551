// Slot binding and the part-by-part update of a slot's environment copy.
#include "deal/threads/slot_binding.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/environment.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/currencies.h"
#include "deal/runstate/forex.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/assumption_holder.h"
#include "deal/threads/thread_access.h"
#include "expr/parseval.h"
#include "util/hash_table.h"

namespace {

constexpr int32_t kIndexStartSize = 30;
constexpr int32_t kStdTypeStartSize = 58;

// The parts the update knows, in the order it processes them, with the mutex of each.
struct part_row {
  int32_t part;
  int32_t mutex;
  void (*copy)(cmop deal, cmoenv *copy, cmoenv *source);
};

void copy_trtypes(cmop, cmoenv *copy, cmoenv *source) {
  if (source) {
    copy->valid_tranche_types = source->valid_tranche_types;
    copy->trtypes_loaded = source->trtypes_loaded;
    return;
  }
  copy->valid_tranche_types.clear();
  copy->trtypes_loaded = 0;
}

void copy_rate_curves(cmop, cmoenv *copy, cmoenv *source) {
  copy->ratecrvs = source ? source->ratecrvs : nullptr;
  copy->n_ratecrvs = source ? source->n_ratecrvs : 0;
  copy->ratecrvs_capacity = source ? source->ratecrvs_capacity : 0;
}

// The copy's table shares the shared table's entries; without a source it lets go of them, as it
// must before the copy is freed.
void copy_qwords(cmop, cmoenv *copy, cmoenv *source) {
  if (!copy->expr || (source && !source->expr)) return;
  parseval_copy_qwords(copy->expr, source ? source->expr : nullptr);
}

// The currency list is shared: records are only ever appended to it, and a copy sees the ones
// counted when it was refreshed.
void copy_currencies(cmop, cmoenv *copy, cmoenv *source) {
  copy->run.currencies = source ? source->run.currencies : nullptr;
  copy->run.n_currencies = source ? source->run.n_currencies : 0;
}

// The reference tables loaded once into the shared environment: a copy points at them.
void copy_assetinf(cmop, cmoenv *copy, cmoenv *source) {
  copy->assetinf = source ? source->assetinf : nullptr;
}

void copy_abssumid(cmop, cmoenv *copy, cmoenv *source) {
  copy->abssumid = source ? source->abssumid : nullptr;
}

void copy_footnotes(cmop, cmoenv *copy, cmoenv *source) {
  copy->footnotes = source ? source->footnotes : nullptr;
}

// The map legend is loaded once into the shared environment and never changed afterwards: a copy
// takes its own rows once, and lets them go with a shared table that is empty or gone.
void copy_maplegnd(cmop, cmoenv *copy, cmoenv *source) {
  if (!source || source->maplegnd_rows.empty()) {
    copy->maplegnd_rows.clear();
    return;
  }
  if (copy->maplegnd_rows.empty()) copy->maplegnd_rows = source->maplegnd_rows;
}

constexpr part_row kParts[] = {
    {CMOTH_PART_FOREX, CMOTH_MUTEX_CURRENCY, &cm_copy_cmoenv_forexp},
    {CMOTH_PART_CURRENCY, CMOTH_MUTEX_CURRENCY, &copy_currencies},
    {CMOTH_PART_INDEX_LIST, CMOTH_MUTEX_INDEX_LIST, &cm_copy_cmoenv_index},
    {CMOTH_PART_TRTYPES, CMOTH_MUTEX_TRTYPES, &copy_trtypes},
    {CMOTH_PART_RATE_CURVES, CMOTH_MUTEX_RATE_CURVES, &copy_rate_curves},
    {CMOTH_PART_STDTYPE_NAMES, CMOTH_MUTEX_STDTYPE_NAMES, &cm_copy_cmoenv_std_typename},
    {CMOTH_PART_ASSETINF, CMOTH_MUTEX_ASSETINF, &copy_assetinf},
    {CMOTH_PART_MAPLEGND, CMOTH_MUTEX_MAPLEGND, &copy_maplegnd},
    {CMOTH_PART_ABSSUMID, CMOTH_MUTEX_ABSSUMID, &copy_abssumid},
    {CMOTH_PART_FOOTNOTE, CMOTH_MUTEX_FOOTNOTE, &copy_footnotes},
    {CMOTH_PART_QWORDS, CMOTH_MUTEX_QWORDS, &copy_qwords},
};

const char *const kPartNames[] = {
    "",
    "business-day centres",
    "",
    "",
    "combined business-day calendars",
    "", "", "", "",
    "",
    "",
    "rating agencies",
    "",
    "",
    "footnotes",
};
constexpr int32_t kLastPart = 14;

// The part's mutex is held through a resource guard: freed when a copy raises an error, and a
// no-op for a thread that holds it already.
void copy_part(cmop deal, const part_row &row, cmoenv *copy, cmoenv *source, int locked) {
  if (locked || !source) {
    row.copy(deal, copy, source);
    return;
  }
  cmoth_resource_guard lock(deal, row.mutex);
  row.copy(deal, copy, source);
}

orvexsys_hash_table *index_hash(cmoenv *env) {
  return env->hash_tables ? env->hash_tables[CMO_ENV_INDEX_HASH_SLOT] : nullptr;
}

bool own_index_name(int32_t k) { return k >= CMO_FIRST_MISC_INDEX && k <= CMO_LAST_MISC_INDEX; }

// Adds the copy's name k to its hash unless the hash knows the name already.
void hash_index_name(cmop deal, cmoenv *copy, int32_t k) {
  orvexsys_hash_table *hash = index_hash(copy);
  const char *name = copy->env_vindex_names[k];
  if (!hash || !name) return;
  if (orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)), hash) >= 0) return;
  orvexsys_add_to_hash_table(hash, name, k, &deal->ctx);
}

// Takes name k from the hash when it is there under k, so that a replaced name is not found.
void unhash_index_name(cmop deal, cmoenv *copy, const char *name, int32_t k) {
  orvexsys_hash_table *hash = index_hash(copy);
  if (!hash || !name) return;
  if (orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)), hash) == k)
    orvexsys_delete_from_hash_table(hash, name, &deal->ctx);
}

void take_index_entry(cmop deal, cmoenv *copy, const cmoenv *source, int32_t k) {
  const char *name = source->env_vindex_names[k];
  if (own_index_name(k)) {
    unhash_index_name(deal, copy, index_list[k], k);
    copy->env_vindex_names[k] = name ? orvexsys_cpymalloc(name, &deal->ctx) : nullptr;
  } else {
    copy->env_vindex_names[k] = const_cast<char *>(name);
  }
  copy->env_vindex_defs[k] = source->env_vindex_defs ? source->env_vindex_defs[k] : nullptr;
  hash_index_name(deal, copy, k);
}

// Without a source the copy is being emptied before it is freed, and the shared texts its hash
// points at may be gone already: the hash is left alone, to go with the copy.
void drop_index_list(cmop deal, cmoenv *copy, bool source_alive) {
  if (copy->env_vindex_names)
    for (int32_t k = CMO_FIRST_MISC_INDEX; k <= CMO_LAST_MISC_INDEX && k <= copy->env_nindexes;
         ++k) {
      if (source_alive) unhash_index_name(deal, copy, copy->env_vindex_names[k], k);
      cmo_release(deal, copy->env_vindex_names[k]);
    }
  cmo_release(deal, copy->env_vindex_names);
  cmo_release(deal, copy->env_vindex_defs);
  copy->env_nindexes = 0;
}

// Names 22 to 24 can change in place in the shared list: the copy's own texts follow.
void follow_renamed_indexes(cmop deal, cmoenv *copy, const cmoenv *source) {
  if (copy->env_nindexes < CMO_LAST_MISC_INDEX || source->env_nindexes < CMO_LAST_MISC_INDEX)
    return;
  for (int32_t k = CMO_FIRST_MISC_INDEX; k <= CMO_LAST_MISC_INDEX; ++k) {
    const char *theirs = source->env_vindex_names[k];
    char *&mine = copy->env_vindex_names[k];
    if (theirs && mine && std::strcmp(theirs, mine) == 0) continue;
    unhash_index_name(deal, copy, mine, k);
    cmo_release(deal, mine);
    mine = theirs ? orvexsys_cpymalloc(theirs, &deal->ctx) : nullptr;
    copy->env_vindex_defs[k] = source->env_vindex_defs ? source->env_vindex_defs[k] : nullptr;
    hash_index_name(deal, copy, k);
  }
}

template <typename T>
T *grow(cmop deal, T *v, int32_t old_entries, int32_t new_entries, int32_t start) {
  return static_cast<T *>(orvexsys_extend_vect(v, old_entries, new_entries,
                                               static_cast<int32_t>(sizeof(*v)), start,
                                               &deal->ctx, nullptr));
}

} // namespace

// The copy's own square table points at the shared exchange-rate records, which it never frees.
void cm_copy_cmoenv_forexp(cmop deal, cmoenv *copy, cmoenv *source) {
  const forex_table *theirs = source ? source->run.forex : nullptr;
  const int32_t n = theirs ? theirs->dim : 0;
  forex_table *&mine = copy->run.forex;
  if (!mine && n == 0) return;
  if (!mine) mine = cmo_alloc_record<forex_table>(deal);
  if (mine->dim != n) {
    cm_free_forex_table(deal, mine, 0);
    mine->dim = 0;
    if (n > 0) {
      mine->rows = cmo_alloc_vector<forex_data **>(deal, n);
      for (int32_t i = 0; i < n; ++i) mine->rows[i] = cmo_alloc_vector<forex_data *>(deal, n);
      mine->dim = n;
    }
  }
  if (!theirs) {
    cmo_release(deal, mine);
    return;
  }
  mine->npairs = theirs->npairs;
  for (int32_t i = 0; i < n; ++i)
    std::memcpy(mine->rows[i], theirs->rows[i], sizeof(forex_data *) * static_cast<size_t>(n));
}

void cm_copy_cmoenv_index(cmop deal, cmoenv *copy, cmoenv *source) {
  if (!source || source->env_nindexes == 0 || !source->env_vindex_names) {
    drop_index_list(deal, copy, source != nullptr);
    return;
  }
  follow_renamed_indexes(deal, copy, source);
  if (source->env_nindexes <= copy->env_nindexes && copy->env_vindex_names) return;
  const int32_t first = copy->env_vindex_names ? copy->env_nindexes + 1 : 0;
  const int32_t old_entries = copy->env_vindex_names ? copy->env_nindexes + 2 : 0;
  const int32_t new_entries = source->env_nindexes + 2;
  char **names = grow(deal, copy->env_vindex_names, old_entries, new_entries, kIndexStartSize);
  if (!names) return;
  copy->env_vindex_names = names;
  indexidl **defs = grow(deal, copy->env_vindex_defs, old_entries, new_entries, kIndexStartSize);
  if (!defs) return;
  copy->env_vindex_defs = defs;
  // The count follows each entry, so that an error half-way leaves what the teardown expects.
  for (int32_t k = first; k <= source->env_nindexes; ++k) {
    take_index_entry(deal, copy, source, k);
    copy->env_nindexes = k;
  }
}

void cm_copy_cmoenv_std_typename(cmop deal, cmoenv *copy, cmoenv *source) {
  const int32_t theirs = source ? source->n_stdtype_names : 0;
  if (theirs == 0) {
    cmo_release(deal, copy->stdtype_names);
    copy->n_stdtype_names = 0;
    return;
  }
  if (theirs <= copy->n_stdtype_names) return;
  // One entry more than the names: the list is NULL-ended, as the shared one.
  const int32_t old_entries = copy->stdtype_names ? copy->n_stdtype_names + 1 : 0;
  char **names = grow(deal, copy->stdtype_names, old_entries, theirs + 1, kStdTypeStartSize);
  if (!names) return;
  copy->stdtype_names = names;
  for (int32_t t = copy->n_stdtype_names; t < theirs; ++t)
    copy->stdtype_names[t] = source->stdtype_names[t];
  copy->stdtype_names[theirs] = nullptr;
  copy->n_stdtype_names = theirs;
}

// A single part that the copies do not mirror yet is refused by name: the code that reads it
// still reads the shared environment itself.
void cm_thread_update_cmoth_env_cmoenv(cmop deal, cmoenv *copy, cmoenv *source, int32_t part,
                                       int locked) {
  if (!copy || copy == source) return;
  bool known = part == CMOTH_PART_ALL;
  for (const part_row &row : kParts) {
    if (part != CMOTH_PART_ALL && part != row.part) continue;
    known = true;
    copy_part(deal, row, copy, source, locked);
  }
  if (known) return;
  const char *name = part > 0 && part <= kLastPart ? kPartNames[part] : "an unknown part";
  cm_not_supported(deal, "Environment copy of", name);
}

void cm_thread_realloc_pool_mbp_etc(cmop deal) {
  cmoth_envp slot = deal->th.bound_slot;
  if (!slot) return;
  struct grown {
    mb *&mine;
    mb *theirs;
    int32_t type;
  } blocks[] = {{slot->pool_mbp, deal->pool_mbp, CMO_MB_POOL},
                {slot->util_mbp, deal->util_mbp, CMO_MB_UTIL},
                {slot->shifted_pool_mbp, deal->shifted_pool_mbp, CMO_MB_POOL}};
  for (grown &b : blocks)
    if (b.mine && b.theirs && b.mine->hd.mb_vectsize < b.theirs->hd.mb_vectsize)
      b.mine = cmomb_alloc_realloc(deal, b.mine, b.type, 0);
  cm_thread_free_v_stltsf_pool_mbps(deal, slot);
}

namespace {

// Gives the slot's block the additional vectors of the deal's pool block at the block's own
// capacity (raised to the deal's where that is larger).
void give_addlvects(cmop deal, mb *block) {
  const int32_t own = block->hd.mb_vectsize;
  const int32_t theirs = deal->pool_mbp ? deal->pool_mbp->hd.mb_vectsize : 0;
  deal->alloc_vect_len = own;
  deal->vect_len = std::max({deal->vect_len, own, theirs});
  cmomb_alloc_addlvects(deal, deal->pool_mbp, block, 1, 0, 0);
}

} // namespace

void cm_thread_realloc_addlvects_for_env_pool_mbp(cmop deal) {
  cmoth_envp slot = deal->th.bound_slot;
  if (!slot || !slot->pool_mbp) return;
  const int32_t vect_len = deal->vect_len;
  const int32_t alloc_vect_len = deal->alloc_vect_len;
  auto restore = [&] {
    deal->vect_len = vect_len;
    deal->alloc_vect_len = alloc_vect_len;
  };
  cm_with_error_frame(
      deal,
      [&] {
        give_addlvects(deal, slot->pool_mbp);
        if (slot->shifted_pool_mbp && slot->shifted_pool_mbp != slot->pool_mbp) {
          restore();
          give_addlvects(deal, slot->shifted_pool_mbp);
        }
        cm_thread_free_v_stltsf_pool_mbps(deal, slot);
      },
      restore);
  restore();
}

namespace {

std::atomic<cmoth_rebind_scenario_fcn> g_rebind_scenario{nullptr};

// The scenario settings that a rebound pool block would take over from the assumptions:
// balloon extensions, re-REMIC cash flows and draw rates.
bool needs_pool_scenario_info(const cfassum *cfa) {
  if (!cfa) return false;
  const cfa_balloonext &b = cfa->cfa_vballoon_extensions[0];
  return b.balloonext_nmonths >= 1 || b.balloonext_matured_nmonths >= 1 ||
         cfa->cfa_reremic_cfs_special != 0 || cfa->cfa_draw_n_rates >= 1;
}

// A top deal with a pool cash-flow callback shows the callback each pool's cash flows through
// the caller's loan cash-flow vectors, which a bound slot's pool block and environment copy would
// carry; that view of the vectors is not built.
void refuse_loancf_view(cmop own) {
  if (cm_collat_run(cm_thread_run_top_cmop(own)).ovrd.ipool_cf_fcn)
    cm_not_supported(own, "Loan cash-flow vectors of a bound slot's pool block",
                     "cm_alloc_loancf_vects_mbp");
}

} // namespace

void cm_thread_set_rebind_scenario_fcn(cmoth_rebind_scenario_fcn fcn) { g_rebind_scenario = fcn; }

void cm_thread_apply_pool_scenario(cmop deal, mb *block, const cfassum *cfa, const char *what) {
  if (const cmoth_rebind_scenario_fcn fcn = g_rebind_scenario)
    fcn(deal, block, cfa);
  else if (needs_pool_scenario_info(cfa))
    cm_not_supported(deal, what, "cmoi_set_misc_scenario_info_for_poolcf");
}

void cm_thread_rebind_pool_mbp_speeds(cmop deal, mb *block, const cfassum *cfa) {
  if (!block || !cfa) return;
  block->hd.mb_n_vprepay = cfa->cfa_n_speeds;
  if (!block->mb_owns_assumvects) {
    block->mb_vprepay = cfa->cfa_vspeeds;
    return;
  }
  if (!cfa->cfa_vspeeds) {
    cmo_release(deal, block->mb_vprepay);
    return;
  }
  // The block's own vector was sized for its capacity; the deal's may have grown since, and the
  // copy below is bounded by the deal's, so the vector grows first.
  const int32_t room = deal->vect_len + CMO_VECT_TAIL;
  const int32_t held = block->hd.mb_vectsize + CMO_VECT_TAIL;
  if (block->mb_vprepay && held < room) {
    block->mb_vprepay = static_cast<double *>(orvexsys_realloc(
        block->mb_vprepay, held * 8, room * 8, &deal->ctx, nullptr));
  }
  if (!block->mb_vprepay) block->mb_vprepay = cmo_alloc_vector<double>(deal, room);
  const int32_t n = std::min(cfa->cfa_n_speeds + 1, room);
  if (n > 0) std::memcpy(block->mb_vprepay, cfa->cfa_vspeeds, static_cast<size_t>(n) * 8);
}

void cm_thread_connect_cmoth_envp(cmop deal, cmoth_envp slot, int keep) {
  cmoth_ctrlp ctrl = deal->thctrl;
  auto *own = static_cast<cmop>(cmoth_key_get(ctrl->deal_key));
  if (!own) {
    own = deal;
    cmoth_key_set(ctrl->deal_key, deal);
  }
  own->th.bound_slot = slot;
  // Pool-worker copies share the deal's allocation context, which other threads read while
  // they allocate: the hooks are written only when they are not in place yet.
  if (own->ctx.hooks != &ctrl->hooks) own->ctx.hooks = &ctrl->hooks;
  if (slot->mode != ctrl->mode || !slot->errp) cm_thread_init_cmoth_envp(deal, ctrl, slot);
  slot->errp->call_depth = own->th.saved_call_depth;
  slot->errp->jmpbuf = own->th.saved_jmpbuf;
  cmoth_key_set(ctrl->slot_key, slot);
  slot->cfassum_holder = cm_thread_fill_cfassum_holder(own);
  if (!(keep == 1 && slot == own->th.last_bound_slot)) {
    cm_thread_update_cmoth_env_cmoenv(own, slot->envp, own->envp, CMOTH_PART_ALL, 0);
    cm_thread_realloc_pool_mbp_etc(own);
    if (own->run.cmo_has_addlvects) cm_thread_realloc_addlvects_for_env_pool_mbp(own);
  }
  // A thread back from a wait in a threaded cash-flow run: its pool block takes the scenario's
  // speeds.
  if (keep == 1 && ctrl->mode == CMOTH_MODE_CASHFLOW) {
    const cfassum *cfa = cm_active_cfassump(own);
    cm_thread_rebind_pool_mbp_speeds(own, slot->pool_mbp, cfa);
    cm_thread_apply_pool_scenario(own, slot->pool_mbp, cfa,
                                  "Scenario information of a rebound pool block");
  }
  refuse_loancf_view(own);
  own->th.last_bound_slot = slot;
}

cmop cm_thread_run_top_cmop(cmop deal) {
  return cm_thread_get_matriarch_cmop(deal->th.worker_parent ? deal->th.worker_parent : deal);
}

void cm_thread_carry_error_state(cmoerrp to, const cmoerr *from) {
  if (!to || !from || to == from) return;
  to->errchk_level = from->errchk_level;
  to->hide_errmsgs = from->hide_errmsgs;
  to->error_set = from->error_set;
  cm_msgbuf_set(to, from->msgbuf);
  to->errinfo = from->errinfo;
  if (from->errinfo.errmsg == from->msgbuf) to->errinfo.errmsg = to->msgbuf;
}

void cm_thread_disconnect_cmoth_envp(cmop deal, cmoth_envp slot) {
  cmoth_ctrlp ctrl = deal->thctrl;
  if (!ctrl) return;
  auto *own = static_cast<cmop>(cmoth_key_get(ctrl->deal_key));
  if (!own) own = deal;
  if (!slot) slot = own->th.bound_slot;
  if (slot && slot->errp) {
    own->th.saved_call_depth = slot->errp->call_depth;
    own->th.saved_jmpbuf = slot->errp->jmpbuf;
  }
  cmoth_key_set(ctrl->slot_key, nullptr);
  own->th.last_bound_slot = own->th.bound_slot;
  own->th.bound_slot = nullptr;
  if (slot) slot->cfassum_holder = nullptr;
}
