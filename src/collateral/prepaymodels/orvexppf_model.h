// The wrappers of the maker's own prepay-function library (model type 55): the loan type, which
// refuses pools the library cannot model and maps agency and term to the library's loan class;
// a base case that does nothing; and the prepayment function, which passes one request record
// per pool to the library and scales the library's monthly rates by the caller's speeds. The
// library is not loadable in this system (its set-up always reports "Can't load OrvexPPF
// Library."), so a deal reaches these functions only when that error was not raised.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"

// Loan class by agency and original term (FHLMC 1/2, FNMA 3/4, GNMA and GNM2 5/6 below/at or
// above 240 months; any other -1) and loan type 0; refuses deals of other asset types, balloon
// pools and ARM pools.
void wrap_orvexppf_pip_to_loan_type(OCMO *h, pool *p, int32_t *loan_type, int32_t *loan_class);

// The per-pool base case: nothing to do.
void wrap_orvexppf_loan_base_case(OCMO *h, const char *deal_name, pool *p, int32_t position,
                                  int32_t, int32_t);

// The prepayment function: after its entry checks and the rate vector of index 8 (CMT_10YR) it
// would hand the pool to the library, whose entry point no build of this system resolves: it
// raises "Own prepay-function library OrvexPPF entry point is not supported yet".
void wrap_orvexppf_prepay_fcn(OCMO *h, void *pool_record, int32_t, int32_t, int32_t count,
                              double *speed);
