// The sum of the first values of a vector.
#pragma once

#include <cstdint>

// v[0] + ... + v[n - 1]; 0 for n below 1.
double tot_vect(const double *v, int32_t n);
