// The collateral cash-flow history of an update file: right after the MISCVARS section, one
// "MISCVARS COLLAT_CF" record per group vector and per looked-back COLLAT variable with the
// values of the current period and of the periods before it, newest first, which the MISCVARS
// reader puts back into the vectors' history slots.
#pragma once

#include "api/ocmo_write_cdu.h"
#include "api/writer/cdu_write_state.h"

// Writes the records, each with as many periods as the reader keeps (cm_collat_cf_history_len);
// nothing when a record would carry a single period. The record's two
// output flags leave out group 0's interest and cash-flow vectors when the section's account
// lines already carried them.
void ocmo_write_miscvars_collatcf(cdu_write_state &w, const OCMO_WCDUMISC &m);
