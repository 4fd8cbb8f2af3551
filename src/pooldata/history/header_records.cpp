// History header and CUSIP-table records.
//
// A header record: pool number (6), net rate (5, two integer characters and three decimals),
// issue and maturity months (4 each, YYMM), original WAC (5), original WAM (3), original balance
// (12, ten integer characters and two decimals), CUSIP (9) and pool-type prefix (2).
#include "pooldata/history/header_records.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "pooldata/history/history_fields.h"
#include "util/calendar.h"
#include "util/fatal_stop.h"
#include "util/text.h"

const int32_t TELHIST_HEADER_LRECL[] = {50, -1};
const int32_t TELHIST_HEADER_OFFSET[] = {0, -1};

namespace {

// Copies the first n characters of a text, or all of a shorter one, without a terminating zero.
void put_text(char *field, const char *text, size_t n) {
  if (text) std::memcpy(field, text, std::min(n, std::strlen(text)));
}

// The key prefixes by file type and agency, with the message of an agency that has none.
struct PrefixRow {
  int32_t width;
  bool with_cusip;
  const char *bad_agency;
  const char *gnma, *fnma, *fhlmc, *gnm2, *bdc, *fney, *fhey;
};
const PrefixRow kAgencyRow = {4, true, "POOL_WRITE_MPL_CUSIPTBL: bad agency!",
                              "GNM#", "FNM#", "FHL#", "GN2#", "BDC#", "FNE#", "FHE#"};
const PrefixRow kMgpRow = {2, true, "POOL_WRITE_MPL_CUSIPTBL: bad agency for MGP!",
                           "P#", "M#", "G#", "Q#", nullptr, nullptr, nullptr};
const PrefixRow kDusRow = {2, true, "POOL_WRITE_MPL_CUSIPTBL: bad agency for DUS!",
                           "C#", "D#", "F#", nullptr, nullptr, nullptr, nullptr};
const PrefixRow kBareRow = {4, false, "POOL_WRITE_MPL_CUSIPTBL: bad agency!",
                            "GNM#", "FNM#", "FHL#", "GN2#", "BDC#", "FNE#", "FHE#"};

const char *prefix_of(const PrefixRow &row, int32_t agency) {
  switch (agency) {
  case MPL_GNMA: return row.gnma;
  case MPL_FNMA: return row.fnma;
  case MPL_FHLMC: return row.fhlmc;
  case MPL_GNM2: return row.gnm2;
  case MPL_BDC: return row.bdc;
  case MPL_FNEY: return row.fney;
  case MPL_FHEY: return row.fhey;
  default: return nullptr;
  }
}

const PrefixRow &prefix_row(int32_t file_type) {
  switch (file_type) {
  case 0: case 1: return kAgencyRow;
  case 2: return kMgpRow;
  case 3: return kDusRow;
  case 4: return kBareRow;
  default: errdie("POOL_WRITE_MPL_CUSIPTBL: bad Cusip File Type!");
  }
}

} // namespace

// FHLMC header prefixes are replaced by the pool number's own: a "GG" prefix marks the pool's
// state as "GG", and a pool number that begins with a letter is a "GO" pool.
void pool_read_mpl_telhist_header(mpl *m, const char *record) {
  const char *cursor = record;
  m->mpl_poolnum_value = hist_take_int(&cursor, 6);
  m->mpl_curnet = hist_take_number(&cursor, 2, 3);
  m->mpl_issue_month = month_calc_yymm(hist_take_int(&cursor, 4));
  m->mpl_matur_month = month_calc_yymm(hist_take_int(&cursor, 4));
  m->mpl_origwac = hist_take_number(&cursor, 2, 3);
  m->mpl_origwam = hist_take_int(&cursor, 3);
  m->mpl_origbal = hist_take_number(&cursor, 10, 2);
  pool_read_str(&cursor, m->mpl_cusip, 9);
  pool_read_str(&cursor, m->mpl_prefix, 2);
  if (m->mpl_agency != MPL_FHLMC) return;
  if (std::strcmp(m->mpl_prefix, "GG") == 0 && m->mpl_state) std::strcpy(m->mpl_state, "GG");
  const char *number = m->mpl_poolnum ? m->mpl_poolnum : "";
  std::memset(m->mpl_prefix, 0, sizeof m->mpl_prefix);
  put_text(m->mpl_prefix, number, 2);
  if (std::isalpha(static_cast<unsigned char>(m->mpl_prefix[0]))) std::strcpy(m->mpl_prefix, "GO");
}

// Version 0 is the only layout, whatever version the caller names. The pool number is written
// whole up to the record's length; the fields after it overwrite all but its first six
// characters where they are written.
int32_t pool_write_telhist_header(mpl *m, int32_t, char *buffer) {
  const int32_t lrecl = TELHIST_HEADER_LRECL[0];
  std::memset(buffer, ' ', lrecl);
  put_text(buffer, m->mpl_poolnum, lrecl);
  hist_put_number(buffer + 6, "%6.3f", m->mpl_curnet, 2, 3);
  hist_put_int(buffer + 11, "%4.4ld", conv_mon_yymm(m->mpl_issue_month), 4);
  hist_put_int(buffer + 15, "%4.4ld", conv_mon_yymm(m->mpl_matur_month), 4);
  hist_put_number(buffer + 19, "%6.3f", m->mpl_origwac, 2, 3);
  hist_put_int(buffer + 24, "%3.3ld", m->mpl_origwam, 3);
  hist_put_number(buffer + 27, "%13.2f", m->mpl_origbal, 10, 2);
  if (std::strlen(m->mpl_cusip) >= 9) std::memcpy(buffer + 39, m->mpl_cusip, 9);
  if (std::strlen(m->mpl_prefix) >= 2) std::memcpy(buffer + 48, m->mpl_prefix, 2);
  return 0;
}

void pool_read_mpl_cusiptbl(mpl *m, const char *record) {
  if (!m->cusiptbl_name || !m->cusiptbl_name2) return;
  const char *cursor = record;
  switch (m->mpl_agency) {
  case MPL_FNMA:
    pool_read_str(&cursor, m->mpl_cusip, 9);
    pool_read_str(&cursor, m->cusiptbl_name, 8);
    pool_read_str(&cursor, m->cusiptbl_name2, 8);
    break;
  case MPL_FHLMC:
    pool_read_str(&cursor, m->mpl_cusip, 9);
    pool_read_str(&cursor, m->cusiptbl_name, 10);
    std::strcpy(m->cusiptbl_name2, "1");
    break;
  case MPL_BDC:
    pool_read_str(&cursor, m->mpl_cusip, 8);
    std::strcpy(m->cusiptbl_name, (std::string("BDC#") + m->mpl_cusip).c_str());
    std::strcpy(m->cusiptbl_name2, "1");
    break;
  default: return;
  }
  truncstr(m->cusiptbl_name);
  truncstr(m->cusiptbl_name2);
}

int32_t pool_write_mpl_cusiptbl(mpl *m, char *buffer, int32_t file_type) {
  const PrefixRow &row = prefix_row(file_type);
  const char *prefix = prefix_of(row, m->mpl_agency);
  if (!prefix) errdie(row.bad_agency);
  buffer[19] = '\0';
  int32_t at = 0;
  if (row.with_cusip) {
    put_text(buffer, m->mpl_cusip, 9);
    at = 9;
  }
  put_text(buffer + at, prefix, row.width);
  put_text(buffer + at + row.width, m->mpl_poolnum, 6);
  return at + row.width + 6;
}
