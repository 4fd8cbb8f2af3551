// The built-in table of COLL()'s group queries.
#include "symbols/collateral/coll_slots.h"

namespace {
constexpr cmo_coll_slots kBuiltin{};
} // namespace

const cmo_coll_slots &cm_coll_slots(cmop deal) {
  return deal->syms.coll_slots ? *deal->syms.coll_slots : kBuiltin;
}
