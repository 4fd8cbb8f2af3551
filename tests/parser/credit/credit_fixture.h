// A test deal for the credit enhancement records: three hand-built tranches (A of blocks 1 to
// 3, B of block 4, IO of the notional block 5 without balance), read through the dispatcher as
// records of a deal file or an update file, and a canonical dump of a credit record's parsed
// fields, so that a test compares one line of text written by hand.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "deal/items/credits.h"
#include "deal/items/deal_items.h"
#include "parser/lexer/item_names.h"
#include "parser/records/records_fixture.h"
#include "parser/tranches/block_keywords.h"

struct CreditDeal : RecordDeal {
  explicit CreditDeal(int32_t level = 0) : RecordDeal(level) {
    deal.deal_name = "CREDDEAL";
    add_tranche(0, "R", 0);
    add_tranche(1, "A", 3);
    add_tranche(2, "B", 1);
    add_tranche(3, "IO", 1);
    for (int i = 1; i <= 4; ++i) blk(i)->blk_origbal = 1000.0 * i;
    blk(5)->blk_notional = 2;
    deal.items.cmo_nblocks = 5;
    deal.items.cmo_ntranches = 3;
  }
  ~CreditDeal() {
    cmo_release(&deal, deal.items.cmo_blkp_vect);
    deal.items.cmo_nblkp_vect = 0;
  }

  credp credit(const char *name) { return get_credit_credp_choice(&deal, name); }

  // kind, funding source and what, ON items, coverage, FOR lists and the amounts given.
  static std::string dump(const cmo_credit *c) {
    if (!c) return "none";
    std::string s = "kind " + std::to_string(c->cr_kind) + " from " + std::to_string(c->cr_fund_from);
    for (int k = 0; k < CMO_N_PAYWHAT; ++k)
      if (c->cr_fund_from_what[k]) s += std::string(" ") + paywhat_list[k];
    s += " on";
    for (int32_t i = 0; i < c->cr_n_on; ++i)
      s += std::string(" ") + cmo_onlist[c->cr_on_types[i]] + ":" + std::to_string(c->cr_on_numbers[i]);
    s += " losses";
    for (int k = 0; k < CMO_N_CRED_LOSS_KINDS; ++k)
      if (c->cr_covers_losses[k]) s += std::string(" ") + loss_name_list[k];
    s += " shortfalls";
    for (int k = 0; k < CMO_N_SHORTFALL_KINDS; ++k)
      if (c->cr_covers_shortfalls[k]) {
        s += std::string(" ") + shortfall_name_list[k];
        for (int32_t i = 0; i < c->cr_n_shortfall_for[k]; ++i)
          s += (i ? "," : "[") + std::to_string(c->cr_shortfall_for[k][i]) +
               (i + 1 == c->cr_n_shortfall_for[k] ? "]" : "");
      }
    for (int k = 0; k < CMO_N_ACCOUNT_TYPES; ++k)
      if (c->cr_covers_collection[k]) s += std::string(" collection ") + miscvar_account_types[k];
    for (int k = 0; k < CMO_N_PAYWHAT; ++k)
      if (c->cr_covers_rounding[k])
        s += std::string(" rounding ") + paywhat_list[k] + " " + fmt(c->cr_rounding_unit[k]);
    if (c->cr_covers_maturity) s += " maturity " + std::to_string(c->cr_covers_maturity);
    if (c->cr_covers_rules) s += " rules";
    if (c->cr_has_loss_cover) s += " loss-cover";
    if (c->cr_starting_balance != 0.0) s += " start " + fmt(c->cr_starting_balance);
    if (c->cr_has_fund_at) s += " fund_at " + fmt(c->cr_fund_at);
    if (c->cr_has_balance_cap) s += " cap " + fmt(c->cr_balance_cap);
    if (c->cr_excess_to) s += " excess " + std::to_string(c->cr_excess_to);
    return s;
  }
  static std::string fmt(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
};
