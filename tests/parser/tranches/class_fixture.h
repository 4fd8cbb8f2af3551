// A test deal for the CLASS records: blocks read from BLOCK records of the deal file, tranches
// of the test's own that link them (the tranche declaration sets the links and the marks the
// class parser reads), test-built credit enhancements and groups, and the CLASS records read
// through the dispatcher. The classes the records make are the deal's own and go with the
// fixture.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "deal/items/credits.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "parser/lexer/item_names.h"
#include "parser/tranches/tranche_fixture.h"

// The text of a fixture file of the tranche tests (tests/data/parser/tranches/).
inline std::string tranche_fixture_text(const char *name) {
  std::ifstream in(std::string(OCMO_TEST_DATA) + "/parser/tranches/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ClassDeal : TrancheDeal {
  std::deque<cmo_credit> credit_records;
  std::vector<credp> credit_list;

  explicit ClassDeal(int32_t level = 0) : TrancheDeal(level) { deal.deal_name = "CLSDEAL"; }
  ~ClassDeal() {
    cm_free_classes(&deal, &deal.items.cmo_classp_list);
    cm_free_class_vectors(&deal);
    deal.items.credits = nullptr; // the records are the fixture's own
    deal.items.n_credits = 0;
  }

  // Reads one old-form BLOCK record per (coupon, balance) pair: blocks 1, 2, ... in order.
  void blocks(std::initializer_list<std::pair<double, double>> specs) {
    std::string text;
    int32_t no = deal.items.cmo_nblocks;
    for (const auto &[coupon, balance] : specs)
      text += old_block(std::to_string(++no), coupon, balance, 1.0, "C", "M", 0);
    ASSERT_EQ(dispatch(text), 0) << msg();
  }

  // A declared tranche holding the blocks of those numbers, in that order.
  trp tranche(const char *name, std::initializer_list<int32_t> blocknos) {
    ::tranche &t = tranches.emplace_back();
    t.t_trno = static_cast<int16_t>(tranches.size());
    t.t_declared = 1;
    set_name(t.t_name, name);
    trblk **tail = &t.t_blocks;
    int16_t pos = 0;
    for (int32_t no : blocknos) {
      blkp b = nth(no);
      b->blk_trp = &t;
      b->blk_declared = 1;
      b->blk_tr_pos = ++pos;
      trblk &l = links.emplace_back();
      l.blk_no = no;
      l.blk = b;
      *tail = &l;
      tail = &l.next;
    }
    t.t_nblocks = pos;
    if (tranches.size() > 1) tranches[tranches.size() - 2].t_next = &t;
    deal.items.cmo_trp_list = &tranches.front();
    deal.items.cmo_ntranches = static_cast<int32_t>(tranches.size());
    return &t;
  }

  // The usual small deal: A, B and C of 1000000, 500000 and 250000 at 5, 5.5 and 6 percent,
  // and IO, a notional block without balance.
  void abc() {
    blocks({{5.0, 1000000}, {5.5, 500000}, {6.0, 250000}, {0.0, 0}});
    tranche("A", {1});
    tranche("B", {2});
    tranche("C", {3});
    tranche("IO", {4});
    nth(4)->blk_notional = 3; // NOTIONAL WITH BLOCK
  }

  // A credit enhancement of that name, numbered in order.
  credp credit(const char *name) {
    cmo_credit &c = credit_records.emplace_back();
    c.cr_number = static_cast<int32_t>(credit_records.size()) - 1;
    set_name(c.cr_name, name);
    credit_list.push_back(&c);
    deal.items.credits = credit_list.data();
    deal.items.n_credits = static_cast<int32_t>(credit_list.size());
    return &c;
  }

  classp cls(const char *name) { return get_class_classp_choice(&deal, name); }

  // The numbers of the blocks under the class, in order.
  std::vector<int32_t> block_numbers(const char *name) {
    std::vector<int32_t> out;
    if (classp c = cls(name))
      for (int16_t i = 0; i < c->class_nblocks; ++i) out.push_back(c->class_vblocks[i]->blk_no);
    return out;
  }

};
