// Naming and release of the deal's smaller declared items (see deal/items/item_records.h).
#include "deal/items/item_records.h"

#include <climits>
#include <cstring>

#include "deal/items/amendments.h"
#include "deal/items/cdo_tests.h"
#include "deal/items/credits.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/items/deal_tables.h"
#include "deal/items/hedges.h"
#include "deal/items/make_whole.h"
#include "deal/items/oc_structures.h"
#include "deal/items/optredeem.h"
#include "parser/lexer/item_names.h"

// Names records, keeps the largest lag of each index in a vector that grows on demand, and
// releases the item records at teardown. A name of up to 20 characters is copied into the zeroed
// field, while one of 21 takes the long form. The field is wiped before the copy, so the name must
// not lie inside it, and an earlier long-copy pointer is overwritten without being freed.
void cm_set_record_name(cmo *deal, cmo_itemname *field, const char *name) {
  const size_t len = std::strlen(name);
  if (len < sizeof field->text) {
    std::memset(field->text, 0, sizeof field->text);
    std::memcpy(field->text, name, len);
    field->longname = nullptr;
    return;
  }
  cm_embed_longname_in_shortname(deal, field, CMO_ITEMNAME_SIZE - 1, name,
                                 static_cast<int32_t>(len), CMO_KEEP_COPY);
}

namespace {

// The largest lag of an index no formula gave a lag for (below any lag a formula may give).
constexpr int32_t kNoLag = INT32_MIN;

} // namespace

void cm_raise_index_max_lag(cmo *deal, int32_t index, int32_t lag) {
  cmo_item_records &r = deal->items.records;
  if (index < 0) return;
  if (index >= r.n_index_max_lags) {
    const int32_t n = index + 1;
    // Index 5 with 3 covered gives a vector of 6: lags 0 to 2 are copied and 3 to 5 start at
    // kNoLag, so even a negative first lag is recorded.
    int32_t *grown = cmo_alloc_vector<int32_t>(deal, n);
    if (!grown) return;
    for (int32_t i = 0; i < n; ++i)
      grown[i] = i < r.n_index_max_lags ? r.index_max_lags[i] : kNoLag;
    cmo_release(deal, r.index_max_lags);
    r.index_max_lags = grown;
    r.n_index_max_lags = n;
  }
  if (lag > r.index_max_lags[index]) r.index_max_lags[index] = lag;
}

void cm_free_item_records(cmo *deal) {
  cm_free_optredeems(deal);
  cm_free_hedges(deal);
  cm_free_credits(deal);
  cm_free_amendments(deal);
  cm_free_tables(deal);
  cm_free_mwas(deal);
  cm_free_cdotests(deal);
  deal->items.records.cur_oc_struct = nullptr;
  // The count falls with the vector, so a later raise does not copy from released lags.
  cmo_release(deal, deal->items.records.index_max_lags);
  deal->items.records.n_index_max_lags = 0;
}
