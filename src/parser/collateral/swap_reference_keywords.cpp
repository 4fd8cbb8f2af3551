// Reference keywords of derivative lines (see parser/collateral/swap_reference_keywords.h).
#include "parser/collateral/swap_reference_keywords.h"

#include "parser/features/derivative_assets.h"

void cm_kw_swap_reference(cmop deal, cm_pool_kw_line &l, int32_t code) {
  cm_pars_swap_addl_keyword(deal, l.pip, code);
}
