// PROPERTY records of commercial loans (see parser/features/commercial_property.h).
#include "parser/features/commercial_property.h"

#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/loan_data_list.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/records/loan_location.h"

// Reads one PROPERTY record of a commercial loan: an id, an optional quoted name, a type and a
// balance, then keywords while data remains. The property is found or appended in the list of the
// loan's attributes, so a later record with the same id updates the same property. Street and city
// texts are glued into one address at the end unless a full address is already there. The reader
// object carries the deal, the loan and the current property between its methods, and `p` must be
// set before a keyword is handled.
const char CMO_MSG_PROPERTY_BEFORE_LOAN[] = "PROPERTY record not allowed before main asset info line";
const char CMO_MSG_BAD_PROPERTY_INFO[] = "Bad property info %s %s ";
const char CMO_MSG_PROPERTY_STATE_MIX[] =
    "For deal %.200s loan %s property %s improper combination of ADDRESS or CITY keyword and "
    "address after STATE ";
const char CMO_MSG_PROPERTY_ADDRESS_MIX[] =
    "For deal %.200s loan %s property %s improper combination of ADDRESS keyword and address "
    "after STATE ";
const char CMO_MSG_PROPERTY_CITY_MIX[] =
    "For deal %.200s loan %s property %s improper combination of CITY keyword and address after "
    "STATE ";

namespace {

constexpr int32_t kIdMax = 20;
constexpr int32_t kTypeMax = 20;
constexpr int32_t kStateLen = 2;
constexpr int32_t kZipLen = 5;
constexpr const char *kIdLabel = "Pool id number too long.  (Use 000000 for generic)";
constexpr const char *kTypeLabel = "Propertype";
constexpr const char *kStateLabel = "STATE must be 2 letters";
constexpr const char *kZipLabel = "Zipcode must be 5 chars";
constexpr const char *kNameLabel = "Loan's property name";
constexpr const char *kAddressLabel = "Loan's property address";
constexpr const char *kStreetLabel = "Loan's property street address";
constexpr const char *kCityLabel = "Loan's property city address";
constexpr const char *kAddressSeparator = ", ";
// Bytes a glued text gets beyond its characters and terminator.
constexpr size_t kGlueSpare = 6;
// Whole-word match of pars_ith_name_from_list2.
constexpr int32_t kWholeWord = 2;

// The keywords after the balance; the index is the code.
const char *const property_keywords[] = {"CURBAL", "STATE", "MSA", "COMMERCIAL_OP", "ADDRESS",
                                         "CITY", nullptr};
// A new keyword needs the same position here and in the table, ahead of the null that ends the
// table; a word inserted in the middle shifts the codes after it.
enum : int32_t { kCurbal = 0, kState = 1, kMsa = 2, kCommercialOp = 3, kAddress = 4, kCity = 5 };

bool digits_only(const char *s) {
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// The property of that id in the loan's list, appended zeroed when it is not there yet.
cmo_property *property_of(cmop deal, loanattr *attr, const char *id) {
  // Walking by link address lets the same pointer serve for the search and the append, also on an
  // empty list. A new property has no id yet; read() fills it in, and until then no search can
  // find it.
  cmo_property **slot = &attr->la_property_list;
  for (; *slot; slot = &(*slot)->next)
    if (std::strcmp((*slot)->id, id) == 0) return *slot;
  *slot = cmo_alloc_record<cmo_property>(deal);
  return *slot;
}

// One property record being read, with what its messages name.
struct property_reader {
  cmop deal;
  pool *loan;
  cmo_property *p;

  void mix_check(const char *fmt) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, fmt, deal->deal_name.c_str(), loan->pi_pnum, p->id);
  }

  // The ZIP check: US properties (no country code, or "USA") of any deal but a child read from
  // an update file in pricing mode.
  void check_zip() {
    // An all-digit code passes before the country or the kind of deal matters; 1234A goes on to
    // the tests below.
    if (digits_only(p->zipcode)) return;
    const char *country = deal->cmo_country_code;
    if (country[0] && std::strcmp(country, "USA") != 0) return;
    if (deal->parent && deal->rec_file_kind == CMO_PARSE_UPDATE_FILE && deal->blocks.cmo_pricing_mode)
      return;
    const int32_t level = deal->hdr.real_collat ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_LIGHT;
    cm_graded_errdief(deal, level, CMO_MSG_ZIP_NOT_NUMERICAL, deal->deal_name.c_str(), loan->pi_pnum);
  }

  void state() {
    // The quoted address is optional and stands before the state code, as in STATE "1 Main St,
    // Dover" DE 19901.
    if (pars_peek_char(deal, '"')) {
      cm_pars_quoted_string(deal, &p->address, 1, 1, loan->pi_pnum, kAddressLabel);
      // Catches ADDRESS or CITY given before STATE; address_part catches the other order, so the
      // mix is reported whichever comes first.
      if (p->street || p->city) mix_check(CMO_MSG_PROPERTY_STATE_MIX);
    }
    pars_skip_blanks(deal);
    pars_name_expand(deal, p->state, ' ', kStateLen, kStateLen, kStateLabel);
    pars_skip_blanks(deal);
    // The ZIP is optional and recognised by its first digit. A word starting with anything else
    // stays at the cursor for the keyword loop.
    if (*deal->rec_cursor < '0' || *deal->rec_cursor > '9') return;
    pars_name_expand(deal, p->zipcode, ' ', kZipLen, kZipLen, kZipLabel);
    check_zip();
  }

  // ADDRESS and CITY: an optional quoted text, refused beside a full address after STATE.
  void address_part(char *&slot, const char *label, const char *mix) {
    if (pars_peek_char(deal, '"')) cm_pars_quoted_string(deal, &slot, 1, 1, loan->pi_pnum, label);
    // Tests the full address and not the slot, so a bare ADDRESS or CITY without a text is
    // reported as well.
    if (p->address) mix_check(mix);
  }

  void keyword() {
    switch (pars_ith_name_from_list2(deal, property_keywords, 0, 0, kWholeWord, -1)) {
    case kCurbal: p->curbal = pars_dbl(deal); break;
    case kState: state(); break;
    // The value is stepped over and not stored.
    case kMsa: skip_next_name_tkn(deal); break;
    case kCommercialOp: cm_pars_loandata_list(deal, nullptr, 1, 0, 0, &p->loandata); break;
    case kAddress: address_part(p->street, kStreetLabel, CMO_MSG_PROPERTY_ADDRESS_MIX); break;
    case kCity: address_part(p->city, kCityLabel, CMO_MSG_PROPERTY_CITY_MIX); break;
    default:
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_PROPERTY_INFO, loan->pi_pnum,
                 p->name ? p->name : "");
      // A failed match leaves the cursor on the word, so without this step the loop in read()
      // would meet the same word again and again.
      skip_next_name_tkn(deal); // only when the error was taken: go on past the word
    }
  }

  void read() {
    char id[kIdMax + 1] = {};
    pars_skip_blanks(deal);
    pars_name_expand(deal, id, ' ', 1, kIdMax, kIdLabel);
    loanattr *attr = cm_pars_make_loanattrp(deal, loan);
    // On failure `p` stays null and the rest of the record is not read, since the steps below
    // write through it.
    if (!attr || !(p = property_of(deal, attr, id))) return;
    // Gives a new property its id so that later records can find it; for one already listed the id
    // is the same.
    std::memcpy(p->id, id, sizeof p->id);
    pars_skip_blanks(deal);
    if (pars_peek_char(deal, '"')) cm_pars_quoted_string(deal, &p->name, 1, 1, id, kNameLabel);
    pars_skip_blanks(deal);
    pars_name_expand(deal, p->proptype, ' ', 1, kTypeMax, kTypeLabel);
    // The balance sets both fields, and a CURBAL keyword then replaces only the current one:
    // 500000 CURBAL 450000 leaves origbal at 500000 and curbal at 450000.
    p->origbal = p->curbal = pars_dbl(deal);
    while (pars_data_remains(deal)) keyword();
    // Done after the keywords so that ADDRESS and CITY may come in either order: street "1 Main
    // St" and city "Dover" give "1 Main St, Dover". An address already present is kept.
    if ((p->street || p->city) && !p->address)
      p->address = cpymalloc_glue_strings(deal, p->street, p->city, kAddressSeparator);
  }
};

} // namespace

void pars_commercial_property(cmop deal, pool *loan) {
  if (!loan) {
    // This error can come back too, and the return then drops the record, as there is no loan to
    // hang it on.
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_PROPERTY_BEFORE_LOAN, "", "");
    return;
  }
  deal->coll.has_properties = 1;
  property_reader{deal, loan, nullptr}.read();
}

char *cpymalloc_glue_strings(cmop deal, const char *first, const char *second,
                             const char *separator) {
  if ((!first || !*first) && (!second || !*second)) return nullptr;
  // The separator needs both pointers, so a single part comes back without it.
  const char *sep = first && second && separator ? separator : "";
  const char *a = first ? first : "";
  const char *b = second ? second : "";
  const size_t n = std::strlen(a) + std::strlen(sep) + std::strlen(b);
  // The size must cover all three texts and the terminator, because the copies below do no bounds
  // check. For "ab", ", " and "cd", n is 6 and the buffer gets 6 + 1 + 6 = 13 bytes.
  char *out = cmo_alloc_vector<char>(deal, static_cast<int64_t>(n + 1 + kGlueSpare));
  if (!out) return nullptr;
  std::strcpy(out, a);
  std::strcat(out, sep);
  std::strcat(out, b);
  return out;
}
