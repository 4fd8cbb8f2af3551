// Generated deal-language text read as the deal's input: forecast stages, forecast pay rules
// and the records of items added after parsing go through the ordinary parsers this way.
#pragma once

#include <string>

#include "deal/input/record_reader.h"
#include "deal/record/deal.h"
#include "parser/lexer/quoted_strings.h"

// The text is the deal's input while the guard lives. The interrupted reading is put back
// however the parse is left, so that a parse error reaches the caller after it.
struct cm_internal_text {
  cmop deal;
  cmo_intstr_state *state = nullptr;
  cm_internal_text(cmop d, const std::string &text) : deal(d) {
    cm_start_internal_string_parsing(deal, &state, text.c_str());
    deal->rec_maxlen = CMO_REC_MAXLEN;
  }
  ~cm_internal_text() { cmo_finish_internal_string_parsing(deal, &state); }
  cm_internal_text(const cm_internal_text &) = delete;
  cm_internal_text &operator=(const cm_internal_text &) = delete;
};
