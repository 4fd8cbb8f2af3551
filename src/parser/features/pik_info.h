// The PIK terms of a collateral line: "PIK ( rate [DAYCOUNT convention [business day]]
// [STARTBAL amount] )". The rate may be a per-loan formula; a business-day convention given with
// the day count takes the deal's default business centre (NYC when the deal has none yet) as its
// calendar, whose holiday file is loaded then. The line's servicing record and its PIK record
// are made on first need; the line is marked as paying in kind.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

void cm_pars_pik_info(cmop deal, pool *pip);
