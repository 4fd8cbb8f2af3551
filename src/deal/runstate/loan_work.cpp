// Work records of the loan calculator: allocation for a pool, deep copy, the no-activity mode,
// the saved mode and its restore with the reload of the period's assumptions, the lag-vector
// resize and teardown; and the deal's bond-calculation record.
#include "deal/runstate/loan_work.h"

#include <algorithm>
#include <cstring>

#include "deal/runstate/assumptions.h"
#include "deal/record/deal_alloc.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "collateral/calculator/amort_start.h"
#include "collateral/calculator/conversions.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/items/pools.h"
#include "deal/items/swap_asset.h"
#include "deal/threads/thread_access.h"

// Keeps each pool's loan work record usable through a run: its lag vectors are sized from the
// pool's block, cloned when another record needs the same state, and resized when the block's
// counts change. Suspending a loan takes three calls in order: save the mode, switch to no
// activity, then restore, which also reloads the assumption values of deal->curper. The w_nlag
// counts and w_lag_fullsize describe how the vectors were allocated, so code that replaces a
// vector must keep them in step. A separate pair allocates and frees the bond-calculation vectors.
const uint8_t cmobd_vect_is_int[CMO_BD_NVECTS] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 1,
                                                   0, 0, 0, 0, 0, 0, 1};

namespace {

constexpr const char *kNoSourceMsg = "CM_CPYMALLOC_MBWORKP:  old_mbworkp is NULL ";
constexpr const char *kNoSaveMsg =
    "CM_RESTORE_MBWORKP_MODE: internal error: w_savemp is NULL(trying to restore without set) ";

double *alloc_doubles(cmop deal, int32_t entries) { return cmo_alloc_vector<double>(deal, entries); }

// Calls f(vector slot of w, family) for every lag vector; families 1, 2, 3.
template <class F> void for_each_lag(mb_work *w, F &&f) {
  // The visiting order is relied on by callers that count along: positions 0 to 10 are w_vlag1, 11
  // is w_vlag2 and 12 to 15 are w_vlag3.
  for (double *&v : w->w_vlag1) f(v, 1);
  f(w->w_vlag2, 2);
  for (double *&v : w->w_vlag3) f(v, 3);
}
template <class F> void for_each_lag(const mb_work *w, F &&f) {
  for (double *const &v : w->w_vlag1) f(v, 1);
  f(w->w_vlag2, 2);
  for (double *const &v : w->w_vlag3) f(v, 3);
}

// A count is the highest index in use, not the length: vectors are allocated and copied with count
// + 1 entries.
int32_t family_count(const mb_work *w, int family) {
  return family == 1 ? w->fx.w_nlag1 : family == 2 ? w->fx.w_nlag2 : w->fx.w_nlag3;
}

// The first family is sized by the recovery lag of the matriarch deal, the other two by this
// deal's own vector length.
int32_t full_size(cmop deal, int family) {
  if (family == 1) return cm_thread_get_matriarch_cmop(deal)->run.loss_recov_lag + 1;
  return deal->vect_len + CMO_VECT_TAIL;
}

// Decides before anything is copied whether the destination's lag vectors are reallocated at
// full size.
bool realloc_full(const mb_work *dst, const mb_work *src, bool fresh) {
  // Vectors already at full size are kept; copy_lags fills in a missing one at full size as well.
  if (dst->fx.w_lag_fullsize) return false;
  if (src->fx.w_lag_fullsize) return true;
  bool needed = false;
  const double *const *dv1 = dst->w_vlag1;
  int idx = 0;
  for_each_lag(src, [&](double *const &v, int family) {
    // Finds the destination's counterpart of the source vector being visited: position 13, for
    // example, is w_vlag3[13 - 11 - 1], that is w_vlag3[1].
    const double *dv = idx < CMO_N_LAG1_VECTS ? dv1[idx]
                       : idx == CMO_N_LAG1_VECTS ? dst->w_vlag2
                                                 : dst->w_vlag3[idx - CMO_N_LAG1_VECTS - 1];
    ++idx;
    // One vector that is missing or too short moves all three families to full size. A new
    // destination therefore gets full size as soon as the source has any lag vector.
    if (v && (fresh || !dv || family_count(dst, family) < family_count(src, family))) needed = true;
  });
  return needed;
}

// Re-points a view of the source that lies inside one of the source's lag vectors at the same
// place of the destination's; a view of data owned elsewhere is kept.
double *repoint(double *view, const mb_work *src, mb_work *dst) {
  if (!view) return nullptr;
  double *result = view;
  const double *const *sv = src->w_vlag1;
  double **dv = dst->w_vlag1;
  auto check = [&](const double *s, double *d, int32_t count) {
    // The upper bound is inclusive because entry `count` exists. A view at s + 3 becomes d + 3; a
    // view that matches no vector is returned unchanged and stays shared with the source.
    if (s && d && view >= s && view <= s + count) result = d + (view - s);
  };
  for (int32_t i = 0; i < CMO_N_LAG1_VECTS; ++i) check(sv[i], dv[i], src->fx.w_nlag1);
  check(src->w_vlag2, dst->w_vlag2, src->fx.w_nlag2);
  for (int32_t i = 0; i < CMO_N_LAG3_VECTS; ++i)
    check(src->w_vlag3[i], dst->w_vlag3[i], src->fx.w_nlag3);
  return result;
}

void copy_lags(cmop deal, mb_work *dst, const mb_work *src, bool full) {
  double *const *sv1 = src->w_vlag1;
  int idx = 0;
  for_each_lag(dst, [&](double *&v, int family) {
    const double *s = idx < CMO_N_LAG1_VECTS ? sv1[idx]
                      : idx == CMO_N_LAG1_VECTS ? src->w_vlag2
                                                : src->w_vlag3[idx - CMO_N_LAG1_VECTS - 1];
    ++idx;
    // A vector the source lacks must not survive in the copy, and one about to be reallocated has
    // to be released first.
    if (!s || full) cmo_release(deal, v);
    if (!s) return;
    const int32_t n = family_count(src, family) + 1;
    // The larger size wins: with a full size of 25 and a source count of 30, 31 entries are
    // allocated, so the copy below always fits.
    if (full || (!v && dst->fx.w_lag_fullsize))
      v = alloc_doubles(deal, std::max(full_size(deal, family), n));
    else if (!v)
      v = alloc_doubles(deal, n);
    // Just the source's n entries are written; in a reused longer vector the entries after them
    // keep their old values.
    std::memcpy(v, s, static_cast<size_t>(n) * 8);
  });
}

// A plain record the work record owns: the source's copied into the destination's own (made
// when missing), or the destination's released when the source has none.
template <class T> void copy_owned(cmop deal, T *&dst, const T *src) {
  // A null source means the destination must not own such a record either, so a stale one is not
  // left behind.
  if (!src) {
    cmo_release(deal, dst);
    return;
  }
  if (!dst) dst = cmo_alloc_record<T>(deal);
  *dst = *src;
}

// The draw curve with the values it owns: the copy's curve views the copy's own values.
void copy_draw_curve(cmop deal, mb_work *dst, const mb_work *src) {
  // This plain copy leaves ppc_vec pointing at the source's values until the last line of the
  // function re-points it, so the two records do not end up sharing a vector that one of them
  // frees.
  copy_owned(deal, dst->w_draw_ppcp, src->w_draw_ppcp);
  cmo_release(deal, dst->w_draw_vec);
  if (!src->w_draw_vec || !dst->w_draw_ppcp) return;
  const int32_t n = std::max<int32_t>(src->w_draw_ppcp->ppc_n, 1);
  dst->w_draw_vec = alloc_doubles(deal, n);
  std::memcpy(dst->w_draw_vec, src->w_draw_vec, static_cast<size_t>(n) * 8);
  dst->w_draw_ppcp->ppc_vec = dst->w_draw_vec;
}

void copy_wad(cmop deal, mb_work *dst, const mb_work *src, bool fresh) {
  if (!src->w_wadp) {
    cm_free_wadp(deal, &dst->w_wadp, 0);
    return;
  }
  // An existing record is emptied but kept, because the structure assignment below would overwrite
  // its list and vector pointers and lose what they own.
  if (fresh || !dst->w_wadp)
    dst->w_wadp = cmo_alloc_record<wad>(deal);
  else
    cm_free_wadp(deal, &dst->w_wadp, 1);
  *dst->w_wadp = *src->w_wadp;
  // After the assignment these pointers still belong to the source. They are cleared before the
  // deep copies, otherwise copy_owned would take the source's swap record for the destination's
  // own.
  dst->w_wadp->wad_ratemod_list = nullptr;
  dst->w_wadp->wad_ventries = nullptr;
  dst->w_wadp->wad_swap_ptr = nullptr;
  copy_owned(deal, dst->w_wadp->wad_swap_ptr, src->w_wadp->wad_swap_ptr);
  if (src->w_wadp->wad_ratemod_list)
    cm_cpymalloc_wad_ratemod_list(deal, &src->w_wadp->wad_ratemod_list, &dst->w_wadp->wad_ratemod_list);
}

// The period from which an assumption entry at index i applies.
int32_t entry_period(const mb *block, int32_t i) { return i >= 1 ? i - block->hd.mb_peroffset : i; }

// Old contents are discarded, not carried over. A count of 0 leaves the family without vectors; a
// count of 12 gives each vector 13 entries.
void alloc_family(cmop deal, double **v, int32_t nvects, int32_t count) {
  for (int32_t i = 0; i < nvects; ++i) {
    cmo_release(deal, v[i]);
    if (count > 0) v[i] = alloc_doubles(deal, count + 1);
  }
}

} // namespace

// An existing record is reused. Outside credit deals the call ends once the record exists, and
// without a current pool block no lag vector is touched.
void cm_malloc_pi_mb_workp(cmop deal, pool *pip) {
  if (!pip->run.pi_workp) {
    pip->run.pi_workp = cmo_alloc_record<mb_work>(deal);
    deal->run.cmo_pi_workp_made = 1;
  }
  if (!deal->run.cmo_credit_deal) return;
  mb_work *w = pip->run.pi_workp;
  // The vectors made below have the block's exact sizes, so the mark is cleared and a later copy
  // into this record may enlarge them.
  w->fx.w_lag_fullsize = 0;
  const mb *block = cm_thread_get_pool_mbp(deal);
  if (!block) return;
  w->fx.w_nlag1 = block->hd.mb_nlag1;
  cmo_release(deal, w->w_lagcrv);
  alloc_family(deal, w->w_vlag1, CMO_N_LAG1_VECTS, w->fx.w_nlag1);
  w->fx.w_nlag2b = block->hd.mb_nlag2b;
  w->fx.w_nlag2 = block->hd.mb_nlag2;
  alloc_family(deal, &w->w_vlag2, 1, w->fx.w_nlag2);
  w->fx.w_nlag3 = static_cast<int16_t>(block->hd.mb_nlag3);
  alloc_family(deal, w->w_vlag3, CMO_N_LAG3_VECTS, w->fx.w_nlag3);
}

// The fixed part is copied by name; the curve view and the two vector views are re-pointed at
// the destination's own data when they pointed into the source's.
mb_work *cmo_cpymalloc_mbworkp(cmop deal, mb_work *dst, const mb_work *src, int with_cfassum) {
  if (!src) {
    cm_errdie(deal, 0, nullptr, kNoSourceMsg, "", "");
    return dst;
  }
  const bool fresh = !dst;
  if (fresh) dst = cmo_alloc_record<mb_work>(deal);
  // Must be decided before dst->fx is overwritten, since it compares the destination's old counts
  // with the source's.
  const bool full = realloc_full(dst, src, fresh);
  const bool dst_full = dst->fx.w_lag_fullsize;
  dst->fx = src->fx;
  // The mark describes the destination's own allocation, so the source's value may not replace it.
  dst->fx.w_lag_fullsize = dst_full;
  copy_lags(deal, dst, src, full);
  if (full) dst->fx.w_lag_fullsize = 1;
  dst->w_ppc = src->w_ppc;
  dst->w_ppcp = src->w_ppcp == &src->w_ppc ? &dst->w_ppc : src->w_ppcp;
  // The views can be re-pointed only after copy_lags, which may have replaced the destination's
  // vectors.
  dst->w_vsched = repoint(src->w_vsched, src, dst);
  dst->w_vcoupvec = repoint(src->w_vcoupvec, src, dst);
  copy_wad(deal, dst, src, fresh);
  copy_owned(deal, dst->w_savemp, src->w_savemp);
  copy_draw_curve(deal, dst, src);
  // Without with_cfassum an existing destination keeps the assumption copy it already had.
  if (with_cfassum) {
    if (src->w_cfassump)
      dst->w_cfassump = cm_cpymalloc_cfassump_length(
          deal, fresh ? nullptr : dst->w_cfassump, src->w_cfassump, 0, 0, nullptr);
    else if (!fresh)
      cmo_mbwork_cfassum_free(deal, dst);
  }
  return dst;
}

// Call cm_save_mbworkp_mode first, as the values overwritten here are kept nowhere else. Payment
// in kind goes from 1 to 2 and stays 0 if it was off; likewise a default type of 0 stays 0.
// Setting w_nlag3 to 0 does not release the third family's vectors, so the restore only has to put
// the count back.
void cmo_set_mbworkp_noactivity_mode(cmop, mb_work *w, int keep_amort) {
  mb_work_fixed &f = w->fx;
  if (!keep_amort) {
    f.w_amort_start_age = CMO_NEVER_AMORTIZE;
    f.w_pik_mode = f.w_pik_mode ? 2 : 0;
  }
  f.w_prp_type = 0;
  f.w_prp_type0 = 0;
  f.w_smm = 0.0;
  if (f.w_def_type) f.w_def_type = CMO_DEF_NOACTIVITY;
  f.w_mdr = 0.0;
  f.w_calc_flag1 = 0;
  f.w_calc_flag2 = 0;
  f.w_calc_count1 = 0;
  f.w_nlag3 = 0;
}

void cm_save_mbworkp_mode(cmop deal, mb *block) {
  mb_work *w = block->mb_workp;
  if (!w->w_savemp) w->w_savemp = cmo_alloc_record<mb_savemode>(deal);
  mb_savemode &s = *w->w_savemp;
  const mb_work_fixed &f = w->fx;
  // The values are matched by position, so their order must follow the member order of
  // mb_savemode. A second save overwrites the first.
  s = {f.w_amort_start_age, f.w_calc_count1, f.w_nlag3, f.w_prp_type0, f.w_def_type,
       f.w_calc_flag1, f.w_pik_mode, f.w_prp_type, f.w_calc_flag2, f.w_calc_flag3, f.w_smm,
       f.w_mdr};
}

void cm_restore_mbworkp_mode(cmop deal, mb *block) {
  mb_work *w = block->mb_workp;
  if (!w || !w->w_savemp) {
    cm_errdie(deal, 0, nullptr, kNoSaveMsg, "", "");
    return;
  }
  const mb_savemode &s = *w->w_savemp;
  mb_work_fixed &f = w->fx;
  f.w_amort_start_age = static_cast<int16_t>(s.sm_amort_start_age);
  // With w_age 10 and w_age_base 50, a start age of 60 has been reached and 61 has not.
  if (f.w_amort_start_age <= f.w_age + f.w_age_base)
    cmbs_recalc_pi_at_amort_start_age(w);
  f.w_prp_type = s.sm_prp_type;
  f.w_prp_type0 = s.sm_prp_type0;
  f.w_smm = s.sm_smm;
  f.w_def_type = s.sm_def_type;
  f.w_mdr = s.sm_mdr;
  f.w_calc_flag1 = s.sm_calc_flag1;
  f.w_calc_flag2 = s.sm_calc_flag2;
  f.w_calc_flag3 = s.sm_calc_flag3;
  f.w_pik_mode = s.sm_pik_mode;
  f.w_calc_count1 = static_cast<int16_t>(s.sm_calc_count1);
  f.w_nlag3 = static_cast<int16_t>(s.sm_nlag3);
  // Both reloads choose their branch by the type fields, so they run after those are back. They
  // may replace the saved w_smm and w_mdr with the current period's values.
  cm_restore_mbwork_prep(deal, block, w);
  cm_restore_mbwork_loss(deal, block, w);
}

void cm_restore_mbwork_prep(cmop deal, mb *block, mb_work *w) {
  mb_work_fixed &f = w->fx;
  switch (f.w_prp_type) {
  case CMO_PRP_SMM: case CMO_PRP_CPR: case CMO_PRP_ABS: case CMO_PRP_PPC: case CMO_PRP_CPY:
  case CMO_PRP_CPP: case CMO_PRP_SPR: case CMO_PRP_CPB: case CMO_PRP_ORIGSMM:
  case CMO_PRP_ORIGCPR: case CMO_PRP_ORIGSPR: case CMO_PRP_ORIGAGGSMM: {
    const int32_t i = f.w_prp_vidx;
    // Until the entry's first period is reached, the rate just restored stays in force.
    if (deal->curper >= entry_period(block, i) && block->mb_vprepay) {
      f.w_prp_rate = block->mb_vprepay[i];
      cmbs_prp_conv(w, deal->curper);
    }
    break;
  }
  case CMO_PRP_FCN:
    if (deal->run.pmt_rate_fcn_set) {
      // The conversion picks its branch by w_prp_type, so the type is 1 for this call only. Code
      // 70 must be put back, or the next reload would no longer recognise a caller-supplied rate.
      f.w_prp_type = 1;
      cmbs_prp_conv(w, deal->curper);
      f.w_prp_type = CMO_PRP_FCN;
    }
    break;
  default:
    cmbs_prp_conv(w, deal->curper);
    break;
  }
}

void cm_restore_mbwork_loss(cmop deal, mb *block, mb_work *w) {
  mb_work_fixed &f = w->fx;
  // Index 0 means no entry here, unlike in the prepayment reload, which accepts it.
  auto applies = [&](int32_t i, const double *v) {
    return i > 0 && v && deal->curper >= entry_period(block, i);
  };
  // The no-activity type 94 lies outside these codes, so a loan still carrying it gets no default
  // rate reloaded.
  const bool def_unit = (f.w_def_type >= 11 && f.w_def_type <= 24) || f.w_def_type == 92;
  if (def_unit && applies(f.w_def_vidx, block->mb_vdefault)) {
    f.w_def_rate = block->mb_vdefault[f.w_def_vidx];
    cmbs_def_conv(w, block);
  }
  if (applies(f.w_sev_vidx, block->mb_vseverity)) {
    f.w_severity = block->mb_vseverity[f.w_sev_vidx];
    // Kinds 0 and 1 of the calculator's severity kind are given in percent.
    if (f.w_def_unit == 0 || f.w_def_unit == 1) f.w_severity /= 100.0;
  }
  // This value is always given in percent: 25 becomes 0.25.
  if (applies(f.w_pct_vidx, block->hd.mb_vpct)) f.w_pct_val = block->hd.mb_vpct[f.w_pct_vidx] / 100.0;
}

// The second family is the loan calculator's recovery spread buffer and the third its four
// month buckets of the delinquency transition: a block asking for a spread curve
// (mb_lagged_n) or a transition curve (mb_curve_n) sizes them by that curve, else by its own
// counts. The calculator's counts (w_lagged_n, w_curve_n) never exceed what was allocated.
void cm_realloc_wp_vects(cmop deal, mb *block, mb_work *w) {
  const mb_head &h = block->hd;
  // A spread curve takes precedence: mb_lagged_n 12 with mb_nlag2 6 asks for 12. If the record
  // already has that count, the vector and its contents are left alone.
  const int32_t want2 = h.mb_lagged_n > 0 ? h.mb_lagged_n : h.mb_nlag2;
  if (w->fx.w_nlag2 != want2) {
    w->fx.w_nlag2 = static_cast<int16_t>(want2);
    alloc_family(deal, &w->w_vlag2, 1, w->fx.w_nlag2);
  }
  const int32_t want3 = h.mb_curve_n > 0 ? h.mb_curve_n : h.mb_nlag3;
  if (w->fx.w_nlag3 != want3) {
    w->fx.w_nlag3 = static_cast<int16_t>(want3);
    alloc_family(deal, w->w_vlag3, CMO_N_LAG3_VECTS, w->fx.w_nlag3);
  }
  w->fx.w_lagged_n = h.mb_lagged_n > 0 && w->w_vlag2 ? w->fx.w_nlag2 : 0;
  // The family is allocated in index order, so finding its last vector shows that the earlier ones
  // are there too.
  w->fx.w_curve_n = h.mb_curve_n > 0 && w->w_vlag3[CMO_N_LAG3_VECTS - 1] ? w->fx.w_nlag3 : 0;
}

void cm_free_wadp(cmop deal, wad **slot, int keep) {
  if (!slot || !*slot) return;
  wad *r = *slot;
  while (wad_ratemod *node = r->wad_ratemod_list) {
    // The head moves on before the node is released, so the list never points at freed memory.
    r->wad_ratemod_list = node->next;
    cmo_release(deal, node);
  }
  cmo_release(deal, r->wad_ventries);
  cmo_release(deal, r->wad_swap_ptr);
  if (!keep) cmo_release(deal, *slot);
}

void cmo_mbwork_cfassum_free(cmop deal, mb_work *w) { cm_cfassum_free(deal, &w->w_cfassump); }

// Releases what the record owns. w_vsched, w_vcoupvec, w_ppcp and w_ppc_ext are not released,
// being views or the pool's own data.
void cmombwork_free(cmop deal, mb_work **slot) {
  if (!slot || !*slot) return;
  mb_work *w = *slot;
  for_each_lag(w, [&](double *&v, int) { cmo_release(deal, v); });
  cmo_release(deal, w->w_lagcrv);
  cm_free_wadp(deal, &w->w_wadp, 0);
  cmo_release(deal, w->w_savemp);
  cmo_release(deal, w->w_draw_ppcp);
  cmo_release(deal, w->w_draw_vec);
  cmo_mbwork_cfassum_free(deal, w);
  cmo_release(deal, *slot);
}

cmobd *cmobd_alloc(cmop deal, cmobd *bd) {
  const bool fresh = !bd;
  if (fresh) bd = cmo_alloc_record<cmobd>(deal);
  // Sizes are passed in bytes: 400 entries take 1600 bytes for an integer vector and 3200 for a
  // real one.
  const int32_t n = deal->vect_len + CMO_VECT_TAIL;
  cm_with_error_frame(
      deal,
      [&] {
        for (int32_t i = 0; i < CMO_BD_NVECTS; ++i)
          bd->v[i] = cmo_alloc_vector<char>(deal, static_cast<int64_t>(n) * (cmobd_vect_is_int[i] ? 4 : 8));
      },
      [&] {
        // The cleanup acts only on a record made by this call; one passed in remains the caller's
        // to free.
        if (!fresh) return;
        cmobd_free(deal, &bd);
        cmo_release(deal, bd);
      });
  return bd;
}

void cmobd_free(cmop deal, cmobd **slot) {
  if (!slot || !*slot) return;
  // Clearing each pointer leaves the record empty, ready to be passed to cmobd_alloc again.
  for (void *&v : (*slot)->v) {
    orvexsys_free(v, 0, cmo_ctx(deal));
    v = nullptr;
  }
}
