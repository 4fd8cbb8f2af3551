// Index use carried from a child deal into its parent (see clock/index_inheritance.h).
#include "clock/index_inheritance.h"

#include <algorithm>
#include <cstring>

#include "deal/record/deal_alloc.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "util/calendar.h"

namespace {

constexpr double kUnknownValue = -1007.0; // a month whose value the history does not know
constexpr const char *kNoName = "NONAME";
constexpr int32_t kLastBuiltinIndex = 25;

// Use values of an index used by the collateral alone, and by the prepayment model alone.
bool collat_only(uint8_t u) { return u == 4 || u == 16 || u == 20; }
bool prepay_only(uint8_t u) { return u == 32 || u == 64 || u == 96; }
constexpr uint8_t kDirectUses = CMI_USE_COUPON | CMI_USE_DEAL | CMI_USE_COLLAT;
constexpr uint8_t kChildHistoryUses = CMI_USE_CHILD | CMI_USE_CHILD_COLLAT | CMI_USE_CHILD_PREPAY;

int32_t months_in(int32_t start, int32_t end) { return modiff_yyyymmdd(end, start) + 1; }

bool takes(int32_t mode, double dest, double src) {
  if (mode == CMO_MERGE_FILL_GAPS) return dest == 0.0 || dest == kUnknownValue;
  return (src == kUnknownValue && dest == 0.0) || dest < src;
}

// The destination made anew over both ranges, the old values at their months. False when the
// vector cannot be had (the destination is left as it was).
bool widen(cmop deal, double **dest, int32_t *dest_n, int32_t *dest_start, int32_t *dest_end,
           int32_t src_start, int32_t src_end) {
  // A vector without a start has no months to place its values at: it counts as empty.
  const bool empty = !*dest || *dest_n <= 0 || *dest_start == 0;
  const int32_t start = empty ? src_start : std::min(*dest_start, src_start);
  const int32_t end = empty ? src_end : std::max(*dest_end, src_end);
  const int32_t n = months_in(start, end);
  double *grown = cmo_alloc_vector<double>(deal, n);
  if (!grown) return false;
  std::fill(grown, grown + n, 0.0);
  if (!empty) {
    const int32_t at = modiff_yyyymmdd(*dest_start, start);
    const int32_t old_n = std::min(months_in(*dest_start, *dest_end), *dest_n);
    for (int32_t k = 0; k < old_n && at + k < n; ++k) grown[at + k] = (*dest)[k];
  }
  cmo_release(deal, *dest);
  *dest = grown;
  *dest_n = n;
  *dest_start = start;
  *dest_end = end;
  return true;
}

// The flags the child's use passes on: its collateral-only and prepayment-only uses become the
// inherited kinds of these uses.
uint8_t passed_flags(uint8_t child_uses, uint8_t flags) {
  if (collat_only(child_uses)) flags = CMI_USE_CHILD_COLLAT;
  else if (child_uses & (CMI_USE_COLLAT | CMI_USE_CHILD_COLLAT)) flags |= CMI_USE_CHILD_COLLAT;
  if (prepay_only(child_uses)) flags = CMI_USE_CHILD_PREPAY;
  else if (child_uses & (CMI_USE_PREPAY | CMI_USE_CHILD_PREPAY)) flags |= CMI_USE_CHILD_PREPAY;
  return flags;
}

// The deal's level of use raised by the child's: 1 over 2 over 3 over 0.
int32_t raised_level(int32_t own, int32_t child) {
  switch (child) {
  case 1: return 1;
  case 2: return own == 1 ? 1 : 2;
  case 3: return own == 0 || own == 3 ? 3 : own;
  default: return own;
  }
}

cmihist *find_subseries(cmo_vindex_info *rec, const char *name) {
  for (cmihist *h = rec->use.cmi_histp; h; h = h->cmihist_next)
    if (std::strcmp(h->cmihist_name, name) == 0) return h;
  return nullptr;
}

bool within(const cmihist &inner, const cmihist &outer) {
  return inner.cmihist_first_date >= outer.cmihist_first_date &&
         inner.cmihist_last_date <= outer.cmihist_last_date;
}

// The deal's own INTERNAL_IDX_INFO history gives way to the child's: set aside first (once)
// when the child's does not cover it, then dropped. The deal is marked so that its index set-up
// merges the set-aside months back once its index file has been read. (The index-file reader's
// pending mark of a sub-series lives only for the length of one read, which starts by setting
// it again, so a dropped history leaves no pending mark behind.)
void set_aside_own(cmop deal, cmihist &own, const cmihist &child) {
  if (!within(own, child) && !own.cmihist_saved_vvals) {
    cmo_merge_vectors_with_start_dates(deal, &own.cmihist_saved_vvals, &own.cmihist_saved_nvals,
                                       &own.cmihist_saved_first_date,
                                       &own.cmihist_saved_last_date, own.cmihist_vvals,
                                       own.cmihist_first_date, own.cmihist_last_date,
                                       CMO_MERGE_LARGER);
    if (own.cmihist_saved_vvals) deal->clock.saved_idx_hist = 1;
  }
  cmo_release(deal, own.cmihist_vvals);
  own.cmihist_nvals = 0;
  own.cmihist_first_date = 0;
  own.cmihist_last_date = 0;
  own.cmihist_source = 0;
}

// The child's history merged into the deal's sub-series of the same name, when that one takes
// history from children only.
void merge_history(cmop deal, cmihist *own, const cmihist &child) {
  if (!own || !child.cmihist_vvals || child.cmihist_nvals <= 0) return;
  const uint8_t kinds = own->cmihist_referenced_by_flag;
  if (!(kinds & kChildHistoryUses) || (kinds & kDirectUses)) return;
  if (own->cmihist_source && own->cmihist_vvals) set_aside_own(deal, *own, child);
  // A history vector may hold spare months past its last date; only its months are merged.
  const int32_t months = std::min(months_in(child.cmihist_first_date, child.cmihist_last_date),
                                  child.cmihist_nvals);
  if (months <= 0) return;
  cmo_merge_vectors_with_start_dates(deal, &own->cmihist_vvals, &own->cmihist_nvals,
                                     &own->cmihist_first_date, &own->cmihist_last_date,
                                     child.cmihist_vvals, child.cmihist_first_date,
                                     addmo_yyyymmdd(child.cmihist_first_date, months - 1),
                                     CMO_MERGE_LARGER);
}

// One sub-series of the child: the deal uses it under the child's name, or (for the child's
// unnamed series) under the name of the deal's first sub-series.
void inherit_subseries(cmop deal, int32_t index, cmo_vindex_info *rec, const cmo *child,
                       int32_t child_level, const cmihist &s, uint8_t flags) {
  const char *name = s.cmihist_name;
  if (rec->use.cmi_histp && (!*name || std::strcmp(name, kNoName) == 0))
    name = rec->use.cmi_histp->cmihist_name;
  char kept[sizeof s.cmihist_name];
  std::strncpy(kept, name, sizeof kept - 1);
  kept[sizeof kept - 1] = '\0';
  const int32_t level = rec->use.cmi_used;
  if (!cm_set_index_used2(deal, index, kept, nullptr, flags, nullptr)) return;
  merge_history(deal, find_subseries(rec, kept), s);
  rec->use.cmi_used = raised_level(level, child_level);
  if (child && child->clock.idx_hist_loaded) deal->clock.idx_hist_loaded = 1;
  deal->run.deal_uses_indexes = 1;
}

// A built-in index the deal did not use before takes the child's names.
void take_names(cmop deal, cmo_vindex_info *rec, const cmo_vindex_info *child_rec) {
  if (!child_rec->cmi_name) return;
  cmo_release(deal, rec->cmi_name);
  cmo_release(deal, rec->cmi_name2);
  rec->cmi_name = cmo_copy_text(deal, child_rec->cmi_name);
  const char *long_name = child_rec->cmi_name2 ? child_rec->cmi_name2 : child_rec->cmi_name;
  rec->cmi_name2 = cmo_copy_text(deal, long_name);
}

} // namespace

void cmo_merge_vectors_with_start_dates(cmop deal, double **dest, int32_t *dest_n,
                                        int32_t *dest_start, int32_t *dest_end,
                                        const double *src, int32_t src_start, int32_t src_end,
                                        int32_t mode) {
  if (!src || src_start == 0 || src_end < src_start) return;
  const bool fits = *dest && *dest_n > 0 && *dest_start != 0 &&
                    *dest_start / 100 <= src_start / 100 && *dest_end / 100 >= src_end / 100;
  if (!fits && !widen(deal, dest, dest_n, dest_start, dest_end, src_start, src_end)) return;
  const int32_t at = modiff_yyyymmdd(src_start, *dest_start);
  const int32_t n = months_in(src_start, src_end);
  for (int32_t k = 0; k < n && at + k < *dest_n; ++k)
    if (takes(mode, (*dest)[at + k], src[k])) (*dest)[at + k] = src[k];
}

void inherit_daughters_indexes(cmop deal, int32_t index, cmo_vindex_info *rec, cmop child,
                               const cmo_vindex_info *child_rec, uint8_t flags) {
  flags = passed_flags(child_rec->use.cmi_referenced_by_flag, flags);
  const bool unused_on_entry = rec->use.cmi_used == 0;
  for (const cmihist *s = child_rec->use.cmi_histp; s; s = s->cmihist_next)
    inherit_subseries(deal, index, rec, child, child_rec->use.cmi_used, *s, flags);
  if (deal->index_forecast_resolution == 2)
    for (const cmifcast *f = child_rec->use.cmi_fcastp; f; f = f->cmifcast_next)
      if (!cm_subname_to_cmifcast(deal, index, f->cmifcast_name))
        cm_set_index_used2(deal, index, kNoName, f->cmifcast_name, flags, nullptr);
  if (unused_on_entry && index <= kLastBuiltinIndex) take_names(deal, rec, child_rec);
  if (rec->cmi_origin == 0)
    rec->cmi_origin = child_rec->cmi_origin;
  else if (rec->cmi_origin == 1 && child_rec->cmi_origin == 0 &&
           (child_rec->use.cmi_referenced_by_flag & kDirectUses))
    rec->cmi_origin = 2;
  if (child_rec->cmi_inherit_requested) cm_inherit_unknown_initial_index(deal, index);
}

void cmo_process_saved_internal_idx_hist(cmop deal) {
  for (int32_t i = 0; i <= deal->cmo_nindex_info; ++i) {
    cmo_vindex_info *rec = cm_get_cmip(deal, i);
    if (!rec || rec->use.cmi_used == 0) continue;
    for (cmihist *h = rec->use.cmi_histp; h; h = h->cmihist_next)
      if (h->cmihist_saved_vvals)
        cmo_merge_vectors_with_start_dates(deal, &h->cmihist_vvals, &h->cmihist_nvals,
                                           &h->cmihist_first_date, &h->cmihist_last_date,
                                           h->cmihist_saved_vvals, h->cmihist_saved_first_date,
                                           h->cmihist_saved_last_date, CMO_MERGE_FILL_GAPS);
  }
}
