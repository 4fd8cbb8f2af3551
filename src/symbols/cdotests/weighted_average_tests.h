// The CDO tests that average, by balance, a number a reference table gives each asset of a
// group: Moody's and Fitch's average debt ratings, S&P's average recovery rate (each with and
// without non-performing assets) and the deal's own form CDOTEST_WAVG_WITH_IDL.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/parseval.h"

// The kind of the deal's own form, which names its table, columns and loan-data item.
constexpr int32_t CMO_CDOTEST_WAVG_OWN = -1;

// The weighted average of group `groupno` for the kind (1, 2, 5, 6, 8, 9 or CMO_CDOTEST_WAVG_OWN;
// another kind is fatal). `table`, `key_col`, `value_col` and `ld_name` serve the deal's own form
// only. An asset for which `exclude` (may be NULL) gives a non-zero integer is left out. With
// `detail`, a cdotest_debt record of the assets counted is stored there (none when no asset
// counted). A table error gives 0 and no record; a test runs inside an error frame of its own.
double cm_cdotest_calc_wavg_rate_with_tbl(cmop deal, int32_t groupno, int32_t type,
                                          const char *table, const char *key_col,
                                          const char *value_col, const char *ld_name,
                                          exprp exclude, void **detail);
