// The ONX whole-loan records: the two record layouts, their decoding into the raw whole-loan
// record and one loan's factor for the whole-loan history.
#include "pooldata/onx/onx_whole_loans.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "pooldata/history/found_records.h"
#include "pooldata/onx/onx_fields.h"
#include "pooldata/search/record_search.h"

namespace {

// After February 1995 the records have the current layout.
constexpr int32_t kLastEarlierLayoutMonth = 23941;
// Before July 1995 an RFC deal's maximum negative amortisation below 100 reads as 100.
constexpr int32_t kFirstFullNegamMonth = 23946;
constexpr double kFullNegam = 100.0;
// A loan that is in the file never gets a factor below this, so 0.0 is left to mean that the loan
// was not found.
constexpr double kLeastFactor = 1e-20;

// The kind has to match the type of the member, because decode writes through a cast that nothing
// checks: INT on a one-byte member would also overwrite the three bytes behind it.
enum field_kind : uint8_t { TEXT, INT, INT8, FLAG, DBL, DIGITS };

// One field: its offset in the current and the earlier layout (-1 absent), its width (for an
// implied-decimal field its integer and decimal characters) and its member.
struct wl_field {
  // Neither offset can be derived from the other: the layouts lie 66 characters apart at state, 55
  // at curbal and 48 at carried_text1.
  int16_t cur, old;
  field_kind kind;
  // A DBL field is iw + dw characters wide with no decimal point in the record: with 3 and 3,
  // "080000" stands for 80.000.
  int8_t iw, dw;
  size_t member;
};

#define WL(cur, old, kind, iw, dw, m) {cur, old, kind, iw, dw, offsetof(wl_raw, m)}

// Characters 62 to 81 of the current layout have no row and are not decoded. A TEXT member needs
// one byte more than its width for the terminating zero, as loan_id[11] has for 10 characters.
constexpr wl_field kFields[] = {
    WL(0, 0, TEXT, 10, 0, loan_id),
    WL(10, -1, TEXT, 4, 0, property),        WL(14, -1, TEXT, 4, 0, occupancy),
    WL(18, -1, TEXT, 4, 0, loantype),        WL(22, -1, TEXT, 4, 0, purpose),
    WL(26, -1, TEXT, 4, 0, source),          WL(30, -1, TEXT, 4, 0, feature),
    WL(34, -1, TEXT, 4, 0, doc),             WL(38, -1, TEXT, 4, 0, recourse),
    WL(42, -1, TEXT, 4, 0, lendertype),      WL(46, -1, TEXT, 4, 0, buydown),
    WL(50, -1, TEXT, 4, 0, insurance),       WL(54, -1, TEXT, 4, 0, insurcode),
    WL(58, -1, TEXT, 4, 0, capitalized),
    WL(-1, 10, DIGITS, 6, 0, digits),
    WL(82, 16, TEXT, 2, 0, state),           WL(84, 18, TEXT, 6, 0, zip),
    WL(90, 24, DBL, 3, 3, orig_ltv),         WL(96, 30, DBL, 11, 2, origbal),
    WL(109, 43, INT, 8, 0, carried_int1),    WL(117, 51, INT, 4, 0, first_pay_date),
    WL(121, 55, DBL, 9, 2, carried_amt1),    WL(132, 66, DBL, 9, 2, carried_amt2),
    WL(143, 77, INT, 3, 0, origterm),        WL(146, 80, INT, 3, 0, balloon_term),
    WL(149, 83, INT, 3, 0, carried_int2),    WL(152, 86, DBL, 2, 4, orig_rate),
    WL(158, 92, FLAG, 1, 0, arm_flag),       WL(159, 93, INT, 3, 0, arm_index),
    WL(162, 96, DBL, 2, 4, margin),          WL(168, 102, INT, 3, 0, reset_per),
    WL(171, 105, INT, 3, 0, pay_reset_per),  WL(174, 108, DBL, 2, 4, reset_cap),
    WL(180, 114, DBL, 2, 4, reset_floor),    WL(186, 120, DBL, 2, 4, pay_reset_cap),
    WL(192, 126, DBL, 2, 4, carried_rate1),  WL(198, 132, DBL, 2, 4, life_cap),
    WL(204, 138, DBL, 2, 4, life_floor),     WL(210, 144, DBL, 2, 4, carried_rate2),
    WL(216, 150, FLAG, 1, 0, negam_flag),    WL(217, 151, DBL, 3, 3, max_negam),
    WL(223, 157, FLAG, 1, 0, convertible),   WL(224, 158, INT, 4, 0, teaser_end),
    WL(228, 173, DBL, 11, 2, curbal),        WL(241, 186, DBL, 11, 2, actbal),
    WL(254, 199, DBL, 11, 2, carried_amt3),  WL(267, 212, DBL, 8, 2, carried_amt4),
    WL(277, 222, DBL, 2, 4, cur_rate),       WL(283, 228, DBL, 9, 2, curpmt),
    WL(294, 239, DBL, 9, 2, carried_amt5),   WL(305, 250, INT, 4, 0, next_reset),
    WL(309, 254, INT, 4, 0, next_pay_reset), WL(313, 258, DBL, 2, 4, next_rate),
    WL(319, 264, INT, 8, 0, paid_through),   WL(327, 272, INT8, 2, 0, status_code),
    WL(329, 274, INT, 8, 0, status_date),    WL(337, 282, DBL, 11, 2, loss),
    WL(350, 295, DBL, 9, 2, carried_amt6),   WL(361, 313, TEXT, 8, 0, carried_text1),
    WL(369, 321, TEXT, 8, 0, carried_text2), WL(377, 329, DBL, 11, 2, carried_amt7),
    WL(390, 342, DBL, 2, 4, serv_rate),      WL(396, 348, DBL, 2, 4, mastfee_rate),
    WL(402, 354, DBL, 11, 2, prepay1),       WL(415, 367, DBL, 11, 2, prepay2),
    WL(428, 380, DBL, 8, 2, intshort1),      WL(438, 390, DBL, 8, 2, intshort2),
    WL(448, 400, DBL, 8, 2, mastfee_amt),    WL(458, 410, DBL, 1, 5, carried_rate3),
};

#undef WL

// A text without its trailing blanks and control characters.
void trim_text(char *text) {
  // The cast keeps characters above 127 from comparing as negative where char is signed, which
  // would trim them too. A text of blanks only becomes empty.
  for (size_t n = std::strlen(text); n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' '; --n)
    text[n - 1] = '\0';
}

void decode(const char *record, int32_t at, const wl_field &f, char *member) {
  switch (f.kind) {
  case TEXT:
    onx_text(record, at, f.iw, member);
    trim_text(member);
    break;
  case INT:
    *reinterpret_cast<int32_t *>(member) = static_cast<int32_t>(onx_long(record, at, f.iw));
    break;
  case INT8:
    *reinterpret_cast<int8_t *>(member) = static_cast<int8_t>(onx_long(record, at, f.iw));
    break;
  case FLAG:
    *reinterpret_cast<uint8_t *>(member) = static_cast<uint8_t>(onx_flag(record, at));
    break;
  case DBL: *reinterpret_cast<double *>(member) = onx_dbl(record, at, f.iw, f.dw); break;
  case DIGITS:
    // Each character is an integer of its own: in the earlier layout characters 10 to 15 fill
    // digits[0] to digits[5].
    for (int32_t i = 0; i < f.iw; ++i)
      reinterpret_cast<int8_t *>(member)[i] = static_cast<int8_t>(onx_long(record, at + i, 1));
    break;
  }
}

bool rfc_deal(const mpl *m) {
  // The match is on a case-sensitive prefix, and a connection without a deal name is not an RFC
  // deal.
  return m->mpl_deal_name && std::strncmp(m->mpl_deal_name, "RFC", 3) == 0;
}

} // namespace

void pool_read_onxwl_raw(mpl *m, const char *record) {
  // The old record goes first, so `record` must not point into it, and pointers kept from an
  // earlier decode are invalid from here on.
  std::free(m->mpl_wl_raw);
  auto *raw = static_cast<wl_raw *>(std::calloc(1, sizeof(wl_raw)));
  if (!raw) std::abort();
  m->mpl_wl_raw = raw;
  // Months count as 12 * year + month - 1: 23941 is February 1995 and still takes the earlier
  // layout, 23942 takes the current one.
  const bool current = m->mpl_asof_month > kLastEarlierLayoutMonth;
  for (const wl_field &f : kFields) {
    const int32_t at = current ? f.cur : f.old;
    // Fields that the layout lacks keep the zero or empty text that calloc gave them.
    if (at >= 0) decode(record, at, f, reinterpret_cast<char *>(raw) + f.member);
  }
  // Zero stays zero and values from 100 up are kept; 25, for example, becomes 100. The test needs
  // the decoded value, so it follows the loop.
  if (raw->max_negam > 0.0 && raw->max_negam < kFullNegam &&
      m->mpl_asof_month < kFirstFullNegamMonth && rfc_deal(m))
    raw->max_negam = kFullNegam;
}

int32_t pool_get_onxwl_hist(mpl *m, mplfile *slot, double *factor) {
  found_record record(pool_ffsearch_mplfile(m, slot));
  if (!record) {
    *factor = 0.0;
    // The raw record of the loan decoded before stays in `mpl_wl_raw` here, so it must not be read
    // as this loan's after a 2.
    return 2;
  }
  pool_read_onxwl_raw(m, record.get());
  const auto *raw = static_cast<const wl_raw *>(m->mpl_wl_raw);
  // The test avoids a division by zero. A balance of 75000 on an original 100000 gives 0.75; a
  // paid-off loan gives 0 and is raised to the least factor on the next line.
  const double f = raw->origbal > 0.0 ? raw->curbal / raw->origbal : 0.0;
  *factor = f < kLeastFactor ? kLeastFactor : f;
  return 0;
}
