// DEFINE ALIAS: another name of the deal,
//   DEFINE ALIAS DEALNAME "name"
// The deal-name service answers the first DEALNAME alias of the deal.
#pragma once

#include "deal/record/deal.h"

// The DEFINE kind (cursor after ALIAS).
void cm_pars_alias_define(cmop deal);

// The deal's first DEALNAME alias, or NULL when it has none.
const char *cm_alias_dealname(cmop deal);
