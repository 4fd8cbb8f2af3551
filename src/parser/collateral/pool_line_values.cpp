// Values of a pool line owned elsewhere.
#include "parser/collateral/pool_line_values.h"

void cm_calc_static_loanvals(cmop, pool *) {}

int cm_convert_mega_to_reremic(cmop, pool *, int32_t, int32_t, int32_t, int32_t) { return 0; }
