// Switching the prepayment, default and delinquency assumptions off for a call and back on.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Mode of cmo_reset_assum_no_activity that puts the saved settings back.
constexpr int32_t CMO_NOACT_RESTORE = 10;

// With mode CMO_NOACT_RESTORE, when threads are not active and the assumptions in force are the
// handle's own, puts back the settings saved in `saved`. The deal keeps no assumption settings
// yet, so there is nothing to put back.
void cmo_reset_assum_no_activity(cmop deal, int32_t reserved1, int32_t mode,
                                 cmo_noact_settings *saved, int32_t reserved2);
