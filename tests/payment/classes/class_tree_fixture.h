// A deal with a hand-built class tree for the class payments: one tranche of one block per
// block number, ground classes over blocks and parent classes over classes, each class paying
// back every shortfall kind. A class's account can be made the running FROM source, so that
// payments to other classes are taken out of it.
#pragma once

#include <initializer_list>
#include <string>

#include "deal/items/item_model.h"
#include "payment/classes/class_passdown.h"
#include "payment/rules/expectations.h"

struct ClassTree : ItemModel {
  explicit ClassTree(int32_t nblocks = 0, int32_t level = 0) : ItemModel("", level) {
    deal.deal_name = "TREE";
    for (int32_t i = 1; i <= nblocks; ++i) add_tranche(i, ("T" + std::to_string(i)).c_str(), 1);
    build_vblocks(nblocks);
    deal.items.cmo_nblocks = nblocks;
  }

  // A class paid by `distrib` (DISTRIB_CLASS) whose waterfall is RULES and whose shortfalls are
  // all paid back.
  classp cls(const char *name, std::initializer_list<int32_t> members,
             std::initializer_list<classp> subs, uint8_t distrib) {
    classp c = add_class(name, members, subs);
    c->class_distrib_class = distrib;
    c->class_waterfall = CMO_WATERFALL_RULES;
    for (uint8_t &p : c->class_shortfalls_payback) p = CMO_PAYBACK_TRUE;
    return c;
  }
  classp ground(const char *name, uint8_t distrib = CMO_CS_RULES,
                std::initializer_list<int32_t> members = {}) {
    return cls(name, members, {}, distrib);
  }
  classp parent(const char *name, std::initializer_list<classp> subs,
                uint8_t distrib = CMO_CS_RULES) {
    return cls(name, {}, subs, distrib);
  }

  cmo_rule_run &run() { return deal.items.rules.run; }
  double src_total() { return run().cmo_from_amt; }
  // The class's account becomes the source of the payments that follow.
  void source(classp c, double account) {
    c->class_account = account;
    setup_from_class_list_1(&deal, c);
  }
};
