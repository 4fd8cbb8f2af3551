// The ONX ARM record (160 characters, one per ARM pool or sub-pool) and the FNMA and FHLMC
// completions of its entries.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/pool_types.h"
#include "pooldata/onx/onx_fields.h"
#include "pooldata/onx/onx_records.h"
#include "pooldata/pipe/pool_connection.h"

namespace {

// Decodes a fixed-width ARM record into a new entry at the end of the connection's ARM list,
// completes it by agency, and writes the first entry of the list back in the same layout. The
// agency steps run after the columns are decoded, because they replace or default decoded values:
// FNMA takes its index from the plan code, FHLMC gets defaults and remapped index codes, GNM2
// passes its net coupon on to the connection. Rescaling the sub-pool percentages needs the whole
// list. Reader and writer each hold the column offsets, so a layout change must be made in both.
constexpr int32_t kArmRecordLength = 160;
// Months count as year * 12 plus a zero-based month, so March is 2.
constexpr int32_t kMar1996 = 1996 * 12 + 2;
// Codes from here up are not index codes: the excess over 9000 is a position in
// onx_fnm_unlisted_index_names.
constexpr int32_t kFnmaUnlisted = 9000;

// Index codes (positions in the index list) named by the FNMA plan codes.
enum : int32_t {
  LIBOR_1MO = 0, LIBOR_3MO = 1, LIBOR_6MO = 2, LIBOR_1YR = 3, CMT_1YR = 5, CMT_5YR = 6,
  CMT_7YR = 7, CMT_10YR = 8, COFI_11 = 9, PRIME = 10, CMT_3YR = 11, CMT_2YR = 12, CMT_6MO = 13,
  CONTRACT = 16, COF = 17, CD_6MO = 18,
};
constexpr int32_t kFromRecord = -2; // the record's code stands
constexpr int32_t kNoAlternative = -3;

// One row per first plan character; code_if_9 replaces code when the second character is "9",
// unless it is kNoAlternative.
struct plan_index {
  char first;
  int32_t code;
  int32_t code_if_9; // second character "9"
};

const plan_index kPlanIndexes[] = {
    {'1', COFI_11, LIBOR_1YR},   {'2', CMT_1YR, LIBOR_1YR},   {'3', CMT_5YR, kNoAlternative},
    {'4', CMT_6MO, kNoAlternative}, {'5', COF, kNoAlternative}, {'6', CMT_6MO, LIBOR_1YR},
    {'7', CONTRACT, CMT_1YR},    {'8', CMT_3YR, PRIME},       {'9', CMT_6MO, kNoAlternative},
    {'A', CMT_1YR, CMT_6MO},     {'B', CMT_6MO, LIBOR_1MO},   {'C', CMT_1YR, kNoAlternative},
    {'D', 9008, kNoAlternative}, {'E', CMT_2YR, CMT_3YR},     {'F', CMT_10YR, CMT_5YR},
    {'G', CD_6MO, kNoAlternative}, {'H', CMT_3YR, CMT_6MO},   {'I', CD_6MO, kNoAlternative},
    {'J', 9011, CMT_1YR},        {'K', LIBOR_6MO, COF},       {'L', COF, CMT_1YR},
    {'M', LIBOR_6MO, COF},       {'N', LIBOR_1MO, kNoAlternative}, {'O', LIBOR_3MO, kNoAlternative},
    {'P', LIBOR_1YR, kNoAlternative}, {'Q', CMT_7YR, COF},    {'R', LIBOR_6MO, kNoAlternative},
    {'S', CMT_6MO, kNoAlternative}, {'T', CMT_5YR, kNoAlternative}, {'U', LIBOR_1MO, CMT_1YR},
    {'V', CMT_1YR, CONTRACT},    {'W', LIBOR_1YR, kNoAlternative}, {'X', CMT_1YR, kNoAlternative},
    {'Y', kFromRecord, COF},     {'Z', CMT_1YR, LIBOR_1YR},
};

// The order is fixed by the 90xx codes of kPlanIndexes: 9008 names "FHLB_NY_5YR" and 9011
// "FHLB_SF_5YR_BORROW". The lookup also holds the entry count as a literal 14.
const char *const onx_fnm_unlisted_index_names[] = {
    "UNLISTED", "TBILL_6MO_AUCT_AV_1", "TBILL_6MO_AUCT_AV_2", "TBILL_6MO_SCND_MARKET",
    "MO_MED_COST_OF_FUNDS", "PURCH_OF_OCC_HOMES", "MO_AV_OF_WK_AVD_AUCT_6MO", "FHLB_NY_4YR",
    "FHLB_NY_5YR", "2ND_MARKET_6MO_CERT_WK_AV", "2ND_MARKET_6MO_CERT_MO_AV", "FHLB_SF_5YR_BORROW",
    "SAIF_INSURED", "LIBOR_5YR"};
// Positions stand for FHLMC record codes from 80 on, so 81 names "FNMA_LIBOR".
const char *const unsupported_fhl_index[] = {"UNLISTED", "FNMA_LIBOR", "CONTRACT", "CD_6MO"};

// Looks up the first character without regard to case, then lets the second one override. "243"
// gives CMT_1YR, while "29" gives LIBOR_1YR. An empty plan or an unknown first character gives
// 9000, the "UNLISTED" name.
int32_t plan_code(const char *plan, int32_t record_code) {
  const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(plan[0])));
  const char second = plan[0] ? plan[1] : '\0';
  for (const plan_index &row : kPlanIndexes) {
    if (row.first != first) continue;
    if (second == '9' && row.code_if_9 != kNoAlternative) return row.code_if_9;
    // J alone has a second override: "J5" is LIBOR_1YR, "J9" is CMT_1YR, and other J plans stay at
    // 9011.
    if (first == 'J' && second == '5') return LIBOR_1YR;
    return row.code == kFromRecord ? record_code : row.code;
  }
  return kFnmaUnlisted;
}

// Appends at the tail, so the list keeps the order in which records were read and the writer finds
// the first one at the head. The zeroed allocation supplies the null `next` that ends the list;
// the list owns the entry.
mpl_arm_entry *append_arm(mpl *m) {
  auto *e = static_cast<mpl_arm_entry *>(std::calloc(1, sizeof(mpl_arm_entry)));
  if (!e) std::abort();
  mpl_arm_entry **tail = &m->mpl_armp;
  while (*tail) tail = &(*tail)->next;
  *tail = e;
  return e;
}

void strip_leading_blanks(char *text) {
  size_t skip = 0;
  while (text[skip] == ' ') ++skip;
  // The ranges overlap, hence memmove; the extra byte carries the terminator. A blank plan becomes
  // the empty string.
  std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

// Columns 0 to 9 hold the pool number and are not read here. Rates are two integer and four
// implied decimal digits, so "027500" is 2.75. `plan` must hold five characters and stays
// untouched for FHLMC.
void decode_arm(const mpl *m, const char *r, mpl_arm_entry *e, char *plan) {
  e->arm_index_code = static_cast<int32_t>(onx_long(r, 10, 2));
  e->MARGIN = onx_dbl(r, 12, 2, 4);
  e->GROSSUSED = onx_flag(r, 18);
  e->RESETPER = static_cast<int32_t>(onx_long(r, 19, 3));
  e->RESETCAP = onx_dbl(r, 22, 2, 4);
  e->RESETFLR = onx_dbl(r, 28, 2, 4);
  e->LIFECAP = onx_dbl(r, 34, 2, 4);
  e->LIFEFLR = onx_dbl(r, 40, 2, 4);
  e->INITRESETPER = static_cast<int32_t>(onx_long(r, 46, 3));
  e->arm_carried_period = static_cast<int32_t>(onx_long(r, 49, 3));
  e->ROUNDINGMETH = static_cast<int32_t>(onx_long(r, 52, 2));
  e->LOOKBACK = static_cast<int32_t>(onx_long(r, 54, 3));
  e->ARMORIGRATE = onx_dbl(r, 57, 2, 4);
  e->ARMORIGSERV = onx_dbl(r, 63, 2, 4);
  e->ARMORIGINDEX = onx_dbl(r, 69, 2, 4);
  e->PAYMRESETPER = static_cast<int32_t>(onx_long(r, 75, 3));
  e->PAYMRESETCAP = onx_dbl(r, 78, 2, 4);
  // No integer digits: all ten characters are decimals, so the stored value is below 1.
  e->ARMORIGPMT = onx_dbl(r, 84, 0, 10);
  e->arm_negam_flag = onx_flag(r, 94);
  e->MAXNEGAM = onx_dbl(r, 95, 3, 3);
  e->CONVERTABLE = onx_flag(r, 101);
  e->MONTHTORESET = static_cast<int32_t>(onx_long(r, 102, 3));
  e->MONTHTOPAYMRESET = static_cast<int32_t>(onx_long(r, 105, 3));
  e->INTEASER = onx_flag(r, 108);
  e->INDEXVAL = onx_dbl(r, 109, 2, 4);
  e->arm_netcpn = onx_dbl(r, 115, 2, 4);
  e->arm_serv = onx_dbl(r, 121, 2, 4);
  e->arm_carried_rate = onx_dbl(r, 127, 2, 4);
  e->NEXTWAC = onx_dbl(r, 133, 2, 4);
  e->arm_carried_fraction = onx_dbl(r, 139, 0, 10);
  // The last eleven characters differ by agency: FHLMC uses all of them for a finer percentage,
  // the others put a four-character plan code before a shorter one. Both end at column 160.
  if (m->mpl_agency == MPL_FHLMC) {
    e->arm_sub_pct = onx_dbl(r, 149, 3, 8);
  } else {
    onx_text(r, 149, 4, plan);
    e->arm_sub_pct = onx_dbl(r, 153, 3, 4);
  }
}

void set_index_name(mpl_arm_entry *e, const char *name) {
  e->arm_index_name = name;
  // The names are static strings, so the entry must not be marked as their owner.
  e->arm_index_name_owned = 0;
}

// Replaces or defaults decoded values for FHLMC. Pool types with a payment cap get a 7.5 cap and
// the negam flag whatever the record says, while servicing and the months to reset are filled in
// only when they read 0.
void complete_fhlmc(mpl *m, mpl_arm_entry *e) {
  if (pool_type_position(fhlmc_arm_pmt_capped_types, m->mpl_prefix) >= 0) {
    e->PAYMRESETCAP = 7.5;
    e->arm_negam_flag = 1;
    e->MAXNEGAM = 0;
  }
  m->mpl_pooltype = pool_type_position(fhlmc_types, m->mpl_prefix);
  if (e->arm_serv == 0) e->arm_serv = 0.75;
  e->ROUNDINGMETH = 0;
  // With a reset period of 12, a missing month count becomes 13. This has to come before the next
  // line, which copies the result for the payment reset.
  if (e->MONTHTORESET == 0) e->MONTHTORESET = e->RESETPER + 1;
  if (e->MONTHTOPAYMRESET == 0) e->MONTHTOPAYMRESET = e->MONTHTORESET;
  const int32_t code = e->arm_index_code;
  // Codes below 80 are already index codes. From 80 up, 82 and 83 map to CONTRACT and CD_6MO; the
  // others keep their number and get a name and an error message, so 84 is named "UNLISTED".
  if (code < 80) return;
  if (code == 82) {
    e->arm_index_code = CONTRACT;
  } else if (code == 83) {
    e->arm_index_code = CD_6MO;
  } else {
    set_index_name(e, code <= 81 ? unsupported_fhl_index[code - 80] : unsupported_fhl_index[0]);
    mpl_set_msg(m, mpl_format("ERROR: (%s) fhl index type %s undefined.",
                              m->mpl_poolnum ? m->mpl_poolnum : "", e->arm_index_name));
  }
}

} // namespace

// Sets the index, caps and lookback of an FNMA entry from its plan code. An index without a code
// of its own is named and reported through the message, yet the result is still 0. `plan` must not
// be null.
int32_t pool_fnm_arm_info(mpl *m, mpl_arm_entry *arm, const char *plan) {
  arm->INITRESETCAP = arm->RESETCAP;
  arm->arm_index_code = plan_code(plan, arm->arm_index_code);
  // Only the first three characters count, so longer plans starting with 243 match too: 5.0 for
  // the first reset, 2.0 for later ones.
  if (std::strncmp(plan, "243", 3) == 0) {
    arm->RESETCAP = 2.0;
    arm->INITRESETCAP = 5.0;
  }
  if (arm->arm_index_code >= kFnmaUnlisted) {
    const int32_t at = arm->arm_index_code - kFnmaUnlisted;
    set_index_name(arm, onx_fnm_unlisted_index_names[at < 14 ? at : 0]);
    mpl_set_msg(m, mpl_format("ERROR: (%s) fnm_idx_type (subtype=%s) undefined. Named %s \n",
                              m->mpl_poolnum ? m->mpl_poolnum : "", plan, arm->arm_index_name));
  }
  // Replaces the lookback read from the record.
  arm->LOOKBACK = 45;
  return 0;
}

// Adds one entry for each call, so a caller that reloads a pool must empty the list first.
// `record` needs the full 160 characters, since columns are read without a length check.
int32_t pool_read_mpl_onx_arm(mpl *m, const char *record) {
  mpl_arm_entry *e = append_arm(m);
  char plan[5] = "";
  decode_arm(m, record, e, plan);
  // For FHLMC the connection keeps the plan it had, because those columns belong to the
  // percentage.
  if (m->mpl_agency != MPL_FHLMC) std::snprintf(m->mpl_arm_plan, sizeof m->mpl_arm_plan, "%s", plan);
  strip_leading_blanks(m->mpl_arm_plan);
  if (m->mpl_agency == MPL_FNMA) {
    // A record code of 50 or more already names the index: 55 becomes 5, CMT_1YR, and the plan
    // rules, with their lookback of 45, are skipped.
    if (e->arm_index_code < 50) pool_fnm_arm_info(m, e, m->mpl_arm_plan);
    else e->arm_index_code -= 50;
    if (m->mpl_asof_month <= kMar1996) e->INDEXVAL = 0;
  } else if (m->mpl_agency == MPL_FHLMC) {
    complete_fhlmc(m, e);
  } else if (m->mpl_agency == MPL_GNM2) {
    e->LOOKBACK = 30;
    // The ARM record's coupon wins over the one from the fixed-rate record, but a 0 does not erase
    // it.
    if (e->arm_netcpn > 0) m->mpl_curnet = e->arm_netcpn;
  }
  e->GROSSUSED = 0; // ONX margins are net margins
  return 0;
}

// Scales the sub-pool percentages to add up to 100: 40 and 40 are multiplied by 1.25 and become 50
// each. An empty list or a total that is not positive returns 1 and changes nothing.
int32_t pool_fhl_arm_sub_pct_fix(mpl *m) {
  double total = 0;
  for (const mpl_arm_entry *e = m->mpl_armp; e; e = e->next) total += e->arm_sub_pct;
  if (!m->mpl_armp || !(total > 0)) return 1;
  for (mpl_arm_entry *e = m->mpl_armp; e; e = e->next) e->arm_sub_pct *= 100 / total;
  return 0;
}

// Writes the head entry only. `buf` must hold 160 characters and gets no terminator. A null buffer
// or an empty list returns 1; a value that does not fit only adds a warning, and the result stays
// 0.
int32_t pool_write_mpl_onx_arm(mpl *m, char *buf) {
  const mpl_arm_entry *e = m->mpl_armp;
  if (!e || !buf) {
    mpl_add_msg(m, "ERROR: pool_write_mpl_onx_armtapeuse - null armp or rec_buff");
    return 1;
  }
  std::memset(buf, ' ', kArmRecordLength);
  onx_put_text(buf, 0, 10, m->mpl_poolnum);
  // `&=` does not short-circuit, so later fields are still written after one fails. An FNMA code
  // such as 9008 needs four characters and leaves this field blank.
  bool fits = onx_put_long(buf, 10, 2, e->arm_index_code, false);
  fits &= onx_put_dbl(buf, 12, 2, 4, e->MARGIN);
  buf[18] = e->GROSSUSED ? 'T' : 'F';
  fits &= onx_put_long(buf, 19, 3, e->RESETPER, false);
  fits &= onx_put_dbl(buf, 22, 2, 4, e->RESETCAP);
  fits &= onx_put_dbl(buf, 28, 2, 4, e->RESETFLR);
  fits &= onx_put_dbl(buf, 34, 2, 4, e->LIFECAP);
  fits &= onx_put_dbl(buf, 40, 2, 4, e->LIFEFLR);
  fits &= onx_put_long(buf, 46, 3, e->INITRESETPER, false);
  fits &= onx_put_long(buf, 49, 3, e->arm_carried_period, false);
  fits &= onx_put_long(buf, 52, 2, e->ROUNDINGMETH, false);
  fits &= onx_put_long(buf, 54, 3, e->LOOKBACK, false);
  fits &= onx_put_dbl(buf, 57, 2, 4, e->ARMORIGRATE);
  fits &= onx_put_dbl(buf, 63, 2, 4, e->ARMORIGSERV);
  fits &= onx_put_dbl(buf, 69, 2, 4, e->ARMORIGINDEX);
  fits &= onx_put_long(buf, 75, 3, e->PAYMRESETPER, false);
  fits &= onx_put_dbl(buf, 78, 2, 4, e->PAYMRESETCAP);
  fits &= onx_put_dbl(buf, 84, 0, 10, e->ARMORIGPMT);
  buf[94] = e->arm_negam_flag ? 'T' : 'F';
  fits &= onx_put_dbl(buf, 95, 3, 3, e->MAXNEGAM);
  buf[101] = e->CONVERTABLE ? 'T' : 'F';
  fits &= onx_put_long(buf, 102, 3, e->MONTHTORESET, false);
  fits &= onx_put_long(buf, 105, 3, e->MONTHTOPAYMRESET, false);
  buf[108] = e->INTEASER ? 'T' : 'F';
  fits &= onx_put_dbl(buf, 109, 2, 4, e->INDEXVAL);
  fits &= onx_put_dbl(buf, 115, 2, 4, e->arm_netcpn);
  fits &= onx_put_dbl(buf, 121, 2, 4, e->arm_serv);
  fits &= onx_put_dbl(buf, 127, 2, 4, e->arm_carried_rate);
  fits &= onx_put_dbl(buf, 133, 2, 4, e->NEXTWAC);
  fits &= onx_put_dbl(buf, 139, 0, 10, e->arm_carried_fraction);
  if (m->mpl_agency == MPL_FHLMC) {
    fits &= onx_put_dbl(buf, 149, 3, 8, e->arm_sub_pct);
  } else {
    onx_put_text(buf, 149, 4, m->mpl_arm_plan);
    fits &= onx_put_dbl(buf, 153, 3, 4, e->arm_sub_pct);
  }
  if (!fits)
    mpl_add_msg(m, mpl_format("WARNING: (%s) a value does not fit its ONX field and is left "
                              "blank\n", m->mpl_poolnum ? m->mpl_poolnum : "").c_str());
  return 0;
}
