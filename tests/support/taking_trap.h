// An error trap for the tests that takes every fatal (code 0) error of a deal and keeps its
// message, so that a test can drive the code that runs when a fatal error routine comes back.
// Other codes pass on to the usual error path. The deal's earlier trap is put back at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deal/record/deal.h"

struct TakingTrap {
  cmop deal;
  cmo_errtrap_fcn saved_fcn;
  void *saved_arg;
  std::vector<std::string> messages;

  explicit TakingTrap(cmop d) : deal(d), saved_fcn(d->errtrap), saved_arg(d->errtrap_arg) {
    deal->errtrap = &TakingTrap::take;
    deal->errtrap_arg = this;
  }
  ~TakingTrap() {
    deal->errtrap = saved_fcn;
    deal->errtrap_arg = saved_arg;
  }
  TakingTrap(const TakingTrap &) = delete;
  TakingTrap &operator=(const TakingTrap &) = delete;

  // True when a taken message holds the text.
  bool took(const std::string &text) const {
    for (const std::string &m : messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

  static int take(cmop, void *arg, int32_t code, const char *message, int32_t, int32_t) {
    if (code != 0) return 0;
    static_cast<TakingTrap *>(arg)->messages.emplace_back(message ? message : "");
    return 1;
  }
};
