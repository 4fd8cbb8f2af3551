// The optional-redemption summary of a public handle (see api/handle/optredeem_summary.h).
#include "api/handle/optredeem_summary.h"

#include "deal/items/item_records.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"
#include "parser/front/expr_eval.h"

namespace {

// The principal price a caller can know before a run: PRICE_P when it is a number. A formula
// takes its value from the period it is exercised in, and a termination is priced by its
// pools, so neither has a price yet.
double known_price(cmop deal, const cmo_optredeem &o) {
  if (o.as_termination || !o.price_p || !expr_is_constant(o.price_p))
    return OCMO_OPTREDEEM_PRICE_IN_RUN;
  return cm_eval_expr(deal, o.price_p);
}

void release_arrays(cmop deal, OCMO *h) {
  cmo_release(deal, h->ocmo_optredeem_dates);
  cmo_release(deal, h->ocmo_optredeem_flags);
}

} // namespace

void cmoi_optredeem_params(OCMO *h, cmop deal) {
  const cmo_optredeem *first = deal->items.records.optredeems;
  h->ocmo_optredeem_recp = const_cast<cmo_optredeem *>(first);
  h->ocmo_optredeem_params[0] = first ? 1 : 0;
  h->ocmo_optredeem_params[1] = first && first->optr_next ? 1 : 0;
  h->ocmo_optredeem_price = first ? known_price(deal, *first) : 0.0;
  h->ocmo_optredeem_kind =
      first && first->mandatory ? OCMO_OPTRTYPE_MANDATORY : OCMO_OPTRTYPE_OPTIONAL;
  release_arrays(deal, h);
}

void cmo_free_optredeem_arrays(OCMO *h) { release_arrays(h->ocmo_cmop, h); }
