// The table of recorded settings and the walk that records or stores them.
//
// Each entry reaches its field through a small accessor that yields the field's address, or null
// when a record on its path is absent; the value kind is checked against the field's type when
// the table is compiled. Pointers are recorded only as set or not, and stored back as null.
#include "api/recorder/settings_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <type_traits>

#include "api/recorder/played_vectors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "api/recorder/play_context.h"
#include "deal/items/student_loan_work.h"
#include "deal/record/deal_alloc.h"
#include "util/alloc.h"

namespace {

// Value kinds of the entries.
enum : uint8_t { K_INT, K_LONG, K_DBL, K_TEXT, K_PTR, K_DV, K_IV, K_LV };

constexpr int kClosingSchedCaseShown = 11; // recorded as 10: a playing deal takes case 10
constexpr int kClosingSchedCaseRecorded = 10;

using field_fcn = void *(*)(OCMOMISC *, OCMO *);
using count_fcn = int32_t *(*)(OCMOMISC *, OCMO *);
using guard_fcn = bool (*)(OCMOMISC *, OCMO *);

// One recorded setting. Recording and playing share the entry: the path is written as the keyword
// and later compared with the played keyword, and the same accessor finds the field in both
// directions. Adding a setting therefore takes one line in kTable, at a place that suits the order
// of the records.
struct entry {
  // Besides being the keyword, the path's prefix "ocmop->" tells target_of which allocation
  // context owns stored blocks. Changing a path makes existing recordings miss the entry.
  const char *path;
  uint8_t kind;
  // Holds the ISR_CALL_ numbers: 1 for the deal, 2 cash flows, 3 statistics, 4 index forecast, 6
  // clustering and 13 the index callback. Only recording looks at it; storing goes by the path
  // alone.
  uint8_t call;          // the section: the recorded call it belongs to
  // Null in kRateMod and in the walk entry, so neither may be passed to reach, which calls it
  // untested.
  field_fcn field;
  // Yields the address of the count and not its value, so the length is read from the record at
  // the moment of use. Every vector entry in kTable needs one, as reach calls it without a test.
  count_fcn count;       // vectors: the field holding their length
  // Tested before the field is touched, both when recording and when storing.
  guard_fcn guard;       // a further condition, or null
  // With it set, a count of 0 or less no longer stops the entry in reach. The forecast vectors use
  // it: with a count of 0 their element 0 is still written.
  bool count_untested;   // a vector written whatever its count
  // The forecast vectors set it as well. A count of 3 then writes elements 0 to 3, four values in
  // all, so the array in the record must hold one element more than its count says.
  bool plus_one = false; // a cash-flow-assumption vector: count + 1 values (entry 0 unused)
  bool walk = false;     // stands for the entries of each additional rate modification
};

// The field's address, with its type checked against the entry's kind.
template <uint8_t K, typename T> constexpr void *typed(T *field) {
  // Each assertion is checked just for its own kind, so a table line whose kind does not fit its
  // field fails to compile. This matters because store_entry writes through a cast pointer: a
  // double stored through a K_DBL entry that led to an int32_t would overwrite its neighbour.
  if constexpr (K == K_INT) static_assert(std::is_same_v<T, int32_t>);
  if constexpr (K == K_LONG) static_assert(std::is_same_v<T, long>);
  if constexpr (K == K_DBL) static_assert(std::is_same_v<T, double>);
  if constexpr (K == K_TEXT) static_assert(std::is_same_v<T, char *>);
  if constexpr (K == K_PTR) static_assert(std::is_pointer_v<T> && sizeof(T) == sizeof(void *));
  if constexpr (K == K_DV) static_assert(std::is_same_v<T, double *>);
  if constexpr (K == K_IV) static_assert(std::is_same_v<T, int32_t *>);
  if constexpr (K == K_LV) static_assert(std::is_same_v<T, long *>);
  // From here on the address is untyped, and the entry's kind is what tells the readers and
  // writers how to treat it.
  return field;
}

// The keyword is spelled from the macro argument and may be a path of members:
// cluster.cluster_draw gives "ocmomiscp->ocmomisc_cluster.cluster_draw". The accessor has no
// captures, so it converts to the plain function pointer the entry holds. An absent settings
// record yields null and the entry is passed over.
#define ISR_MISC(name, kind)                                                                  \
  {"ocmomiscp->ocmomisc_" #name, kind, 1,                                                     \
   [](OCMOMISC *s, OCMO *) -> void * { return s ? typed<kind>(&s->ocmomisc_##name) : nullptr; }, \
   nullptr, nullptr, false}
// The count named here also needs its own ISR_MISC line, placed before the vector. Storing a
// vector does not set its count, and reach turns a vector away while its count is still 0.
#define ISR_MISC_VECT(name, kind, n)                                                          \
  {"ocmomiscp->ocmomisc_" #name, kind, 1,                                                     \
   [](OCMOMISC *s, OCMO *) -> void * { return s ? typed<kind>(&s->ocmomisc_##name) : nullptr; }, \
   [](OCMOMISC *s, OCMO *) -> int32_t * { return s ? &s->ocmomisc_##n : nullptr; }, nullptr,   \
   false}
// The section is an argument here because the handle carries settings for several calls;
// ith_scenario, for one, is listed under both 2 and 3.
#define ISR_HANDLE(name, kind, section)                                                       \
  {"ocmop->ocmo_" #name, kind, section,                                                       \
   [](OCMOMISC *, OCMO *h) -> void * { return h ? typed<kind>(&h->ocmo_##name) : nullptr; },   \
   nullptr, nullptr, false}
// Written with exactly count values, unlike the cash-flow-assumption vectors, which add one.
#define ISR_HANDLE_VECT(name, kind, section, n)                                               \
  {"ocmop->ocmo_" #name, kind, section,                                                       \
   [](OCMOMISC *, OCMO *h) -> void * { return h ? typed<kind>(&h->ocmo_##name) : nullptr; },   \
   [](OCMOMISC *, OCMO *h) -> int32_t * { return h ? &h->ocmo_##n : nullptr; }, nullptr, false}
// The handle's cluster settings hang off a pointer. While that record is absent the accessor
// yields null, so nothing is written for it, and a played line for it stores nothing.
#define ISR_CLUSTER(name, kind)                                                               \
  {"ocmop->ocmo_clusterp->" #name, kind, 6,                                                   \
   [](OCMOMISC *, OCMO *h) -> void * {                                                        \
     return h && h->ocmo_clusterp ? typed<kind>(&h->ocmo_clusterp->name) : nullptr;           \
   },                                                                                         \
   nullptr, nullptr, false}
// The count is reached through the same pointer as the vector, so both accessors test it
// separately.
#define ISR_CLUSTER_VECT(name, kind, n)                                                       \
  {"ocmop->ocmo_clusterp->" #name, kind, 6,                                                   \
   [](OCMOMISC *, OCMO *h) -> void * {                                                        \
     return h && h->ocmo_clusterp ? typed<kind>(&h->ocmo_clusterp->name) : nullptr;           \
   },                                                                                         \
   [](OCMOMISC *, OCMO *h) -> int32_t * {                                                     \
     return h && h->ocmo_clusterp ? &h->ocmo_clusterp->n : nullptr;                           \
   },                                                                                         \
   nullptr, false}
// Path and access are separate arguments so that the keyword can be given as a literal. The count
// accessor and the guard are passed in whole, since the forecast entries share a few named
// functions instead of each having its own.
#define ISR_FCAST_ANY(path_name, kind, access, n, guard, untested, plus)                     \
  {"ocmop->ocmo_index_fcastp->" path_name, kind, 4,                                           \
   [](OCMOMISC *, OCMO *h) -> void * {                                                        \
     return h && h->ocmo_index_fcastp ? typed<kind>(&h->ocmo_index_fcastp->access) : nullptr; \
   },                                                                                         \
   n, guard, untested, plus}
// For single values, and for an element of a vector recorded alone, where no count applies.
#define ISR_FCAST(path_name, kind, access, n, guard, untested)                                \
  ISR_FCAST_ANY(path_name, kind, access, n, guard, untested, false)
// The forecast's rate and date vectors run from element 0 to element inf_nindex_rates, so they
// are written with count + 1 values: element n would be lost otherwise, and a played forecast
// would hold one value fewer than the index look-up reads.
#define ISR_FCAST_VECT(path_name, kind, access, n, guard)                                     \
  ISR_FCAST_ANY(path_name, kind, access, n, guard, true, true)

// Section C reaches the cash-flow assumptions by an access expression that may differ from the
// recorded path (the embedded forbearance record, the pointer tables), so path and access are
// given apart; a vector names the count field that gives its length.
#define ISR_CFA_AT(path_name, kind, access)                                                   \
  {"ocmop->ocmo_cfassum." path_name, kind, 2,                                                 \
   [](OCMOMISC *, OCMO *h) -> void * { return h ? typed<kind>(&h->ocmo_cfassum.access) : nullptr; }, \
   nullptr, nullptr, false}
// The name is turned into text at this level, before it is passed on, so an index such as
// OCMOCFADJ_ADDL_LOSS appears in the keyword as spelled here and not as a number.
#define ISR_CFA(name, kind) ISR_CFA_AT(#name, kind, name)
// The closing "false, true" means that the count is tested and one more value is written. A count
// of 0 writes no vector record, while a count of 2 writes elements 0, 1 and 2.
#define ISR_CFA_VECT_AT(path_name, kind, access, n)                                           \
  {"ocmop->ocmo_cfassum." path_name, kind, 2,                                                 \
   [](OCMOMISC *, OCMO *h) -> void * { return h ? typed<kind>(&h->ocmo_cfassum.access) : nullptr; }, \
   [](OCMOMISC *, OCMO *h) -> int32_t * { return h ? &h->ocmo_cfassum.n : nullptr; }, nullptr,  \
   false, true}
// Path and access are the same expression here; where they differ, as for the embedded forbearance
// record, the _AT form is used directly.
#define ISR_CFA_VECT(name, kind, n) ISR_CFA_VECT_AT(#name, kind, name, n)
// An element of the additional forbearance table, present or not.
#define ISR_FORB(type, field, kind)                                                           \
  {"ocmop->ocmo_cfassum.cfa_v_addl_forb_recovp[" #type "]->" #field, kind, 2,                 \
   [](OCMOMISC *, OCMO *h) -> void * {                                                        \
     cfaforb_recov_rec *r = forb_element(h, type);                                            \
     return r ? typed<kind>(&r->field) : nullptr;                                             \
   },                                                                                         \
   nullptr, nullptr, false}
// Both accessors go through forb_element, so an absent table or element drops the vector together
// with its count line instead of following a null pointer.
#define ISR_FORB_VECT(type)                                                                   \
  {"ocmop->ocmo_cfassum.cfa_v_addl_forb_recovp[" #type "]->cfaforb_recov_vfrac", K_DV, 2,     \
   [](OCMOMISC *, OCMO *h) -> void * {                                                        \
     cfaforb_recov_rec *r = forb_element(h, type);                                            \
     return r ? typed<K_DV>(&r->cfaforb_recov_vfrac) : nullptr;                               \
   },                                                                                         \
   [](OCMOMISC *, OCMO *h) -> int32_t * {                                                     \
     cfaforb_recov_rec *r = forb_element(h, type);                                            \
     return r ? &r->cfaforb_recov_nfrac : nullptr;                                            \
   },                                                                                         \
   nullptr, false, true}
// An element of the student-loan status transfers, present or not.
#define ISR_TSF(status, field, kind)                                                          \
  {"ocmop->ocmo_cfassum.cfa_stlp->cfastl_tsfp[" #status "]->" #field, kind, 2,                \
   [](OCMOMISC *, OCMO *h) -> void * {                                                        \
     cfa_stltsf *r = tsf_element(h, status);                                                  \
     return r ? typed<kind>(&r->field) : nullptr;                                             \
   },                                                                                         \
   nullptr, nullptr, false}
// The count is an argument because one transfer element holds two vectors of separate lengths,
// cfastltsf_vfrac and cfastltsf_vpayfrac.
#define ISR_TSF_VECT(status, field, n)                                                        \
  {"ocmop->ocmo_cfassum.cfa_stlp->cfastl_tsfp[" #status "]->" #field, K_DV, 2,                \
   [](OCMOMISC *, OCMO *h) -> void * {                                                        \
     cfa_stltsf *r = tsf_element(h, status);                                                  \
     return r ? typed<K_DV>(&r->field) : nullptr;                                             \
   },                                                                                         \
   [](OCMOMISC *, OCMO *h) -> int32_t * {                                                     \
     cfa_stltsf *r = tsf_element(h, status);                                                  \
     return r ? &r->n : nullptr;                                                              \
   },                                                                                         \
   nullptr, false, true}
// Indexes of the additional forbearance table and of the delinquency buckets.
enum : int {
  // These names are also part of the recorded keywords, because the macros spell their argument
  // into the path. Renaming one changes the text that recordings are matched by, and changing a
  // value moves the access to another element.
  OCMOFORBRECOV_TYPE_MATURED = 0,
  OCMOFORBRECOV_TYPE_PREPAID = 1,
  OCMOFORBRECOV_TYPE_DEFAULTED = 2,
};
// Indexes into cfa_vdelinqmon_rates, whose three vectors all take their length from
// cfa_n_delinq_rates. As above, the names are spelled into the keywords.
enum : int { OCMODELINQ_1MON = 0, OCMODELINQ_2MON = 1, OCMODELINQ_3MON = 2 };

// Null at any stage, be it the handle, the table or the element, means there is no field. A table
// that is present is read at indexes 0 to 2 without a length check, so it must have those three
// slots.
cfaforb_recov_rec *forb_element(OCMO *h, int type) {
  cfaforb_recov_rec **table = h ? h->ocmo_cfassum.cfa_v_addl_forb_recovp : nullptr;
  return table ? table[type] : nullptr;
}
// The same for the transfers: the student-loan record may be absent, and so may an element in it.
cfa_stltsf *tsf_element(OCMO *h, int status) {
  cfa_stl *stl = h ? h->ocmo_cfassum.cfa_stlp : nullptr;
  return stl ? stl->cfastl_tsfp[status] : nullptr;
}
// Only a vector the handle already holds is replaced, and only with a recovery lag.
bool partliq_held(OCMOMISC *, OCMO *h) {
  // The guard looks at the handle's state at the time of the line. In a playback the recovery lag
  // must therefore have been stored by an earlier line, which the table order ensures for
  // recordings made from it.
  return h && h->ocmo_cfassum.cfa_loss_recov_lag > 0 && h->ocmo_cfassum.cfa_loss_vpartliq_frac;
}
// Tests the same pointers as the accessor it is paired with, so the entry is skipped for a handle
// without a waterfall report.
bool waterfall_report_present(OCMOMISC *, OCMO *h) { return h && h->ocmo_waterfall_report; }

// The entries of each additional rate modification, reached through the element the walk
// stands at (rate_mod_field).
const entry kRateMod[] = {
    {"ocmop->ocmo_cfassum.cfa_v_addl_ratemodp[ith_element]->cfaratemod_applyto", K_INT, 2,
     nullptr, nullptr, nullptr, false, false, false},
    {"ocmop->ocmo_cfassum.cfa_v_addl_ratemodp[ith_element]->cfaratemod_method", K_INT, 2,
     nullptr, nullptr, nullptr, false, false, false},
    {"ocmop->ocmo_cfassum.cfa_v_addl_ratemodp[ith_element]->cfaratemod_ratebasis", K_INT, 2,
     nullptr, nullptr, nullptr, false, false, false},
    {"ocmop->ocmo_cfassum.cfa_v_addl_ratemodp[ith_element]->cfaratemod_nrate", K_INT, 2,
     nullptr, nullptr, nullptr, false, false, false},
    {"ocmop->ocmo_cfassum.cfa_v_addl_ratemodp[ith_element]->cfaratemod_vrate", K_DV, 2, nullptr,
     nullptr, nullptr, false, true, false},
};

// The field of the i-th entry of kRateMod in one rate modification; `n` receives the vector's
// count.
void *rate_mod_field(cfaratemod_rec *r, size_t i, int32_t &n) {
  // The case numbers are positions in kRateMod. Reordering or inserting entries there must be
  // mirrored here, or a value would be written through the wrong kind, and no type check covers
  // this pairing.
  switch (i) {
  case 0: return &r->cfaratemod_applyto;
  case 1: return &r->cfaratemod_method;
  case 2: return &r->cfaratemod_ratebasis;
  case 3: return &r->cfaratemod_nrate;
  // The vector does not go through reach, so the test for a positive count is made here. With a
  // count of 2, n becomes 2 and the entry's plus_one makes three values. On playback the
  // cfaratemod_nrate line has to come first, as it does in kRateMod.
  default: n = r->cfaratemod_nrate; return n > 0 ? &r->cfaratemod_vrate : nullptr;
  }
}

// Shared by the rate vector and the date vector, which therefore have the same length.
int32_t *fcast_nrates(OCMOMISC *, OCMO *h) {
  return h && h->ocmo_index_fcastp ? &h->ocmo_index_fcastp->inf_nindex_rates : nullptr;
}
// Besides choosing when the date is recorded, this keeps the accessor for inf_vindex_dates[1] from
// indexing a null vector. The accessor itself tests just the handle and the forecast record, so
// the guard has to run first.
bool fcast_method_set_with_dates(OCMOMISC *, OCMO *h) {
  const OCMO_INDEX_FCAST *f = h ? h->ocmo_index_fcastp : nullptr;
  return f && f->inf_index_fcast_method != 0 && f->inf_vindex_dates;
}
// Under method 2 the whole date vector is written in addition to its element 1, followed by the
// determination-date method. Under other methods those two entries are skipped in both directions.
bool fcast_method_2(OCMOMISC *, OCMO *h) {
  return h && h->ocmo_index_fcastp && h->ocmo_index_fcastp->inf_index_fcast_method == 2;
}

// Records come out in the order of this table, so the order is part of the file's meaning. Each
// vector stands after its count, because a vector whose count is still 0 is turned away on
// playback. A path may stand in two sections, like ocmo_ith_scenario; a played line then stores
// the same value through both entries.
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
    // Section C: ocmo_cashflows, the handle's run settings and cash-flow assumptions.
    ISR_HANDLE(n_scenarios, K_INT, 2),
    ISR_HANDLE(ith_scenario, K_INT, 2),
    ISR_HANDLE(return_if_error, K_INT, 2),
    ISR_HANDLE(do_optredeems[OCMO_OPTRTYPE_OPTIONAL], K_INT, 2),
    ISR_HANDLE(do_optredeems[OCMO_OPTRTYPE_MANDATORY], K_INT, 2),
    ISR_HANDLE(do_optsink, K_INT, 2),
    ISR_HANDLE(ignore_index_capflrs, K_INT, 2),
    ISR_HANDLE(ignore_capflrs, K_INT, 2),
    ISR_HANDLE(ignore_credits, K_INT, 2),
    ISR_HANDLE(exclude_assets_from_collat_cfs, K_INT, 2),
    ISR_HANDLE(ignore_credsupp_fully_insured, K_INT, 2),
    ISR_HANDLE(credsupp_exclude_defeased, K_INT, 2),
    ISR_HANDLE(credsupp_use_group_directed, K_INT, 2),
    ISR_HANDLE(credsupp_show_negative_values, K_INT, 2),
    ISR_HANDLE(cashflows_force_conv2pmt, K_INT, 2),
    ISR_HANDLE(cashflows_force_daycount_method, K_INT, 2),
    ISR_HANDLE(cashflows_force_businessday_method, K_INT, 2),
    ISR_HANDLE(disallow_cleanup, K_INT, 2),
    ISR_HANDLE(override_pool_cf_fcn, K_PTR, 2),
    ISR_HANDLE(override_asset_cf_fcn, K_PTR, 2),
    ISR_HANDLE(override_asset_cf_userp, K_PTR, 2),
    ISR_HANDLE(optredeem_fcn, K_PTR, 2),
    ISR_HANDLE(info_1period_fcn, K_PTR, 2),
    ISR_HANDLE(info_1period_flag, K_INT, 2),
    ISR_HANDLE(forex_fcn, K_PTR, 2),
    ISR_HANDLE(replace_buy_collat_fcn, K_PTR, 2),
    ISR_HANDLE(buy_collat_max_remterm, K_INT, 2),
    ISR_HANDLE(buy_collat_end_date, K_INT, 2),
    ISR_HANDLE(retain_scenarios, K_INT, 2),
    ISR_HANDLE(select_ocmot_vect_default, K_INT, 2),
    ISR_HANDLE(latest_mb_date, K_LONG, 2),
    ISR_HANDLE(n_cashflow_reinv_rates, K_INT, 2),
    ISR_HANDLE_VECT(vcashflow_reinv_rates, K_DV, 2, n_cashflow_reinv_rates),
    ISR_HANDLE(prefund_loan_prep, K_INT, 2),
    ISR_HANDLE(prefund_loan_def, K_INT, 2),
    ISR_HANDLE(prefund_loan_payint, K_INT, 2),
    ISR_HANDLE(use_reremic_prev_cf_run_results, K_INT, 2),
    ISR_HANDLE(opinfo_govern_loancf_fcn, K_PTR, 2),
    ISR_HANDLE(loan_progress_fcn, K_PTR, 2),
    ISR_HANDLE(balloonext_nmonths_max, K_INT, 2),
    ISR_HANDLE(force_use_duebill, K_INT, 2),
    ISR_HANDLE(ppmdl_infop, K_PTR, 2),
    ISR_HANDLE(pmt_to_pmt_mode, K_INT, 2),
    ISR_CFA(cfa_speed_type, K_INT),
    ISR_CFA(cfa_n_speeds, K_INT),
    ISR_CFA_VECT(cfa_vspeeds, K_DV, cfa_n_speeds),
    ISR_CFA(cfa_loss_type, K_INT),
    ISR_CFA(cfa_loss_n_defaults, K_INT),
    ISR_CFA_VECT(cfa_loss_vdefaults, K_DV, cfa_loss_n_defaults),
    ISR_CFA_VECT(cfa_loss_vdeftypes, K_IV, cfa_loss_n_defaults),
    ISR_CFA(cfa_loss_severity_method, K_INT),
    ISR_CFA(cfa_loss_n_severity, K_INT),
    ISR_CFA_VECT(cfa_loss_vseverity, K_DV, cfa_loss_n_severity),
    ISR_CFA(cfa_loss_severity_forb_method, K_INT),
    ISR_CFA_AT("cfa_forb_recov_nfrac", K_INT, cfa_forb_recov.cfaforb_recov_nfrac),
    ISR_CFA_VECT_AT("cfa_forb_recov_vfrac", K_DV, cfa_forb_recov.cfaforb_recov_vfrac,
                    cfa_forb_recov.cfaforb_recov_nfrac),
    ISR_FORB(OCMOFORBRECOV_TYPE_MATURED, cfaforb_recov_nfrac, K_INT),
    ISR_FORB_VECT(OCMOFORBRECOV_TYPE_MATURED),
    ISR_FORB(OCMOFORBRECOV_TYPE_PREPAID, cfaforb_recov_nfrac, K_INT),
    ISR_FORB_VECT(OCMOFORBRECOV_TYPE_PREPAID),
    ISR_FORB(OCMOFORBRECOV_TYPE_DEFAULTED, cfaforb_recov_nfrac, K_INT),
    ISR_FORB_VECT(OCMOFORBRECOV_TYPE_DEFAULTED),
    ISR_CFA(cfa_loss_n_intseverity, K_INT),
    ISR_CFA_VECT(cfa_loss_vintseverity, K_DV, cfa_loss_n_intseverity),
    ISR_TSF(CFASSUM_STL_TSF_STATUS_DEFERRAL, cfastltsf_nfrac, K_INT),
    ISR_TSF_VECT(CFASSUM_STL_TSF_STATUS_DEFERRAL, cfastltsf_vfrac, cfastltsf_nfrac),
    ISR_TSF(CFASSUM_STL_TSF_STATUS_DEFERRAL, cfastltsf_npayfrac, K_INT),
    ISR_TSF_VECT(CFASSUM_STL_TSF_STATUS_DEFERRAL, cfastltsf_vpayfrac, cfastltsf_npayfrac),
    ISR_TSF(CFASSUM_STL_TSF_STATUS_DEFERRAL, cfastltsf_max_remterm, K_INT),
    ISR_TSF(CFASSUM_STL_TSF_STATUS_FORBEARANCE, cfastltsf_nfrac, K_INT),
    ISR_TSF_VECT(CFASSUM_STL_TSF_STATUS_FORBEARANCE, cfastltsf_vfrac, cfastltsf_nfrac),
    ISR_TSF(CFASSUM_STL_TSF_STATUS_FORBEARANCE, cfastltsf_npayfrac, K_INT),
    ISR_TSF_VECT(CFASSUM_STL_TSF_STATUS_FORBEARANCE, cfastltsf_vpayfrac, cfastltsf_npayfrac),
    ISR_TSF(CFASSUM_STL_TSF_STATUS_FORBEARANCE, cfastltsf_max_remterm, K_INT),
    ISR_TSF(CFASSUM_STL_TSF_STATUS_IBR, cfastltsf_nfrac, K_INT),
    ISR_TSF_VECT(CFASSUM_STL_TSF_STATUS_IBR, cfastltsf_vfrac, cfastltsf_nfrac),
    ISR_TSF(CFASSUM_STL_TSF_STATUS_IBR, cfastltsf_npayfrac, K_INT),
    ISR_TSF_VECT(CFASSUM_STL_TSF_STATUS_IBR, cfastltsf_vpayfrac, cfastltsf_npayfrac),
    ISR_TSF(CFASSUM_STL_TSF_STATUS_IBR, cfastltsf_max_remterm, K_INT),
    ISR_CFA(cfa_spserv_balance_basis, K_INT),
    ISR_CFA(cfa_spserv_collect_nfrac, K_INT),
    ISR_CFA_VECT(cfa_spserv_collect_vfrac, K_DV, cfa_spserv_collect_nfrac),
    ISR_CFA(cfa_loss_recov_lag, K_INT),
    ISR_CFA_VECT(cfa_loss_vinit_defaults, K_DV, cfa_loss_recov_lag),
    ISR_CFA_VECT(cfa_loss_vinit_severity, K_DV, cfa_loss_recov_lag),
    ISR_CFA(cfa_loss_n_recov_lags, K_INT),
    ISR_CFA_VECT(cfa_loss_vrecov_lags, K_IV, cfa_loss_n_recov_lags),
    ISR_CFA(cfa_total_repayment_rate, K_INT),
    ISR_CFA(cfa_total_repayment_cap_defaults_frac, K_DBL),
    ISR_CFA(cfa_loss_servicer_advances, K_INT),
    ISR_CFA(cfa_loss_servicer_advance_p_frac, K_DBL),
    ISR_CFA(cfa_loss_servicer_advance_i_frac, K_DBL),
    ISR_CFA(cfa_loss_unsched_pay_dd, K_INT),
    ISR_CFA(cfa_loss_balloon_special, K_INT),
    ISR_CFA(cfa_loss_matur_special, K_INT),
    ISR_CFA(cfa_cure_non_performing, K_INT),
    ISR_CFA(cfa_cure_non_performing_haircut_frac, K_DBL),
    ISR_CFA(cfa_ppc_curve_use, K_INT),
    ISR_CFA(cfa_cash_reduce_nfrac, K_INT),
    ISR_CFA_VECT(cfa_cash_reduce_vfrac, K_DV, cfa_cash_reduce_nfrac),
    ISR_CFA(cfa_int_reduce_nrate, K_INT),
    ISR_CFA_VECT(cfa_int_reduce_vrate, K_DV, cfa_int_reduce_nrate),
    ISR_CFA(cfa_v_cfadj[OCMOCFADJ_ADDL_LOSS].cfadj_nfrac, K_INT),
    ISR_CFA(cfa_v_cfadj[OCMOCFADJ_ADDL_LOSS].cfadj_basis, K_INT),
    ISR_CFA_VECT(cfa_v_cfadj[OCMOCFADJ_ADDL_LOSS].cfadj_vfrac, K_DV, cfa_v_cfadj[OCMOCFADJ_ADDL_LOSS].cfadj_nfrac),
    ISR_CFA(cfa_v_cfadj[OCMOCFADJ_ADDL_MISCINT].cfadj_nfrac, K_INT),
    ISR_CFA(cfa_v_cfadj[OCMOCFADJ_ADDL_MISCINT].cfadj_basis, K_INT),
    ISR_CFA_VECT(cfa_v_cfadj[OCMOCFADJ_ADDL_MISCINT].cfadj_vfrac, K_DV, cfa_v_cfadj[OCMOCFADJ_ADDL_MISCINT].cfadj_nfrac),
    ISR_CFA(cfa_v_cfadj[OCMOCFADJ_ADDL_PRINC].cfadj_nfrac, K_INT),
    ISR_CFA(cfa_v_cfadj[OCMOCFADJ_ADDL_PRINC].cfadj_basis, K_INT),
    ISR_CFA_VECT(cfa_v_cfadj[OCMOCFADJ_ADDL_PRINC].cfadj_vfrac, K_DV, cfa_v_cfadj[OCMOCFADJ_ADDL_PRINC].cfadj_nfrac),
    ISR_CFA(cfa_v_cfadj[OCMOCFADJ_ADDL_FORB].cfadj_nfrac, K_INT),
    ISR_CFA(cfa_v_cfadj[OCMOCFADJ_ADDL_FORB].cfadj_basis, K_INT),
    ISR_CFA_VECT(cfa_v_cfadj[OCMOCFADJ_ADDL_FORB].cfadj_vfrac, K_DV, cfa_v_cfadj[OCMOCFADJ_ADDL_FORB].cfadj_nfrac),
    ISR_CFA(cfa_v_cfadj[OCMOCFADJ_ADDL_ADVANCE].cfadj_nfrac, K_INT),
    ISR_CFA(cfa_v_cfadj[OCMOCFADJ_ADDL_ADVANCE].cfadj_basis, K_INT),
    ISR_CFA_VECT(cfa_v_cfadj[OCMOCFADJ_ADDL_ADVANCE].cfadj_vfrac, K_DV, cfa_v_cfadj[OCMOCFADJ_ADDL_ADVANCE].cfadj_nfrac),
    ISR_CFA(cfa_v_cfadj[OCMOCFADJ_ADDL_INTLOSS].cfadj_nfrac, K_INT),
    ISR_CFA(cfa_v_cfadj[OCMOCFADJ_ADDL_INTLOSS].cfadj_basis, K_INT),
    ISR_CFA_VECT(cfa_v_cfadj[OCMOCFADJ_ADDL_INTLOSS].cfadj_vfrac, K_DV, cfa_v_cfadj[OCMOCFADJ_ADDL_INTLOSS].cfadj_nfrac),
    ISR_CFA(cfa_force_loan_amort, K_INT),
    ISR_CFA(cfa_ratemod.cfaratemod_applyto, K_INT),
    ISR_CFA(cfa_ratemod.cfaratemod_method, K_INT),
    ISR_CFA(cfa_ratemod.cfaratemod_ratebasis, K_INT),
    ISR_CFA(cfa_ratemod.cfaratemod_nrate, K_INT),
    ISR_CFA_VECT(cfa_ratemod.cfaratemod_vrate, K_DV, cfa_ratemod.cfaratemod_nrate),
    {"", K_INT, 2, nullptr, nullptr, nullptr, false, false, true}, // the kRateMod walk
    ISR_CFA(cfa_reremic_cfs_special, K_INT),
    ISR_CFA(cfa_apply_contracted_balloon_extensions, K_INT),
    ISR_CFA(cfa_draw_type, K_INT),
    ISR_CFA(cfa_draw_n_rates, K_INT),
    ISR_CFA_VECT(cfa_draw_vrates, K_DV, cfa_draw_n_rates),
    ISR_CFA(cfa_draw_basis, K_INT),
    ISR_CFA(cfa_include_prepaypenalty, K_INT),
    ISR_CFA(cfa_allow_monthly_prepay, K_INT),
    ISR_CFA(cfa_allow_monthly_default, K_INT),
    ISR_CFA(cfa_prepay_method, K_INT),
    ISR_CFA(cfa_revprp_method, K_INT),
    ISR_CFA(cfa_loss_severity_method, K_INT),
    ISR_CFA(cfa_loss_n_delayrec_frac, K_INT),
    ISR_CFA_VECT(cfa_loss_vdelayrec_frac, K_DV, cfa_loss_n_delayrec_frac),
    {"ocmop->ocmo_cfassum.cfa_loss_vpartliq_frac", K_DV, 2,
     [](OCMOMISC *, OCMO *h) -> void * {
       // Written out by hand because the vector macro leaves the guard null. The length comes from
       // cfa_loss_recov_lag, which the initial default and severity vectors use too: a lag of 4
       // gives five values.
       return h ? typed<K_DV>(&h->ocmo_cfassum.cfa_loss_vpartliq_frac) : nullptr;
     },
     [](OCMOMISC *, OCMO *h) -> int32_t * { return h ? &h->ocmo_cfassum.cfa_loss_recov_lag : nullptr; },
     partliq_held, false, true, false},
    ISR_CFA(cfa_use_hist_delinq, K_INT),
    ISR_CFA(cfa_delinq_type, K_INT),
    ISR_CFA(cfa_n_delinq_rates, K_INT),
    ISR_CFA_VECT(cfa_vdelinq_rates, K_DV, cfa_n_delinq_rates),
    ISR_CFA_VECT(cfa_vdelinqmon_rates[OCMODELINQ_1MON], K_DV, cfa_n_delinq_rates),
    ISR_CFA_VECT(cfa_vdelinqmon_rates[OCMODELINQ_2MON], K_DV, cfa_n_delinq_rates),
    ISR_CFA_VECT(cfa_vdelinqmon_rates[OCMODELINQ_3MON], K_DV, cfa_n_delinq_rates),
    ISR_CFA(cfa_n_delinq_recov_frac, K_INT),
    ISR_CFA_VECT(cfa_vdelinq_recov_frac, K_DV, cfa_n_delinq_recov_frac),
    ISR_CFA(cfa_loss_n_servicer_advance_frac, K_INT),
    ISR_CFA_VECT(cfa_loss_vservicer_advance_p_frac, K_DV, cfa_loss_n_servicer_advance_frac),
    ISR_CFA_VECT(cfa_loss_vservicer_advance_i_frac, K_DV, cfa_loss_n_servicer_advance_frac),
    ISR_CFA(cfa_n_prepaypenalty_haircut_rates, K_INT),
    ISR_CFA_VECT(cfa_vprepaypenalty_haircut_rates, K_DV, cfa_n_prepaypenalty_haircut_rates),
    ISR_CFA(cfa_n_balloon_extensions, K_INT),
    ISR_CFA(cfa_vballoon_extensions[0].balloonext_nmonths, K_INT),
    ISR_CFA(cfa_vballoon_extensions[0].balloonext_amort_type, K_INT),
    ISR_CFA(cfa_vballoon_extensions[0].balloonext_pct_extend, K_DBL),
    ISR_CFA(cfa_vballoon_extensions[0].balloonext_coupon_stepup, K_DBL),
    ISR_CFA(cfa_vballoon_extensions[0].balloonext_fee_pct, K_DBL),
    ISR_CFA(cfa_vballoon_extensions[0].balloonext_fee_apply, K_INT),
    ISR_CFA(cfa_vballoon_extensions[0].balloonext_matured_nmonths, K_INT),
    ISR_CFA(cfa_vballoon_extensions[0].balloonext_matured_anchor, K_INT),
    ISR_CFA(cfa_non_performing_n_flags, K_INT),
    ISR_CFA_VECT(cfa_non_performing_vflags, K_IV, cfa_non_performing_n_flags),
    ISR_HANDLE(run_asset_cf_till_end, K_INT, 2),
    ISR_HANDLE(get_collat_cf_mode, K_INT, 2),
    {"ocmop->ocmo_waterfall_report->ocmowtrc_report_on", K_INT, 2,
     [](OCMOMISC *, OCMO *h) -> void * {
       // The flag lives in a separate report record, so the handle and that record are both tested
       // before the address is formed.
       return h && h->ocmo_waterfall_report ? typed<K_INT>(&h->ocmo_waterfall_report->ocmowtrc_report_on)
                                            : nullptr;
     },
     nullptr, waterfall_report_present, false, false, false},
    // The overrides of standardized variables and triggers would follow here; the engine keeps
    // no caller overrides of either (every override count is 0), so none are written.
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
    ISR_FCAST_VECT("inf_vindex_rates", K_DV, inf_vindex_rates, fcast_nrates, nullptr),
    ISR_FCAST("inf_vindex_dates[1]", K_LONG, inf_vindex_dates[1], nullptr,
              fcast_method_set_with_dates, false),
    ISR_FCAST_VECT("inf_vindex_dates", K_LV, inf_vindex_dates, fcast_nrates, fcast_method_2),
    ISR_FCAST("inf_index_determ_date_method", K_INT, inf_index_determ_date_method, nullptr,
              fcast_method_2, false),
};

// Section F, the caller's index callback: the index asked for is matched before the callback
// runs; the discount-margin switch is what the callback leaves behind.
const entry kIndexName = ISR_HANDLE(index_current_subname, K_TEXT, 13);
// Shares its path with the entry in section D, so a played line for it is stored through both.
// kIndexName has no such part in storing: it is used for recording what the callback was asked.
const entry kDiscMargin = ISR_HANDLE(calc_disc_margin, K_INT, 13);

#undef ISR_MISC
#undef ISR_MISC_VECT
#undef ISR_HANDLE
#undef ISR_HANDLE_VECT
#undef ISR_CLUSTER
#undef ISR_CLUSTER_VECT
#undef ISR_FCAST
#undef ISR_CFA_AT
#undef ISR_CFA
#undef ISR_CFA_VECT_AT
#undef ISR_CFA_VECT
#undef ISR_FORB
#undef ISR_FORB_VECT
#undef ISR_TSF
#undef ISR_TSF_VECT

// Vector kinds are those whose length has to be looked up; text and plain pointers count as single
// values.
bool is_vector(uint8_t kind) { return kind == K_DV || kind == K_IV || kind == K_LV; }

// The length a vector entry is written with: its count, plus one in the cash-flow assumptions.
int32_t written_length(const entry &e, int32_t count) { return e.plus_one ? count + 1 : count; }

// The field's address when its guards hold, else null; `n` receives a vector's count.
void *reach(const entry &e, OCMOMISC *s, OCMO *h, int32_t &n) {
  // The guard comes before the accessor on purpose, since an accessor may follow a pointer that
  // its guard alone has tested.
  if (e.guard && !e.guard(s, h)) return nullptr;
  void *field = e.field(s, h);
  // For a single value n is left as the caller set it, which is why the callers start it at 0.
  if (!field || !is_vector(e.kind)) return field;
  const int32_t *count = e.count(s, h);
  // This also holds in set mode. A vector line played before its count line finds a count of 0 and
  // is dropped, so "cfa_n_speeds" has to be played before "cfa_vspeeds".
  if (!count || (!e.count_untested && *count <= 0)) return nullptr;
  // The raw count is handed out; the extra element of plus_one entries is added later, in
  // record_entry.
  n = *count;
  return field;
}

// The field may be any pointer type, a function pointer included, so its bytes are copied instead
// of being read through a void pointer type it does not have. The size match is asserted in typed
// for K_PTR.
void *pointer_at(void *field) {
  void *value;
  std::memcpy(&value, field, sizeof value);
  return value;
}

// True when the field holds no value: 0, 0.0 (a NaN counts as set), or no text, pointer or
// vector. Only the opening step leaves such fields out.
bool is_empty(const entry &e, void *field) {
  // A text that is present but has no characters is a non-null pointer and so counts as set. For
  // numbers the test is on the value alone, so a setting deliberately given as 0 looks the same as
  // one never given.
  switch (e.kind) {
  case K_INT: return *static_cast<int32_t *>(field) == 0;
  case K_LONG: return *static_cast<long *>(field) == 0;
  case K_DBL: return *static_cast<double *>(field) == 0.0;
  default: return pointer_at(field) == nullptr;
  }
}

// Turns one reached field into one record or list entry. Numbers and vectors go through
// isr_record_vect and texts and pointers through isr_record_str, and dest and list are passed on
// untouched, so the same code serves SET records, CALLBACK_MATCH records and match lists.
void record_entry(const entry &e, void *field, int32_t count, OCMO *h, int dest,
                  isr_cmd_list *list) {
  // Meaningful for vectors only; the single-value cases below pass a length of 1 themselves.
  const int32_t n = written_length(e, count);
  switch (e.kind) {
  case K_INT: {
    // A copy, so that the substitution below changes the recorded text and leaves the caller's
    // setting at 11.
    int32_t value = *static_cast<int32_t *>(field);
    // The entry is recognised by its path, so this text must stay the same as the keyword that
    // ISR_MISC spells for closing_sched_case. Other values of the setting are recorded as they
    // are.
    if (std::strcmp(e.path, "ocmomiscp->ocmomisc_closing_sched_case") == 0 &&
        value == kClosingSchedCaseShown)
      value = kClosingSchedCaseRecorded;
    isr_record_vect(h, dest, e.path, 0, 0, ISR_VECT_INT, nullptr, &value, nullptr, 1, list);
    break;
  }
  case K_LONG: { // written through the int path
    // The value is narrowed to 32 bits before it is printed. On playback K_LONG is read back with
    // atol, so the recorded line does not show which of the two integer kinds it came from.
    const int32_t value = static_cast<int32_t>(*static_cast<long *>(field));
    isr_record_vect(h, dest, e.path, 0, 0, ISR_VECT_INT, nullptr, &value, nullptr, 1, list);
    break;
  }
  case K_DBL:
    // The field itself serves as a vector of one value, so no copy is needed.
    isr_record_vect(h, dest, e.path, 0, 0, ISR_VECT_DBL, static_cast<double *>(field), nullptr,
                    nullptr, 1, list);
    break;
  case K_TEXT: isr_record_str(h, dest, e.path, *static_cast<char **>(field), list); break;
  case K_PTR:
    // An address means nothing in another process, so the record tells just whether the pointer
    // was set. Playing either text leaves the field null.
    isr_record_str(h, dest, e.path, pointer_at(field) ? ISR_NOPLAY_PTR : ISR_NULL_TEXT, list);
    break;
  case K_DV:
    // The vector's pointer is read here and can be null even though the count is positive; reach
    // tests the count but not the pointer. The writer is then handed an absent vector, whose text
    // is "NULL".
    isr_record_vect(h, dest, e.path, 0, 0, ISR_VECT_DBL, *static_cast<double **>(field), nullptr,
                    nullptr, n, list);
    break;
  case K_IV:
    isr_record_vect(h, dest, e.path, 0, 0, ISR_VECT_INT, nullptr, *static_cast<int32_t **>(field),
                    nullptr, n, list);
    break;
  case K_LV:
    // Vectors of long keep their own kind down to the writer, unlike a single long, which is
    // narrowed above.
    isr_record_vect(h, dest, e.path, 0, 0, ISR_VECT_LONG, nullptr, nullptr,
                    *static_cast<long **>(field), n, list);
    break;
  }
}

// Where set mode takes a stored text or vector from: the handle's from its deal's context, the
// settings record's from the player's (the C heap without a player).
struct store_target {
  // Null when values are set without a player. In that case no blocks are tracked and what a field
  // held is released outright.
  isr_play_ctx *ctx;
  // Kept with each stored block, so that isr_release_played can tell the handle's blocks from the
  // settings record's and free each in the context it came from.
  bool in_handle;
  orvexsysp alloc;
};

store_target target_of(const entry &e, isr_play_ctx *ctx, OCMO *h) {
  // Seven characters are enough to tell the two records apart: "ocmop->" and "ocmomiscp->" differ
  // at the fifth. An entry with any other prefix would be treated as belonging to the settings
  // record.
  const bool in_handle = std::strncmp(e.path, "ocmop->", 7) == 0;
  // The handle wins over the player: a handle field takes its block from the deal even during a
  // playback. A block must be freed in the context that supplied it, so release_held uses this
  // same target.
  orvexsysp alloc = in_handle ? cmo_ctx(h ? h->ocmo_cmop : nullptr) : ctx ? &ctx->alloc : nullptr;
  return {ctx, in_handle, alloc};
}

// Lets go of what the field holds. Without a player the field's value is the caller's to give
// (it is released); with one, only a block the player stored is released, and anything else is
// left to whoever put it there.
void release_held(const store_target &t, void *field) {
  // The old pointer is saved and the field cleared before anything is freed, so the field does not
  // point at released memory, even if the allocation that follows fails.
  void *held = pointer_at(field);
  std::memset(field, 0, sizeof(void *));
  if (!held) return;
  if (!t.ctx) {
    orvexsys_free(held, 0, t.alloc);
    return;
  }
  std::vector<isr_played_block> &played = t.ctx->played;
  // Field and block must both match. If the engine or the caller has put another pointer into the
  // field since, no entry matches, that pointer is left alone, and the player's earlier block
  // stays listed until isr_release_played frees it.
  for (auto at = played.begin(); at != played.end(); ++at) {
    if (at->field != static_cast<void **>(field) || at->block != held) continue;
    orvexsys_free(held, 0, t.alloc);
    // Erasing invalidates the iterator, hence the return straight after it. One block is listed
    // for a field at most once, so there is nothing further to look for.
    played.erase(at);
    return;
  }
}

void keep_stored(const store_target &t, void *field, void *block) {
  // A null block, from a failed copy, is stored as null and not listed.
  std::memcpy(field, &block, sizeof block);
  // The field's address is listed along with the block, so the record holding the field must stay
  // in place until the block has been released.
  if (t.ctx && block) t.ctx->played.push_back({static_cast<void **>(field), block, t.in_handle});
}

// Replaces the vector in the field by the played text's values (none for "NULL" or an empty
// text).
template <typename T>
void store_vector(const store_target &t, void *field, const std::vector<T> &values) {
  // The old vector goes first, so playing "NULL" or an empty text clears the field. The length
  // field is not touched here; it has its own recorded line.
  release_held(t, field);
  if (values.empty()) return;
  // The cast cannot overflow, because the parser stops at 1200 values: with 8-byte elements that
  // is 9600 bytes.
  const int32_t bytes = static_cast<int32_t>(values.size() * sizeof(T));
  T *block = static_cast<T *>(orvexsys_sizemalloc_exact(bytes, t.alloc, nullptr));
  // When the allocation fails and returns null, the field remains null, as release_held left it.
  if (!block) return;
  std::copy(values.begin(), values.end(), block);
  keep_stored(t, field, block);
}

// Stores a played value by the entry's kind.
void store_entry(const entry &e, void *field, char *value, const store_target &t) {
  // The parsers want somewhere to put the number of values. It is not used, since the count field
  // is set by its own line.
  int32_t n = 0;
  switch (e.kind) {
  // Texts without digits, "NULL" among them, become 0. No range check is made on the played
  // number.
  case K_INT: *static_cast<int32_t *>(field) = std::atoi(value); break;
  case K_LONG: *static_cast<long *>(field) = std::atol(value); break;
  case K_DBL: *static_cast<double *>(field) = std::atof(value); break;
  case K_TEXT:
    release_held(t, field);
    // A recorded null and an empty text both end as a null field, so a setting that held an empty
    // text is not told apart from an absent one after playing.
    if (value[0] == '\0' || std::strcmp(value, ISR_NULL_TEXT) == 0) break;
    // Undoes the recorder's replacement of newlines: "a~b" becomes two lines. The change is made
    // in the caller's buffer, so value must be writable, and a "~" that stood in the original text
    // also comes back as a newline.
    for (char *c = value; *c; ++c)
      if (*c == '~') *c = '\n';
    // The field gets a copy from the target's context, so it does not depend on how long the
    // command's text lives.
    keep_stored(t, field, orvexsys_cpymalloc(value, t.alloc));
    break;
  // What the pointer referred to is not released, as the recording holds nothing about it.
  case K_PTR: std::memset(field, 0, sizeof(void *)); break;
  // The parser ignores its context argument, so null is passed. Its result is a temporary that
  // store_vector copies into a block of the right context.
  case K_DV: store_vector(t, field, isr_conv_string_to_vector(nullptr, value, &n)); break;
  case K_IV: store_vector(t, field, isr_conv_string_to_int_vector(nullptr, value, &n)); break;
  case K_LV: store_vector(t, field, isr_conv_string_to_longint_vector(nullptr, value, &n)); break;
  }
}

// The handle's additional rate modifications, null-terminated, or none.
cfaratemod_rec **rate_mods(OCMO *h) { return h ? h->ocmo_cfassum.cfa_v_addl_ratemodp : nullptr; }

// Writes up to five records for each element of the list. The keyword holds the literal text
// "[ith_element]" and no number, so records of different elements differ in their values and their
// order alone.
void record_rate_mods(OCMO *h, int dest, isr_cmd_list *list) {
  // A null list and an empty one both write nothing; the walk ends at the first null element.
  cfaratemod_rec **mods = rate_mods(h);
  for (size_t m = 0; mods && mods[m]; ++m)
    for (size_t i = 0; i < std::size(kRateMod); ++i) {
      // Set to 0 afresh for each field, since rate_mod_field assigns it for the vector alone.
      int32_t n = 0;
      // For an element with no rates the accessor returns null, so its cfaratemod_nrate record of
      // 0 is written without a vector record after it.
      if (void *field = rate_mod_field(mods[m], i, n)) record_entry(kRateMod[i], field, n, h, dest, list);
    }
}

// Record mode of the walk: goes through the table once and writes the entries of one section.
// Absent records, failed guards and vectors without a positive count drop out in reach, so the
// number of records depends on what the caller's structures hold.
void record_section(int call, int dest, OCMOMISC *s, OCMO *h, isr_cmd_list *list) {
  // The callback's two entries are kept outside kTable, so this section is answered here and does
  // not reach the loop.
  if (call == ISR_CALL_INDEX_CALLBACK) {
    // The destination shows which side of the callback this is. The match codes 4 and 6 stand for
    // the question, so the index name is written; a SET, code 2, stands for the result, so the
    // discount-margin switch is written.
    const entry &e = dest == ISR_DEST_MATCH || dest == ISR_DEST_LIST ? kIndexName : kDiscMargin;
    int32_t n = 0;
    if (void *field = reach(e, s, h, n)) record_entry(e, field, n, h, dest, list);
    return;
  }
  for (const entry &e : kTable) {
    if (e.call != call) continue;
    // The walk entry has no accessors and has to be taken out before reach would call them. Its
    // place in the table puts the additional modifications right after the main cfa_ratemod ones.
    if (e.walk) {
      record_rate_mods(h, dest, list);
      continue;
    }
    int32_t n = 0;
    void *field = reach(e, s, h, n);
    // Only the deal's section leaves out empty fields. For later calls a 0 is written as well,
    // because the handle may still hold another value from an earlier call, and playing the 0 puts
    // it back.
    if (!field || (call == ISR_CALL_DEAL && is_empty(e, field))) continue;
    record_entry(e, field, n, h, dest, list);
  }
}

// Set mode of the walk: a line of a rate modification's path goes into every element.
void store_rate_mods(isr_play_ctx *ctx, OCMO *h, char *value, const char *path) {
  // The elements must exist already: a played line fills in the handle's list but does not create
  // it, so without a list the line has no effect.
  cfaratemod_rec **mods = rate_mods(h);
  for (size_t i = 0; i < std::size(kRateMod); ++i) {
    // Case is ignored because the reader turns keywords to lower case, while some paths contain
    // upper-case index names.
    if (strcasecmp(kRateMod[i].path, path) != 0) continue;
    // The same text is parsed anew for each element, so each receives a vector block of its own,
    // listed under its own field. None of the kRateMod kinds is a text, so the buffer is not
    // altered between elements.
    for (size_t m = 0; mods && mods[m]; ++m) {
      int32_t n = 0;
      if (void *field = rate_mod_field(mods[m], i, n))
        store_entry(kRateMod[i], field, value, target_of(kRateMod[i], ctx, h));
    }
  }
}

// Set mode: looks for the keyword in the whole table, whatever section it belongs to. There is no
// early end, as a path may occur more than once, and a keyword that matches no entry changes
// nothing and is not reported.
void store_played(isr_play_ctx *ctx, OCMOMISC *s, OCMO *h, char *value, const char *path) {
  auto store = [&](const entry &e) {
    // The walk entry's own path is empty, so the comparison is handed on to the kRateMod paths,
    // for every played keyword.
    if (e.walk) return store_rate_mods(ctx, h, value, path);
    int32_t n = 0;
    // The path is compared before reach is called, so guards and accessors run for matching
    // entries alone.
    if (strcasecmp(e.path, path) != 0) return;
    // A match can still store nothing: when the record on the path is absent, the guard fails or
    // the vector's count is not yet positive, the line is passed over quietly.
    if (void *field = reach(e, s, h, n)) store_entry(e, field, value, target_of(e, ctx, h));
  };
  for (const entry &e : kTable) store(e);
  // Tried after the table, whose section D entry with the same path has by then stored the value
  // already.
  store(kDiscMargin);
}

} // namespace

// The single way into the table from outside. Recording uses call, dest and list; setting uses
// ctx, value and path, and writes into value when it holds a text with "~". A null ctx is allowed
// and means setting without a player.
int isr_match_set(int mode, int dest, isr_play_ctx *ctx, int call, OCMOMISC *settings,
                  OCMO *handle, char *value, const char *path, isr_cmd_list *list) {
  if (mode == ISR_MODE_RECORD)
    record_section(call, dest, settings, handle, list);
  else if (mode == ISR_MODE_SET && value && path)
    store_played(ctx, settings, handle, value, path);
  // The result is 0 in every case, so a caller cannot learn from it whether the keyword was known
  // or a value was stored.
  return 0;
}

// Releases the player's blocks of one side: those in the deal's handle when a handle is given,
// those in the settings record when it is null. It must run while the record is still there,
// because it reads the fields and, for a handle, takes the allocation context from its deal.
void isr_release_played(isr_play_ctx *ctx, OCMO *handle) {
  orvexsysp alloc = handle ? cmo_ctx(handle->ocmo_cmop) : &ctx->alloc;
  std::vector<isr_played_block> kept;
  for (const isr_played_block &b : ctx->played) {
    // Blocks of the other side are carried over unchanged, to be released by their own call with
    // their own context.
    if (b.in_handle != (handle != nullptr)) {
      kept.push_back(b);
      continue;
    }
    // A block the engine has since replaced in its field (the run puts the caller's speeds
    // there) is still the player's to release; only the field that holds it is emptied.
    if (*b.field == b.block) *b.field = nullptr;
    // Freed whether or not the field still held it. Skipping a replaced block would lose it, since
    // this list is the last place that knows of it.
    orvexsys_free(b.block, 0, alloc);
  }
  // The released entries drop out here, so a second call for the same side finds nothing left to
  // free.
  ctx->played = std::move(kept);
}
