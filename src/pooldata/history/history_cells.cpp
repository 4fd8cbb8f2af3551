// The monthly cells of a pool history record and the record reader.
//
// A cell holds the factor as one integer digit and eight decimals, the WAC as two integer
// characters and three decimals (both with the point dropped), the WAM as three digits and, from
// version 1, the WALA as three digits. Version-0 records of GNMA and GNM2 pools keep the pool's
// WALA in the WAC field of one cell without a real WAC, as 99 + n / 1000.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pooldata/history/history_fields.h"
#include "pooldata/history/history_files.h"

namespace {

constexpr int32_t kFirstCell = 6;          // after the six-character pool number
constexpr double kPatchedWacBase = 99;     // a WAC field of integer part 99 is a patched WALA
constexpr double kRealWacCeiling = 90;     // a WAC above this, or not above 0, is not a real WAC

int32_t cell_width(int32_t version) { return (TELHIST__LRECL[version] - 8) / 12; }

int32_t slot_cell_width(const mplfile *slot) { return (slot->mplfile_lrecl - 8) / 12; }

} // namespace

int32_t pool_write_telhist_cell(mpl *m, int32_t version, char *cell, double factor, double wac,
                                int32_t wam, int32_t wala) {
  if (version != 0 && version != 1) {
    char text[96];
    std::snprintf(text, sizeof text, "HISTORY data format %d not supported in this version", version);
    mpl_add_msg(m, text);
    return 1;
  }
  std::memset(cell, ' ', cell_width(version));
  if (factor < 0) factor = 0;
  else if (factor < kTelhistFactorFloor) factor = kTelhistFactorFloor;
  hist_put_number(cell, "%10.8f", factor, 1, 8);
  if (wala < 0) wala = kTelhistNoWala;
  hist_put_number(cell + 9, "%6.3f", wac, 2, 3);
  hist_put_int(cell + 14, "%3.3ld", wam, 3);
  if (version == 1) hist_put_int(cell + 17, "%3.3ld", wala, 3);
  return 0;
}

int32_t pool_read_telhist_cell(mpl *, const mplfile *slot, const char **cursor, double *factor,
                               double *wac, int32_t *wam, int32_t *wala) {
  *factor = hist_take_number(cursor, 1, 8);
  *wac = hist_take_number(cursor, 2, 3);
  *wam = hist_take_int(cursor, 3);
  *wala = slot && slot->mplfile_version == 1 ? hist_take_int(cursor, 3) : kTelhistNoWala;
  return 0;
}

// Only the WAC field of the chosen cell is rewritten: its factor and WAM stay byte for byte, so
// that a month without data keeps its nine zeros.
void pool_write_patched_wala(mpl *m, char *record, int32_t ref_month, int32_t wala) {
  const int32_t w = cell_width(0);
  for (int32_t i = 1; i <= 12; ++i) {
    char *cell = record + kFirstCell + w * (i - 1);
    const char *cursor = cell;
    double factor, wac;
    int32_t wam, unused;
    pool_read_telhist_cell(m, nullptr, &cursor, &factor, &wac, &wam, &unused);
    if (wac > kRealWacCeiling || wac <= 0) {
      hist_put_number(cell + 9, "%6.3f", kPatchedWacBase + (wala - ref_month + i + 12) / 1000.0, 2, 3);
      return;
    }
  }
}

int32_t pool_read_patched_wala(mpl *m, const mplfile *slot, const char *record, int32_t month) {
  const int32_t w = slot_cell_width(slot);
  for (int32_t i = 1; i <= 12; ++i) {
    const char *cursor = record + kFirstCell + w * (i - 1);
    double factor, wac;
    int32_t wam, wala;
    pool_read_telhist_cell(m, slot, &cursor, &factor, &wac, &wam, &wala);
    if (std::trunc(wac) == kPatchedWacBase)
      return month - i + static_cast<int32_t>(std::trunc((wac - kPatchedWacBase) * 1000 + 0.5)) - 12;
  }
  return kTelhistNoWala;
}

// A record holds twelve months, so no more are read whatever `n` asks.
int32_t pool_read_telhist_rec(mpl *m, const mplfile *slot, const char *record, int32_t n,
                              int32_t set_current) {
  if (!record || n < 1) return 0;
  if (n > 12) n = 12;
  const int32_t w = slot_cell_width(slot);
  const bool patched = slot->mplfile_version == 0 &&
                       (slot->mplfile_agency == MPL_GNMA || slot->mplfile_agency == MPL_GNM2);
  double factor = 0, wac = 0;
  int32_t wam = 0, wala = kTelhistNoWala;
  for (int32_t i = 0; i < n; ++i) {
    const char *cursor = record + kFirstCell + w * i;
    pool_read_telhist_cell(m, slot, &cursor, &factor, &wac, &wam, &wala);
    if (factor > 2.0) factor = 1.0;
    else if (factor == kTelhistFactorFloor) factor = kTelhistPaidDown;
    else if (factor < kTelhistFactorFloor && slot->mplfile_asof_mm > i + 1) factor = kTelhistPaidDown;
    if (patched) wala = pool_read_patched_wala(m, slot, record, i + 1);
    const int32_t at = n - 1 - i;
    m->mpl_factors[at] = factor;
    if (m->mpl_want_hist) {
      m->mpl_hist_curwac[at] = wac;
      m->mpl_hist_curwam[at] = wam;
      m->mpl_hist_curwala[at] = wala;
    }
  }
  if (set_current) {
    m->mpl_curwac = wac;
    m->curwam_iss = wam;
    m->mpl_curwala = wala;
    if (m->curwam_iss > 0)
      m->curwam_iss += m->mpl_asof_month - (m->orig_issue_month ? m->orig_issue_month : m->mpl_issue_month);
  }
  m->mpl_n_factors = n;
  return 0;
}

int32_t pool_read_telhist(mpl *m, const mplfile *slot, const char *record) {
  return pool_read_telhist_rec(m, slot, record, m->mpl_asof_date / 100 % 100, 1);
}
