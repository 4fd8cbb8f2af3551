// A rule deal for the pay actions: tranche A of blocks 1 and 2 (named "A#1" and "A#2"), tranche
// B of block 3, with hand-set balances (100, 60, 40), original balances (300, 100, 200), a monthly
// clock in its first period, and a period whose bond value and cash are the funds the test gives
// (no accrual, no spread), so that every expected payment can be worked out by hand.
#pragma once

#include <string>

#include "clock/clock_setup.h"
#include "parser/rules/rules_fixture.h"
#include "parser/validation/pra_tranche_expansion.h"
#include "payment/rules/rule_interpreter.h"

struct PayDeal : RuleDeal {
  int parsed = 0;

  // The rules follow one separator line; `whole_loan` lets them pay losses and writedowns.
  explicit PayDeal(const std::string &rule_text, bool whole_loan = false) {
    deal.items.cmo_whole_loan = whole_loan ? 1 : 0;
    parsed = rules("----\n" + rule_text + "\n");
    deal.rec_file_kind = CMO_PARSED;
    // A monthly clock from 20240125 (period 1), every period a payment-rule period.
    deal.clock.clock_first_paydate = 20240125;
    deal.clock.clock_months = 1;
    deal.clock.dci.dci_freq = 1;
    cm_setup_deal_abs_clock_info(&deal);
    deal.curper = 1;
    deal.curdate = 20240125;
    if (parsed == 0) resolve_names();
    const double bal[] = {100, 60, 40}, orig[] = {300, 100, 200};
    for (int32_t n = 1; n <= 3; ++n) {
      blk(n)->blk_curbal = bal[n - 1];
      blk(n)->blk_origbal = orig[n - 1];
      blk(n)->b_first_pay_per = 1;
    }
  }
  // What the rule validation does with the item names of the PAY and SUBJECT arguments: a block
  // name becomes the block's number, tranche A one argument per block.
  void resolve_names() {
    for (payrule *r = main() ? main()->ps_blocks : nullptr; r; r = r->pb_next)
      for (prp *list : {r->pb_pay, r->pb_subject})
        for (prp *p = list; p; p = p->pr_next)
          for (int32_t i = 0; i < p->pr_nsegs; ++i)
            for (prap *a = p->pr_segs[i]; a; a = a->pra_next) resolve(a);
  }
  void resolve(prap *&a) {
    const std::string name = cm_prap_name(a);
    if (name == "A") {
      expand_pra_trname_go(&deal, &a, &tranches.front(), nullptr, 0, 1, 0);
      return;
    }
    const int32_t n = name == "A#1" ? 1 : name == "A#2" ? 2 : name == "B" ? 3 : 0;
    if (n == 0) return;
    a->pra_code = n;
    // A block the parser already resolved (a NEGAM argument's BALANCE_TO target among them)
    // stays the argument's object.
    for (int32_t k = 1; k <= 3; ++k)
      if (a->pra_objp == blk(k)) return;
    a->pra_objp = blk(n);
  }
  cmo_rule_run &run() { return deal.items.rules.run; }
  // The period's funds: bond value and cash alike.
  void funds(double bv) {
    run().cmo_bv = bv;
    run().cmo_deal_cash = bv;
    run().cmo_accrual = 0;
    run().cmo_spread = 0;
  }
  // Runs the rules as a section after the period's start; the jump value of an error, 0 if none.
  int pay() {
    return land([&] { pay_block_princ(&deal, 0, nullptr, main() ? main()->ps_blocks : nullptr); });
  }
  double prin(int32_t n) { return blk(n)->blk_prin_paid; }
};
