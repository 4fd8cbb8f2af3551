// The optional-redemption records of an update file: the exercise dates each redemption of the
// deal had reached at the update month, so that a deal opened from the file starts with the
// redemptions already exercised.
#pragma once

#include "api/writer/cdu_write_state.h"

// Writes an OPTREDEEM record for each optional redemption, in declaration order, whose
// exercise date is above 0, between two "!" lines; nothing when none is exercised.
void ocmo_write_optredeem(cdu_write_state &w);
