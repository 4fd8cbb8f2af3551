// The per-index arrays of the public handle.
#include "api/support/handle_index_info.h"

#include "clock/index_setup.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"

namespace {

// Counts by walking the linked history list, so an index with no history gives 0.
int32_t subname_count(const cmo_vindex_info *rec) {
  int32_t n = 0;
  for (const cmihist *h = rec->use.cmi_histp; h; h = h->cmihist_next) ++n;
  return n;
}

// Runs for used indexes only; an unused one keeps its cells as allocated. The count of used
// indexes grows by one per call, so the caller must zero it first.
void fill_entry(OCMO *h, int32_t k, cmo_vindex_info *rec) {
  const int32_t nsub = subname_count(rec);
  // A single history doesn't count as sub-names: the flag needs at least two.
  if (nsub > 1) h->ocmo_index_has_subnames = 1;
  ++h->ocmo_n_indexes_used;
  h->ocmo_vindex_date[k] = h->ocmo_first_pay_date;
  h->ocmo_vindex_used[k] = rec->use.cmi_used;
  h->ocmo_vindex_nsubnames[k] = nsub;
  h->ocmo_vindex_val1[k] = rec->cmi_val1;
  h->ocmo_vindex_val2[k] = rec->cmi_val2;
  // The handle borrows the forecast's own rates array. Once that forecast is dropped or replaced,
  // this pointer is out of date until the next fill.
  h->ocmo_vindex_fcast_rates[k] = rec->fc.ix_vect ? rec->fc.ix_vect->iv_values : nullptr;
  cmihist *cur = rec->cmi_cur_subname;
  h->ocmo_vindex_cur_subname[k] = cur ? cur->cmihist_name : nullptr;
  h->ocmo_vindex_setting[k] = rec->cmi_setting;
}

} // namespace

// Only the arrays go; the records, names and rates their cells point to are not released here.
void cm_free_ocmo_vindex_info(OCMO *h) {
  cmop deal = h->ocmo_cmop;
  cmo_release(deal, h->ocmo_vindex_recp);
  cmo_release(deal, h->ocmo_vindex_date);
  cmo_release(deal, h->ocmo_vindex_used);
  cmo_release(deal, h->ocmo_vindex_nsubnames);
  cmo_release(deal, h->ocmo_vindex_val1);
  cmo_release(deal, h->ocmo_vindex_val2);
  cmo_release(deal, h->ocmo_vindex_fcast_rates);
  cmo_release(deal, h->ocmo_vindex_cur_subname);
  cmo_release(deal, h->ocmo_vindex_setting);
}

void cmo_fill_ocmo_vindex_info(OCMO *h) {
  cmop deal = h->ocmo_cmop;
  // Has to run before the highest index number is read, as it can lengthen the list that sizes the
  // arrays.
  cm_fill_deal_extended_index_info(deal);
  // Index numbers start at 0, so a highest number of 12 needs 13 cells.
  const int32_t n = deal->cmo_nindex_info + 1;
  cm_free_ocmo_vindex_info(h);
  h->ocmo_max_indexno = deal->cmo_nindex_info;
  h->ocmo_n_indexes_used = 0;
  h->ocmo_vindex_recp = cmo_alloc_vector<void *>(deal, n);
  h->ocmo_vindex_date = cmo_alloc_vector<long>(deal, n);
  h->ocmo_vindex_used = cmo_alloc_vector<int32_t>(deal, n);
  h->ocmo_vindex_nsubnames = cmo_alloc_vector<int32_t>(deal, n);
  h->ocmo_vindex_val1 = cmo_alloc_vector<double>(deal, n);
  h->ocmo_vindex_val2 = cmo_alloc_vector<double>(deal, n);
  h->ocmo_vindex_fcast_rates = cmo_alloc_vector<double *>(deal, n);
  h->ocmo_vindex_cur_subname = cmo_alloc_vector<char *>(deal, n);
  h->ocmo_vindex_setting = cmo_alloc_vector<int32_t>(deal, n);
  // The list was brought up to the environment above; a deal without index records (a bare
  // child record) publishes empty arrays.
  for (int32_t k = 0; k < n && deal->vindex_info; ++k) {
    cmo_vindex_info *rec = deal->vindex_info[k];
    if (!rec) continue;
    h->ocmo_vindex_recp[k] = rec;
    // Each fill puts the current sub-series back to the head of the list, and does so before
    // fill_entry publishes its name.
    rec->cmi_cur_subname = rec->use.cmi_histp;
    if (rec->use.cmi_used) fill_entry(h, k, rec);
  }
}

// The values are computed first because the fill copies them into the handle as they stand.
void cm_refresh_ocmo_vindex_info(cmop deal) {
  cmo_fill_cmih_vals(deal);
  if (deal->ocmop) cmo_fill_ocmo_vindex_info(deal->ocmop);
}
