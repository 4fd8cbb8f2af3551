// The deal field of the action log: the text file in which the payment-rule interpreter records
// the notable actions of a run (api/support/action_log.h opens, shares and closes it).
#pragma once

#include <cstdio>

struct cmo_action_log {
  FILE *log_fp = nullptr;      // the open log; a child deal's is its parent's file
  double log_min_amount = 0.0; // actions of smaller amounts are not logged
  bool log_owner = false;      // this deal opened the file: it alone closes it

  cmo_action_log() = default;
  cmo_action_log(const cmo_action_log &) = delete;
  cmo_action_log &operator=(const cmo_action_log &) = delete;
  // A deal freed with its log open closes it; a child only forgets its parent's file.
  ~cmo_action_log() {
    if (log_owner && log_fp) std::fclose(log_fp);
  }
};
