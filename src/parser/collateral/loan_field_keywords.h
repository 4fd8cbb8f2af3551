// The handlers of the loan-feature keywords of a collateral line that are read by the loan
// feature parsers: PREFUND, PIK, ARREARAGE, DEFERINT and FORBEARANCE_AMOUNT.
#pragma once

#include <cstdint>

#include "parser/collateral/pool_keyword_line.h"

void cm_kw_prefund(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_pik(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_arrearage(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_deferint(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_forbearance_amount(cmop deal, cm_pool_kw_line &l, int32_t code);
