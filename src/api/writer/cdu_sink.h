// The output of the update-file writers: each fragment of text goes to the caller's stream, written
// and flushed at once, and, when a memory position is given, is appended there as well. Fragments
// are formatted into a growable text, so that long formulas and names are never cut.
#pragma once

#include <cstdio>
#include <string>

#include "deal/record/deal.h"

struct cdu_sink {
  cmop deal = nullptr;
  FILE *fp = nullptr;  // NULL: the text goes to no stream
  char *mem = nullptr; // the writer's own cursor into the caller's buffer; NULL none

  // Writes the text. A failed write raises "fail to write to a file" through cm_errdie.
  void put(const std::string &text);
  void putf(const char *format, ...) __attribute__((format(printf, 2, 3)));
};

// The text that printf would make of the format and its arguments.
std::string cdu_format(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A number printed with "%f" (or with a decimal point) with its trailing zeros and then a
// trailing decimal point removed: 1.000000 gives "1", 2.500000 gives "2.5".
std::string cdu_trimmed(std::string number);
// The same with at most `limit` trailing zeros removed and the decimal point always kept.
std::string cdu_trimmed_limited(std::string number, int32_t limit);
