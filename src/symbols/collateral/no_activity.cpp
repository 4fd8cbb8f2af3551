// Putting back the assumption settings that a call switched off.
#include "symbols/collateral/no_activity.h"

void cmo_reset_assum_no_activity(cmop, int32_t, int32_t, cmo_noact_settings *, int32_t) {}
