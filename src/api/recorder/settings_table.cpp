// The table of recorded settings and the walk that records or stores them.
//
// Each entry reaches its field through a small accessor that yields the field's address, or null
// when a record on its path is absent; the value kind is checked against the field's type when
// the table is compiled. Pointers are recorded only as set or not, and stored back as null.
#include "api/recorder/settings_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <type_traits>

#include "api/recorder/played_vectors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal_alloc.h"

namespace {

// Value kinds of the entries.
enum : uint8_t { K_INT, K_LONG, K_DBL, K_TEXT, K_PTR, K_DV, K_IV, K_LV };

constexpr int kClosingSchedCaseShown = 11; // recorded as 10: a playing deal takes case 10
constexpr int kClosingSchedCaseRecorded = 10;

using field_fcn = void *(*)(OCMOMISC *, OCMO *);
using count_fcn = int32_t *(*)(OCMOMISC *, OCMO *);
using guard_fcn = bool (*)(OCMOMISC *, OCMO *);

struct entry {
  const char *path;
  uint8_t kind;
  uint8_t call;          // the section: the recorded call it belongs to
  field_fcn field;
  count_fcn count;       // vectors: the field holding their length
  guard_fcn guard;       // a further condition, or null
  bool count_untested;   // a vector written whatever its count
};

// The field's address, with its type checked against the entry's kind.
template <uint8_t K, typename T> constexpr void *typed(T *field) {
  if constexpr (K == K_INT) static_assert(std::is_same_v<T, int32_t>);
  if constexpr (K == K_LONG) static_assert(std::is_same_v<T, long>);
  if constexpr (K == K_DBL) static_assert(std::is_same_v<T, double>);
  if constexpr (K == K_TEXT) static_assert(std::is_same_v<T, char *>);
  if constexpr (K == K_PTR) static_assert(std::is_pointer_v<T> && sizeof(T) == sizeof(void *));
  if constexpr (K == K_DV) static_assert(std::is_same_v<T, double *>);
  if constexpr (K == K_IV) static_assert(std::is_same_v<T, int32_t *>);
  if constexpr (K == K_LV) static_assert(std::is_same_v<T, long *>);
  return field;
}

#define ISR_MISC(name, kind)                                                                  \
  {"ocmomiscp->ocmomisc_" #name, kind, 1,                                                     \
   [](OCMOMISC *s, OCMO *) -> void * { return s ? typed<kind>(&s->ocmomisc_##name) : nullptr; }, \
   nullptr, nullptr, false}
#define ISR_MISC_VECT(name, kind, n)                                                          \
  {"ocmomiscp->ocmomisc_" #name, kind, 1,                                                     \
   [](OCMOMISC *s, OCMO *) -> void * { return s ? typed<kind>(&s->ocmomisc_##name) : nullptr; }, \
   [](OCMOMISC *s, OCMO *) -> int32_t * { return s ? &s->ocmomisc_##n : nullptr; }, nullptr,   \
   false}
#define ISR_HANDLE(name, kind, section)                                                       \
  {"ocmop->ocmo_" #name, kind, section,                                                       \
   [](OCMOMISC *, OCMO *h) -> void * { return h ? typed<kind>(&h->ocmo_##name) : nullptr; },   \
   nullptr, nullptr, false}
#define ISR_HANDLE_VECT(name, kind, section, n)                                               \
  {"ocmop->ocmo_" #name, kind, section,                                                       \
   [](OCMOMISC *, OCMO *h) -> void * { return h ? typed<kind>(&h->ocmo_##name) : nullptr; },   \
   [](OCMOMISC *, OCMO *h) -> int32_t * { return h ? &h->ocmo_##n : nullptr; }, nullptr, false}
#define ISR_CLUSTER(name, kind)                                                               \
  {"ocmop->ocmo_clusterp->" #name, kind, 6,                                                   \
   [](OCMOMISC *, OCMO *h) -> void * {                                                        \
     return h && h->ocmo_clusterp ? typed<kind>(&h->ocmo_clusterp->name) : nullptr;           \
   },                                                                                         \
   nullptr, nullptr, false}
#define ISR_CLUSTER_VECT(name, kind, n)                                                       \
  {"ocmop->ocmo_clusterp->" #name, kind, 6,                                                   \
   [](OCMOMISC *, OCMO *h) -> void * {                                                        \
     return h && h->ocmo_clusterp ? typed<kind>(&h->ocmo_clusterp->name) : nullptr;           \
   },                                                                                         \
   [](OCMOMISC *, OCMO *h) -> int32_t * {                                                     \
     return h && h->ocmo_clusterp ? &h->ocmo_clusterp->n : nullptr;                           \
   },                                                                                         \
   nullptr, false}
#define ISR_FCAST(path_name, kind, access, n, guard, untested)                                \
  {"ocmop->ocmo_index_fcastp->" path_name, kind, 4,                                           \
   [](OCMOMISC *, OCMO *h) -> void * {                                                        \
     return h && h->ocmo_index_fcastp ? typed<kind>(&h->ocmo_index_fcastp->access) : nullptr; \
   },                                                                                         \
   n, guard, untested}

int32_t *fcast_nrates(OCMOMISC *, OCMO *h) {
  return h && h->ocmo_index_fcastp ? &h->ocmo_index_fcastp->inf_nindex_rates : nullptr;
}
bool fcast_method_set_with_dates(OCMOMISC *, OCMO *h) {
  const OCMO_INDEX_FCAST *f = h ? h->ocmo_index_fcastp : nullptr;
  return f && f->inf_index_fcast_method != 0 && f->inf_vindex_dates;
}
bool fcast_method_2(OCMOMISC *, OCMO *h) {
  return h && h->ocmo_index_fcastp && h->ocmo_index_fcastp->inf_index_fcast_method == 2;
}

const entry kTable[] = {
    // Section A: ocmo_deal, the settings record.
    ISR_MISC(use_duebill, K_INT),
    ISR_MISC(use_hist, K_INT),
    ISR_MISC(use_vindex0, K_INT),
    ISR_MISC(newdeal_idx, K_INT),
    ISR_MISC(hide_errmsgs, K_INT),
    ISR_MISC(nuservals, K_INT),
    ISR_MISC(uservals, K_PTR),
    ISR_MISC(cdi_user_fcn, K_PTR),
    ISR_MISC(clamp_floaters, K_INT),
    ISR_MISC(make_collat_tranche, K_INT),
    ISR_MISC(make_xrs_tranche, K_INT),
    ISR_MISC(closing_sched_case, K_INT),
    ISR_MISC(explode_pools, K_INT),
    ISR_MISC(settle_with_cdu_date, K_INT),
    ISR_MISC(seek_cdi_collat_assumption, K_INT),
    ISR_MISC(trading_accuracy_not_required, K_INT),
    ISR_MISC(accept_currency, K_INT),
    ISR_MISC(accept_extended_index_list, K_INT),
    ISR_MISC(override_max_cf_vectsize, K_INT),
    ISR_MISC(error_checking_level, K_INT),
    ISR_MISC(index_forecast_resolution, K_INT),
    ISR_MISC(idx_directory, K_TEXT),
    ISR_MISC(idx_filename, K_TEXT),
    ISR_MISC(read_whole_idx_file, K_INT),
    ISR_MISC(merge_into_cdi, K_TEXT),
    ISR_MISC(parse_progress_fcn, K_PTR),
    ISR_MISC(instruct_body_fcn, K_PTR),
    ISR_MISC(instruct_trblk_fcn, K_PTR),
    ISR_MISC(instruct_trblk_updt_fcn, K_PTR),
    ISR_MISC(instruct_sched_fcn, K_PTR),
    ISR_MISC(instruct_collat_fcn, K_PTR),
    ISR_MISC(instruct_index_fcn, K_PTR),
    ISR_MISC(instruct_latest_cdu_yymm, K_INT),
    ISR_MISC(instruct_out_fn, K_TEXT),
    ISR_MISC(outsrcp, K_PTR),
    ISR_MISC(use_outsrc, K_INT),
    ISR_MISC(user, K_PTR),
    ISR_MISC(deal_settle_date, K_INT),
    ISR_MISC(tranche_fdate, K_INT),
    ISR_MISC(cluster.cluster_ngrossrates, K_INT),
    ISR_MISC(cluster.cluster_nremterms, K_INT),
    ISR_MISC(cluster.cluster_nwalas, K_INT),
    ISR_MISC(cluster.cluster_nnetrates, K_INT),
    ISR_MISC_VECT(cluster.cluster_vgrossrates, K_DV, cluster.cluster_ngrossrates),
    ISR_MISC_VECT(cluster.cluster_vremterms, K_IV, cluster.cluster_nremterms),
    ISR_MISC(cluster.cluster_with_details, K_INT),
    ISR_MISC(cluster.cluster_arm_reset_detail, K_INT),
    ISR_MISC(cluster.cluster_pct_detail, K_INT),
    ISR_MISC(cluster.cluster_with_amort_sched, K_INT),
    ISR_MISC(cluster.cluster_draw, K_INT),
    ISR_MISC(cluster.cluster_prepaypenalty, K_INT),
    ISR_MISC(cluster.cluster_dont_separate_paiddown, K_INT),
    ISR_MISC(cluster.cluster_user_cftype_fcn, K_PTR),
    ISR_MISC(cluster.cluster_user_fcn, K_PTR),
    ISR_MISC(cluster.cluster_user_free_fcn, K_PTR),
    ISR_MISC(altercollat.altc_ignore_wala, K_INT),
    ISR_MISC(altercollat.altc_ignore_age, K_INT),
    ISR_MISC(altercollat.altc_ignore_curpmt, K_INT),
    ISR_MISC(altercollat.altc_wala_avg_clamp, K_INT),
    ISR_MISC(altercollat.altc_clear_arm_params, K_INT),
    ISR_MISC(altercollat.altc_include_prepaypenalty, K_INT),
    ISR_MISC(altercollat.altc_prepricing_reremic, K_INT),
    ISR_MISC(altercollat.altc_use_raw_opinfo, K_INT),
    ISR_MISC(altercollat.altc_ignore_real_collat, K_INT),
    ISR_MISC(altercollat.altc_loanattr_info, K_INT),
    ISR_MISC(altercollat.altc_tenantname_info, K_INT),
    ISR_MISC(altercollat.altc_reremic_info_from, K_INT),
    ISR_MISC(altercollat.altc_pnote_main_as_collat, K_INT),
    ISR_MISC(alteropt.alto_keep_underlying_pass_thru, K_INT),
    ISR_MISC(alteropt.alto_keep_duplicated_reremics, K_INT),
    ISR_MISC(alteropt.alto_keep_independent_groups, K_INT),
    ISR_MISC(alteropt.alto_dont_optimize_rules, K_INT),
    ISR_MISC(alteropt.alto_optimize_allpool_cfspeed, K_INT),
    ISR_MISC(alteropt.alto_explode_contribution_min, K_DBL),
    ISR_MISC(alteropt.alto_ignore_paiddown_collat, K_INT),
    ISR_MISC(alteropt.alto_ignore_descriptive_info, K_INT),
    ISR_MISC(alteropt.alto_use_mbspool_addl_files, K_INT),
    ISR_MISC(alteropt.alto_keep_valueless_abs_summary_infos, K_INT),
    ISR_MISC(alteropt.alto_optimize_loandata_access, K_INT),
    ISR_MISC(alteruse.altu_base_cdi_path, K_TEXT),
    ISR_MISC(alteruse.altu_base_cdu_path, K_TEXT),
    ISR_MISC(alteruse.altu_pars_topdeal_only, K_INT),
    ISR_MISC(alteruse.altu_single_tranche_only, K_TEXT),
    ISR_MISC(alteruse.altu_predefined_vars, K_TEXT),
    ISR_MISC(alteruse.altu_addl_required_loandata, K_TEXT),
    ISR_MISC(alteruse.altu_ignore_block_accum_shortfalls, K_INT),
    ISR_MISC(alteruse.altu_ppmdl_type, K_INT),
    ISR_MISC(alteruse.altu_ppmdl_ratetype, K_INT),
    ISR_MISC(alteruse.altu_ppmdl_finetune, K_PTR),
    ISR_MISC(alteruse.altu_ppmdl_dirpath, K_PTR),
    ISR_MISC(alteruse.altu_use_mbspool_cache, K_INT),
    ISR_MISC(alteruse.altu_mbspool_cache, K_PTR),
    ISR_MISC(alteruse.altu_extended_callable_flag, K_INT),
    ISR_MISC(alteruse.altu_run_taxable_cf, K_INT),
    ISR_MISC(alteruse.altu_indexdeps_all, K_INT),
    ISR_MISC(alteruse.altu_cda_use, K_INT),
    ISR_MISC(alteruse.altu_ignore_cdu_paydate_after, K_INT),
    ISR_MISC(alteruse.altu_accept_partial_cdu, K_INT),
    ISR_MISC(alteruse.altu_altfile_fcn, K_PTR),
    ISR_MISC(alteruse.altu_altfile_userp, K_PTR),
    ISR_MISC(alteruse.altu_errmsg_fcn, K_PTR),
    ISR_MISC(alteruse.altu_errmsg_userp, K_PTR),
    ISR_MISC(alteruse.altu_cross_deals_cachep, K_PTR),
    ISR_MISC(alteruse.altu_parse_control_fcn, K_PTR),
    ISR_MISC(alteruse.altu_parse_control_userp, K_PTR),
    ISR_MISC(alteruse.altu_override_asset_parse_fcn, K_PTR),
    ISR_MISC(alteruse.altu_override_asset_parse_userp, K_PTR),
    ISR_MISC(alteruse.altu_call_start_fcn, K_PTR),
    ISR_MISC(alteruse.altu_override_cdu_paths, K_PTR),
    ISR_MISC(alteruse.altu_addl_currency_files, K_PTR),
    ISR_MISC(alteruse.altu_limit_hist_lookback, K_INT),
    ISR_MISC(alteruse.altu_use_musip, K_INT),
    ISR_MISC(alteruse.altu_yldcrv_nodes, K_INT),
    ISR_MISC(alteruse.altu_cleanup_accuracy_required, K_INT),
    ISR_MISC(alteruse.altu_allow_child_cf_access, K_INT),
    ISR_MISC(alteruse.altu_latest_report_info, K_INT),
    ISR_MISC(alteruse.altu_loc_cache_ocmop, K_PTR),
    ISR_MISC(alteruse.altu_override_asset_accepted, K_INT),
    ISR_MISC(alteruse.altu_parallel_mode, K_INT),
    ISR_MISC(alteruse.altu_parallel_mode_partition_type, K_INT),
    ISR_MISC(alteruse.altu_v_max_threads[0], K_INT),
    ISR_MISC(alteruse.altu_max_n_addl_groups, K_INT),
    ISR_MISC(alteruse.altu_allow_access_known_cf_nmon, K_INT),
    // Section B: ocmo_cluster_pools, the handle's cluster settings.
    ISR_HANDLE(cluster_toplevel_only, K_INT, 6),
    ISR_CLUSTER(cluster_ngrossrates, K_INT),
    ISR_CLUSTER(cluster_nremterms, K_INT),
    ISR_CLUSTER(cluster_nwalas, K_INT),
    ISR_CLUSTER(cluster_nnetrates, K_INT),
    ISR_CLUSTER_VECT(cluster_vgrossrates, K_DV, cluster_ngrossrates),
    ISR_CLUSTER_VECT(cluster_vremterms, K_IV, cluster_nremterms),
    ISR_CLUSTER(cluster_with_details, K_INT),
    ISR_CLUSTER(cluster_arm_reset_detail, K_INT),
    ISR_CLUSTER(cluster_pct_detail, K_INT),
    ISR_CLUSTER(cluster_with_amort_sched, K_INT),
    ISR_CLUSTER(cluster_draw, K_INT),
    ISR_CLUSTER(cluster_prepaypenalty, K_INT),
    ISR_CLUSTER(cluster_dont_separate_paiddown, K_INT),
    ISR_CLUSTER(cluster_user_cftype_fcn, K_PTR),
    ISR_CLUSTER(cluster_user_fcn, K_PTR),
    ISR_CLUSTER(cluster_user_free_fcn, K_PTR),
    // Section D: ocmo_stats, the handle's statistics settings.
    ISR_HANDLE(ith_scenario, K_INT, 3),
    ISR_HANDLE(stats_pct_princ, K_DBL, 3),
    ISR_HANDLE(stats_pct_int, K_DBL, 3),
    ISR_HANDLE(stats_force_currencyp, K_PTR, 3),
    ISR_HANDLE(stats_force_daycount_method, K_INT, 3),
    ISR_HANDLE(stats_force_businessday_method, K_INT, 3),
    ISR_HANDLE(stats_force_business_center, K_INT, 3),
    ISR_HANDLE(calc_disc_margin, K_INT, 3),
    ISR_HANDLE(calc_disc_margin_index_subname, K_TEXT, 3),
    ISR_HANDLE(py_basis_use_bal, K_INT, 3),
    ISR_HANDLE(py_basis_use_original_face, K_INT, 3),
    ISR_HANDLE(yldcrv_spread_method, K_INT, 3),
    ISR_HANDLE(yldcrv_explicit, K_DBL, 3),
    ISR_HANDLE(yldcrv_n_nodes, K_INT, 3),
    ISR_HANDLE(stats_yld_freq, K_INT, 3),
    ISR_HANDLE_VECT(yldcrv_nodes, K_DV, 3, yldcrv_n_nodes),
    ISR_HANDLE_VECT(yldcrv_vals, K_DV, 3, yldcrv_n_nodes),
    ISR_HANDLE(stats_tax_rate, K_DBL, 3),
    ISR_HANDLE(stats_cf_cutoff, K_DBL, 3),
    ISR_HANDLE(stats_ignore_abpd_cfs, K_INT, 3),
    ISR_HANDLE(stats_access_known_cf_nmon, K_INT, 3),
    // Section E: ocmo_set_index_forecast, the handle's index forecast.
    ISR_FCAST("inf_index_fcast_method", K_INT, inf_index_fcast_method, nullptr, nullptr, false),
    ISR_FCAST("inf_nindex_rates", K_INT, inf_nindex_rates, nullptr, nullptr, false),
    ISR_FCAST("inf_vindex_rates", K_DV, inf_vindex_rates, fcast_nrates, nullptr, true),
    ISR_FCAST("inf_vindex_dates[1]", K_LONG, inf_vindex_dates[1], nullptr,
              fcast_method_set_with_dates, false),
    ISR_FCAST("inf_vindex_dates", K_LV, inf_vindex_dates, fcast_nrates, fcast_method_2, true),
    ISR_FCAST("inf_index_determ_date_method", K_INT, inf_index_determ_date_method, nullptr,
              fcast_method_2, false),
};

// Section F, the caller's index callback: the index asked for is matched before the callback
// runs; the discount-margin switch is what the callback leaves behind.
const entry kIndexName = ISR_HANDLE(index_current_subname, K_TEXT, 13);
const entry kDiscMargin = ISR_HANDLE(calc_disc_margin, K_INT, 13);

#undef ISR_MISC
#undef ISR_MISC_VECT
#undef ISR_HANDLE
#undef ISR_HANDLE_VECT
#undef ISR_CLUSTER
#undef ISR_CLUSTER_VECT
#undef ISR_FCAST

bool is_vector(uint8_t kind) { return kind == K_DV || kind == K_IV || kind == K_LV; }

// The field's address when its guards hold, else null; `n` receives a vector's length.
void *reach(const entry &e, OCMOMISC *s, OCMO *h, int32_t &n) {
  if (e.guard && !e.guard(s, h)) return nullptr;
  void *field = e.field(s, h);
  if (!field || !is_vector(e.kind)) return field;
  const int32_t *count = e.count(s, h);
  if (!count || (!e.count_untested && *count <= 0)) return nullptr;
  n = *count;
  return field;
}

void *pointer_at(void *field) {
  void *value;
  std::memcpy(&value, field, sizeof value);
  return value;
}

// True when the field holds no value: 0, 0.0 (a NaN counts as set), or no text, pointer or
// vector. Only the opening step leaves such fields out.
bool is_empty(const entry &e, void *field) {
  switch (e.kind) {
  case K_INT: return *static_cast<int32_t *>(field) == 0;
  case K_LONG: return *static_cast<long *>(field) == 0;
  case K_DBL: return *static_cast<double *>(field) == 0.0;
  default: return pointer_at(field) == nullptr;
  }
}

void record_entry(const entry &e, void *field, int32_t n, OCMO *h, int dest, isr_cmd_list *list) {
  switch (e.kind) {
  case K_INT: {
    int32_t value = *static_cast<int32_t *>(field);
    if (std::strcmp(e.path, "ocmomiscp->ocmomisc_closing_sched_case") == 0 &&
        value == kClosingSchedCaseShown)
      value = kClosingSchedCaseRecorded;
    isr_record_vect(h, dest, e.path, 0, 0, ISR_VECT_INT, nullptr, &value, nullptr, 1, list);
    break;
  }
  case K_LONG: { // written through the int path
    const int32_t value = static_cast<int32_t>(*static_cast<long *>(field));
    isr_record_vect(h, dest, e.path, 0, 0, ISR_VECT_INT, nullptr, &value, nullptr, 1, list);
    break;
  }
  case K_DBL:
    isr_record_vect(h, dest, e.path, 0, 0, ISR_VECT_DBL, static_cast<double *>(field), nullptr,
                    nullptr, 1, list);
    break;
  case K_TEXT: isr_record_str(h, dest, e.path, *static_cast<char **>(field), list); break;
  case K_PTR:
    isr_record_str(h, dest, e.path, pointer_at(field) ? ISR_NOPLAY_PTR : ISR_NULL_TEXT, list);
    break;
  case K_DV:
    isr_record_vect(h, dest, e.path, 0, 0, ISR_VECT_DBL, *static_cast<double **>(field), nullptr,
                    nullptr, n, list);
    break;
  case K_IV:
    isr_record_vect(h, dest, e.path, 0, 0, ISR_VECT_INT, nullptr, *static_cast<int32_t **>(field),
                    nullptr, n, list);
    break;
  case K_LV:
    isr_record_vect(h, dest, e.path, 0, 0, ISR_VECT_LONG, nullptr, nullptr,
                    *static_cast<long **>(field), n, list);
    break;
  }
}

// Replaces the vector in the field by the played text's values, in a vector of the owner's
// context (none for "NULL" or an empty text).
template <typename T>
void store_vector(cmop owner, void *field, const std::vector<T> &values) {
  T *&slot = *static_cast<T **>(field);
  cmo_release(owner, slot);
  if (values.empty()) return;
  slot = cmo_alloc_vector<T>(owner, static_cast<int64_t>(values.size()));
  if (slot) std::copy(values.begin(), values.end(), slot);
}

// Stores a played value by the entry's kind. What set mode stores in the handle comes from its
// deal's context; in the settings record, from the C heap.
void store_entry(const entry &e, void *field, char *value, OCMO *h) {
  cmop owner = std::strncmp(e.path, "ocmop->", 7) == 0 && h ? h->ocmo_cmop : nullptr;
  int32_t n = 0;
  switch (e.kind) {
  case K_INT: *static_cast<int32_t *>(field) = std::atoi(value); break;
  case K_LONG: *static_cast<long *>(field) = std::atol(value); break;
  case K_DBL: *static_cast<double *>(field) = std::atof(value); break;
  case K_TEXT: {
    char *&slot = *static_cast<char **>(field);
    cmo_release(owner, slot);
    if (value[0] == '\0' || std::strcmp(value, ISR_NULL_TEXT) == 0) break;
    for (char *c = value; *c; ++c)
      if (*c == '~') *c = '\n';
    slot = cmo_copy_text(owner, value);
    break;
  }
  case K_PTR: std::memset(field, 0, sizeof(void *)); break;
  case K_DV: store_vector(owner, field, isr_conv_string_to_vector(nullptr, value, &n)); break;
  case K_IV: store_vector(owner, field, isr_conv_string_to_int_vector(nullptr, value, &n)); break;
  case K_LV: store_vector(owner, field, isr_conv_string_to_longint_vector(nullptr, value, &n)); break;
  }
}

void record_section(int call, int dest, OCMOMISC *s, OCMO *h, isr_cmd_list *list) {
  if (call == ISR_CALL_INDEX_CALLBACK) {
    const entry &e = dest == ISR_DEST_MATCH || dest == ISR_DEST_LIST ? kIndexName : kDiscMargin;
    int32_t n = 0;
    if (void *field = reach(e, s, h, n)) record_entry(e, field, n, h, dest, list);
    return;
  }
  if (call == ISR_CALL_CASHFLOWS) {
    cm_not_supported(h->ocmo_cmop, "Recorded settings of", ocmo_isr_steps_namelist[call]);
    return;
  }
  for (const entry &e : kTable) {
    if (e.call != call) continue;
    int32_t n = 0;
    void *field = reach(e, s, h, n);
    if (!field || (call == ISR_CALL_DEAL && is_empty(e, field))) continue;
    record_entry(e, field, n, h, dest, list);
  }
}

void store_played(OCMOMISC *s, OCMO *h, char *value, const char *path) {
  auto store = [&](const entry &e) {
    int32_t n = 0;
    if (strcasecmp(e.path, path) != 0) return;
    if (void *field = reach(e, s, h, n)) store_entry(e, field, value, h);
  };
  for (const entry &e : kTable) store(e);
  store(kDiscMargin);
}

} // namespace

int isr_match_set(int mode, int dest, isr_play_ctx *, int call, OCMOMISC *settings, OCMO *handle,
                  char *value, const char *path, isr_cmd_list *list) {
  if (mode == ISR_MODE_RECORD)
    record_section(call, dest, settings, handle, list);
  else if (mode == ISR_MODE_SET && value && path)
    store_played(settings, handle, value, path);
  return 0;
}
