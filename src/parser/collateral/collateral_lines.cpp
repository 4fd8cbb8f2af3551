// Collateral lines into pool records (see parser/collateral/collateral_lines.h).
#include "parser/collateral/collateral_lines.h"

#include "deal/errors/not_supported.h"

void cmo_pars_collat_line_to_pip(cmop deal, pool **, int, int, int line_kind, pool **, pool **) {
  const char kind[2] = {static_cast<char>(line_kind), '\0'};
  cm_not_supported(deal, "Collateral line kind", kind);
}
