// The MISCVARS section of the whole update file: the misc-variables record assembled from the
// deal (its TOTAL account and deal amounts, the values of its DEFINE variables, the classes with
// carried shortfalls, the schedules with a sticky trigger or a shortfall, the indexes whose
// initial value comes from a trigger), shown to the caller hook under "WCDUMISCP:" and written
// by the section writer that ocmo_write_cdu_miscvars shares.
#pragma once

#include <string>
#include <vector>

#include "api/ocmo_write_cdu.h"
#include "api/writer/cdu_write_state.h"

// The record with the arrays it points into, owned for the one write.
struct cdu_misc_record {
  OCMO_WCDUMISC m{};
  std::vector<std::string> names;
  std::vector<char *> name_ptrs;
  std::vector<double> values;
  std::vector<int32_t> index_triggers;
};

// Fills the record from the deal. `timestamp` is the collateral time stamp the hook gave (0
// none): the variable "#_COLLAT_TIMESTAMP" takes it, and is added when the deal has none.
void cm_wcdu_fill_misc_record(cdu_write_state &w, int32_t timestamp, cdu_misc_record &r);

// The section in the file: the time stamp's declaration when the hook asks for one, the record
// assembled, the hook's "WCDUMISCP:" look at it, the section text and the collateral cash-flow
// history after it.
void cm_wcdu_write_misc_section(cdu_write_state &w);
