// The gates of the payment-rule checks after parsing: a graded check (FATAL 0, SERIOUS 1,
// MODERATE 10, EXTENDED 12, LIGHT 20) is made only when the deal's error-check level reaches its
// grade and fails with the grade as code; a check with record context reports with the deal's
// current file set to the deal file and its record number set to the rule's line, so that the
// message names the rule line; both are put back afterwards, also when the error jumps out.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Grades of the rule checks.
enum : int32_t {
  CMO_CHECK_FATAL = 0,
  CMO_CHECK_SERIOUS = 1,
  CMO_CHECK_MODERATE = 10,
  CMO_CHECK_EXTENDED = 12,
  CMO_CHECK_LIGHT = 20,
};

// Record context of a rule line for the lifetime of the object.
class cmo_rule_record_context {
 public:
  cmo_rule_record_context(cmop deal, int32_t lineno);
  ~cmo_rule_record_context();
  cmo_rule_record_context(const cmo_rule_record_context &) = delete;
  cmo_rule_record_context &operator=(const cmo_rule_record_context &) = delete;

 private:
  cmop deal_;
  const char *file_;
  int32_t line_;
};

// The graded check of `grade` fails with the formatted message in the record context of line
// `lineno`. Returns 0 when nothing was raised (the grade is above the deal's level) or the error
// was skipped, else what the error routine returns when the error comes back.
__attribute__((format(printf, 4, 5))) int cm_rule_check_fail(cmop deal, int32_t grade,
                                                             int32_t lineno, const char *fmt,
                                                             ...);
