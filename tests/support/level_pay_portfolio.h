// A portfolio of fixed-rate level-pay loans at a constant CPR, shared by the loan calculator's
// benchmark and the test that checks it: each loan is projected once by the calculator (its
// block filled and run to pay-off by the multi-period driver) and once by a tight loop written
// here from the closed forms (the level annuity on the remaining balance and term, and
// SMM = 1 - (1 - CPR)^(1/12) on the balance after scheduled principal).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "collateral/calculator/block_defaults.h"
#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/conversions.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace level_pay {

constexpr int kTerm = 360;

struct loan {
  double balance;
  double gross; // gross coupon, percent
  double serv;  // servicing, percent
  double cpr;   // constant prepayment rate, percent a year
};

// `n` loans of balances 50,000 to 149,900, gross coupons 4% to 7.9%, servicing 0.25% or 0.5%
// and CPRs 0 to 18%.
inline std::vector<loan> portfolio(int n) {
  std::vector<loan> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i)
    out.push_back({50000.0 + 100.0 * (i % 1000), 4.0 + 0.1 * (i % 40), i % 2 ? 0.25 : 0.5,
                   1.5 * (i % 13)});
  return out;
}

// Per-period results of one loan, entry p for period p (entry 0 unused).
struct flows {
  std::vector<double> interest, principal, balance;
  flows() : interest(kTerm + 1), principal(kTerm + 1), balance(kTerm + 1) {}
};

// The hand-written projection: the net interest passed on, principal (scheduled plus prepaid)
// and the ending balance of every period.
inline void hand_loop(const loan &l, flows *out) {
  const double r = l.gross / 1200.0, net = (l.gross - l.serv) / 1200.0;
  const double smm = 1.0 - std::pow(1.0 - l.cpr / 100.0, 1.0 / 12.0);
  double bal = l.balance;
  double disc = std::pow(1.0 + r, -kTerm); // (1 + r)^-(payments left), stepped up each period
  for (int p = 1; p <= kTerm; ++p) {
    const double pmt = bal * r / (1.0 - disc);
    const double sched = pmt - bal * r;
    const double prepaid = (bal - sched) * smm;
    out->interest[p] = bal * net;
    out->principal[p] = sched + prepaid;
    bal -= sched + prepaid;
    out->balance[p] = bal;
    disc *= 1.0 + r;
  }
}

// A calculator block with vectors of its own storage, run for one loan at a time.
struct engine {
  std::vector<std::vector<double>> store;
  mb block{};
  mb_work work{};

  engine() {
    store.reserve(16);
    for (double **v : {&block.mb_vinterest, &block.mb_vprincipal, &block.mb_vcashflow,
                       &block.mb_vbalance, &block.mb_vschedprincipal, &block.mb_vballoon,
                       &block.mb_vcoupon, &block.mb_vservrate}) {
      store.emplace_back(kTerm + 40 + CMO_VECT_TAIL, 0.0);
      *v = store.back().data();
    }
    block.mb_workp = &work;
  }
  // Fills the block's terms for the loan and runs it; returns the driver's result.
  int32_t run(const loan &l) {
    cmbs__init(&block);
    block.hd.mb_vectsize = kTerm + 40;
    mb_head &h = block.hd;
    h.mb_balance = h.mb_orig_bal = l.balance;
    h.mb_coupon = l.gross - l.serv;
    h.mb_serv_rate = l.serv;
    h.mb_orig_term = kTerm;
    h.mb_prp_type = CMBS_PRP_CPR;
    h.mb_prp_rate = l.cpr;
    return cmbs__calcflows_limited(&block, kTerm, kTerm);
  }
};

} // namespace level_pay
