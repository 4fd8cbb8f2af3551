// One bond read from a bond data file into the master pool list record and its
// bond-information block (`mpl_pibond`): the reading of the bond's records, their conversion
// (terms of the record, derived dates and flags, the schedules as the block's own vectors) and
// the validation findings the block carries.
#pragma once

#include <cstdint>
#include <cstring>

#include "pooldata/bonds/bond_data_record.h"
#include "util/serial_days.h"

// A real calendar date (yyyymmdd) of the years 1900 to 2500; 0 and blanks are none.
inline bool bdc_valid_date(int32_t yyyymmdd) {
  return orvex_vaiddat(yyyymmdd / 100 % 100, yyyymmdd % 100, yyyymmdd / 10000) == 1;
}

// The call type code asks for par calls after the scheduled call: it holds '0' and is not "10".
inline bool bdc_par_call_code(const char *code) {
  return std::strchr(code, '0') && std::strcmp(code, "10") != 0;
}

// Reads the bond `mpl_poolnum` names and converts it: 0 done, 2 a required record (B0, B1, D0,
// D1, D2, D3) is missing (the raw record `mpl_wl_raw` is then released; the record and the
// block stay as they were). In sequence mode (access flag 3) reads only the next record of the
// file and copies its key into `mpl_cusip`.
int32_t bond_get_bdc(mpl *m, mplfile *slot);
// Fills `mpl` and its block (made when absent, else emptied and filled again) from the bond's
// records; divides the sizes of a domestic bond in `record` by 100. Always 0.
int32_t bdc_convert_to_mpl(mpl *m, bond_data_record &record);
// Validates the bond's records, raising the block's severity to each finding's level and
// setting its messages when there was a finding.
void bdc_error_checking(pibond *block, const bond_data_record &record);
