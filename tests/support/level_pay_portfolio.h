// A portfolio of fixed-rate level-pay loans at a constant CPR, shared by the loan calculator's
// benchmark and the test that checks it: each loan is projected once by the calculator (its
// pool record converted into a block and run to pay-off by the multi-period driver) and once
// by a tight loop written
// here from the closed forms (the level annuity on the remaining balance and term, and
// SMM = 1 - (1 - CPR)^(1/12) on the balance after scheduled principal).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/conversions.h"
#include "collateral/conversion/pool_to_block.h"
#include "deal/items/pools.h"
#include "deal/record/opened_deal.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"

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

// A deal with one pool block: each loan becomes a pool record, is converted into the block by
// the collateral conversion and run to pay-off by the multi-period driver.
struct engine {
  OCMOMISC settings = zero_settings();
  OpenedDeal d;
  cfassum cfa{};
  pool p{};
  mb *block = nullptr;

  engine() {
    if (d.setup(&settings) != 0) return;
    cmop deal = d.deal;
    deal->run.ocmo_cfassump = &cfa;
    deal->run.run_prp_type = CMBS_PRP_CPR;
    deal->clock.startper = 1;
    deal->vect_len = kTerm + 40;
    deal->clock.coll_base_paydate = 20240125; // pay dates of the loan callback's periods
    d.run([&] { block = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0); });
    p.pi_agency = 1; // FNMA
    p.pi_origterm = p.pi_remterm = kTerm;
    p.pi_factor = 1.0;
    p.pi_int_pct = p.pi_pct = 100.0;
    p.pi_pars_wala = p.pi_wala = 0;
  }
  ~engine() {
    if (!d.deal) return;
    d.deal->run.ocmo_cfassump = nullptr;
    cmo_mb_free_record(d.deal, &block);
  }
  engine(const engine &) = delete;
  engine &operator=(const engine &) = delete;

  // Converts the loan's pool record and runs it; the driver's result, or -100 when the
  // conversion raised an error (its message in d.msg()). With `callback` every period of the
  // loan also runs through the per-period loan callback, as a loan with loan-level features
  // does.
  int32_t run(const loan &l, bool callback = false) {
    if (!block) return -100;
    p.pi_curbal = p.pi_origbal = l.balance;
    p.pi_wac = l.gross - l.serv;
    p.pi_servfee = l.serv;
    if (d.run([&] { cm_pi_to_mbs(d.deal, &p, block); }) != 0) return -100;
    int32_t needed = callback ? 1 : 0;
    cm_check_to_setup_mb_user_1per_fcn(d.deal, &p, block, &needed);
    block->hd.mb_prp_rate = l.cpr; // the constant speed of the run's assumptions
    return cmbs__calcflows_limited(block, kTerm, kTerm);
  }
};

} // namespace level_pay
