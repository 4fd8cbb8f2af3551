// An error trap for the tests that takes every fatal (code 0) error of a deal and keeps its
// message, so that a test can drive the code that runs when a fatal error routine comes back.
// Other codes pass on to the usual error path, unless the trap is asked to take the graded
// reports too (their code is their grade). The deal's earlier trap is put back at the end.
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
  bool graded_too = false;

  explicit TakingTrap(cmop d, bool take_graded = false)
      : deal(d), saved_fcn(d->errtrap), saved_arg(d->errtrap_arg), graded_too(take_graded) {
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
    TakingTrap *trap = static_cast<TakingTrap *>(arg);
    if (code != 0 && !trap->graded_too) return 0;
    trap->messages.emplace_back(message ? message : "");
    return 1;
  }
};
