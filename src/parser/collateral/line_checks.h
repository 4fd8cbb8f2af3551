// The closing phase of a collateral line: the checks after its trailing keywords, the final
// checks every main line kind passes, the deal-wide term maxima, the pool's payment delay and
// static loan values, and the write-back of the section's list-tail and phase slots.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_UNMODIFIED_ARM[];  // "... ARM not allowed for deal that uses ..."
extern const char CMO_MSG_ZERO_ORIGBAL[];    // "Loan %s has zero origbal but non-zero factor"
extern const char CMO_MSG_REMTERM_MAX[];     // "... remaining term %d exceeds max limit: %d"
extern const char CMO_MSG_REMTERM_ALLOWED[]; // "... remaining term %d exceeds allowed max %d"
extern const char CMO_MSG_REVMORT_PCT[];     // "... REVERSE_MORTGAGE loan %s different PCT ..."
extern const char CMO_MSG_BAD_CDU_WALA[];    // "Bad CDU wala of %d for loan %s, expected %d ..."
extern const char CMO_MSG_NEGAM_NO_RULES[];  // "Loan %s can negam ( reset freq = ... "

// The deal's largest remaining term, and the remaining term above which a loan is reported.
constexpr int32_t CMO_MAX_REMTERM_LIMIT = 1200;
constexpr int32_t CMO_ALLOWED_REMTERM = 960;
// The C line's USE_ALL marker in pi_origbal.
constexpr double CMO_USE_ALL_MARK = -1.0;

// What the line parser hands over.
struct cm_line_check_args {
  pool *pip = nullptr;       // the record filled
  const pool *prev_pip = nullptr; // the snapshot of an update line, or NULL
  int32_t line_kind = 0;     // the kind character
  int with_phase = 0;        // within a section: the two slots below are written back
  int is_new = 1;
  pool **tailpp = nullptr;
  pool **phasepp = nullptr;
  pool *tail = nullptr;      // what the line parser holds for the slots
  pool *phase = nullptr;
  bool only_final = false;   // C, D and W lines: the final checks only
  int32_t line_wala = CMO_PI_UNSET_INT; // the line's WALA and age (positional lines), else unset
  int32_t line_age = CMO_PI_UNSET_INT;
};

// Runs the checks in order and keeps the maxima. A fatal maximum ends the parse through the error
// routine; graded reports apply their repairs when they come back.
void cm_pars_collat_line_checks(cmop deal, cm_line_check_args &a);
