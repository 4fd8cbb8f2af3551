// Prepayment-history value lists.
#include "parser/records/prepayment_history.h"

#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

namespace {

// Serves both list lengths, taking n entries from the record. NA is tried first because the number
// readers would meet a word there. With decimals clear, 150 is read as an integer and stored as
// 150.0f.
void pars_history(cmop deal, float *dest, int n, int decimals) {
  for (int i = 0; i < n; ++i) {
    pars_skip_blanks(deal);
    if (pars_maybe_word(deal, "NA")) {
      dest[i] = CMO_PREPHIST_NA;
      continue;
    }
    dest[i] = decimals ? static_cast<float>(pars_dbl(deal)) : static_cast<float>(pars_longint(deal));
  }
}

} // namespace

void pars_prephist(cmop deal, float dest[CMO_PREPHIST_N], int decimals) {
  pars_history(deal, dest, CMO_PREPHIST_N, decimals);
}

void pars_1moprephist(cmop deal, float dest[CMO_1MO_PREPHIST_N], int decimals) {
  pars_history(deal, dest, CMO_1MO_PREPHIST_N, decimals);
}
