/*
 * Raises graded rule errors under a temporary file and line position: cm_rule_check_fail tests the
 * grade, formats the message and holds a cmo_rule_record_context around the raising call, whose
 * destructor puts the earlier position back.
 */
#include "parser/validation/rule_check_gates.h"

#include <cstdarg>
#include <cstdio>

#include "deal/errors/graded_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_checking.h"
#include "util/error_record.h"

cmo_rule_record_context::cmo_rule_record_context(cmop deal, int32_t lineno)
    : deal_(deal), file_(deal->cur_filename), line_(deal->lineno) {
  // This borrows the header string's buffer, so that string must not change while the context
  // lives.
  deal->cur_filename = deal->hdr.cdi_filename.c_str();
  deal->lineno = lineno;
}

cmo_rule_record_context::~cmo_rule_record_context() {
  deal_->cur_filename = file_;
  deal_->lineno = line_;
}

int cm_rule_check_fail(cmop deal, int32_t grade, int32_t lineno, const char *fmt, ...) {
  if (!cm_errchk_applies(deal, grade)) return 0;
  char buf[CMO_MSGBUF_SIZE];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  cmo_rule_record_context context(deal, lineno);
  cmo_error_checking_scope bracket(deal);
  return cm_errdie(deal, grade, nullptr, buf, "", "");
}
