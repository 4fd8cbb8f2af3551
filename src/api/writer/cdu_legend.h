// The legend of the update-file writer: a free text of keywords, each found anywhere in it by an
// exact substring search, that select the writer's options.
#pragma once

#include <cstdint>
#include <string>

struct cdu_legend {
  int32_t step = 0;          // " STEP" (with its leading blank)
  int32_t cda = 0;           // "CDA_FILE"
  int32_t no_check = 0;      // "NO_CHECK"
  int32_t collat_scaled = 0; // "COLLAT_SCALED"
  int32_t factor_trunc = 0;  // "FACTOR_TRUNC_" and the decimal integer after it
  int32_t gnma_tape = 0;     // "GNMA_TAPE_" and the character after it
  int32_t xrs_frac = 0;      // "XRS_FRAC"
  std::string collar_word;   // "COLLAR_DATETIME" and the word after it (at most 49 characters)
  int32_t forecast = 0;      // "FORECASTED_CDU"
};

// The options of the legend; a NULL or empty legend sets none.
cdu_legend ocmo_process_legend(const char *legend);
