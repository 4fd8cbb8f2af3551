// The rounding quotient of the weighted averages: sums of terms and ages divided by a balance.
#pragma once

#include <cstdint>

// x = a / b + 0.499999, then the floor of a positive x and the ceiling of any other: a positive
// quotient rounds to the nearest integer with halves down (5 / 2 gives 2, 26 / 10 gives 3); a
// negative one is moved up by the same 0.499999 before its ceiling (-5 / 2 gives -2, -26 / 10
// gives -2, -24 / 10 gives -1). 0 for b = 0 and for an x outside the 32-bit range.
int32_t int_dbldiv(double a, double b);
