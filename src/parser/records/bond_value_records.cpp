// BVINFO, the additional bond-value definitions and BV_REINV_RATES.
#include "parser/records/bond_value_records.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/bond_values.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/record_words.h"

// Reads bond-value records into the deal. A BVINFO record is taken from left to right into a local
// bvinfo: each helper reads its optional part if present and otherwise leaves the cursor for the
// next. Only a record read to its end without refusal is copied into the group's slot, while CASH
// and the payment words go to the deal as they are met. The reinvestment rates have their own
// handler, which fills deal->bv directly.
const char CMO_MSG_BVINFO_GROSS_SERVFEE[] = "BVINFO: netrate override GROSS must use zero servfee";
const char CMO_MSG_BVINFO_FLAGS[] =
    "BVINFO: at most 4 TRUE/FALSE flags may follow the zero-prepayment flag, found %d";
const char CMO_MSG_BVINFO_UNEXPECTED[] = "BVINFO: unexpected \"%s\"";
const char CMO_MSG_BV_REINV_RATES[] = "BV_REINV_RATES needs 1 to 3 rates";

namespace {

constexpr int kWholeWord = 2;
const char *const kComparisons[] = {"LT", "LE", "GT", "GE", "EQ", "NE", nullptr};
constexpr int32_t kMaxFlags = 4;

// Judges by the first character after the blanks and reads nothing more, so a keyword such as
// PLUS_FEE or LT shows that the optional number was left out.
bool number_follows(cmop deal) {
  pars_skip_blanks(deal);
  const char c = *deal->rec_cursor;
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

double next_dbl(cmop deal) {
  pars_skip_blanks(deal);
  return pars_dbl(deal);
}

// TRUE or FALSE at the cursor as a whole word: 1 or 0, consumed; -1 (nothing read) otherwise.
int32_t maybe_flag(cmop deal) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "TRUE")) return 1;
  if (pars_maybe_word(deal, "FALSE")) return 0;
  return -1;
}

// The TRUE and FALSE words left on the record, counted without moving the cursor.
int32_t flags_ahead(cmop deal) {
  int32_t n = 0;
  // The scan runs to the end of the record because flags may also stand behind BASIS, EXPLICIT or
  // the payment words, and those count towards the limit too.
  for (const char *c = deal->rec_cursor; *c;) {
    while (*c && cm_is_blank(*c)) ++c;
    const char *start = c;
    while (*c && !cm_is_blank(*c)) ++c;
    const std::string word(start, static_cast<size_t>(c - start));
    if (word == "TRUE" || word == "FALSE") ++n;
  }
  return n;
}

// An override value: the keyword's value when the keyword follows, else the number.
double override_value(cmop deal, const char *keyword, double keyword_value) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "ASIS")) return CMO_BV_ASIS;
  // Only the net override passes a keyword; for the others GROSS is not recognised and goes to the
  // number reader.
  if (keyword && pars_maybe_word(deal, keyword)) return keyword_value;
  return pars_dbl(deal);
}

// [DAILY | freq] [rate] [PLUS_FEE]
void read_discount(cmop deal, bvinfo &b) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "DAILY")) {
    b.freq = CMO_BV_FREQ_DAILY;
  } else if (const int32_t per_year = pars_maybe_freq(deal); per_year > 0) {
    b.freq = per_year;
  }
  if (number_follows(deal)) b.rate = pars_dbl(deal);
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "PLUS_FEE")) b.plus_fee = 1;
}

// [cmp threshold gross net servfee remterm]; false when the GROSS check refused the record.
bool read_comparison(cmop deal, bvinfo &b) {
  // Set before the early return, so a record without a comparison still carries overrides that say
  // "leave as is".
  b.gross_override = b.net_override = b.servfee_override = CMO_BV_ASIS;
  b.remterm_override = CMO_BV_TERM_ASIS;
  pars_skip_blanks(deal);
  b.cmp = pars_ith_name_from_list2(deal, kComparisons, 0, 0, kWholeWord, -1);
  // No comparison is not an error: the cursor has not moved past a word, and the flags are read
  // from there.
  if (b.cmp < 0) return true;
  pars_skip_blanks(deal);
  b.threshold = next_dbl(deal);
  b.gross_override = override_value(deal, nullptr, 0.0);
  b.net_override = override_value(deal, "GROSS", CMO_BV_NET_GROSS);
  b.servfee_override = override_value(deal, nullptr, 0.0);
  pars_skip_blanks(deal);
  b.remterm_override = pars_maybe_word(deal, "ASIS") ? CMO_BV_TERM_ASIS : pars_longint(deal);
  // This can be tested only once both values are read. "LT 5 ASIS GROSS 0 ASIS" passes; with 0.25
  // in place of the 0 the record is refused.
  if (b.net_override == CMO_BV_NET_GROSS && b.servfee_override != 0.0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_BVINFO_GROSS_SERVFEE);
    return false;
  }
  return true;
}

// PAY_DIFF, PAY_TO and POCKET x, in any order: deal settings.
void read_payments(cmop deal) {
  // These settings belong to the deal, not to the group's record: they hold whichever group the
  // record names, and the last POCKET read wins.
  cmo_bond_value_fields &bv = deal->bv;
  for (;;) {
    pars_skip_blanks(deal);
    if (pars_maybe_word(deal, "PAY_DIFF")) {
      bv.cmo_bv_pay_diff = 1;
    } else if (pars_maybe_word(deal, "PAY_TO")) {
      bv.cmo_bv_pay_to = 1;
    } else if (pars_maybe_word(deal, "POCKET")) {
      bv.cmo_bv_pocket = next_dbl(deal);
    } else {
      return;
    }
  }
}

// The flags after the comparison with their values; false when refused.
bool read_flags(cmop deal, bvinfo &b) {
  // Counted before any flag is consumed, because the total decides what the first one means. "TRUE
  // FALSE TRUE FALSE" gives pair_value 1, cpn_to_cpn 0, no_sentinel 1, last_flag 0; "FALSE TRUE
  // FALSE" starts at cpn_to_cpn instead.
  const int32_t n = flags_ahead(deal);
  if (n > kMaxFlags) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BVINFO_FLAGS, n);
    return false;
  }
  if (n == kMaxFlags) {
    b.pair_given = 1;
    b.pair_value = maybe_flag(deal);
  }
  if (const int32_t f = maybe_flag(deal); f >= 0) b.cpn_to_cpn = f;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "BASIS")) b.basis = next_dbl(deal);
  // Words in between also decide which flag is meant: in "TRUE PAY_DIFF FALSE" nothing is read
  // here, so no_sentinel keeps its default and FALSE becomes last_flag.
  if (const int32_t f = maybe_flag(deal); f >= 0) b.no_sentinel = f;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "EXPLICIT")) b.explicit_value = next_dbl(deal);
  read_payments(deal);
  if (const int32_t f = maybe_flag(deal); f >= 0) b.last_flag = f;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "AMORT_FACT")) {
    b.amort_fact = 1;
    pars_skip_blanks(deal);
    b.amort_freq = pars_freq_mos(deal, 0);
    b.amort_rate = next_dbl(deal);
  }
  return true;
}

// The scenario of the item: 0 for none, else its definition's place + 1 (added when new).
int32_t item_scenario(cmop deal, const char *item) {
  if (!item || !*item) return 0;
  std::vector<std::string> &defs = deal->bv.bvdef_list;
  auto at = std::find(defs.begin(), defs.end(), item);
  // The iterator is taken anew from insert, since growing the vector may invalidate the old one.
  // Names are only appended here, so numbers already given out stay valid: a new name after two
  // others gets 3, and gets 3 again next time.
  if (at == defs.end()) at = defs.insert(defs.end(), item);
  deal->bv.has_addl_bvinfo = 1;
  return static_cast<int32_t>(at - defs.begin()) + 1;
}

// Text left after the last part is refused: a misspelt keyword would otherwise be lost. True
// when nothing is left.
bool nothing_left(cmop deal) {
  pars_skip_blanks(deal);
  if (!pars_data_remains(deal)) return true;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BVINFO_UNEXPECTED,
             cm_rec_word_at_cursor(deal).c_str());
  return false;
}

} // namespace

void cm_pars_bval(cmop deal, const char *item) {
  const int32_t g = cm_rec_group(deal, "BVINFO");
  pars_skip_blanks(deal);
  // The word is tested first so that it is consumed in a CMO_CATEGORY_WL deal too, where it has no
  // effect.
  if (pars_maybe_word(deal, "CASH") && deal->deal_category != CMO_CATEGORY_WL)
    deal->hdr.cash_basis = 1;
  bvinfo b;
  pars_skip_blanks(deal);
  b.zero_ppy = pars_true_false(deal);
  if (b.zero_ppy < 0) return;
  read_discount(deal, b);
  // The calls must stay in this order, as each continues at the cursor the last one left; the
  // first refusal ends the record.
  if (!read_comparison(deal, b) || !read_flags(deal, b) || !nothing_left(deal)) return;
  // The scenario is looked up only now, so a refused record does not add its name to bvdef_list.
  bvinfo *slot = cm_get_group_bvip(deal, g, item_scenario(deal, item), 1);
  if (!slot) return;
  // The copy overwrites the whole slot, so its link and scenario number are carried over first;
  // otherwise the records chained behind it would be lost. Parts that this record leaves out do
  // not keep the slot's former values.
  b.next = slot->next;
  b.scenario = slot->scenario;
  *slot = b;
  deal->bv.has_bvinfo = 1;
}

int cm_pars_bvinfo(cmop deal, int32_t) {
  cm_pars_bval(deal, nullptr);
  return 0;
}

int cm_pars_bv_reinv_rates(cmop deal, int32_t) {
  cmo_bond_value_fields &bv = deal->bv;
  double rates[3] = {};
  int32_t n = 0;
  while (n < 3 && number_follows(deal)) rates[n++] = pars_dbl(deal);
  // A number still waiting after three rates means too many. The rates are held locally until
  // here, so a refused record leaves the deal's rates as they were.
  if (n == 0 || number_follows(deal)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_BV_REINV_RATES);
    return 0;
  }
  bv.reinv_rates[0] = rates[0];
  // Missing rates repeat the last one given: "0.05" gives 0.05 three times, "0.03 0.04" gives
  // 0.03, 0.04, 0.04.
  bv.reinv_rates[1] = n == 1 ? rates[0] : rates[1];
  bv.reinv_rates[2] = n == 3 ? rates[2] : bv.reinv_rates[1];
  pars_skip_blanks(deal);
  // Without DAYS, the days and agency already on the deal stay.
  if (!pars_maybe_word(deal, "DAYS")) return 0;
  pars_skip_blanks(deal);
  bv.reinv_days = pars_longint(deal);
  pars_skip_blanks(deal);
  // -1 stands for no agency named, and replaces one from an earlier record.
  bv.reinv_agency = pars_data_remains(deal) ? pars_agency(deal) : -1;
  return 0;
}
