// A deal file over a level-pay portfolio (support/level_pay_portfolio.h), shared by the
// benchmarks that open such a deal through the public interface: two sequential tranches of 60
// and 40 million at 5% and 5.5% over the loans, each 360-month loan a FNMA collateral line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/level_pay_portfolio.h"

namespace level_pay {

// The 1,000 loans of the deal benchmarks.
constexpr int kDealLoans = 1000;
inline const std::vector<loan> &deal_loans() {
  static const std::vector<loan> v = portfolio(kDealLoans);
  return v;
}

// The collateral run's pool speed function of the deal benchmarks: each loan at its own CPR.
inline void deal_loan_cpr(void *, mb *block, int32_t, int32_t ith, pool *, int32_t) {
  block->hd.mb_prp_rate = deal_loans()[ith - 1].cpr;
}

// One 360-month FNMA line per loan, named `prefix` and its number, loan i in group
// 1 + i % groups, then the (empty) payment rules.
inline std::string collateral_lines(const std::vector<loan> &loans, char prefix, int groups) {
  std::string t;
  char line[160];
  for (size_t i = 0; i < loans.size(); ++i) {
    const loan &l = loans[i];
    std::snprintf(line, sizeof line, "M %c%04zu FNMA 00 %.4f 1 %.2f %.4f %.4f 360 360 GROUP %d\n",
                  prefix, i, l.gross - l.serv, l.balance, l.serv, l.serv,
                  1 + static_cast<int>(i % groups));
    t += line;
  }
  return t + "PAYMENT_RULES\n";
}

// The deal file `name`: `clock` (lines before the first tranche, "" for none), the first
// block's NEXT date, and `groups` groups under group 0 taking the loans in turn.
inline std::string deal_file(const char *name, const char *clock, const char *next,
                             const std::vector<loan> &loans, char prefix, int groups) {
  std::string t = std::string("! ") + name + ".CDI REVISED 20240101 #CMOVER_3.4E\n" +
                  "! Settlement date: 20240130\n" + clock + "TRANCHE \"A\" SEN_SEQ\n" +
                  "BLOCK 60000000 AT 5 DELAY 24 NEXT " + next + "\n" +
                  "TRANCHE \"B\" SEN_SEQ\nBLOCK 40000000 AT 5.5\nGROUP 0\n";
  for (int g = 1; g <= groups; ++g) t += "GROUP " + std::to_string(g) + "\n";
  return t + "COLLATERAL\nGNMA 20240101 1 0\n" + collateral_lines(loans, prefix, groups);
}

} // namespace level_pay
