// A stand-alone calculator block for the calculator tests: 100,000 at 6.5% gross with 0.5%
// servicing over 360 months, monthly, with the vectors a plain run writes over storage of its
// own.
#pragma once

#include <cmath>
#include <vector>

#include "collateral/calculator/block_defaults.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace loan_test {

constexpr int kTerm = 360;
constexpr int kSize = 400;
constexpr double kGross = 6.5;
constexpr double kServ = 0.5;
constexpr double kBalance = 100000.0;

// The level payment that pays `bal` off over `n` periods at the periodic rate `rate`.
inline double annuity_pmt(double bal, double rate, int n) {
  return rate == 0 ? bal / n : bal * rate / (1 - std::pow(1 + rate, -n));
}

// The monthly prepayment rate of an annual rate in percent: 1 - (1 - CPR)^(1/12).
inline double smm_of_cpr(double cpr_pct) { return 1 - std::pow(1 - cpr_pct / 100, 1.0 / 12); }

// The block, its work record and the storage of its vectors.
struct Loan {
  std::vector<std::vector<double>> store;
  mb block{};
  mb_work work{};

  double *vect() {
    store.emplace_back(kSize + CMO_VECT_TAIL, 0.0);
    return store.back().data();
  }
  Loan() {
    store.reserve(16);
    cmbs__init(&block);
    block.hd.mb_vectsize = kSize;
    for (double **v : {&block.mb_vinterest, &block.mb_vprincipal, &block.mb_vcashflow,
                       &block.mb_vbalance, &block.mb_vschedprincipal, &block.mb_vballoon,
                       &block.mb_vcoupon, &block.mb_vservrate})
      *v = vect();
    block.mb_workp = &work;
    mb_head &h = block.hd;
    h.mb_balance = h.mb_orig_bal = kBalance;
    h.mb_coupon = kGross - kServ;
    h.mb_serv_rate = kServ;
    h.mb_orig_term = kTerm;
    block.mb_vbalance[0] = kBalance; // what the driver copies in; direct period calls read it
  }
};

} // namespace loan_test
