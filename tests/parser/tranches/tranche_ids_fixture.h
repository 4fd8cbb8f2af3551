// A deal for the tranche identifier records: tranche A over one block paying on the 25th,
// tranche B without blocks, read through the dispatcher; an update file of February 2024.
#pragma once

#include <string>

#include "parser/tranches/tranche_declarations.h"
#include "parser/tranches/tranche_fixture.h"

struct IdDeal : TrancheDeal {
  explicit IdDeal(int32_t level = 0) : TrancheDeal(level) {
    deal.deal_name = "DEAL1";
    a = add_tranche(1, "A", 1);
    blk(1)->blk_base_stage.stage_nextpay = 20240125;
    b = add_tranche(2, "B", 0);
    deal.clock.curper_anchor_date = 20240125;
    deal.clock.first_paydate = 20240125;
    cm_reset_t_reported(&deal, a); // as the tranche declarations make them
    cm_reset_t_reported(&deal, b);
  }
  // The dispatcher over the text; the blocks are the model's own, not the deal's to release.
  int run(const std::string &text) {
    const int value = dispatch(text);
    made_blocks = nullptr;
    return value;
  }
  // The same as an update file of the date.
  int update(const std::string &text, int32_t cdu_date = 20240201) {
    deal.clock.cdu_date = cdu_date;
    const int value = dispatch_update(text);
    made_blocks = nullptr;
    return value;
  }
  trp a = nullptr;
  trp b = nullptr;
};
