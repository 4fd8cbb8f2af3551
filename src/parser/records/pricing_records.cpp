// PRICING SPEED and PRICING_DRAW_RATE: a unit and a vector of values per group.
#include "parser/records/pricing_records.h"

#include <utility>
#include <vector>

#include "parser/driver/deal_header.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/record_words.h"

namespace {

// Reads the record into the group's entry of the vector list.
void read_pricing(cmop deal, std::vector<cmo_pricing_vector> &by_group, const char *record) {
  const int32_t g = cm_rec_group(deal, record);
  pars_skip_blanks(deal);
  cmo_pricing_vector v;
  v.unit = cm_pars_prepay_units(deal, 1);
  v.values.push_back(0.0); // position 0 is not used: values are by period from 1
  pars_skip_blanks(deal);
  do {
    v.values.push_back(pars_dbl(deal));
  } while (pars_data_remains(deal));
  v.n = static_cast<int32_t>(v.values.size()) - 1;
  if (by_group.size() <= static_cast<size_t>(g)) by_group.resize(static_cast<size_t>(g) + 1);
  by_group[static_cast<size_t>(g)] = std::move(v);
}

} // namespace

int cm_pars_pricing(cmop deal, int32_t) {
  read_pricing(deal, deal->hdr.pricing_speeds, "PRICING SPEED");
  return 0;
}

int cm_pars_pricing_draw_rate(cmop deal, int32_t) {
  read_pricing(deal, deal->hdr.pricing_draw_rates, "PRICING_DRAW_RATE");
  return 0;
}
