// A small hand-built deal for the checks of single rule blocks: tranche A with two blocks
// (1, 2), B and C with one each (3, 4), three schedules; rule blocks and records are built by
// hand as the name resolution leaves them (block numbers as items). The check under test runs
// with an error trap that takes every error, so that each message and the state after it can
// be looked at.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/item_model.h"
#include "deal/items/rule_record_builder.h"
#include "parser/validation/rule_walk.h"
#include "support/taking_trap.h"

struct RuleBlockDeal : ItemModel, RuleRecordBuilder {
  explicit RuleBlockDeal(int32_t level = 0) : ItemModel("", level) {
    deal.deal_name = "CHECKS";
    add_tranche(1, "A", 2);
    add_tranche(2, "B", 1);
    add_tranche(3, "C", 1);
    build_vblocks(4);
    deal.items.cmo_nblocks = 4;
    deal.items.cmo_blkp_list = blk(1);
    for (int32_t i = 1; i <= 3; ++i) add_sched(i, "", 0);
  }
  ~RuleBlockDeal() { deal.items.rules.main = nullptr; }

  // A block with the given PAY, FROM and SUBJECT TO records.
  payrule *block(prp *pay, prp *from = nullptr, prp *subject = nullptr) {
    payrule *b = rule_block();
    b->pb_pay = pay;
    b->pb_from = from;
    b->pb_subject = subject;
    return b;
  }
  // Chains records into one list and returns its head.
  static prp *chain(std::initializer_list<prp *> records) {
    prp *head = nullptr, **tail = &head;
    for (prp *r : records) {
      *tail = r;
      tail = &r->pr_next;
    }
    return head;
  }
  cmo_rule_walk walk;
};

// The first message a check raised, or "" when it raised none.
inline std::string first_message(const TakingTrap &trap) {
  return trap.messages.empty() ? std::string() : trap.messages.front();
}
