// A test deal with a small hand-built item model: blocks, tranches with their block links,
// classes with member blocks and sub-classes, collateral groups and schedules, wired into the
// deal's lists and vectors the way the declarations leave them. The records live in the fixture
// (deques keep their addresses), so the deal teardown never sees them; the groups are the deal's
// own (made by the group set-up, so that group references may add to the table), released by
// the reader deal's teardown.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <vector>

#include "deal/items/exchanges.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/tolerances.h"
#include "deal/items/tranche_id_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/lexer/cursor_fixture.h"

struct ItemModel : Cursor {
  std::deque<block> blocks;
  std::deque<tranche> tranches;
  std::deque<trblk> links;
  std::deque<cmo_class> classes;
  std::deque<std::vector<blkp>> class_blocks;
  std::deque<std::vector<classp>> class_subs;
  // The groups the test added, in the order it added them.
  struct added_groups {
    cmo *deal;
    std::vector<int32_t> numbers;
    group &operator[](size_t i) { return *deal->v_groups[numbers[i]]; }
    group &front() { return (*this)[0]; }
  } groups{&deal, {}};
  std::deque<cmo_sched> scheds;
  std::vector<blkp> vblocks{nullptr};
  std::vector<classp> vclasses{nullptr};

  explicit ItemModel(const char *text = "", int32_t level = 0) : Cursor(text, level) {}
  ~ItemModel() {
    for (auto &t : tranches) {
      cmo_free_embed_longname(&deal, &t.t_name);
      cm_free_toleracep(&deal, &t.t_writedown_0loss_tol);
      free_expr_unlink(t.t_py_formula);
      cm_free_tranche_id_records(&deal, &t);
      cmo_release(&deal, t.t_full_name);
      cmo_release(&deal, t.t_credit_enhanced);
    }
    for (auto &b : blocks) cmo_release(&deal, b.blk_credit_enhanced);
    cmo_release(&deal, deal.blocks.cmo_used_agencies);
    for (auto &c : classes) {
      cmo_free_embed_longname(&deal, &c.class_name);
      cmo_release(&deal, c.class_credit_enhanced);
      cmo_free_record(&deal, c.class_exchange);
    }
  }

  static void set_name(cmo_itemname &f, const char *name) {
    std::memset(f.text, 0, sizeof f.text);
    std::strncpy(f.text, name, sizeof f.text - 1);
  }

  // A tranche with new blocks numbered after the existing ones; its blocks belong to `groupno`.
  trp add_tranche(int32_t no, const char *name, int nblocks, int16_t groupno = 0) {
    tranche &t = tranches.emplace_back();
    t.t_trno = no;
    t.t_declared = 1;
    set_name(t.t_name, name);
    trblk **tail = &t.t_blocks;
    for (int i = 0; i < nblocks; ++i) {
      block &b = blocks.emplace_back();
      b.blk_no = static_cast<int32_t>(blocks.size());
      b.blk_trp = &t;
      b.blk_declared = 1;
      b.blk_groupno = groupno;
      if (!blocks.empty() && blocks.size() > 1) blocks[blocks.size() - 2].blk_next = &b;
      trblk &l = links.emplace_back();
      l.blk_no = b.blk_no;
      l.blk = &b;
      *tail = &l;
      tail = &l.next;
    }
    t.t_nblocks = static_cast<int16_t>(nblocks);
    if (tranches.size() > 1) tranches[tranches.size() - 2].t_next = &t;
    deal.items.cmo_trp_list = &tranches.front();
    deal.items.cmo_ntranches = static_cast<int32_t>(tranches.size());
    deal.items.cmo_blkp_list = blocks.empty() ? nullptr : &blocks.front();
    return &t;
  }
  blkp blk(int32_t no) { return &blocks[static_cast<size_t>(no - 1)]; }

  // Builds the block vector over the first n blocks.
  void build_vblocks(int32_t n) {
    vblocks.assign(1, nullptr);
    for (int32_t i = 1; i <= n; ++i) vblocks.push_back(blk(i));
    deal.items.cmo_blkp_vect = vblocks.data();
    deal.items.cmo_nblkp_vect = n;
  }

  classp add_class(const char *name, std::initializer_list<int32_t> block_nos,
                   std::initializer_list<classp> subs = {}) {
    cmo_class &c = classes.emplace_back();
    c.class_no = static_cast<int32_t>(classes.size());
    set_name(c.class_name, name);
    auto &vb = class_blocks.emplace_back();
    for (int32_t no : block_nos) {
      vb.push_back(blk(no));
      blk(no)->blk_classp = &c;
    }
    c.class_nblocks = static_cast<int16_t>(vb.size());
    c.class_vblocks = vb.data();
    auto &vs = class_subs.emplace_back(subs);
    for (classp s : vs) s->class_parent = &c;
    c.class_nsub = static_cast<int32_t>(vs.size());
    c.class_vsub = vs.data();
    if (classes.size() > 1) classes[classes.size() - 2].class_next = &c;
    deal.items.cmo_classp_list = &classes.front();
    deal.items.cmo_nclasses = static_cast<int16_t>(classes.size());
    vclasses.push_back(&c);
    deal.items.cmo_vclasses = vclasses.data();
    deal.items.cmo_nvclasses = deal.items.cmo_nclasses;
    return &c;
  }

  group *add_group(int32_t no, const char *name = "", int8_t kind = CMO_GROUP_ORDINARY,
                   std::initializer_list<int16_t> consts = {}) {
    group *g = cm_setup_group(&deal, no);
    groups.numbers.push_back(no);
    set_name(g->gp_name, name);
    g->gp_kind = kind;
    g->gp_nsubgroups = static_cast<int16_t>(consts.size());
    if (consts.size()) {
      g->gp_vsubgroups = cmo_alloc_vector<int16_t>(&deal, static_cast<int64_t>(consts.size()));
      std::copy(consts.begin(), consts.end(), g->gp_vsubgroups);
    }
    return g;
  }
  // Marks group `below` as lying below `above` in the association tables.
  void assoc_below(group *above, int32_t below) {
    if (!above->g_assoc) above->g_assoc = cmo_alloc_vector<uint8_t>(&deal, 64);
    above->g_assoc[below] |= 2;
  }

  schedp add_sched(int32_t no, const char *name, int32_t kind = 9152) {
    cmo_sched &s = scheds.emplace_back();
    s.s_no = no;
    set_name(s.s_name, name);
    s.s_kind = kind;
    if (scheds.size() > 1) scheds[scheds.size() - 2].s_next = &s;
    deal.items.schedules = &scheds.front();
    deal.items.n_schedules = static_cast<int32_t>(scheds.size());
    return &s;
  }
};
