// A test deal with one block (block 1 of a tranche "A1") whose keyword text is read by the block
// keyword parser.
#pragma once

#include <string>

#include "deal/items/block_records.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/tranche_fixture.h"

// A block of the deal (block 1 of a tranche "A1") and the keyword text as its current record.
struct KeyDeal : TrancheDeal {
  blkp b = nullptr;
  trp t = nullptr;
  explicit KeyDeal(int32_t level = 0) : TrancheDeal(level) {
    deal.conv.idl_dir = std::string(OCMO_TEST_DATA) + "/holidays/";
    t = add_tranche(1, "A1", 0);
    b = add_tranche_block(t, 1);
    b->blk_base_stage.stage_ceiling.value = CMO_NO_CEILING;
    b->blk_trp = t;
    deal.items.cmo_trp_list = t;
  }
  // Parses the text (records separated by new lines) as the block's keywords.
  int keys(const std::string &text, int32_t mode = BLK_KEYS_TO_END,
           const int32_t *allowed = nullptr) {
    load(text + "\n");
    return land([&] {
      cm_drive_next_record(&deal);
      cmo_pars_blk_keys(&deal, b, allowed, t, mode);
    });
  }
};
