// The CURR_EXCHANGE_RATE record of deal and update files.
#include "parser/records/exchange_rate_record.h"

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/runstate/forex.h"
#include "parser/lexer/currency_codes.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_FOREX_NO_SETTLEMENT[] =
    "CURR_EXCHANGE_RATE needs the deal's SETTLEMENT DATE record before it";

namespace {

// The deal's rate list of the file being read: 1 the deal file, 2 the base update file, 3 the
// latest one; 0 for another update file, whose rates are not kept.
int32_t rate_list(cmop deal) {
  if (deal->rec_file_kind != CMO_PARSE_UPDATE_FILE) return 1;
  const auto &c = deal->clock;
  if (c.cdu_date == c.latest_cdu_date) return 3;
  return c.cdu_date == c.base_cdu_date ? 2 : 0;
}

// The update date of the file's rates: the update date, or for the deal file the first of its
// settlement month (0 when the deal file has given no settlement date).
int32_t rate_date(cmop deal) {
  if (deal->rec_file_kind == CMO_PARSE_UPDATE_FILE) return deal->clock.cdu_date;
  const int32_t settle = deal->hdr.deal_file_settle_date;
  return settle > 0 ? settle / 100 * 100 + 1 : 0;
}

} // namespace

int cm_pars_curr_exchange_rate(cmop deal, int32_t) {
  pars_skip_blanks(deal);
  pars_exact_char(deal, '[');
  pars_skip_blanks(deal);
  currency_rec *from = cm_pars_currency(deal);
  pars_skip_blanks(deal);
  pars_exact_char(deal, ',');
  pars_skip_blanks(deal);
  currency_rec *to = cm_pars_currency(deal);
  pars_skip_blanks(deal);
  pars_exact_char(deal, ']');
  pars_skip_blanks(deal);
  const double rate = pars_dbl(deal);
  int32_t weight = 1;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "WEIGHT")) {
    pars_skip_blanks(deal);
    weight = pars_longint(deal);
  }
  const int32_t list = rate_list(deal);
  if (!from || !to || !list) return 0;
  const int32_t date = rate_date(deal);
  if (date <= 0) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_FOREX_NO_SETTLEMENT, "", "");
    return 0;
  }
  if (list == 1 && (cm_forex_get_dealdata(deal, from, to, 0, 1) ||
                    cm_forex_get_dealdata(deal, to, from, 0, 1))) {
    cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_FOREX_DUPLICATE, from->code, to->code);
    return 0;
  }
  // The environment's table learns the pair.
  cmo_forex_get_data(deal, nullptr, from, to, 1);
  cm_forex_update_data(deal, from, to, date, rate, weight, list);
  return 0;
}
