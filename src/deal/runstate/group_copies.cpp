// Scenario copies of the group table and their release.
#include "deal/runstate/group_copies.h"

#include <cstring>

#include "deal/record/deal_alloc.h"
#include "deal/errors/errdie.h"
#include "deal/items/group_record.h"
#include "deal/runstate/memory_blocks.h"

namespace {

constexpr const char *kNoTableMsg = "CMOGROUP_SCEN_CPYALLOC:  old_cmo_vgroupp is NULL ";

double *copy_vector(cmop deal, const double *v, int32_t alloc, int32_t count) {
  if (!v) return nullptr;
  double *copy = cmo_alloc_vector<double>(deal, alloc);
  std::memcpy(copy, v, static_cast<size_t>(count) * 8);
  return copy;
}

// One group copied: the whole record, then its own parts made fresh.
group *copy_group(cmop deal, const group *src) {
  const int32_t n = deal->vect_len + CMO_VECT_TAIL;
  auto *g = cmo_alloc_record<group>(deal);
  *g = *src;
  group_run &r = g->run;
  const group_run &s = src->run;
  mb *block = cm_cpymalloc_mbp(deal, nullptr, &s.gp_mb);
  r.gp_mb = *block;
  r.gp_mb.loss = block->loss ? &r.gp_mb : nullptr;
  cmo_release(deal, block); // its vectors now belong to the copy
  for (int32_t i = 0; i < CMO_GP_NVECTS; ++i) r.gp_v[i] = copy_vector(deal, s.gp_v[i], n, n);
  for (int32_t i = 0; i < CMO_GP_NOPTVECTS; ++i) r.gp_vopt[i] = copy_vector(deal, s.gp_vopt[i], n, n);
  if (s.gp_vset3) {
    r.gp_vset3 = cmo_alloc_vector<double *>(deal, 3);
    for (int32_t i = 0; i < 3; ++i) r.gp_vset3[i] = copy_vector(deal, s.gp_vset3[i], n, n);
  }
  for (int32_t i = 0; i < CMO_GP_NLOANSTATS; ++i)
    r.gp_loanstat[i] = cm_copy_loanstat(deal, s.gp_loanstat[i], s.gp_n_xrs);
  if (s.gp_xrs) {
    r.gp_xrs = cmo_alloc_vector<xrs_band *>(deal, CMO_GP_XRS_SLOTS);
    for (int32_t i = 0; i < s.gp_n_xrs && i < CMO_GP_MAX_XRS; ++i) {
      if (!s.gp_xrs[i]) continue;
      xrs_band *b = r.gp_xrs[i] = cmo_alloc_record<xrs_band>(deal);
      *b = *s.gp_xrs[i];
      for (int32_t k = 0; k < CMO_XRS_NVECTS; ++k) b->xb_v[k] = copy_vector(deal, s.gp_xrs[i]->xb_v[k], n, n);
    }
  }
  return g;
}

} // namespace

loanstat *cm_copy_loanstat(cmop deal, const loanstat *src, int32_t nxrs) {
  if (!src) return nullptr;
  auto *ls = cmo_alloc_record<loanstat>(deal);
  *ls = *src;
  ls->ls_vbands = nullptr;
  if (src->ls_vbands) {
    ls->ls_vbands = cmo_alloc_vector<double *>(deal, CMO_LOANSTAT_NBANDS);
    for (int32_t b = 0; b < CMO_LOANSTAT_NBANDS; ++b)
      ls->ls_vbands[b] = copy_vector(deal, src->ls_vbands[b], nxrs + 2, nxrs);
  }
  return ls;
}

void cm_free_loanstatp(cmop deal, loanstat **slot) {
  if (!slot || !*slot) return;
  if (double **bands = (*slot)->ls_vbands) {
    for (int32_t b = 0; b < CMO_LOANSTAT_NBANDS; ++b) cmo_release(deal, bands[b]);
    cmo_release(deal, (*slot)->ls_vbands);
  }
  cmo_release(deal, *slot);
}

group **cmogroup_scen_cpyalloc(cmop deal) {
  group *const *old = deal->v_groups;
  if (!old) {
    cm_errdie(deal, 0, nullptr, kNoTableMsg, "", "");
    return nullptr;
  }
  const int32_t count = deal->top_groupno + 1;
  auto **table = static_cast<group **>(orvexsys_extend_vect(
      nullptr, 0, count, static_cast<int32_t>(sizeof(group *)), count > 0 ? count : 1,
      &deal->ctx, nullptr));
  for (int32_t gno = 0; gno < count; ++gno)
    if (old[gno]) table[gno] = copy_group(deal, old[gno]);
  return table;
}

void cmogroup_scen_free(cmop deal, group **table) {
  if (!table) return;
  for (int32_t gno = 0; gno <= deal->top_groupno; ++gno) {
    group *&g = table[gno];
    if (!g) continue;
    group_run &r = g->run;
    for (double *&v : r.gp_v) cmo_release(deal, v);
    for (double *&v : r.gp_vopt) cmo_release(deal, v);
    if (r.gp_vset3) {
      for (int32_t i = 0; i < 3; ++i) cmo_release(deal, r.gp_vset3[i]);
      cmo_release(deal, r.gp_vset3);
    }
    for (loanstat *&ls : r.gp_loanstat) cm_free_loanstatp(deal, &ls);
    cmo_mb_free(deal, &r.gp_mb);
    if (r.gp_xrs) {
      for (int32_t i = 0; i < CMO_GP_XRS_SLOTS; ++i) {
        xrs_band *&b = r.gp_xrs[i];
        if (!b) continue;
        for (double *&v : b->xb_v) cmo_release(deal, v);
        cmo_release(deal, b); // its expression, band vectors and subset group are the source's
      }
      cmo_release(deal, r.gp_xrs);
    }
    cmo_free_record(deal, g);
  }
}
