// A test deal whose current record is a given text, for the lexical readers; errors land in
// `land` and leave the column of the error in saved_column.
#pragma once

#include <cstdio>
#include <string>

#include "deal/input/reader_fixture.h"

struct Cursor : ReaderDeal {
  explicit Cursor(const char *text = "", int32_t level = 0) : ReaderDeal(level) {
    load("");
    set(text);
  }
  void set(const char *text) {
    std::snprintf(deal.rec_buf, CMO_REC_MAXLEN + 1, "%s", text);
    deal.rec_cursor = deal.rec_buf;
  }
  std::string rest() const { return deal.rec_cursor; }
  int32_t column() const { return deal.saved_column; }
};
