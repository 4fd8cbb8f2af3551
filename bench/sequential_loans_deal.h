// The deal file of the period benchmarks: ten sequential tranches sharing the balance of a
// portfolio of fixed-rate level-pay loans of 360 months (the loan calculator benchmark's), the
// loans in group 0. The blocks draw their coupon interest from the collection account
// themselves; the one rule pays the period's bond value (the collateral principal) to the
// tranches in order. (An INTEREST rule without FROM in a deal without classes would pay the bond
// value as interest to the first tranche, and no tranche would ever be paid down.)
#pragma once

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "support/level_pay_portfolio.h"
#include "support/temp_dir.h"

namespace sequential_loans {

constexpr int kTranches = 10;

inline std::string tranche_name(int i) {
  char name[8];
  std::snprintf(name, sizeof name, "T%02d", i + 1);
  return name;
}

// The text of deal `name` over `loans`.
inline std::string deal_text(const std::string &name, const std::vector<level_pay::loan> &loans) {
  double total = 0.0;
  for (const level_pay::loan &l : loans) total += l.balance;
  std::string t = "! " + name + ".CDI REVISED 20240101 #CMOVER_3.4E\n! Settlement date: 20240130\n"
                  "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240225\n";
  char line[160];
  for (int i = 0; i < kTranches; ++i) {
    std::snprintf(line, sizeof line, "TRANCHE \"%s\" SEN_SEQ\nBLOCK %.0f AT 5%s\n",
                  tranche_name(i).c_str(), total / kTranches,
                  i == 0 ? " DELAY 24 NEXT 20240225" : "");
    t += line;
  }
  t += "GROUP 0\nCOLLATERAL\nGNMA 20240101 1 0\n";
  for (size_t i = 0; i < loans.size(); ++i) {
    const level_pay::loan &l = loans[i];
    std::snprintf(line, sizeof line, "M L%04zu FNMA 00 %.4f 1 %.2f %.4f %.4f 360 360\n", i,
                  l.gross - l.serv, l.balance, l.serv, l.serv);
    t += line;
  }
  std::string order;
  for (int i = 0; i < kTranches; ++i) order += (i ? " , \"" : "\"") + tranche_name(i) + "\"";
  return t + "PAYMENT_RULES\n---- PRINCIPAL\nPAY: SEQUENTIAL ( " + order + " )\n";
}

// The deal's files and folders are named in lower case.
inline std::string lower(std::string name) {
  for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// The deal `name` over `loans`, opened through the public interface from its file in a scratch
// directory and freed at the end; `error` tells why it did not open.
struct opened_deal {
  TempDir dir;
  OpenSlots slots;
  OCMOMISC settings = quiet_settings();
  OCMO *h = nullptr;
  std::string error;

  opened_deal(const std::string &name, const std::vector<level_pay::loan> &loans)
      : dir(("ocmo_" + lower(name) + "_bench").c_str()) {
    dir.put(lower(name) + ".cdi", deal_text(name, loans));
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&settings, dirs.c_str(), name.c_str(), 0, 0, 0, 0, nullptr, nullptr);
    if (!h) {
      error = settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "the deal did not open";
      return;
    }
    h->ocmo_return_if_error = 1;
  }
  ~opened_deal() {
    if (h) ocmo_free(&h);
  }
  opened_deal(const opened_deal &) = delete;
  opened_deal &operator=(const opened_deal &) = delete;
};

// The message of the handle's last error, "" when there is none.
inline std::string last_error(OCMO *h) {
  ERRINFO *info = ocmo_errinfo(h);
  if (!info) return "";
  std::free(info->errfile);
  return info->errmsg ? std::string(info->errmsg).substr(0, std::string(info->errmsg).find('\n'))
                      : "";
}

} // namespace sequential_loans
