// The credit-enhancement record of an update file: the state of one reserve fund, letter of
// credit or financial guaranty as of the update month (its starting balance, what it has paid
// out so far, and the deferred claims of its claim buckets), and the writer of all of a deal's.
#pragma once

#include <string>

#include "api/ocmo_write_cdu.h"
#include "api/writer/cdu_write_state.h"

// The record's text, line end included. A kind outside 0 to 2 or a missing name raises
// "Credit-enhancement record of kind %d (name %s) cannot be written".
std::string cm_wcdu_credit_text(cmop deal, const OCMO_WCDUCRED &cred);

// Writes a record for each credit enhancement of the deal, in the deal's credit order, and the
// "!" line after them.
void cm_wcdu_write_credits(cdu_write_state &w);
