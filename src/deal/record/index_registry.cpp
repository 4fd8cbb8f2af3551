// The index registry of the environment and the deal's per-index records that follow it.
#include "deal/record/index_registry.h"

#include <cstring>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/snapshots.h"
#include "deal/threads/shared_env.h"
#include "deal/threads/thread_access.h"
#include "util/alloc.h"
#include "util/hash_table.h"

const char CMO_MSG_INDEX_LIMIT[] =
    "Can't add index name %s to INDEX_NAME_LIST - CMO_ABS_MAX_INDEX(%d) exceeded";

namespace {

constexpr const char *kDefinedKind = "DEFINED";
constexpr const char *kUnknownName = "UNKNOWN";
constexpr const char *kMiscPrefix = "MISC_";
// Start size of the registry's vectors and of the deal's record vector.
constexpr int32_t kVectorStartSize = 30;

bool is_misc_name(const char *name) {
  return name && std::strncmp(name, kMiscPrefix, std::strlen(kMiscPrefix)) == 0;
}

orvexsys_hash_table *name_hash(cmoenv *env) {
  return env->hash_tables ? env->hash_tables[CMO_ENV_INDEX_HASH_SLOT] : nullptr;
}

// Entries of the registry's vectors for a highest number n: n + 2, as they grow.
int32_t registry_entries(int32_t n) { return n + 2; }

template <typename T> T *grow(cmop deal, T *v, int32_t old_entries, int32_t new_entries) {
  return static_cast<T *>(orvexsys_extend_vect(v, old_entries, new_entries,
                                               static_cast<int32_t>(sizeof(*v)), kVectorStartSize,
                                               &deal->ctx, nullptr));
}

// The caller's definition marked extended, or a new DEFINED one. Made before anything of the
// registry changes, so that a failure here leaves the registry as it was.
indexidl *definition_for(cmop deal, const char *name, const char *name2, indexidl *def) {
  if (def) {
    def->idxdef_extended = 1;
    return def;
  }
  indexidl *made = cmo_alloc_record<indexidl>(deal);
  if (!made) return nullptr;
  made->name = orvexsys_cpymalloc(name, &deal->ctx);
  made->name2 = orvexsys_cpymalloc(name2 ? name2 : name, &deal->ctx);
  made->kind = orvexsys_cpymalloc(kDefinedKind, &deal->ctx);
  return made;
}

// The addition itself, on a shared (full) environment.
int32_t add_to_shared(cmoenv *env, cmop deal, const char *name, const char *name2,
                      indexidl *def) {
  if (env->env_nindexes >= CMO_ABS_MAX_INDEX - 1) {
    cm_errdief(deal, 0, CMO_MSG_INDEX_LIMIT, name, CMO_ABS_MAX_INDEX);
    return -1;
  }
  const int32_t n = env->env_nindexes + 1;
  indexidl *made = definition_for(deal, name, name2, def);
  const int32_t old_entries = registry_entries(env->env_nindexes);
  // A vector that cannot grow (an error trap took the allocation failure) stays as it was.
  char **names = grow(deal, env->env_vindex_names, old_entries, registry_entries(n));
  if (names) env->env_vindex_names = names;
  indexidl **defs = names ? grow(deal, env->env_vindex_defs, old_entries, registry_entries(n))
                          : nullptr;
  if (defs) env->env_vindex_defs = defs;
  if (!made || !defs) {
    cm_free_indexidlp(deal, &made);
    return -1;
  }
  env->env_vindex_names[n] = orvexsys_cpymalloc(name, &deal->ctx);
  env->env_vindex_defs[n] = made;
  env->env_nindexes = n;
  cmcpy_note_growth(deal);
  orvexsys_add_to_hash_table(name_hash(env), env->env_vindex_names[n], n, &deal->ctx);
  return n;
}

// Renames slot k of a shared environment.
void rename_slot(cmoenv *env, cmop deal, int32_t k, const char *new_name) {
  char *copy = orvexsys_cpymalloc(new_name, &deal->ctx);
  orvexsys_delete_from_hash_table(name_hash(env), env->env_vindex_names[k], &deal->ctx);
  cmo_release(deal, env->env_vindex_names[k]);
  env->env_vindex_names[k] = copy;
  orvexsys_add_to_hash_table(name_hash(env), copy, k, &deal->ctx);
}

int32_t misc_slot(const cmoenv *env, int32_t k) {
  const char *const *names = env->env_vindex_names;
  if (!names) return -1;
  if (k >= 0 && k <= env->env_nindexes && is_misc_name(names[k])) return k;
  for (int32_t i = CMO_FIRST_MISC_INDEX; i <= CMO_LAST_MISC_INDEX && i <= env->env_nindexes; ++i)
    if (is_misc_name(names[i])) return i;
  return -1;
}

void set_name(cmop deal, char *&field, const char *text) {
  char *copy = orvexsys_cpymalloc(text, &deal->ctx);
  cmo_release(deal, field);
  field = copy;
}

// The renaming of a spare slot on a shared (full) environment.
int32_t define_misc(cmoenv *env, cmop deal, int32_t k, const char *new_name) {
  const int32_t slot = misc_slot(env, k);
  if (slot >= 0) rename_slot(env, deal, slot, new_name);
  return slot;
}

} // namespace

int32_t cm_env_index_number(const cmoenv *env, const char *name) {
  if (!env || !env->env_vindex_names || !name) return -1;
  for (int32_t i = 0; i <= env->env_nindexes; ++i)
    if (env->env_vindex_names[i] && std::strcmp(env->env_vindex_names[i], name) == 0) return i;
  return -1;
}

// A worker's copy: the look-up and the addition on the shared list under the index-list mutex;
// the copy is refreshed from it either way.
int32_t cm_thread_add_index_to_env(cmoenv *copy, cmop deal, const char *name, const char *name2,
                                   indexidl *def) {
  return cm_thread_guarded(deal, copy, CMOTH_MUTEX_INDEX_LIST, CMOTH_PART_INDEX_LIST,
                           [&](cmoenv *shared) {
                             int32_t n = cm_env_index_number(shared, name);
                             if (n < 0) n = add_to_shared(shared, deal, name, name2, def);
                             else if (def) cm_free_indexidlp(deal, &def);
                             return n;
                           });
}

cmo_vindex_info *cm_make_cmip(cmop deal, const cmoenv *env, int32_t k) {
  auto *rec = cmo_alloc_record<cmo_vindex_info>(deal);
  if (!rec) return nullptr;
  const indexidl *def = env->env_vindex_defs ? env->env_vindex_defs[k] : nullptr;
  rec->cmi_name = orvexsys_cpymalloc(env->env_vindex_names[k], &deal->ctx);
  rec->cmi_name2 = orvexsys_cpymalloc(def && def->name2 ? def->name2 : rec->cmi_name, &deal->ctx);
  rec->cmi_init_value = CMO_NO_INIT_INDEX_VALUE;
  rec->builtin = k < CMO_N_STANDARD_INDEXES ? 1 : 0;
  rec->cmi_hist_expected = k < CMO_N_STANDARD_INDEXES ? 1 : 0;
  return rec;
}

// Each new record is stored in its slot as soon as it is made and the count follows it, so that
// a failure half-way leaves every record where the teardown finds it.
void cm_fill_deal_extended_index_info(cmop deal) {
  const cmoenv *env = cm_thread_shared_cmoenvp(nullptr, deal);
  if (!deal->cmo_accept_extended_index_list || !env || !env->env_vindex_names ||
      deal->cmo_nindex_info >= env->env_nindexes || !deal->vindex_info)
    return;
  const int32_t target = env->env_nindexes;
  cmo_vindex_info **grown = grow(deal, deal->vindex_info, deal->cmo_nindex_info + 2, target + 2);
  if (!grown) return;
  deal->vindex_info = grown;
  for (int32_t k = deal->cmo_nindex_info + 1; k <= target; ++k) {
    cmo_vindex_info *rec = cm_make_cmip(deal, env, k);
    if (!rec) return;
    deal->vindex_info[k] = rec;
    deal->cmo_nindex_info = k;
  }
}

cmo_vindex_info *cm_get_cmip(cmop deal, int32_t k) {
  if (k < 0 || k > deal->cmo_nindex_info) cm_fill_deal_extended_index_info(deal);
  if (k < 0 || k > deal->cmo_nindex_info || !deal->vindex_info || !deal->vindex_info[k]) {
    cm_index_errdieno(deal, k);
    return nullptr;
  }
  return deal->vindex_info[k];
}

int32_t cm_add_index_to_env_TS(cmoenv *env, cmop deal, const char *name, const char *name2,
                               indexidl *def) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  if (env->reduced) return cm_thread_add_index_to_env(env, deal, name, name2, def);
  return add_to_shared(env, deal, name, name2, def);
}

int32_t cm_add_new_extended_index(cmop deal, const char *name, const char *name2, indexidl *def) {
  const int32_t n = cm_add_index_to_env_TS(nullptr, deal, name, name2, def);
  if (!deal->cmo_accept_extended_index_list) {
    cmo_vindex_info *unknown = cm_get_cmip(deal, CMO_INDEX_UNKNOWN);
    if (!unknown) return CMO_INDEX_UNKNOWN;
    set_name(deal, unknown->cmi_name, kUnknownName);
    set_name(deal, unknown->cmi_name2, kUnknownName);
    return CMO_INDEX_UNKNOWN;
  }
  cm_fill_deal_extended_index_info(deal);
  return n;
}

void cm_inherit_unknown_initial_index(cmop deal, int32_t k) {
  cmo_vindex_info *rec = cm_get_cmip(deal, k);
  if (!rec) return;
  rec->cmi_inherit_requested = 1;
  if (deal->parent || rec->cmi_init_value != CMO_NO_INIT_INDEX_VALUE) return;
  const cmo_vindex_info *unknown = cm_get_cmip(deal, CMO_INDEX_UNKNOWN);
  if (!unknown || unknown->cmi_init_value == CMO_NO_INIT_INDEX_VALUE) return;
  rec->cmi_init_value = unknown->cmi_init_value;
  rec->cmi_init_given = 1;
}

// A name the shared list has already is returned without a definition; a definition that found
// a slot extends the deal's per-index information before the mutex is freed.
int32_t cm_thread_index_define_with_misc(cmoenv *copy, cmop deal, int32_t k, const char *new_name) {
  bool defined = false;
  return cm_thread_guarded(
      deal, copy, CMOTH_MUTEX_INDEX_LIST, CMOTH_PART_INDEX_LIST,
      [&](cmoenv *shared) {
        const int32_t found = cm_env_index_number(shared, new_name);
        if (found >= 0) return found;
        defined = true;
        return define_misc(shared, deal, k, new_name);
      },
      [&](int32_t n) { return !defined || n >= 0; },
      [&](int32_t n) {
        if (defined && n >= 0) cm_fill_deal_extended_index_info(deal);
      });
}

int32_t cm_index_define_with_misc(cmoenv *env, cmop deal, int32_t k, const char *new_name) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  if (env->reduced) return cm_thread_index_define_with_misc(env, deal, k, new_name);
  return define_misc(env, deal, k, new_name);
}

double cmoi_tax_index_val(cmop deal, int32_t index) {
  const cmo_vindex_info *rec = cm_get_cmip(deal, index);
  return rec ? rec->cmi_tax_value : 0.0;
}

const char *cm_env_index_name(cmop deal, int32_t k) {
  const cmoenv *env = cm_vectors_envp(deal);
  return env && env->env_vindex_names && k >= 0 && k <= env->env_nindexes &&
                 env->env_vindex_names[k]
             ? env->env_vindex_names[k]
             : "";
}

bool cm_index_referenced(const cmo_vindex_info *rec) { return rec && rec->use.cmi_used != 0; }
