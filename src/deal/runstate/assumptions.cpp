// The copier of cash-flow assumptions and the teardown of its copies.
//
// The owned vectors of a record are listed once, in copy order, in kVects: each row gives the
// vector's field, its count field, its entry size, the group of vectors that share the count
// (their capacity in a length record is read once per copy) and whether the vector is copied
// whole in every mode (the recovery-month and recovery-delay vectors).
#include "deal/runstate/assumptions.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "deal/record/deal_alloc.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/runstate/loan_work.h"

namespace {

const double kZeroVect[CMO_ZEROVECT_ENTRIES] = {};

constexpr const char *kNoSourceMsg = "CM_CPYMALLOC_CFASSUMP:  old_cfassump is NULL ";
constexpr const char *kNullDestFmt = "CM_CPYMALLOC_CFASSUMP:  new_cfassump field %s is NULL ";
constexpr const char *kShortDestFmt = "CM_CPYMALLOC_CFASSUMP:  new_cfassump field %s is too short ";

struct vect_row {
  const char *name;
  size_t vec_off;
  size_t count_off;
  uint8_t elem;   // bytes per entry
  int8_t group;   // vectors sharing a count: 0 to 2; -1 alone
  uint8_t whole;  // copied whole in every mode
};

#define CFA_ROW(name, vec, count, elem, group, whole)                                          \
  { name, offsetof(cfassum, vec), offsetof(cfassum, count), elem, group, whole }
#define CFA_ADJ_ROW(i)                                                                          \
  CFA_ROW("cfa_v_cfadj[ith_cfadj].cfadj_vfrac", cfa_v_cfadj[i].cfadj_vfrac,                  \
          cfa_v_cfadj[i].cfadj_nfrac, 8, -1, 0)

// The vectors before the sub-lists, then those after them, then those always copied whole.
const vect_row kVects[] = {
    CFA_ROW("cfa_vspeeds", cfa_vspeeds, cfa_n_speeds, 8, -1, 0),
    CFA_ROW("cfa_loss_vdefaults", cfa_loss_vdefaults, cfa_loss_n_defaults, 8, 0, 0),
    CFA_ROW("cfa_loss_vdeftypes", cfa_loss_vdeftypes, cfa_loss_n_defaults, 4, 0, 0),
    CFA_ROW("cfa_loss_vseverity", cfa_loss_vseverity, cfa_loss_n_severity, 8, -1, 0),
    CFA_ROW("cfa_loss_vintseverity", cfa_loss_vintseverity, cfa_loss_n_intseverity, 8, -1, 0),
    CFA_ROW("cfa_draw_vrates", cfa_draw_vrates, cfa_draw_n_rates, 8, -1, 0),
    CFA_ROW("cfa_vdelinq_rates", cfa_vdelinq_rates, cfa_n_delinq_rates, 8, -1, 0),
    CFA_ROW("cfa_vprepaypenalty_haircut_rates", cfa_vprepaypenalty_haircut_rates,
            cfa_n_prepaypenalty_haircut_rates, 8, -1, 0),
    CFA_ROW("cfa_loss_vrecov_lags", cfa_loss_vrecov_lags, cfa_loss_n_recov_lags, 4, -1, 0),
    CFA_ROW("cfa_non_performing_vflags", cfa_non_performing_vflags, cfa_non_performing_n_flags,
            4, -1, 0),
    CFA_ROW("cfa_cash_reduce_vfrac", cfa_cash_reduce_vfrac, cfa_cash_reduce_nfrac, 8, -1, 0),
    CFA_ROW("cfa_int_reduce_vrate", cfa_int_reduce_vrate, cfa_int_reduce_nrate, 8, -1, 0),
    CFA_ROW("cfa_ratemod.cfaratemod_vrate", cfa_ratemod.cfaratemod_vrate,
            cfa_ratemod.cfaratemod_nrate, 8, -1, 0),
};
const vect_row kVectsAfterLists[] = {
    CFA_ROW("cfa_loss_vservicer_advance_p_frac", cfa_loss_vservicer_advance_p_frac,
            cfa_loss_n_servicer_advance_frac, 8, 1, 0),
    CFA_ROW("cfa_loss_vservicer_advance_i_frac", cfa_loss_vservicer_advance_i_frac,
            cfa_loss_n_servicer_advance_frac, 8, 1, 0),
    CFA_ROW("cfa_forb_recov.cfaforb_recov_vfrac", cfa_forb_recov.cfaforb_recov_vfrac,
            cfa_forb_recov.cfaforb_recov_nfrac, 8, -1, 0),
    CFA_ROW("cfa_spserv_collect_vfrac", cfa_spserv_collect_vfrac, cfa_spserv_collect_nfrac, 8,
            -1, 0),
    CFA_ADJ_ROW(0), CFA_ADJ_ROW(1), CFA_ADJ_ROW(2), CFA_ADJ_ROW(3),
    CFA_ADJ_ROW(4), CFA_ADJ_ROW(5), CFA_ADJ_ROW(6),
};
const vect_row kVectsWhole[] = {
    CFA_ROW("cfa_loss_vinit_defaults", cfa_loss_vinit_defaults, cfa_loss_recov_lag, 8, 2, 1),
    CFA_ROW("cfa_loss_vinit_severity", cfa_loss_vinit_severity, cfa_loss_recov_lag, 8, 2, 1),
    CFA_ROW("cfa_loss_vpartliq_frac", cfa_loss_vpartliq_frac, cfa_loss_recov_lag, 8, 2, 1),
    CFA_ROW("cfa_loss_vdelayrec_frac", cfa_loss_vdelayrec_frac, cfa_loss_n_delayrec_frac, 8,
            -1, 1),
    CFA_ROW("cfa_vdelinq_recov_frac", cfa_vdelinq_recov_frac, cfa_n_delinq_recov_frac, 8, -1, 1),
};
constexpr size_t kInitSeverityOff = offsetof(cfassum, cfa_loss_vinit_severity);

void *get_vec(const cfassum *r, const vect_row &row) {
  void *p;
  std::memcpy(&p, reinterpret_cast<const char *>(r) + row.vec_off, sizeof p);
  return p;
}
void set_vec(cfassum *r, const vect_row &row, void *p) {
  std::memcpy(reinterpret_cast<char *>(r) + row.vec_off, &p, sizeof p);
}
int32_t &count_of(cfassum *r, const vect_row &row) {
  return *reinterpret_cast<int32_t *>(reinterpret_cast<char *>(r) + row.count_off);
}
int32_t count_of(const cfassum *r, const vect_row &row) {
  return *reinterpret_cast<const int32_t *>(reinterpret_cast<const char *>(r) + row.count_off);
}

void *alloc_entries(cmop deal, int32_t n, uint8_t elem) {
  return cmo_alloc_vector<char>(deal, static_cast<int64_t>(n + 1) * elem);
}
void release(cmop deal, void *p) {
  if (p && p != CMO_ZEROVECT) orvexsys_free(p, 0, cmo_ctx(deal));
}

// State of one copy call.
struct copy_call {
  cmop deal;
  cfassum *dst;
  const cfassum *src;
  const cfassum &snap; // the destination as it was, zero for a fresh copy
  bool fresh;
  int32_t mode;
  int32_t period;
  cfassum *len;
  // The destination may be reallocated: it is an engine copy (mode 0, or a length record).
  bool owned() const { return mode == 0 || len != nullptr; }
  int32_t group_cap[3] = {};
  bool group_read[3] = {};

  int32_t capacity(const vect_row &row) {
    if (!len) return count_of(&snap, row);
    if (row.group < 0) return count_of(len, row);
    if (!group_read[row.group]) {
      group_cap[row.group] = count_of(len, row);
      group_read[row.group] = true;
    }
    return group_cap[row.group];
  }
  void mark_alloc(const vect_row &row, int32_t n) {
    if (!len) return;
    count_of(len, row) = n;
    len->cfa_words1[2] = 1;
  }
  void copy(const vect_row &row);
};

void copy_call::copy(const vect_row &row) {
  const bool init_sev = row.vec_off == kInitSeverityOff;
  void *from = get_vec(src, row);
  void *earlier = fresh ? nullptr : get_vec(&snap, row);
  const int32_t n = count_of(src, row);
  if (!from) {
    if (!owned()) {
      set_vec(dst, row, earlier); // the caller's own vector stays the caller's
    } else {
      release(deal, earlier);
      if (earlier && len) count_of(len, row) = 0;
    }
    return;
  }
  // A shared zero vector stands for counts it can hold; a longer one becomes a real vector.
  if (init_sev && from == CMO_ZEROVECT && n < CMO_ZEROVECT_ENTRIES) {
    if (owned() && earlier != CMO_ZEROVECT) release(deal, earlier);
    set_vec(dst, row, CMO_ZEROVECT);
    return;
  }
  const bool was_zero = earlier == CMO_ZEROVECT;
  if (was_zero) earlier = nullptr; // it can take no entries: an engine copy gets its own
  void *to = earlier;
  if (fresh || (was_zero && owned())) {
    to = alloc_entries(deal, n, row.elem);
    if (!fresh) mark_alloc(row, n);
  } else if (!earlier) {
    if (!len) {
      cm_errdief(deal, 0, kNullDestFmt, row.name);
      set_vec(dst, row, nullptr); // the error was declined: the vector is left out
      return;
    }
    to = alloc_entries(deal, n, row.elem);
    mark_alloc(row, n);
  } else if (capacity(row) < n) {
    if (!owned()) {
      cm_errdief(deal, 0, kShortDestFmt, row.name);
      set_vec(dst, row, earlier);
      return; // declined: the caller's vector keeps its entries
    }
    release(deal, earlier);
    to = alloc_entries(deal, n, row.elem);
    mark_alloc(row, n);
  }
  set_vec(dst, row, to);
  const char *s = static_cast<const char *>(from);
  char *d = static_cast<char *>(to);
  if (from == CMO_ZEROVECT) {
    std::memset(d, 0, static_cast<size_t>(n + 1) * row.elem); // beyond what the zero vector holds
  } else if (mode == 0 || row.whole) {
    std::memcpy(d, s, static_cast<size_t>(n + 1) * row.elem);
  } else {
    const int32_t at = period <= n ? period : n;
    if (at >= 0) std::memcpy(d + at * row.elem, s + at * row.elem, row.elem);
  }
}

double *copy_doubles(cmop deal, const double *v, int32_t n) {
  if (!v) return nullptr;
  return orvexsys_cpymalloc_dblvect(n + 1, v, cmo_ctx(deal));
}

cfaratemod_rec **copy_ratemods(cmop deal, cfaratemod_rec *const *list) {
  if (!list) return nullptr;
  int32_t k = 0;
  while (list[k]) ++k;
  auto **out = cmo_alloc_vector<cfaratemod_rec *>(deal, k + 1);
  for (int32_t i = 0; i < k; ++i) {
    out[i] = cmo_alloc_record<cfaratemod_rec>(deal);
    *out[i] = *list[i];
    out[i]->cfaratemod_vrate = copy_doubles(deal, list[i]->cfaratemod_vrate, list[i]->cfaratemod_nrate);
  }
  return out;
}

cfaforb_recov_rec **copy_forb(cmop deal, cfaforb_recov_rec *const *list) {
  if (!list) return nullptr;
  auto **out = cmo_alloc_vector<cfaforb_recov_rec *>(deal, CMO_N_FORB_RECOV);
  for (int32_t i = 0; i < CMO_N_FORB_RECOV; ++i) {
    if (!list[i]) continue;
    out[i] = cmo_alloc_record<cfaforb_recov_rec>(deal);
    *out[i] = *list[i];
    out[i]->cfaforb_recov_vfrac =
        copy_doubles(deal, list[i]->cfaforb_recov_vfrac, list[i]->cfaforb_recov_nfrac);
  }
  return out;
}

cfa_stl *copy_stl(cmop deal, const cfa_stl *holder) {
  if (!holder) return nullptr;
  auto *out = cmo_alloc_record<cfa_stl>(deal);
  *out = *holder;
  for (cfa_stltsf *&t : out->cfastl_tsfp) {
    if (!t) continue;
    const cfa_stltsf *from = t;
    t = cmo_alloc_record<cfa_stltsf>(deal);
    *t = *from;
    t->cfastltsf_vfrac = copy_doubles(deal, from->cfastltsf_vfrac, from->cfastltsf_nfrac);
    t->cfastltsf_vpayfrac = copy_doubles(deal, from->cfastltsf_vpayfrac, from->cfastltsf_npayfrac);
  }
  return out;
}

void copy_sublists(copy_call &c) {
  if (c.mode != 0) return; // borrowed: the destination holds the source's pointers
  cfassum earlier = c.snap;
  cm_free_cfa_v_addl_ratemodp(c.deal, &earlier.cfa_v_addl_ratemodp);
  cm_free_cfa_v_addl_forb_recovp(c.deal, &earlier.cfa_v_addl_forb_recovp);
  cm_free_cfa_stlp(c.deal, &earlier.cfa_stlp);
  c.dst->cfa_v_addl_ratemodp = copy_ratemods(c.deal, c.src->cfa_v_addl_ratemodp);
  c.dst->cfa_v_addl_forb_recovp = copy_forb(c.deal, c.src->cfa_v_addl_forb_recovp);
  c.dst->cfa_stlp = copy_stl(c.deal, c.src->cfa_stlp);
}

// Entry 0 of the three balloon vectors in the period mode.
void copy_balloon_entries(copy_call &c) {
  if (c.mode != 1 || !c.src->cfa_loss_balloon_special) return;
  if (c.src->cfa_loss_vdefaults && c.dst->cfa_loss_vdefaults)
    c.dst->cfa_loss_vdefaults[0] = c.src->cfa_loss_vdefaults[0];
  if (c.src->cfa_loss_vseverity && c.dst->cfa_loss_vseverity)
    c.dst->cfa_loss_vseverity[0] = c.src->cfa_loss_vseverity[0];
  if (c.src->cfa_loss_vrecov_lags && c.dst->cfa_loss_vrecov_lags)
    c.dst->cfa_loss_vrecov_lags[0] = c.src->cfa_loss_vrecov_lags[0];
}

void free_vects(cmop deal, cfassum *r, const vect_row *rows, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    release(deal, get_vec(r, rows[i]));
    set_vec(r, rows[i], nullptr);
  }
}

} // namespace

double *const CMO_ZEROVECT = const_cast<double *>(kZeroVect);

// Without a length record a refreshed destination keeps a vector only when its own count shows
// room for the source's; an engine copy is then reallocated, the caller's record is refused. A
// destination's earlier vector whose source vector is absent is freed rather than dropped.
cfassum *cm_cpymalloc_cfassump_length(cmop deal, cfassum *dst, const cfassum *src, int32_t mode,
                                      int32_t period, cfassum *len) {
  if (!src) {
    cm_errdie(deal, 0, nullptr, kNoSourceMsg, "", "");
    return dst;
  }
  const bool fresh = dst == nullptr;
  if (fresh) dst = cmo_alloc_record<cfassum>(deal);
  const cfassum snap = fresh ? cfassum{} : *dst;
  *dst = *src;
  dst->cfa_words2[0] = 0;
  copy_call c{deal, dst, src, snap, fresh, mode, period, len};
  for (const vect_row &row : kVects) c.copy(row);
  copy_sublists(c);
  for (const vect_row &row : kVectsAfterLists) c.copy(row);
  copy_balloon_entries(c);
  for (const vect_row &row : kVectsWhole) c.copy(row);
  return dst;
}

void cm_cpymalloc_wad_ratemod_list(cmop deal, wad_ratemod *const *src_head, wad_ratemod **dst_head) {
  for (const wad_ratemod *node = src_head ? *src_head : nullptr; node; node = node->next) {
    wad_ratemod **tail = dst_head;
    while (*tail) tail = &(*tail)->next;
    auto *copy = cmo_alloc_record<wad_ratemod>(deal);
    *copy = *node;
    copy->next = nullptr;
    *tail = copy;
  }
}

void cm_free_cfa_stlp(cmop deal, cfa_stl **slot) {
  if (!slot || !*slot) return;
  for (cfa_stltsf *&t : (*slot)->cfastl_tsfp) {
    if (!t) continue;
    cmo_release(deal, t->cfastltsf_vfrac);
    cmo_release(deal, t->cfastltsf_vpayfrac);
    cmo_release(deal, t);
  }
  cmo_release(deal, *slot);
}

void cm_free_cfa_v_addl_forb_recovp(cmop deal, cfaforb_recov_rec ***slot) {
  if (!slot || !*slot) return;
  for (int32_t i = 0; i < CMO_N_FORB_RECOV; ++i) {
    cfaforb_recov_rec *&f = (*slot)[i];
    if (!f) continue;
    cmo_release(deal, f->cfaforb_recov_vfrac);
    cmo_release(deal, f);
  }
  cmo_release(deal, *slot);
}

void cm_free_cfa_v_addl_ratemodp(cmop deal, cfaratemod_rec ***slot) {
  if (!slot || !*slot) return;
  for (cfaratemod_rec **p = *slot; *p; ++p) {
    cmo_release(deal, (*p)->cfaratemod_vrate);
    cmo_release(deal, *p);
  }
  cmo_release(deal, *slot);
}

void cm_cfassum_free(cmop deal, cfassum **slot) {
  if (!slot || !*slot) return;
  cfassum *r = *slot;
  free_vects(deal, r, kVects, std::size(kVects));
  free_vects(deal, r, kVectsAfterLists, std::size(kVectsAfterLists));
  free_vects(deal, r, kVectsWhole, std::size(kVectsWhole));
  cm_free_cfa_v_addl_ratemodp(deal, &r->cfa_v_addl_ratemodp);
  cm_free_cfa_v_addl_forb_recovp(deal, &r->cfa_v_addl_forb_recovp);
  cm_free_cfa_stlp(deal, &r->cfa_stlp);
  cmo_release(deal, *slot);
}
