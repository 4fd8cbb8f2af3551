// A record of its own for code that parses a text it makes (a variable name to define, a
// declaration it writes): the deal's record buffer, cursor and as-read copy point at the text
// while it is read, and are put back on every way out, an error jumping out included.
#pragma once

#include <vector>

#include "deal/input/record_reader.h"
#include "deal/record/deal.h"

class cm_own_record {
public:
  explicit cm_own_record(cmop deal)
      : deal_(deal), buf_(deal->rec_buf), cursor_(deal->rec_cursor), asread_(deal->rec_asread),
        text_(CMO_REC_MAXLEN + 1, '\0') {
    deal->rec_buf = text_.data();
    deal->rec_asread = nullptr;
  }
  ~cm_own_record() {
    deal_->rec_buf = buf_;
    deal_->rec_cursor = cursor_;
    deal_->rec_asread = asread_;
  }
  cm_own_record(const cm_own_record &) = delete;
  cm_own_record &operator=(const cm_own_record &) = delete;

  // Makes the text (cut to the record length) the current record, the cursor at its start.
  void set(const char *text) {
    size_t i = 0;
    for (; text[i] && i < CMO_REC_MAXLEN; ++i) text_[i] = text[i];
    text_[i] = '\0';
    deal_->rec_cursor = text_.data();
  }

private:
  cmop deal_;
  char *buf_;
  char *cursor_;
  char *asread_;
  std::vector<char> text_;
};
