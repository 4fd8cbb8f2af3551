// Vector totals.
#include "util/vector_total.h"

// Adds in index order; `v` is not read when n is below 1.
double tot_vect(const double *v, int32_t n) {
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += v[i];
  return sum;
}
