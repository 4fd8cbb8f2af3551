// The deal's hedge records and their legs: look-ups by name, creation, release.
#include "deal/items/hedges.h"

#include <cstring>

#include "deal/record/deal_alloc.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/item_records.h"

// Keeps the deal's hedges as a linked list whose records own their legs and texts. New hedges and
// legs go to the tail and take their number from a running count, so list order and number order
// agree. A look-up by name returns null quietly, while one by number raises a fatal error first.
// Releasing the list also resets the counts, so numbering starts again at 0.
const char *const cmo_hedge_type_list[] = {"GENERIC", "CAP", "FLOOR", "SWAP", "CURRENCY",
                                           "TRS",     "CDS", "CFS",   "NEGAM", nullptr};
// Slot 0 is a placeholder, so the default 0 in hg_covers stands for no real choice.
const char *const cmo_hedge_covers_list[] = {"????", "INT_COLLECTION", nullptr};
const char *const cmo_hleg_direction_list[] = {"????", "DEAL_PAYS", "DEAL_RECEIVES", nullptr};
const char *const cmo_hleg_type_list[] = {"????",     "OPTIMAL_INTPMT", "INTPMT", "PRINCPMT",
                                          "CASHFLOW", "FORMULA",        nullptr};

namespace {

constexpr const char *kTooManyHedgesMsg = "OCMO_MAX_N_HEDGES (%d) exceeded";
constexpr const char *kBadHedgeNoMsg = "bad hedge no - %d";
constexpr const char *kBadHedgeLegNoMsg = "bad hedge legno - %d";

// The termination leg a leg points to is not freed through that pointer; it is a leg of the hedge
// and goes in its own turn.
void free_leg(cmop deal, hleg *&l) {
  cmo_release(deal, l->hl_name);
  free_expr_unlink(l->hl_formula);
  cmo_release(deal, l->hl_index_deps);
  cmo_free_record(deal, l);
}

void free_hedge(cmop deal, hedgep &h) {
  while (hleg *l = h->hg_legs) {
    // The head moves on before the leg is freed, since hl_next cannot be read afterwards.
    h->hg_legs = l->hl_next;
    free_leg(deal, l);
  }
  for (char **text : {&h->hg_name, &h->hg_full_name, &h->hg_descr, &h->hg_by, &h->hg_prev_by,
                      &h->hg_id})
    cmo_release(deal, *text);
  cmo_release(deal, h->hg_on_types);
  cmo_release(deal, h->hg_on_numbers);
  cmo_free_record(deal, h);
}

} // namespace

hedgep cm_hedge_namep(cmop deal, const char *name) {
  for (hedgep h = deal->items.records.hedges; h; h = h->hg_next)
    if (h->hg_name && std::strcmp(h->hg_name, name) == 0) return h;
  return nullptr;
}

hleg *cm_hedge_leg_namep(cmop, hedgep h, const char *name) {
  // A null hedge is accepted, so the result of a failed hedge look-up can be passed straight in.
  if (!h) return nullptr;
  for (hleg *l = h->hg_legs; l; l = l->hl_next)
    if (l->hl_name && std::strcmp(l->hl_name, name) == 0) return l;
  return nullptr;
}

hedgep cm_add_new_hedge(cmop deal, const char *name) {
  cmo_item_records &r = deal->items.records;
  hedgep h = cmo_alloc_record<hedge>(deal);
  if (!h) return nullptr;
  h->hg_name = orvexsys_cpymalloc(name, &deal->ctx);
  h->hg_number = r.n_hedges++;
  hedgep *tail = &r.hedges;
  while (*tail) tail = &(*tail)->hg_next;
  *tail = h;
  // Hedge number 999 is the thousandth and passes; number 1000 is reported, but it is already
  // linked by then.
  if (h->hg_number + 1 > OCMO_MAX_N_HEDGES)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kTooManyHedgesMsg, OCMO_MAX_N_HEDGES);
  return h;
}

hedgep cm_hedgeno_p(cmop deal, int32_t number) {
  for (hedgep h = deal->items.records.hedges; h; h = h->hg_next)
    if (h->hg_number == number) return h;
  cm_errdief(deal, CMO_ERRCHK_FATAL, kBadHedgeNoMsg, number);
  return nullptr;
}

hleg *cm_hedgelegno_p(cmop deal, hedgep h, int32_t number) {
  for (hleg *l = h ? h->hg_legs : nullptr; l; l = l->hl_next)
    if (l->hl_number == number) return l;
  cm_errdief(deal, CMO_ERRCHK_FATAL, kBadHedgeLegNoMsg, number);
  return nullptr;
}

hleg *cm_add_hedge_leg(cmop deal, hedgep h, const char *name) {
  hleg *l = cmo_alloc_record<hleg>(deal);
  if (!l) return nullptr;
  l->hl_name = orvexsys_cpymalloc(name, &deal->ctx);
  // Numbers restart in each hedge, while the deal's count below runs over all hedges.
  l->hl_number = h->hg_n_legs++;
  ++deal->items.records.n_hedge_legs;
  hleg **tail = &h->hg_legs;
  while (*tail) tail = &(*tail)->hl_next;
  *tail = l;
  return l;
}

void cm_free_hedges(cmop deal) {
  cmo_item_records &r = deal->items.records;
  while (hedgep h = r.hedges) {
    r.hedges = h->hg_next;
    free_hedge(deal, h);
  }
  r.n_hedges = 0;
  r.n_hedge_legs = 0;
  r.has_termination_legs = 0;
  r.cur_hedge = nullptr;
}
