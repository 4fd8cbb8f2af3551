// Index-rate vectors and index-dependency queries of the prepayment models.
#include "collateral/prepaymodels/rate_vectors.h"

#include <algorithm>
#include <string>

#include "collateral/prepaymodels/model_checks.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"

namespace {

// The first forecast of the index that holds values: rates 1 to fc_n for periods 1 to fc_n.
const cmifcast *forecast_of(const cmo_vindex_info *rec) {
  // Forecasts without a rate array or with a count of 0 are passed over, so a caller may rely on
  // at least one value.
  for (const cmifcast *f = rec->use.cmi_fcastp; f; f = f->cmifcast_next)
    if (f->fc_vrates && f->fc_n > 0) return f;
  return nullptr;
}

double current_rate(cmop deal, int32_t i) {
  const std::vector<double> &v = deal->clock.cmih_vals;
  // An index past the end of the stored values reads as 0.0.
  return static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : 0.0;
}

bool resolvable(cmop deal, int32_t i) {
  // The top index number itself is valid, hence <=. When the first test fails, the deal's extended
  // index information is filled in and the range is tested again.
  if (i >= 0 && i <= deal->cmo_nindex_info) return true;
  cm_fill_deal_extended_index_info(deal);
  return i >= 0 && i <= deal->cmo_nindex_info;
}

const char *index_name(cmop deal, int32_t i) {
  const cmo_vindex_info *rec =
      deal->vindex_info && i >= 0 && i <= deal->cmo_nindex_info ? deal->vindex_info[i] : nullptr;
  return rec && rec->cmi_name ? rec->cmi_name : cm_env_index_name(deal, i);
}

} // namespace

int32_t ppmdl_get_index_vect_vals(OCMO *h, int32_t i, double *out, int32_t extend) {
  const cmop deal = h->ocmo_cmop;
  if (!resolvable(deal, i)) return 0;
  const cmo_vindex_info *rec = deal->vindex_info ? deal->vindex_info[i] : nullptr;
  const cmifcast *f = rec ? forecast_of(rec) : nullptr;
  // One value is the count without a forecast: the current rate in out[0].
  int32_t c = 1;
  if (f) {
    c = std::min(f->fc_n, CMO_PPMDL_NMONTHS);
    // Rates start at element 1 of the forecast but at element 0 of out. A forecast of 5.0, 5.1,
    // 5.2 fills out[0] to out[2]; with extend, 5.2 also fills out[3] to out[359].
    std::copy(f->fc_vrates + 1, f->fc_vrates + 1 + c, out);
  } else {
    out[0] = current_rate(deal, i);
  }
  if (!extend) return c;
  std::fill(out + c, out + CMO_PPMDL_NMONTHS, out[c - 1]);
  return CMO_PPMDL_NMONTHS;
}

void ppmdl_get_required_index_vect_vals(OCMO *h) {
  ppi_pmdl *r = ppmdl_checked_record(h, "");
  if (!r) return;
  // The deal's index count and the record's table length can differ, so the loop stops at the
  // smaller bound. Indexes without a vector are skipped.
  const int32_t last = std::min(h->ocmo_cmop->cmo_nindex_info, r->index_table_len - 1);
  for (int32_t i = 0; i <= last; ++i)
    if (ppmdl_vect *v = r->rate_vects[static_cast<size_t>(i)].get())
      ppmdl_get_index_vect_vals(h, i, v->data(), 1);
}

const ppmdl_vect &ppmdl_required_rate_vect(OCMO *h, const ppi_pmdl &r, int32_t i) {
  const ppmdl_vect *v = i >= 0 && i < r.index_table_len ? r.rate_vects[static_cast<size_t>(i)].get()
                                                         : nullptr;
  if (!v) ppmdl_fatal(std::string("Prepay fcn wants unestablished ") + index_name(h->ocmo_cmop, i));
  return *v;
}

void ppmdl_declare_index(cmop deal, ppi_pmdl &r, int32_t i) {
  // The deal is told of the use before the range test, so an index outside the record's table is
  // still marked as used but gets no flag or vector.
  cm_set_index_used2(deal, i, nullptr, nullptr, CMI_USE_PREPAY, nullptr);
  if (i < 0 || i >= r.index_table_len) return;
  r.declared[static_cast<size_t>(i)] = 1;
  std::unique_ptr<ppmdl_vect> &v = r.rate_vects[static_cast<size_t>(i)];
  // Declaring an index again keeps its vector, so references handed out by
  // ppmdl_required_rate_vect stay valid.
  if (!v) v = std::make_unique<ppmdl_vect>();
}

int ppmdl_deal_index_dep(cmop deal, int32_t i) {
  // The question goes to the top deal's handle, whichever deal of the tree asks.
  const cmop top = cm_thread_get_matriarch_cmop(deal);
  return top && top->ocmop ? ocmo_ppmdl_index_dep(top->ocmop, i) : 0;
}

extern "C" OCMO_API int ocmo_ppmdl_index_dep(OCMO *h, int32_t i) {
  ppi_pmdl *r = ppmdl_checked_record(h, "");
  if (!r || i < 0 || i >= r->index_table_len) return 0;
  return r->declared[static_cast<size_t>(i)];
}

extern "C" OCMO_API int ocmo_ppmdl_speed_type(OCMO *h) {
  const ppi_pmdl *r = ppmdl_checked_record(h, "");
  return r ? r->model_type : 0;
}
