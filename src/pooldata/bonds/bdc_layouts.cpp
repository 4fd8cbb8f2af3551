// The column layouts of the bond data record types and the reading of one record by them.
// The fields the bond-information block keeps are read by a table per record type (column,
// width, format and the block field they fill); the entries of the list types by a reader per
// list, which appends the entries that pass the list's test in column order.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>

#include "pooldata/bonds/bond_data_record.h"

const char *const bond_rectype_list[BDC_N_KINDS + 1] = {
    "B0", "B1", "B2", "B4", "C0", "C2", "C3", "C4", "D0", "D1", "D2", "D3", "D4", "D5",
    "F0", "F2", "F4", "P0", "P1", "P2", "S0", "S1", "S2", "S4", "S5", "G0", "R1", "D6",
    "DB", "DC", "G2", "G3", "G4", "G5", "G6", "G7", "G8", "J1", "P8", "C1", "C5", nullptr};

namespace {

// How the columns of a field are read.
enum class bdc_format : uint8_t {
  character, // the one character of the column
  text,      // the columns as they stand, trailing blanks included
  integer,   // a whole decimal number (dates YYYYMMDD too); blank reads 0
  number,    // a decimal number; with decimals, a point put before the last `decimals` columns
};

struct bdc_field {
  int32_t first, last; // columns, counted from 0
  bdc_format format;
  int32_t decimals;
  size_t offset;       // of the block field in pibond
  size_t size;         // of the block field
};

#define BDC_FIELD_SIZE(f) sizeof(static_cast<pibond *>(nullptr)->f)
#define CH(col, f) {col, col, bdc_format::character, 0, offsetof(pibond, f), BDC_FIELD_SIZE(f)}
#define TX(from, to, f) {from, to, bdc_format::text, 0, offsetof(pibond, f), BDC_FIELD_SIZE(f)}
#define DT(from, to, f) {from, to, bdc_format::integer, 0, offsetof(pibond, f), BDC_FIELD_SIZE(f)}
#define NUM(from, to, n, f) \
  {from, to, bdc_format::number, n, offsetof(pibond, f), BDC_FIELD_SIZE(f)}

constexpr bdc_field kB0[] = {
    NUM(18, 29, 5, pib_coupon), CH(30, pib_daycount), CH(31, pib_rate_type),
    CH(32, pib_pay_type_code), DT(34, 41, pib_maturity), CH(42, pib_daycount_alt),
    DT(43, 50, pib_dated), DT(51, 58, pib_first_coupon), DT(59, 66, pib_last_regular),
    TX(67, 78, pib_option_code)};
constexpr bdc_field kB1[] = {TX(59, 61, pib_b1_code4)};
constexpr bdc_field kB2[] = {
    CH(18, pib_coupon_type), CH(20, pib_maturity_kind), CH(21, pib_muni_type),
    CH(22, pib_b2_flag4), CH(28, pib_b2_flag7), CH(30, pib_b2_flag8), DT(40, 47, pib_b2_date1),
    CH(48, pib_b2_flag9), DT(49, 56, pib_b2_date2)};
constexpr bdc_field kC0[] = {
    DT(18, 25, pib_c0_date1), NUM(26, 33, 5, pib_c0_rate1), DT(34, 41, pib_c0_date2),
    NUM(42, 49, 5, pib_c0_rate2), DT(50, 57, pib_c0_date3), NUM(58, 65, 5, pib_c0_rate3),
    DT(66, 73, pib_c0_date4), TX(74, 75, pib_call_code), TX(76, 78, pib_c0_code2),
    CH(79, pib_c0_flag)};
constexpr bdc_field kC1[] = {TX(18, 33, pib_c1_id), CH(39, pib_c1_flag1), CH(67, pib_c1_flag3)};
constexpr bdc_field kC3[] = {
    TX(18, 21, pib_c3_code1), TX(22, 33, pib_c3_id), CH(34, pib_c3_flag1),
    TX(35, 37, pib_c3_code2), NUM(38, 47, 5, pib_c3_rate1), NUM(48, 57, 5, pib_c3_rate2),
    NUM(58, 67, 5, pib_c3_rate3), DT(68, 75, pib_c3_date), CH(76, pib_c3_flag2),
    CH(77, pib_c3_flag3)};
constexpr bdc_field kC5[] = {
    DT(18, 25, pib_early_date), NUM(26, 33, 3, pib_c5_rate), NUM(34, 47, 0, pib_c5_amount),
    CH(48, pib_early_kind), CH(49, pib_c5_flag2), CH(50, pib_c5_flag3), CH(51, pib_c5_flag4),
    DT(72, 79, pib_c5_date2)};
constexpr bdc_field kD0[] = {TX(18, 79, pib_description)};
constexpr bdc_field kD1[] = {
    TX(18, 20, pib_country), TX(21, 23, pib_type), TX(24, 25, pib_class),
    TX(30, 31, pib_d1_code5), TX(43, 44, pib_freq_code), TX(46, 47, pib_d1_code9),
    CH(65, pib_d1_flag2), TX(71, 72, pib_d1_code12), TX(73, 74, pib_d1_code13),
    CH(75, pib_d1_flag5), CH(76, pib_d1_flag6), CH(77, pib_d1_flag7), CH(78, pib_d1_flag8),
    CH(79, pib_d1_flag9)};
constexpr bdc_field kD2[] = {
    DT(18, 25, pib_d2_date), NUM(26, 39, 0, pib_issue_size), NUM(44, 53, 5, pib_issue_price),
    CH(58, pib_d2_flag1), CH(59, pib_exdiv_flag), CH(61, pib_escrow_code)};
constexpr bdc_field kD3[] = {NUM(20, 33, 0, pib_amt_out), CH(36, pib_d3_flag),
                             DT(37, 44, pib_redeem_date)};
constexpr bdc_field kD5[] = {
    CH(24, pib_d5_flag3), DT(25, 32, pib_d5_date1), DT(33, 40, pib_d5_date2),
    CH(42, pib_d5_flag4), CH(43, pib_d5_flag5), TX(44, 47, pib_d5_code)};
constexpr bdc_field kD6[] = {
    CH(18, pib_d6_flag), DT(19, 26, pib_d6_date1), NUM(27, 45, 2, pib_d6_amount),
    TX(50, 51, pib_d6_code1), TX(52, 53, pib_d6_code2), DT(54, 61, pib_d6_date2),
    DT(62, 69, pib_d6_date3)};
constexpr bdc_field kDB[] = {TX(18, 37, pib_db_text1), TX(38, 67, pib_db_text2)};
constexpr bdc_field kDC[] = {TX(18, 79, pib_dc_text)};
constexpr bdc_field kF4[] = {DT(30, 37, pib_pik_end), NUM(38, 47, 6, pib_pik_rate)};
constexpr bdc_field kG0[] = {CH(18, pib_g0_flag), TX(19, 23, pib_g0_code1),
                             TX(24, 25, pib_g0_code2), TX(28, 29, pib_g0_code3),
                             TX(30, 79, pib_g0_text)};
constexpr bdc_field kG2[] = {CH(18, pib_g2_flag), TX(20, 59, pib_g2_text),
                             NUM(60, 64, 2, pib_g2_rate), TX(65, 66, pib_g2_code),
                             TX(67, 78, pib_g2_id)};
constexpr bdc_field kG5[] = {
    TX(18, 25, pib_g5_ids[0]), TX(26, 33, pib_g5_ids[1]), TX(34, 41, pib_g5_ids[2]),
    TX(42, 49, pib_g5_ids[3]), TX(50, 57, pib_g5_ids[4]), TX(58, 65, pib_g5_ids[5]),
    CH(77, pib_g5_flag1), CH(78, pib_g5_flag2), CH(79, pib_g5_flag3)};
constexpr bdc_field kG6[] = {TX(18, 20, pib_g6_code), DT(21, 28, pib_g6_date),
                             TX(29, 79, pib_g6_text)};
constexpr bdc_field kG7[] = {TX(18, 73, pib_g7_text)};
constexpr bdc_field kG8[] = {TX(18, 77, pib_g8_text)};
constexpr bdc_field kJ1[] = {CH(18, pib_j1_flag), DT(19, 26, pib_j1_date),
                             TX(27, 28, pib_j1_code1), TX(29, 30, pib_j1_code2)};
constexpr bdc_field kP0[] = {DT(18, 25, pib_p0_date1), NUM(26, 33, 5, pib_p0_rate),
                             CH(41, pib_p0_flag2)};
constexpr bdc_field kP2[] = {TX(18, 25, pib_p2_code)};
constexpr bdc_field kP8[] = {
    DT(18, 25, pib_p8_date1), NUM(26, 33, 5, pib_p8_rate), CH(41, pib_p8_flag1),
    CH(43, pib_p8_flag2), CH(51, pib_p8_flag3), DT(61, 68, pib_p8_date2)};
constexpr bdc_field kS0[] = {DT(33, 40, pib_s0_date2), NUM(41, 48, 5, pib_s0_rate2),
                             NUM(49, 56, 2, pib_s0_amount)};

#undef CH
#undef TX
#undef DT
#undef NUM
#undef BDC_FIELD_SIZE

// The block fields by kind; list types and the types the block does not keep have none.
constexpr std::span<const bdc_field> kLayouts[BDC_N_KINDS] = {
    kB0, kB1, kB2, {},  kC0, {},  kC3, {},  kD0, kD1, kD2, kD3, {},  kD5, {},  {},  kF4,
    kP0, {},  kP2, kS0, {},  {},  {},  {},  kG0, {},  kD6, kDB, kDC, kG2, {},  {},  kG5,
    kG6, kG7, kG8, kJ1, kP8, kC1, kC5};

// A field fits its block field: a character or text with its terminating zero, a date in 32
// bits, a number in a double; and it lies within the record's data columns.
constexpr bool field_fits(const bdc_field &f) {
  const size_t width = static_cast<size_t>(f.last - f.first + 1);
  const bool inside = f.first >= kBdcKeyWidth && f.last < kBdcRecordLength - 2;
  switch (f.format) {
  case bdc_format::character: return inside && width == 1 && f.size == 1;
  case bdc_format::text: return inside && f.size == width + 1;
  case bdc_format::integer: return inside && f.size == sizeof(int32_t) && width <= 9;
  case bdc_format::number: return inside && f.size == sizeof(double) && width <= 28;
  }
  return false;
}

constexpr bool layouts_fit() {
  for (std::span<const bdc_field> layout : kLayouts)
    for (const bdc_field &f : layout)
      if (!field_fits(f)) return false;
  return true;
}
static_assert(layouts_fit(), "every layout column reads into a block field of its size");

// The columns `first` to `first + width - 1` of the record as a zero-terminated text.
struct columns {
  char text[32];
  columns(const char *record, int32_t first, int32_t width) {
    std::memcpy(text, record + first, static_cast<size_t>(width));
    text[width] = '\0';
  }
};

// Leading blanks skipped, an optional sign, the digits up to the first other character; no
// digit reads 0.
int32_t integer_at(const char *record, int32_t first, int32_t width) {
  return static_cast<int32_t>(std::strtol(columns(record, first, width).text, nullptr, 10));
}

// With decimals the last `decimals` columns follow a decimal point put before them.
double number_at(const char *record, int32_t first, int32_t width, int32_t decimals) {
  char text[40];
  const int32_t whole = width - decimals;
  std::memcpy(text, record + first, static_cast<size_t>(whole));
  int32_t n = whole;
  if (decimals > 0) {
    text[n++] = '.';
    std::memcpy(text + n, record + first + whole, static_cast<size_t>(decimals));
    n += decimals;
  }
  text[n] = '\0';
  return std::strtod(text, nullptr);
}

void text_at(const char *record, int32_t first, int32_t width, char *target) {
  std::memcpy(target, record + first, static_cast<size_t>(width));
  target[width] = '\0';
}

void read_field(const char *record, const bdc_field &f, pibond &fields) {
  char *target = reinterpret_cast<char *>(&fields) + f.offset;
  const int32_t width = f.last - f.first + 1;
  switch (f.format) {
  case bdc_format::character: *target = record[f.first]; break;
  case bdc_format::text: text_at(record, f.first, width, target); break;
  case bdc_format::integer: {
    const int32_t value = integer_at(record, f.first, width);
    std::memcpy(target, &value, sizeof value);
    break;
  }
  case bdc_format::number: {
    const double value = number_at(record, f.first, width, f.decimals);
    std::memcpy(target, &value, sizeof value);
    break;
  }
  }
}

// A text entry is taken when it is not empty and does not begin with a blank.
bool text_taken(const char *text) { return text[0] != '\0' && text[0] != ' '; }

template <class Entry> void append(std::vector<Entry> &list, const Entry &e, int32_t capacity) {
  if (static_cast<int32_t>(list.size()) < capacity) list.push_back(e);
}

// C2 and P1: three entries of date and price, 20 columns apart, from column 20.
void read_options(const char *r, std::vector<bdc_option> &list, int32_t capacity) {
  for (int32_t at = 20; at <= 60; at += 20) {
    const bdc_option e{integer_at(r, at, 8), number_at(r, at + 8, 8, 5)};
    if (e.date != 0) append(list, e, capacity);
  }
}

void read_b4(const char *r, std::vector<int32_t> &list) {
  for (int32_t at = 18; at <= 68; at += 10) {
    const int32_t date = integer_at(r, at, 8);
    if (date != 0) append(list, date, kBdcB4Capacity);
  }
}

void read_steps(const char *r, std::vector<bdc_step> &list) {
  for (int32_t at = 18; at <= 58; at += 20) {
    const bdc_step e{r[at], integer_at(r, at + 12, 8), number_at(r, at + 1, 11, 5)};
    if (e.date != 0) append(list, e, kBdcStepCapacity);
  }
}

// S1, S5 and S2: two entries of date, price, amount and kind, 31 columns apart.
void read_sinks(const char *r, std::vector<bdc_sink> &list) {
  for (int32_t at = 18; at <= 49; at += 31) {
    const bdc_sink e{integer_at(r, at, 8), number_at(r, at + 8, 8, 5),
                     number_at(r, at + 16, 8, 2), r[at + 24]};
    if (e.date != 0) append(list, e, kBdcSinkCapacity);
  }
}

void read_c4(const char *r, std::vector<bdc_c4_entry> &list) {
  for (int32_t at = 18; at <= 58; at += 20) {
    bdc_c4_entry e{};
    text_at(r, at, 4, e.code);
    e.date = integer_at(r, at + 4, 8);
    e.rate = number_at(r, at + 12, 8, 3);
    if (integer_at(e.code, 0, 4) != 0) append(list, e, kBdcC4Capacity);
  }
}

void read_ratings(const char *r, std::vector<bdc_rating> &list) {
  for (int32_t at = 18; at <= 58; at += 20) {
    bdc_rating e{};
    text_at(r, at, 2, e.code_a);
    text_at(r, at + 2, 2, e.code_b);
    e.date = integer_at(r, at + 4, 8);
    text_at(r, at + 12, 5, e.rating);
    if (text_taken(e.rating)) append(list, e, kBdcRatingCapacity);
  }
}

// G3 and G4: four identifiers of 12 columns, 13 columns apart.
void read_idents(const char *r, std::vector<bdc_ident> &list) {
  for (int32_t at = 18; at <= 57; at += 13) {
    bdc_ident e{};
    text_at(r, at, 12, e.id);
    if (text_taken(e.id)) append(list, e, kBdcIdentCapacity);
  }
}

void read_list(bond_data_record &record, const char *r, int32_t kind) {
  switch (kind) {
  case BDC_C2: read_options(r, record.calls, kBdcCallCapacity); break;
  case BDC_P1: read_options(r, record.puts, kBdcPutCapacity); break;
  case BDC_B4: read_b4(r, record.b4_dates); break;
  case BDC_F2: read_steps(r, record.steps); break;
  case BDC_S1: case BDC_S5: read_sinks(r, record.sinks); break;
  case BDC_S2: read_sinks(r, record.optsinks); break;
  case BDC_C4: read_c4(r, record.c4); break;
  case BDC_R1: read_ratings(r, record.ratings); break;
  case BDC_G3: read_idents(r, record.g3); break;
  case BDC_G4: read_idents(r, record.g4); break;
  default: break;
  }
}

} // namespace

int32_t bdc_read_record(mpl *, bond_data_record &record, const char *text, int32_t kind) {
  if (kind < 0 || kind >= BDC_N_KINDS || kind == BDC_S4) return 0;
  for (const bdc_field &f : kLayouts[kind]) read_field(text, f, record.fields);
  read_list(record, text, kind);
  return 0;
}

void bdc_copy_record_fields(const pibond &from, pibond &to) {
  for (std::span<const bdc_field> layout : kLayouts)
    for (const bdc_field &f : layout)
      std::memcpy(reinterpret_cast<char *>(&to) + f.offset,
                  reinterpret_cast<const char *>(&from) + f.offset, f.size);
}
