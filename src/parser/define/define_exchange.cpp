// DEFINE EXCHANGE (see parser/define/define_exchange.h).
#include "parser/define/define_exchange.h"

#include <cstring>
#include <string>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/exchange_list.h"
#include "deal/items/lookups.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"
#include "util/calendar.h"

// Turns one exchange statement into a record on the deal's exchange list. Each side is read by the
// same list reader into two parallel vectors, tranche numbers and fractions, with "=" between the
// sides. Option words then set the date, the wrapped kind or the refinancing kind. A refinancing
// also writes dated side labels into the tranches themselves, which needs both sides and the date
// to be filled in first.
const char CMO_MSG_EXCHANGE_PCT[] = "EXCHANGE tranche pct can't exceed 100%";
const char CMO_MSG_EXCHANGE_MAX[] = "MAX_EXCHANGE_TRANCHES exceeded";

const char *const eg_wrapped_list[] = {
    "NONE",  // 0
    "INT",   // 1
    "PRINC", // 2
    "CF",    // 3
    nullptr,
};

namespace {

// The option words by code.
const char *const exchange_option_list[] = {
    "MATURDATE", // 0
    "WRAPPED",   // 1
    "REFI",      // 2
    nullptr,
};
enum : int32_t { kOptMaturdate, kOptWrapped, kOptRefi };
constexpr int32_t kWholeWord = 2;
constexpr int32_t kTrancheMode = 2;

// The tranche named at the cursor (bare or quoted), as its number. A bare name ends at a
// separator too ("A1, 50 PCT OF A2"), which is left to the list.
int32_t read_tranche(cmop deal) {
  pars_skip_blanks(deal);
  char *const start = deal->rec_cursor;
  const bool bare = *start != '"';
  cm_pars_tmp_trname(deal);
  std::string name = cm_longname(&deal->items.tmp_trname);
  // For "A1, 50 PCT OF A2" the separator is found at position 2, the name is cut to "A1" and the
  // cursor is put on the comma, where the list loop expects it. Quoted names are left whole, as
  // they may contain these characters.
  const size_t cut = bare ? name.find_first_of("+,&") : std::string::npos;
  if (cut != std::string::npos && cut > 0) {
    name.resize(cut);
    deal->rec_cursor = start + cut;
  }
  return trblkname_trno_blockno(deal, name.data(), kTrancheMode);
}

// One entry: a quoted tranche name (fraction 1), or a number [PCT] [OF] and a tranche name.
bool read_entry(cmop deal, int32_t &trno, double &frac) {
  pars_skip_blanks(deal);
  frac = 1.0;
  if (*deal->rec_cursor != '"') {
    frac = pars_dbl(deal);
    pars_skip_blanks(deal);
    // "50 PCT OF A1" and "0.5 OF A1" both give 0.5. A plain 50 stays 50 and fails the check
    // against 1.0 below.
    if (pars_maybe_word(deal, "PCT")) frac /= 100.0;
    pars_skip_blanks(deal);
    pars_maybe_word(deal, "OF");
  }
  trno = read_tranche(deal);
  if (frac <= 1.0) return true;
  cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_EXCHANGE_PCT);
  return false;
}

// The date of MATURDATE and REFI: a number, truncated.
int32_t read_date(cmop deal) {
  pars_skip_blanks(deal);
  return static_cast<int32_t>(pars_dbl(deal));
}

} // namespace

int32_t cm_pars_exchange_tr_list(cmop deal, std::vector<int32_t> &trnos,
                                 std::vector<double> &fracs) {
  do {
    // Tested before reading, so 50 entries are accepted and a separator after the fiftieth raises
    // the error.
    if (static_cast<int32_t>(trnos.size()) >= MAX_EXCHANGE_TRANCHES) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_EXCHANGE_MAX);
      break;
    }
    int32_t trno = 0;
    double frac = 1.0;
    // A rejected entry is not pushed to either vector, so numbers and fractions keep matching by
    // index.
    if (!read_entry(deal, trno, frac)) break;
    trnos.push_back(trno);
    fracs.push_back(frac);
  } while (pars_block_separator(deal));
  return static_cast<int32_t>(trnos.size());
}

void cm_label_refi_tranches(cmop deal, cmo_exchange *x, int32_t side) {
  const std::vector<int32_t> &trnos = side ? x->xd_vright : x->xd_vleft;
  const int32_t date = x->xd_date;
  // A tranche refinanced into itself, alone on both sides, before the month after the latest
  // update: its share of itself.
  const bool self_refi = !side && x->xd_vleft.size() == 1 && x->xd_vright.size() == 1 &&
                         x->xd_vleft[0] == x->xd_vright[0] &&
                         date < addmo_yyyymmdd(deal->clock.latest_cdu_date, 1);
  for (const int32_t trno : trnos) {
    // A number out of range is reported and passed over; the remaining tranches still get their
    // labels.
    if (trno < 0 || trno > deal->items.cmo_ntranches) {
      cm_tranche_errdieno(deal, trno);
      continue;
    }
    trp t = cmo_trancheno_p(deal, trno);
    if (!t) continue;
    size_t i = 0;
    while (i < t->t_refi_dates.size() && t->t_refi_dates[i] != date) ++i;
    if (i == t->t_refi_dates.size()) {
      // Dates and sides are parallel vectors and must grow together, since the index found in one
      // is used in the other.
      t->t_refi_dates.push_back(date);
      t->t_refi_sides.push_back(static_cast<int16_t>(side ? CMO_REFI_RIGHT : CMO_REFI_LEFT));
      continue;
    }
    int16_t &flag = t->t_refi_sides[i];
    // Only a label from the opposite side changes, to both; a repeat on the same side leaves it as
    // it is.
    if (flag == (side ? CMO_REFI_LEFT : CMO_REFI_RIGHT)) flag = CMO_REFI_BOTH;
    if (flag != CMO_REFI_BOTH || !self_refi) continue;
    const double share = x->xd_vright_share[0];
    // A share of 0.0 means none has been set. A first self-refinancing at 0.5 stores 0.5, and a
    // second on another date at 0.4 makes it 0.5 * 0.4 = 0.2.
    t->t_refi_share = t->t_refi_share == 0.0 ? share : t->t_refi_share * share;
  }
}

void cm_pars_exchange_define(cmop deal) {
  deal->blocks.cmo_has_exchange = 1;
  cmo_exchange *x = cm_append_exchange(deal);
  if (!x) return;
  cm_pars_exchange_tr_list(deal, x->xd_vleft, x->xd_vleft_share);
  pars_skip_blanks(deal);
  if (!pars_exact_char(deal, '=')) return;
  cm_pars_exchange_tr_list(deal, x->xd_vright, x->xd_vright_share);
  x->xd_kind = CMO_EXCHANGE_PLAIN;
  x->xd_ocmop = deal->ocmop;
  while (pars_data_remains(deal)) {
    const int32_t option =
        pars_ith_name_from_list2(deal, exchange_option_list, 0, 1, kWholeWord, -1);
    switch (option) {
    // MATURDATE and REFI write the same field, so the later one sets the record's date; labels
    // keep the date REFI was read with.
    case kOptMaturdate: x->xd_date = read_date(deal); break;
    case kOptWrapped: {
      pars_skip_blanks(deal);
      const int32_t kind = pars_ith_name_from_list2(deal, eg_wrapped_list, 0, 1, kWholeWord, -1);
      // An unknown kind leaves the earlier value in place.
      if (kind >= 0) x->xd_wrapped = kind;
      break;
    }
    case kOptRefi:
      x->xd_date = read_date(deal);
      x->xd_kind = CMO_EXCHANGE_REFI;
      // The right side must go first. For a tranche refinanced into itself it creates the label,
      // and the left pass then turns it to both and applies the share, which only the left pass
      // can do.
      cm_label_refi_tranches(deal, x, 1);
      cm_label_refi_tranches(deal, x, 0);
      break;
    default: return;
    }
  }
}
