// Reading the records of one bond in their fixed order; a bond without its required records is
// not converted.
#include <cstdlib>
#include <cstring>

#include "pooldata/bonds/bond_info_block.h"

namespace {

struct bdc_read_step {
  int32_t kind;
  bool numbered; // sequence numbers 01 to 99, up to the first the file does not hold
  bool required;
};

constexpr bdc_read_step kReadOrder[] = {
    {BDC_B0, false, true},  {BDC_B1, false, true},  {BDC_B2, false, false},
    {BDC_B4, true, false},  {BDC_C0, false, false}, {BDC_C1, false, false},
    {BDC_C2, true, false},  {BDC_C3, true, false},  {BDC_C4, false, false},
    {BDC_C5, false, false}, {BDC_D0, false, true},  {BDC_D1, false, true},
    {BDC_D2, false, true},  {BDC_D3, false, true},  {BDC_D4, false, false},
    {BDC_D5, false, false}, {BDC_D6, false, false}, {BDC_DB, false, false},
    {BDC_DC, false, false}, {BDC_F0, false, false}, {BDC_F2, true, false},
    {BDC_F4, false, false}, {BDC_G0, false, false}, {BDC_G2, false, false},
    {BDC_G3, true, false},  {BDC_G4, true, false},  {BDC_G5, false, false},
    {BDC_G6, false, false}, {BDC_G7, false, false}, {BDC_G8, false, false},
    {BDC_J1, false, false}, {BDC_P0, false, false}, {BDC_P1, true, false},
    {BDC_P2, false, false}, {BDC_P8, false, false}, {BDC_R1, true, false},
    {BDC_S0, false, false}, {BDC_S1, true, false},  {BDC_S2, true, false},
    {BDC_S5, true, false}};

constexpr int32_t kLastSeq = 99;

// 0 when the step's records were read or may be missing; else the failed read's result.
int32_t read_step(mpl *m, mplfile *slot, bond_data_record &record, const bdc_read_step &s) {
  const int32_t r = bond_get_bdc_record(m, slot, record, s.kind, 1);
  if (r != 0) return s.required ? r : 0;
  for (int32_t seq = 2; s.numbered && seq <= kLastSeq; ++seq)
    if (bond_get_bdc_record(m, slot, record, s.kind, seq) != 0) break;
  return 0;
}

} // namespace

int32_t bond_get_bdc(mpl *m, mplfile *slot) {
  bond_data_record record;
  if (m->mpl_access_flag == 3) {
    const int32_t r = bond_get_bdc_record(m, slot, record, BDC_NEXT_RECORD, 0);
    if (r == 0 && m->mpl_poolnum) {
      std::strncpy(m->mpl_cusip, m->mpl_poolnum, sizeof m->mpl_cusip - 1);
      m->mpl_cusip[sizeof m->mpl_cusip - 1] = '\0';
    }
    return r;
  }
  for (const bdc_read_step &s : kReadOrder) {
    if (const int32_t r = read_step(m, slot, record, s)) {
      std::free(m->mpl_wl_raw);
      m->mpl_wl_raw = nullptr;
      return r;
    }
  }
  return bdc_convert_to_mpl(m, record);
}
