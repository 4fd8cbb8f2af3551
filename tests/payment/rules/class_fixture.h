// A deal for the rule primitives of blocks and classes: a monthly deal paying from 20240125
// (period 1) with tranche A, and classes whose member blocks are added one by one, each block and
// class with the hand-set period state described below, so that tests can work out expected
// values from it.
#pragma once

#include <cstdio>
#include <deque>
#include <vector>

#include "clock/balance_fixture.h"
#include "payment/rules/expectations.h"

// Each block has the state below; a class holds the blocks added to it, pays back every shortfall
// kind (TRUE) and carries 200 + k of shortfall kind k.
struct ExpectDeal : BalanceDeal {
  tranche &a = add_tranche();
  std::deque<cmo_class> classes;
  std::deque<std::vector<blkp>> members;
  char mark = 0; // a stand-in expression the due test only compares with NULL

  // The payment rules run every `payrule_freq` periods.
  explicit ExpectDeal(int32_t payrule_freq = 1) {
    if (payrule_freq != 1) {
      deal.clock.dci.dci_freq = payrule_freq;
      cm_setup_deal_abs_clock_info(&deal);
    }
    deal.curper = 1;
  }

  // curbal 1000, interest due 50 and paid 20, principal loss 7, principal-loss shortfall 12,
  // beginning balance 900, interest shortfall earned 8 of which 3 repaid, shortfall k = 100 + k.
  block &add_member(cmo_class &c) {
    block &b = add_block(a, 1000, 1000);
    b.blk_int_due = 50;
    b.blk_int_paid = 20;
    b.blk_princ_loss = 7;
    b.blk_princshort_accum = 12;
    b.blk_begbal = 900;
    b.blk_shortfall_int = 8;
    b.blk_shortfall_repaid = 3;
    for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) b.blk_accum_shortfall[k] = 100 + k;
    b.blk_classp = &c;
    b.b_first_pay_per = 1;
    std::vector<blkp> &v = members[static_cast<size_t>(c.class_no - 1)];
    v.push_back(&b);
    c.class_vblocks = v.data();
    c.class_nblocks = static_cast<int16_t>(v.size());
    return b;
  }
  // Balance 600, principal allocated 1000, interest 40, negam 9, penalties 30 of which 5 paid,
  // deferred interest 50 of which 15 paid, WDBALINT due 14, principal loss 6, compound paid 2,
  // negam available to its blocks 33, deferred-interest rate 0.0002.
  cmo_class &add_class(const char *name) {
    cmo_class &c = classes.emplace_back();
    members.emplace_back();
    c.class_no = static_cast<int32_t>(classes.size());
    std::snprintf(c.class_name.text, sizeof c.class_name.text, "%s", name);
    for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) {
      c.class_shortfalls_payback[k] = CMO_PAYBACK_TRUE;
      c.class_carried_shortfalls[k] = 200 + k;
    }
    c.class_balance = 600;
    c.class_alloc_princ = 1000;
    c.class_alloc_int = 40;
    c.class_alloc_negam = 9;
    c.class_ppen_alloc = 30;
    c.class_ppen_paid = 5;
    c.class_deferint = 50;
    c.class_deferint_paid = 15;
    c.class_wdbalint_due = 14;
    c.class_princ_loss = 6;
    c.class_compound_paid = 2;
    c.class_negam_avail = 33;
    return c;
  }
  ~ExpectDeal() {
    for (cmo_class &c : classes) c.class_vblocks = nullptr; // the vectors live in the fixture
  }
};
