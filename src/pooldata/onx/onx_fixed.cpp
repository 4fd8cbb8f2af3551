// The ONX fixed-rate record: 72 characters, or 74 for FNMA from August 1994 on (both WACs with
// four decimals).
#include <cctype>
#include <cstdio>
#include <cstring>

#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/pool_types.h"
#include "pooldata/onx/onx_fields.h"
#include "pooldata/onx/onx_records.h"
#include "pooldata/pipe/pool_connection.h"
#include "util/calendar.h"

namespace {

// Reads and writes the fixed-rate record, taking the column offsets from one layout table that
// both directions share. The layout depends on the agency and the as-of month, so the connection
// must have both before either call. Reading goes from the balances and rates to the dates and
// then to the ages, because the age comes from the issue month. Quarterly GNMA files leave most of
// the connection's values in place, and writing can change a few fields of the connection.
constexpr int32_t kAug1994 = 1994 * 12 + 7;
// Ages read above this many months are left as they are in quarterly files.
constexpr int32_t kMaxAdjustedWala = 480;

// The position is the tenth added to 99 in the original WAC: 99.1 is "C", 99.2 "M" and 99.3 "X".
const char *const onx_gnma_type_codes[] = {"", "C", "M", "X"};

bool is_gnma_family(int32_t agency) { return agency == MPL_GNMA || agency == MPL_GNM2; }

// Offsets of the fields after the two WACs, which move by two in the wide form.
struct fix_layout {
  int32_t wac_width, wac_decimals;
  int32_t curwac_at, issue_at, matur_at, origwam_at, curwam_at, wala_at, state_at, length;
};

// The wide WACs have one more decimal each, so the current WAC starts one column later and the
// fields behind it two.
fix_layout layout_of(const mpl *m) {
  if (onx_fnma_wide(m)) return {6, 4, 49, 55, 59, 63, 66, 69, 72, 74};
  return {5, 3, 48, 53, 57, 61, 64, 67, 70, 72};
}

// Replaces the prefix read from the record: a number starting with a letter gives "GO", otherwise
// its first two characters are used. A shorter number leaves the record's prefix.
void fhlmc_prefix(mpl *m) {
  const char *num = m->mpl_poolnum ? m->mpl_poolnum : "";
  if (std::isalpha(static_cast<unsigned char>(num[0]))) {
    std::strcpy(m->mpl_prefix, "GO");
  } else if (num[0] && num[1]) {
    m->mpl_prefix[0] = num[0];
    m->mpl_prefix[1] = num[1];
    m->mpl_prefix[2] = '\0';
  }
}

// With the file letter "Q" a GNMA II record's WAC moves with the change of the net coupon.
void shift_quarterly_wac(mpl *m, double record_net) {
  // The connection's coupon must still be the older one here. With a coupon of 7.25, a record
  // coupon of 7.5 and a WAC of 8.0, the WAC becomes 7.75. Missing values, or a WAC 20 or more
  // above the coupon, prevent the shift.
  if (m->mpl_curnet > 0 && record_net > 0 && m->mpl_curwac > 0 &&
      m->mpl_curwac < m->mpl_curnet + 20)
    m->mpl_curwac += m->mpl_curnet - record_net;
}

} // namespace

bool onx_fnma_wide(const mpl *m) { return m->mpl_agency == MPL_FNMA && m->mpl_asof_month >= kAug1994; }

// A nonzero direction turns the code into a rate, and zero turns the rate back into a code. An
// unknown code, or a rate outside 99 to below 100, changes nothing.
void onxcnn_code_gnma_type(mpl *, char *code, double *rate, int32_t direction) {
  if (direction) {
    for (int32_t i = 1; i <= 3; ++i)
      if (std::strcmp(code, onx_gnma_type_codes[i]) == 0) *rate = 99 + i / 10.0;
    return;
  }
  if (static_cast<int32_t>(*rate) != 99) return;
  // Adding 0.5 rounds away the binary error of a value such as 99.2 - 99; tenths above 3 are
  // capped to stay inside the table.
  int32_t at = static_cast<int32_t>((*rate - 99) * 10 + 0.5);
  if (at > 3) at = 3;
  std::strcpy(code, onx_gnma_type_codes[at]);
}

int32_t pool_read_mpl_onx_fix(mpl *m, const char *rec) {
  const fix_layout f = layout_of(m);
  const bool gnma = is_gnma_family(m->mpl_agency);
  const bool keep = m->mpl_file_letter == 'Q' && gnma; // quarterly GNMA files update the WAC only
  m->mpl_poolnum_value = static_cast<int32_t>(onx_long(rec, 0, 6));
  onx_text(rec, 6, 9, m->mpl_cusip);
  onx_text(rec, 15, 2, m->mpl_prefix);
  if (m->mpl_agency == MPL_FHLMC) fhlmc_prefix(m);
  const double origbal = onx_dbl(rec, 17, 10, 2);
  const double factor = onx_dbl(rec, 29, 1, 8);
  const double net = onx_dbl(rec, 38, 2, 3);
  const double origwac = onx_dbl(rec, 43, 2, f.wac_decimals);
  const double curwac = onx_dbl(rec, f.curwac_at, 2, f.wac_decimals);
  if (!keep) {
    m->mpl_origbal = origbal;
    m->mpl_factors[0] = factor;
    m->mpl_curnet = net;
  }
  if (onx_fnma_wide(m)) {
    m->mpl_origwac = origwac;
    m->mpl_curwac = curwac;
  } else {
    if (!keep) m->mpl_origwac = origwac;
    if (!keep || m->mpl_agency == MPL_GNM2) m->mpl_curwac = curwac;
    if (keep && m->mpl_agency == MPL_GNM2) shift_quarterly_wac(m, net);
    if (gnma) onxcnn_code_gnma_type(m, m->mpl_property, &m->mpl_origwac, 0);
  }
  if (!keep) {
    m->mpl_issue_month = month_calc_yymm(static_cast<int32_t>(onx_long(rec, f.issue_at, 4)));
    m->mpl_matur_month = month_calc_yymm(static_cast<int32_t>(onx_long(rec, f.matur_at, 4)));
    m->mpl_origwam = static_cast<int32_t>(onx_long(rec, f.origwam_at, 3));
  }
  // In quarterly GNMA files the issue month is the one the connection already held, because the
  // block above was skipped.
  const int32_t age = m->mpl_asof_month - m->mpl_issue_month;
  m->mpl_curwam = static_cast<int32_t>(onx_long(rec, f.curwam_at, 3));
  // A remaining term no greater than the age is stored as 0: at age 200, a read of 180 becomes 0.
  if (m->mpl_curwam <= age) m->mpl_curwam = 0;
  m->mpl_curwala = static_cast<int32_t>(onx_long(rec, f.wala_at, 3));
  if (m->mpl_curwala <= kMaxAdjustedWala && m->mpl_file_letter == 'Q') m->mpl_curwala += age;
  if (!keep && m->mpl_state) onx_text(rec, f.state_at, 2, m->mpl_state);
  m->mpl_n_factors = 1;
  // Copies the remaining term, so it has to follow the adjustment above.
  if (m->mpl_agency == MPL_GNMA && pool_type_position(gnma_construction_types, m->mpl_prefix) >= 0)
    m->mpl_ioperiod = m->mpl_curwam;
  return 0;
}

// `buf` needs one character more than the layout's length, 73 or 75 in all, for the terminator.
int32_t pool_write_mpl_onx_fix(mpl *m, char *buf) {
  const fix_layout f = layout_of(m);
  std::memset(buf, ' ', static_cast<size_t>(f.length));
  const char *num = m->mpl_poolnum ? m->mpl_poolnum : "";
  std::snprintf(buf, 7, "%6.6s", num);
  // snprintf ended the number with a NUL in this column, which would cut the record short for
  // string functions.
  buf[6] = ' ';
  onx_put_text(buf, 6, 9, m->mpl_cusip);
  onx_put_text(buf, 15, 2, m->mpl_prefix);
  bool fits = onx_put_dbl(buf, 17, 10, 2, m->mpl_origbal);
  fits &= onx_put_dbl(buf, 29, 1, 8, m->mpl_factors ? m->mpl_factors[0] : 0.0);
  fits &= onx_put_dbl(buf, 38, 2, 3, m->mpl_curnet);
  // The type code is stored in the connection's original WAC, so the caller sees that value
  // changed after the write.
  if (!onx_fnma_wide(m) && is_gnma_family(m->mpl_agency))
    onxcnn_code_gnma_type(m, m->mpl_property, &m->mpl_origwac, 1);
  fits &= onx_put_dbl(buf, 43, 2, f.wac_decimals, m->mpl_origwac);
  fits &= onx_put_dbl(buf, f.curwac_at, 2, f.wac_decimals, m->mpl_curwac);
  fits &= onx_put_long(buf, f.issue_at, 4, conv_mon_yymm(m->mpl_issue_month), true);
  fits &= onx_put_long(buf, f.matur_at, 4, conv_mon_yymm(m->mpl_matur_month), true);
  fits &= onx_put_long(buf, f.origwam_at, 3, m->mpl_origwam, true);
  if (m->mpl_curwam < 0) m->mpl_curwam = 0;
  fits &= onx_put_long(buf, f.curwam_at, 3, m->mpl_curwam, true);
  // The sign takes the first of three columns and the size the other two, so -5 is written as
  // "-05".
  if (m->mpl_curwala < 0) {
    buf[f.wala_at] = '-';
    fits &= onx_put_long(buf, f.wala_at + 1, 2, -m->mpl_curwala, true);
  } else {
    fits &= onx_put_long(buf, f.wala_at, 3, m->mpl_curwala, true);
  }
  onx_put_text(buf, f.state_at, 2, m->mpl_state);
  buf[f.length] = '\0';
  // A value wider than its field is left blank there rather than written cut.
  if (!fits)
    mpl_add_msg(m, mpl_format("WARNING: (%s) a value does not fit its ONX field and is left "
                              "blank\n", num).c_str());
  return 0;
}
