// Day-count conventions as deal files write them, their copies, and the interest-rate record
// that pairs a rate with its day-count and business-day conventions.
//
// A day count is an optional BOND followed by a method word of blk_daycount_list (30360,
// ACTUAL360, ACTUAL365, ACTUALACTUAL, 30365, ACTUALCY360, ACTUALCY365), or a per-period vector
// of method words in the scenario-vector notation ("ACTUAL360 FOR 12 30360": twelve periods of
// actual/360, then 30/360 on). The plain 30/360 method is no record at all, since an absent record
// means 30/360.
#pragma once

#include <cstdint>
#include <memory>

#include "deal/record/deal.h"
#include "parser/front/number_or_expr.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

struct pool;

// Message texts (the deal's name first).
extern const char CMO_MSG_DAYCOUNT_NO_VALUE[]; // "For deal %.200s value or scenario should follow DAYCOUNT keyword"
extern const char CMO_MSG_DAYCOUNT_BAD_FOR[];  // "For deal %.200s incorrect DAYCOUNT keyword with FOR"
extern const char CMO_MSG_INTRATE_NULL[];      // "CM_PARS_INTRATE: NULL intratep parameter"

// Elements a per-period day-count vector takes at most.
constexpr int32_t CMO_DAYCOUNT_VECT_MAX = 1200;

// A rate with its conventions: the rate as a number or a formula, its day count and its
// business-day convention (NULL: none given). The record owns its conventions and its link to
// the formula.
struct intrate {
  exprdbl value;
  std::unique_ptr<::daycount> daycount;
  std::unique_ptr<::businessday> businessday;

  intrate() = default;
  ~intrate() { free_expr_unlink(value.expr); }
  intrate(const intrate &) = delete;
  intrate &operator=(const intrate &) = delete;
};
using intratep = intrate *;

// Reads a day count at the cursor. Returns the new record, or NULL for 30360 alone and when no
// method follows (with `must`, a word that is no method is the syntax error "Not a valid
// keyword"). BOND alone gives a record of method DC_NOT_SET carrying only the BOND mark; a method
// followed by FOR gives a VECTOR record of the per-period methods. *found (when given) is 1 when
// a method word matched, else 0. The pool record is handed on to the vector reader.
std::unique_ptr<daycount> cmo_pars_daycount(cmop deal, pool *pip, int must, int *found);

// A copy of the record (NULL for NULL); a vector record without elements or with a last index
// below 1 is copied with last 0 and no vector.
std::unique_ptr<daycount> cm_cpymalloc_daycount(cmop deal, const daycount *record);

// Reads [DAYCOUNT] [method] rate into the record and returns the rate's formula handle (NULL for a
// plain number). A method given replaces the record's day count. With `numeric` the rate is a
// number or a bracketed formula (into the record's value), else a full formula. A NULL record is
// the fatal error "CM_PARS_INTRATE: NULL intratep parameter".
exprp cm_pars_intrate(cmop deal, intrate *rate, int numeric);

// Reads [DAYCOUNT method] [BUSINESSDAY convention] rate into the record: after either keyword
// its convention is required. A matched 30360 or NONE, which read as no record, is stored as an
// explicit method-0 or NONE record, so that it overrides a default. The rate is a number or a
// bracketed formula.
void cm_pars_full_intrate(cmop deal, intrate *rate);
