// Error functions for the tests that keep what they are told instead of stopping: a context
// error function that collects its messages, and a plain error function (message, 0) that
// collects into one shared list.
#pragma once

#include <string>
#include <vector>

#include "util/alloc.h"

struct ErrorSink {
  std::vector<std::string> messages;
  orvexsys ctx{&ErrorSink::fcn, this, nullptr}; // a context that reports into this sink

  ErrorSink() = default;
  ErrorSink(const ErrorSink &) = delete;
  ErrorSink &operator=(const ErrorSink &) = delete;

  static void fcn(void *arg, const char *msg) {
    static_cast<ErrorSink *>(arg)->messages.emplace_back(msg);
  }
};

inline std::vector<std::string> plain_messages;
inline void plain(const char *msg, int) { plain_messages.emplace_back(msg); }
