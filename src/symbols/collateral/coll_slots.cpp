// The process's table of COLL()'s group queries.
#include "symbols/collateral/coll_slots.h"

cmo_coll_slots &cm_coll_engine_slots() {
  static cmo_coll_slots table{};
  return table;
}

const cmo_coll_slots &cm_coll_slots(cmop deal) {
  return deal->syms.coll_slots ? *deal->syms.coll_slots : cm_coll_engine_slots();
}
