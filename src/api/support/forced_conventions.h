// Deal-level date settings that the interface layer makes for its callers: the day-count and
// business-day methods a caller forces on cash-flow runs or statistics, and the holiday calendar
// of the numbered business centres of the older public functions.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "util/business_days.h"

// Business-day method that forces NONE and switches rolling off (the no-roll flag).
constexpr int32_t CMO_FORCE_BD_NO_ROLL = -3;

// Sets or clears the forced day-count method `dc_method` and business-day method `bd_method`
// of the cash-flow set (cash_flows != 0) or the statistics set. -1 clears a setting; for cash
// flows -2 clears it too (the statistics set keeps -2 as its code). A business-day -3 forces NONE
// and, for cash flows, sets the no-roll flag; a day-count -3 forces method 0. Forcing day-count
// method 0 also forces business day NONE when the set forces no business day.
void cmo_set_force_daycount_businessday(cmop deal, int32_t cash_flows, int32_t dc_method,
                                        int32_t bd_method);

// Numbers of the older functions' business centres; any other number is the deal's default.
enum : int32_t { OCMO_BUSINESSCENTER_NYC = 0, OCMO_BUSINESSCENTER_LON = 1,
                 OCMO_BUSINESSCENTER_TKB = 2 };

// The holiday calendar of centre 0 "NYC", 1 "LON" or 2 "TKB", or for any other number the deal's
// default centre: "NYC" when the deal uses it, else its first centre. A deal that uses no centre
// raises "Attempt to calc with OCMO_BUSINESSCENTER_UNKNOWN but no business centers used by deal
// %.200s ". The centre is found through cm_setup_bdcenter_TS with the mode.
bdcalendar *cmo_conv_old_bd_centerno(cmop deal, int32_t centre_no, int32_t mode);
