// Building and releasing the deal environment and its extended environment.
#include "deal/record/environment.h"

#include <cstring>

#include "deal/items/abssum_ids.h"
#include "deal/items/area_tables.h"
#include "deal/items/asset_info_table.h"
#include "deal/items/footnotes.h"
#include "deal/items/index_table.h"
#include "deal/items/pool_keyword_table.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/errdie.h"
#include "deal/input/input_files.h"
#include "deal/threads/thread_access.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"

const char *const index_list[] = {
    "LIBOR_1MO",       "LIBOR_3MO", "LIBOR_6MO", "LIBOR_1YR", "CMT_3MO",  "CMT_1YR",
    "CMT_5YR",         "CMT_7YR",   "CMT_10YR",  "COFI_11",   "PRIME",    "CMT_3YR",
    "CMT_2YR",         "CMT_6MO",   "YEN",       "CMT_30YR",  "CONTRACT", "COF",
    "CD_6MO",          "MONEY_MKT", "LIBOR_2YR_SWAP", "LIBOR_10YR_SWAP", "MISC_1", "MISC_2",
    "MISC_3",          "UNKNOWN",   nullptr,
};

namespace {

// The keyword lists of the other slots belong to the parsers that match against them; until a
// parser publishes its list, its slot hashes this empty one.
const char *const kNoNamesYet[] = {nullptr};

constexpr const char *kIndexKindStandard = "S";
constexpr const char *kIndexKindDefined = "DEFINED";
constexpr const char *kIndexKindUnknown = "UNKNOWN";
constexpr int32_t kStandardIndexStartDate = 19800101;
constexpr int32_t kFirstDefinedIndex = 22;
constexpr int32_t kUnknownIndex = 25;
constexpr int32_t kStdTypeCapacity = 58;
constexpr int32_t kIdxColumns = 10;
constexpr double kRateBase = 100.0;
constexpr const char *kBuiltinExprText = "1";

const char *index_kind(int32_t i) {
  if (i < kFirstDefinedIndex) return kIndexKindStandard;
  return i < kUnknownIndex ? kIndexKindDefined : kIndexKindUnknown;
}

// The extended environment, borrowed from the caller's cross-deal cache
// when there is one. A cache taken over from an earlier environment has its cached files marked
// for a re-check.
void attach_xenv(cmop deal, const OCMOMISC *settings, cmoenv *env) {
  void **cache = settings && !deal->thctrl ? settings->ocmomisc_alteruse.altu_cross_deals_cachep
                                           : nullptr;
  if (!cache) {
    env->xenvp = cmo_alloc_record<xenv>(deal);
    return;
  }
  if (!*cache) {
    xenv *fresh = cmo_alloc_record<xenv>(deal);
    if (fresh) fresh->is_cache = 1;
    *cache = fresh;
  }
  auto *x = static_cast<xenv *>(*cache);
  env->xenvp = x;
  env->uses_cross_deals_cache = 1;
  if (!x) return;
  for (int32_t i = 0; i < x->n_idx_files; ++i)
    if (x->v_idx_files[i]) x->v_idx_files[i]->recheck = 1;
  for (int32_t i = 0; i < x->n_idl_dpps; ++i)
    if (x->v_idl_dpps[i]) x->v_idl_dpps[i]->recheck = 1;
}

void make_builtin_expr(cmop deal, cmoenv *env) {
  char msg[EXPR_MSG_MAX + 1] = {};
  int32_t errpos = 0;
  env->expr = pars_expr_full(kBuiltinExprText, nullptr, nullptr, msg, &errpos, kBuiltinExprText,
                             nullptr, &deal->ctx);
  if (!env->expr) cm_errdie(deal, 0, nullptr, msg, "", "");
  parseval_set_sysp(env->expr, deal, &deal->ctx);
  expr_set_info(env->expr, -1.0, nullptr, cm_expr_errdie);
  expr_set_qword_options(env->expr, 1);
}

// The record is stored in its slot before its parts are made, so that a failure while making
// them leaves it where the teardown finds it.
void make_index_record(cmop deal, indexidl *&slot, int32_t i) {
  indexidl *rec = slot = cmo_alloc_record<indexidl>(deal);
  rec->name = orvexsys_cpymalloc(index_list[i], &deal->ctx);
  rec->name2 = orvexsys_cpymalloc(index_list[i], &deal->ctx);
  rec->kind = orvexsys_cpymalloc(index_kind(i), &deal->ctx);
  rec->start_date = i < CMO_N_STANDARD_INDEXES ? kStandardIndexStartDate : 0;
}

void build_full(cmop deal, cmoenv *env) {
  env->env_nindexes = CMO_N_BUILTIN_INDEXES - 1;
  env->env_vindex_names = cmo_alloc_vector<char *>(deal, CMO_ENV_INDEX_CAPACITY);
  env->env_vindex_defs = cmo_alloc_vector<indexidl *>(deal, CMO_ENV_INDEX_CAPACITY);
  for (int32_t i = 0; i <= env->env_nindexes; ++i) {
    env->env_vindex_names[i] = orvexsys_cpymalloc(index_list[i], &deal->ctx);
    make_index_record(deal, env->env_vindex_defs[i], i);
  }
  for (int32_t i = 0; i < kIdxColumns; ++i) env->idxfile_colmap[i] = i;
  env->n_idxfile_colmap = kIdxColumns;
  env->ratecrvs = cmo_alloc_vector<ratecrv *>(deal, CMO_ENV_RATECRV_SLOTS);
  env->ratecrvs_capacity = CMO_ENV_RATECRV_SLOTS;
  env->n_ratecrvs = 0;
  env->stdtype_names = cmo_alloc_vector<char *>(deal, kStdTypeCapacity);
  env->n_stdtype_names = 0;
  for (int32_t slot = 0; slot < CMO_ENV_N_HASHABLE_LISTS; ++slot)
    orvexsys_make_hash_table(cmo_hashable_lists[slot], 0, cmo_hash_table_bits[slot], &deal->ctx,
                             &env->hash_tables[slot]);
  cm_init_fget_chrs(deal, &env->rdenv.fget_chrs);
}

void build(cmop deal, cmoenv *env, int reduced) {
  env->rate_base = kRateBase;
  make_builtin_expr(deal, env);
  env->hash_tables = cmo_alloc_vector<orvexsys_hash_table *>(deal, CMO_ENV_N_HASH_TABLES);
  env->reduced = reduced ? 1 : 0;
  if (reduced)
    orvexsys_make_hash_table(index_list, 0, cmo_hash_table_bits[CMO_ENV_INDEX_HASH_SLOT],
                             &deal->ctx, &env->hash_tables[CMO_ENV_INDEX_HASH_SLOT]);
  else
    build_full(deal, env);
  env->short_text[0] = '\0';
  env->idxfile_marker = -1;
  env->workbuf = cmo_alloc_vector<char>(deal, CMO_ENV_WORKBUF_SIZE);
}

void free_string_vector(cmop deal, char **&v, int32_t count) {
  if (!v) return;
  for (int32_t i = 0; i < count; ++i) cmo_release(deal, v[i]);
  cmo_release(deal, v);
}

} // namespace

// The expression language names the failed expression, whose host argument is its deal, except
// when an evaluation is asked for no expression at all: then it passes its host argument (the
// deal) itself, with the NULL-expression message. Taking that deal for an expression would read
// in front of the deal record.
void cm_expr_errdie(void *where, const char *message) {
  const bool no_expression = message && std::strcmp(message, MSG_NULL_EXPR) == 0;
  auto *deal = static_cast<cmop>(no_expression ? where
                                               : parseval_ufcn_sysp(static_cast<exprp>(where)));
  cm_errdie(deal, 0, nullptr, message, "", "");
}

const char *const *const cmo_hashable_lists[CMO_ENV_N_HASHABLE_LISTS + 1] = {
    pi_addl_list, // 0 pi_addl_list
    kNoNamesYet, // 1 loanattr_list
    kNoNamesYet, // 2 old_rectypes_list
    kNoNamesYet, // 3 old_sym_list
    kNoNamesYet, // 4 old_fcn_list
    kNoNamesYet, // 5 index2_list
    index_list,  // 6 index_list
    kNoNamesYet, // 7 ocmoagency_name_mbs
    kNoNamesYet, // 8 cm_student_loan_list
    nullptr,
};

// The error frame covers the extended environment too: an allocation failure there would
// otherwise leave the environment record behind.
cmoenv *cmo_alloc_cmoenvp(cmop deal, const OCMOMISC *settings, int reduced) {
  cmoenv *env = cmo_alloc_record<cmoenv>(deal);
  if (!env) return nullptr;
  cm_with_error_frame(
      deal,
      [&] {
        attach_xenv(deal, settings, env);
        build(deal, env, reduced);
      },
      [&] { cmo_free_cmoenvp(deal, env); });
  return env;
}

void cm_free_indexidlp(cmop deal, indexidl **slot) {
  if (!slot || !*slot) return;
  cmo_release(deal, (*slot)->name);
  cmo_release(deal, (*slot)->name2);
  cmo_release(deal, (*slot)->kind);
  cmo_release(deal, (*slot)->curcode);
  cmo_release(deal, (*slot)->estimate);
  cmo_release(deal, (*slot)->variant);
  cmo_release(deal, *slot);
}

void cmo_free_idxfile(cmop deal, cmo_idxfile **slot) {
  if (!slot || !*slot) return;
  cmo_idxfile *f = *slot;
  cmo_release(deal, f->buf);
  cmo_release(deal, f->fname);
  cmo_release(deal, f->fn);
  free_string_vector(deal, f->names, f->n_names);
  cmo_release(deal, *slot);
}

void cmo_free_idldpp(cmop deal, cmo_idldpp **slot) {
  if (!slot || !*slot) return;
  dp_close_datapipe(&(*slot)->dp);
  cmo_release(deal, (*slot)->buf);
  cmo_release(deal, (*slot)->fn);
  cmo_release(deal, *slot);
}

void cmo_free_xenv_v_idx_files(cmop deal, xenv *x) {
  if (!x) return;
  if (x->v_idx_files)
    for (int32_t i = 0; i < x->n_idx_files; ++i) cmo_free_idxfile(deal, &x->v_idx_files[i]);
  cmo_release(deal, x->v_idx_files);
  x->n_idx_files = 0;
}

void cmo_free_xenv_v_idl_dpps(cmop deal, xenv *x) {
  if (!x) return;
  if (x->v_idl_dpps)
    for (int32_t i = 0; i < x->n_idl_dpps; ++i) cmo_free_idldpp(deal, &x->v_idl_dpps[i]);
  cmo_release(deal, x->v_idl_dpps);
  x->n_idl_dpps = 0;
}

void cmo_free_xenvp(cmop deal, xenv **slot) {
  if (!slot || !*slot) return;
  cmo_free_xenv_v_idx_files(deal, *slot);
  cmo_free_xenv_v_idl_dpps(deal, *slot);
  cmo_release(deal, (*slot)->buf1);
  cmo_release(deal, (*slot)->buf2);
  cmo_release(deal, *slot);
}

// The order follows the environment's build; the reader's and the conventions' parts and the
// pool-support result list go with the record's destructor at the end.
void cmo_free_cmoenvp(cmop deal, cmoenv *env) {
  if (!env) return;
  free_expr_unlink(env->expr);
  env->expr = nullptr;
  if (env->env_vindex_defs)
    for (int32_t i = 0; i <= env->env_nindexes; ++i) cm_free_indexidlp(deal, &env->env_vindex_defs[i]);
  if (env->env_vindex_names) free_string_vector(deal, env->env_vindex_names, env->env_nindexes + 1);
  cmo_release(deal, env->env_vindex_defs);
  if (env->ratecrvs)
    for (int32_t i = 0; i < env->n_ratecrvs; ++i) cmo_free_ratecrvp(deal, &env->ratecrvs[i]);
  cmo_release(deal, env->ratecrvs);
  env->n_ratecrvs = 0;
  free_string_vector(deal, env->stdtype_names, env->n_stdtype_names);
  cmo_free_v_abssumid_idl(deal, env);
  cmo_free_footnote_idl(deal, env);
  cmo_free_area_tables(deal, env);
  cmo_free_assetinf_idl(deal, env);
  cmo_free_indexes_idl(deal, env->indexes_idl);
  Orvexsys_free_hash_table(&env->pip_unique_id_hash, &deal->ctx);
  free_string_vector(deal, env->pip_unique_ids, env->n_pip_unique_ids);
  env->n_pip_unique_ids = 0;
  if (env->hash_tables) {
    for (int32_t i = 0; i < CMO_ENV_N_HASH_TABLES; ++i)
      Orvexsys_free_hash_table(&env->hash_tables[i], &deal->ctx);
    cmo_release(deal, env->hash_tables);
  }
  cmo_release(deal, env->workbuf);
  if (!env->uses_cross_deals_cache) cmo_free_xenvp(deal, &env->xenvp);
  env->xenvp = nullptr;
  cmo_free_record(deal, env);
}
