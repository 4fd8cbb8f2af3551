// The query of what a reset forecast may modify (request 230 without a record): every tranche,
// trigger, optional redemption and expense of the deal, and the deal-level and collateral
// items, each checked as a modification in query mode. The deal keeps the result in one record,
// rebuilt when its tranche or trigger count changes; the caller reads the accepted items through
// pointers into that record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "api/ocmo_forecast.h"
#include "deal/record/deal.h"

// One item: a modification record of its type and number, its place in the accepted vector (-1
// when refused) and its refusal message.
struct cm_drsfq_item {
  ocmodrf_mod mod{};
  int32_t pos = -1;
  std::string refusal;
};

struct cmodrfqp {
  int32_t n_tranches = 0, n_triggers = 0; // the counts the record was built for
  ocmodrf pseudo{};                       // reset date 0, the accepted items
  std::vector<ocmodrf_mod *> accepted;
  std::array<std::vector<cm_drsfq_item>, OCMODRF_MOD_TYPE_EXPENSE + 1> items; // by type 1..6
  std::string deal_refusal; // the deal-level refusal; empty when the deal may be modified
  std::string last_message; // the last message a query returned
};

// Builds the deal's query record, or keeps it while the tranche and trigger counts are the ones
// it was built for.
cmodrfqp &cm_query_drsf_create_cmo_cmodrfqp(cmop deal);

// The item of `type` at index `no` of its table, or NULL outside it.
cm_drsfq_item *cm_query_drsf_find_item(cmop deal, int32_t type, int32_t no,
                                       std::vector<cm_drsfq_item> &table);

// The query: type 0 with item -1 all accepted items; types 1-6 with item -1 the first accepted
// item of the type and their count; with an item number that item. Returns the count (0 with
// `message` on a refusal); `*out` points into the accepted vector.
int32_t cm_query_drs_fcast(cmop deal, int32_t type, int32_t no, ocmodrf_mod ***out,
                           std::string &message);

// Frees the deal's query record.
void cm_free_cmodrfqp(cmop deal);
