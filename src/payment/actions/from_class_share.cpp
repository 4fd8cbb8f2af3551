// The first class share of a FROM CLASS list (see from_class_share.h).
#include "payment/actions/from_class_share.h"

#include "payment/rules/clause_args.h"

namespace {

// A FROM CLASS list may put a percentage and its keyword before the class.
constexpr int kMostLeadingArgs = 2;

} // namespace

prap *cm_from_class_first_share(cmop deal, const prp *from, bool *ran_out) {
  *ran_out = false;
  prap *a = cm_clause_section(from, 0);
  if (!a) return nullptr;
  const auto is_class = [&](const prap *x) {
    return x->pra_code >= 1 && x->pra_code <= deal->items.cmo_nclasses;
  };
  for (int steps = 0; steps < kMostLeadingArgs && !is_class(a); ++steps) {
    a = a->pra_next;
    if (!a) {
      *ran_out = true;
      return nullptr;
    }
  }
  return a;
}
