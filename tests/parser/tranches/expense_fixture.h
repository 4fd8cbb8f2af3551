// A test deal for expenses, notional lists and USE clauses: the block-keyword deal (tranche A1
// with block 1, whose original balance is 1000000) that also releases what these declarations
// make: expenses, the blocks built for expenses and credits and the environment's currencies.
#pragma once

#include <string>

#include "deal/items/expenses.h"
#include "deal/items/lookups.h"
#include "deal/runstate/currencies.h"
#include "parser/tranches/block_key_fixture.h"

struct ExpenseDeal : KeyDeal {
  explicit ExpenseDeal(int32_t level = 0) : KeyDeal(level) {
    b->blk_origbal = 1000000.0;
    deal.clock.last_payrule_freq = deal.clock.clock_payrule_freq;
    deal.settle_date = 20240101; // a new deal for the checks graded by the deal's age
  }
  ~ExpenseDeal() {
    made_blocks = deal.items.cmo_blkp_list;
    cm_free_expenses(&deal, &deal.items.cmo_expenses);
    cm_free_env_currencies(&deal, &env);
  }
  // A tranche of the item model; the deal's own block list stays as it was.
  trp add_model_tranche(int32_t no, const char *name) {
    blkp kept = deal.items.cmo_blkp_list;
    trp made = add_tranche(no, name, 0);
    deal.items.cmo_blkp_list = kept;
    return made;
  }
  // Parses the text (records separated by new lines) through the dispatcher.
  int records(const std::string &text) { return dispatch(text + "\n"); }
  // Reads the text as the current record and runs the call on it.
  template <class F> int on(const char *text, F &&call) {
    set(text);
    const int jump = land([&] { call(); });
    made_blocks = deal.items.cmo_blkp_list;
    return jump;
  }
  expp expense(const char *name) {
    for (expp e = deal.items.cmo_expenses; e; e = e->exp_next)
      if (std::string(cm_longname(&e->exp_name)) == name) return e;
    return nullptr;
  }
};
