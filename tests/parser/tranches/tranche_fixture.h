// A test deal for the tranche and block declarations: the item model's deal with an environment
// that knows the built-in index names (and their hash) and the deal's per-index records, read
// through the dispatcher from fixture text. The blocks and tranches the declarations make go
// through the deal's allocation context and are released when the fixture goes.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "deal/items/block_records.h"
#include "deal/items/item_model.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/environment.h"
#include "deal/record/teardown.h"
#include "expr/parseval.h"
#include "parser/driver/dispatch.h"
#include "parser/driver/rectype.h"
#include "parser/lexer/item_names.h"
#include "util/hash_table.h"

struct TrancheDeal : ItemModel {
  orvexsys_hash_table *hashes[CMO_ENV_N_HASH_TABLES] = {};

  explicit TrancheDeal(int32_t level = 0) : ItemModel("", level) {
    env.env_vindex_names = const_cast<char **>(index_list);
    env.env_nindexes = CMO_N_BUILTIN_INDEXES - 1;
    orvexsys_make_hash_table(index_list, 0, 6, &deal.ctx, &hashes[CMO_ENV_INDEX_HASH_SLOT]);
    env.hash_tables = hashes;
    env.expr = expr_dummy_parser("1");
    cm_alloc_cmo_vindex_info(&deal);
    deal.hdr.vects_done = 1; // the vector set-up stage is not the declarations' business
    deal.clock.clock_payrule_freq = 1;
  }
  ~TrancheDeal() {
    // The model's own records live in the fixture; only what the deal allocated is released.
    deal.items.cmo_trp_list = nullptr;
    blkp b = made_blocks;
    while (b) {
      blkp next = b->blk_next;
      cmo_free_blkp(&deal, &b);
      b = next;
    }
    cm_free_temp_zone_indrefp(&deal);
    cm_free_tolerances(&deal);
    for (int32_t *&v : deal.run.cmo_vcurrencies) cmo_release(&deal, v);
    cmo_release(&deal, deal.items.cmo_vschedules);
    cmo_release(&deal, deal.blocks.cmo_capflr_none);
    cm_free_cmo_vindex_info(&deal);
    free_expr_unlink(env.expr);
    env.expr = nullptr;
    Orvexsys_free_hash_table(&hashes[CMO_ENV_INDEX_HASH_SLOT], &deal.ctx);
    env.hash_tables = nullptr;
    env.env_vindex_names = nullptr;
  }

  // Runs the dispatcher over the text (records separated by new lines); the jump value, 0 when
  // it ran through. Blocks made are kept for the teardown.
  int dispatch(const std::string &text) {
    load(text);
    const int value = land([&] {
      if (!cm_drive_next_record(&deal)) cm_pars_cdiu_events(&deal, 0, 1);
    });
    made_blocks = deal.items.cmo_blkp_list;
    return value;
  }

  // Appends block `no` to the deal as the only block of tranche `t`; it is released with the
  // deal's blocks.
  blkp add_tranche_block(trp t, int32_t no) {
    blkp b = cmo_append_block(&deal);
    b->blk_no = no;
    made_blocks = deal.items.cmo_blkp_list;
    trblk &l = links.emplace_back();
    l.blk_no = no;
    l.blk = b;
    t->t_blocks = &l;
    t->t_nblocks = 1;
    return b;
  }

  // Links the deal's blocks of these numbers to the tranche, in order.
  void link_blocks(trp t, std::initializer_list<int32_t> numbers) {
    trblk **tail = &t->t_blocks;
    for (int32_t no : numbers) {
      trblk &l = links.emplace_back();
      l.blk_no = no;
      l.blk = nth(no);
      l.blk->blk_trp = t;
      *tail = &l;
      tail = &l.next;
    }
    t->t_nblocks = static_cast<int16_t>(numbers.size());
  }

  // Runs the dispatcher over the text as an update file; the jump value, 0 when it ran through.
  int dispatch_update(const std::string &text) {
    load(text);
    deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
    return land([&] {
      if (!cm_drive_next_record(&deal)) cm_pars_cdiu_events(&deal, 0, 1);
    });
  }

  blkp nth(int32_t no) {
    for (blkp b = deal.items.cmo_blkp_list; b; b = b->blk_next)
      if (b->blk_no == no) return b;
    return nullptr;
  }

  // The group that bears the name, or NULL.
  group *named_group(const char *name) {
    const int32_t n = get_group_int_choice(&deal, name);
    return n >= 0 ? deal.v_groups[n] : nullptr;
  }

  blkp made_blocks = nullptr;
};

// The lines of an old-form BLOCK record: number line, coupon, balance, factor, coupon type (with
// its floater lines for F), pay frequency, reset line, an ignored integer, delay, dated date,
// next pay date, an ignored date; then a "!" line.
inline std::string old_block(const std::string &number_line, double coupon, double balance,
                             double factor, const std::string &type_lines, const char *freq,
                             int delay, int32_t next = 20240125, const char *reset = "M") {
  auto num = [](double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.10g", v);
    return std::string(b);
  };
  return "BLOCK " + number_line + "\n" + num(coupon) + "\n" + num(balance) + "\n" + num(factor) +
         "\n" + type_lines + "\n" + freq + "\n" + reset + "\n0\n" + std::to_string(delay) +
         "\n20240101\n" + std::to_string(next) + "\n20240125\n!\n";
}
