// Scenario copies of the group table and their release.
#include "deal/runstate/group_copies.h"

#include <cstring>

#include "deal/record/deal_alloc.h"
#include "deal/errors/errdie.h"
#include "deal/items/group_record.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// Duplicates each group record of a deal together with the vectors and records a run writes to,
// and takes such copies apart again. A copy starts as a plain struct assignment, so its pointers
// first alias the source; owned ones are then replaced by fresh allocations and the rest stay
// shared. The release mirrors that split, so a field that changes sides must change in both. Both
// table walks run over group numbers 0 to top_groupno, which must be the same at copy and release.
constexpr const char *kNoTableMsg = "CMOGROUP_SCEN_CPYALLOC:  old_cmo_vgroupp is NULL ";

// The alloc argument is the length made and count the number of values taken over, so alloc must
// be at least count and the source must hold count values.
double *copy_vector(cmop deal, const double *v, int32_t alloc, int32_t count) {
  if (!v) return nullptr;
  double *copy = cmo_alloc_vector<double>(deal, alloc);
  std::memcpy(copy, v, static_cast<size_t>(count) * 8);
  return copy;
}

// A vector array behind a holder: a fresh holder with a copy of each vector.
double **copy_holder(cmop deal, double *const *src, int32_t count, int32_t n) {
  if (!src || count < 1) return nullptr;
  double **copy = cmo_alloc_vector<double *>(deal, count);
  for (int32_t i = 0; i < count; ++i) copy[i] = copy_vector(deal, src[i], n, n);
  return copy;
}

// The loan-status sets: each record copied; a months-back slot that shares its record with
// gp_loanstat shares the copy.
void copy_loanstats(cmop deal, group_run &r, const group_run &s, int32_t nxrs) {
  for (int32_t i = 0; i < CMO_GP_NLOANSTATS; ++i) {
    r.gp_loanstat[i] = cm_copy_loanstat(deal, s.gp_loanstat[i], nxrs);
    // The sharing test compares the source's pointers, because the copy's gp_loanstat slot has
    // just been replaced. Two null slots also compare equal and give null.
    r.gp_loanstat_prev[i] = s.gp_loanstat_prev[i] == s.gp_loanstat[i]
                                ? r.gp_loanstat[i]
                                : cm_copy_loanstat(deal, s.gp_loanstat_prev[i], nxrs);
    r.gp_loanstat_cur[i] = cm_copy_loanstat(deal, s.gp_loanstat_cur[i], nxrs);
  }
}

// The band table: each band record copied with fresh vectors, its delinquency vector and its
// by-month triple included (the copy's loans post into them, and a triple the copy makes is the
// copy's own); its formula and subset group stay the source's.
xrs_band **copy_bands(cmop deal, const group *src, int32_t n) {
  if (!src->gp_vxrs) return nullptr;
  // The release walks all CMO_GP_XRS_SLOTS slots and skips null ones, so a slot without a band
  // must read as null.
  auto **bands = cmo_alloc_vector<xrs_band *>(deal, CMO_GP_XRS_SLOTS);
  for (int32_t i = 0; i < cm_group_nbands(src); ++i) {
    const xrs_band *from = src->gp_vxrs[i];
    if (!from) continue;
    xrs_band *b = bands[i] = cmo_alloc_record<xrs_band>(deal);
    *b = *from;
    for (int32_t k = 0; k < CMO_XRS_NVECTS; ++k) b->xrs_v[k] = copy_vector(deal, from->xrs_v[k], n, n);
    b->xrs_vextra = copy_vector(deal, from->xrs_vextra, n, n);
    b->xrs_vtriple = copy_holder(deal, from->xrs_vtriple, 3, n);
  }
  return bands;
}

// Releases a copied band's own vectors and the record; its formula and subset group are the
// source's.
void free_band_copy(cmop deal, xrs_band *&b) {
  for (double *&v : b->xrs_v) cmo_release(deal, v);
  cmo_release(deal, b->xrs_vextra);
  // A band without a triple has a null holder, hence the test in the loop condition.
  for (int32_t k = 0; b->xrs_vtriple && k < 3; ++k) cmo_release(deal, b->xrs_vtriple[k]);
  cmo_release(deal, b->xrs_vtriple);
  cmo_release(deal, b);
}

// One group copied: the whole record, then its own run parts made fresh.
group *copy_group(cmop deal, const group *src) {
  // Every per-period vector is copied at this full length, so the source's vectors must be at
  // least this long.
  const int32_t n = deal->vect_len + CMO_VECT_TAIL;
  auto *g = cmo_alloc_record<group>(deal);
  *g = *src;
  group_run &r = g->run;
  const group_run &s = src->run;
  mb *block = cm_cpymalloc_mbp(deal, nullptr, &s.gp_mb);
  r.gp_mb = *block;
  // A non-null loss pointer is aimed at the copy's own inline block; taken over unchanged, it
  // would not follow the block into the new record.
  r.gp_mb.loss = block->loss ? &r.gp_mb : nullptr;
  cmo_release(deal, block); // its vectors now belong to the copy
  // Each slot still holds the source's pointer when it is visited and is overwritten with the
  // copy. A second pass would copy the copies and lose the first ones.
  cm_group_each_vector(r, [&](double *&v) { v = copy_vector(deal, v, n, n); });
  r.GP_vdelinqmon = copy_holder(deal, s.GP_vdelinqmon, 3, n);
  for (int32_t i = 0; i < CMO_GP_NSTL_PAIRS; ++i) r.GP_vstl_pairs[i] = copy_holder(deal, s.GP_vstl_pairs[i], 2, n);
  r.GP_vbvdefs = copy_holder(deal, s.GP_vbvdefs, s.gp_nbvdefs, n);
  for (int32_t k = 0; k < CMO_GP_NINTSHORT; ++k) r.gp_intshort[k] = cm_copy_intshort(deal, s.gp_intshort[k]);
  copy_loanstats(deal, r, s, cm_group_nbands(src));
  g->gp_vxrs = copy_bands(deal, src, n);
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
    // With nxrs = 3 each vector gets 5 cells and 3 values are copied; the last two cells are not
    // taken from the source.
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

cmo_intshort_rec *cm_copy_intshort(cmop deal, const cmo_intshort_rec *src) {
  if (!src) return nullptr;
  auto *is = cmo_alloc_record<cmo_intshort_rec>(deal);
  *is = *src;
  is->is_v = copy_vector(deal, src->is_v, deal->vect_len + CMO_VECT_TAIL, deal->vect_len + CMO_VECT_TAIL);
  return is;
}

void cm_free_intshort(cmop deal, cmo_intshort_rec **slot) {
  if (!slot || !*slot) return;
  cmo_release(deal, (*slot)->is_v);
  cmo_release(deal, *slot);
}

void cm_free_group_run(cmop deal, group_run &r) {
  cm_group_each_vector(r, [&](double *&v) { cmo_release(deal, v); });
  cm_group_each_holder(r, [&](double **&holder, int32_t count) {
    for (int32_t i = 0; holder && i < count; ++i) cmo_release(deal, holder[i]);
    cmo_release(deal, holder);
  });
  // Cleared after the holder walk, which uses this count as the length of GP_vbvdefs.
  r.gp_nbvdefs = 0;
  for (cmo_intshort_rec *&is : r.gp_intshort) cm_free_intshort(deal, &is);
  // Only the gp_loanstat_prev slots are tested for sharing, so a gp_loanstat_cur slot must hold a
  // record of its own.
  for (int32_t i = 0; i < CMO_GP_NLOANSTATS; ++i) {
    if (r.gp_loanstat_prev[i] == r.gp_loanstat[i]) r.gp_loanstat_prev[i] = nullptr; // released once
    cm_free_loanstatp(deal, &r.gp_loanstat_prev[i]);
    cm_free_loanstatp(deal, &r.gp_loanstat[i]);
    cm_free_loanstatp(deal, &r.gp_loanstat_cur[i]);
  }
  cmo_mb_free(deal, &r.gp_mb);
}

group **cmogroup_scen_cpyalloc(cmop deal) {
  group *const *old = deal->v_groups;
  if (!old) {
    cm_errdie(deal, 0, nullptr, kNoTableMsg, "", "");
    return nullptr;
  }
  // The table is indexed by group number, so a top_groupno of 5 needs 6 slots.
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
    // Run parts and bands go before the record, since both are reached through it.
    cm_free_group_run(deal, g->run);
    if (xrs_band **bands = g->gp_vxrs) {
      for (int32_t i = 0; i < CMO_GP_XRS_SLOTS; ++i) {
        xrs_band *&b = bands[i];
        if (b) free_band_copy(deal, b);
      }
      cmo_release(deal, g->gp_vxrs);
    }
    cmo_free_record(deal, g);
  }
}

void cm_make_group_intshort_records(cmop deal, group *g) {
  // An existing record is kept with its totals, so a repeated call adds nothing.
  for (int32_t kind = 0; kind < CMO_GP_NINTSHORT; ++kind)
    if (g->sect.grp_intshort_rules[kind] && !g->run.gp_intshort[kind])
      g->run.gp_intshort[kind] = cmo_alloc_record<cmo_intshort_rec>(deal);
}
