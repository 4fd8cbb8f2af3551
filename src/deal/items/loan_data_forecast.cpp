// The forecast blocks of loan-data items (see deal/items/loan_data_forecast.h).
#include "deal/items/loan_data_forecast.h"

#include <cstring>
#include <vector>

#include "deal/record/deal_alloc.h"

// Builds forecast blocks and rebuilds them with both vectors present. One allocation holds the
// record, then the doubles, then the text pointers, so n = 3 gives room for 4 of each. Only the
// pointers of the texts are copied, so the characters must outlive the block.
cmo_loandata_forecast *cm_new_loandata_forecast(cmop deal, int32_t n, const double *values,
                                                const char *const *texts) {
  const size_t count = static_cast<size_t>(n) + 1;
  const size_t bytes = sizeof(cmo_loandata_forecast) + (values ? count * sizeof(double) : 0) +
                       (texts ? count * sizeof(const char *) : 0);
  auto *f = static_cast<cmo_loandata_forecast *>(
      orvexsys_sizemalloc_exact(static_cast<int32_t>(bytes), cmo_ctx(deal), nullptr));
  f->n = n;
  auto *tail = reinterpret_cast<unsigned char *>(f + 1);
  if (values) {
    f->values = reinterpret_cast<double *>(tail);
    std::memcpy(f->values, values, count * sizeof(double));
    tail += count * sizeof(double);
  }
  if (texts) {
    f->texts = reinterpret_cast<const char **>(tail);
    for (size_t i = 0; i < count; ++i) f->texts[i] = texts[i];
  }
  return f;
}

cmo_loandata_forecast *cm_loandata_forecast_with_vectors(cmop deal, cmo_loandata &v) {
  auto *old = static_cast<cmo_loandata_forecast *>(v.ld_forecast);
  const size_t count = static_cast<size_t>(old->n) + 1;
  const std::vector<double> zeros(old->values ? 0 : count, 0.0);
  const std::vector<const char *> none(old->texts ? 0 : count, nullptr);
  cmo_loandata_forecast *f =
      cm_new_loandata_forecast(deal, old->n, old->values ? old->values : zeros.data(),
                               old->texts ? old->texts : none.data());
  // The old vectors lie inside the old block, so it can be freed only after they have been copied.
  orvexsys_free(old, 0, cmo_ctx(deal));
  v.ld_forecast = f;
  return f;
}
