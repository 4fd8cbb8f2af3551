// The handlers of the loan feature and descriptive keywords of a collateral line that the
// collateral parser does work of its own for: PHASEVAL (the phase value of a PHASE line, see
// parser/collateral/phase_lines.h), the guard of STANDARD_HYPERAM, ADDRESS and CITY, XPREFUND
// and LOAN_ATTR; and the clauses of student loans, reverse mortgages and benefit programs. The
// hyperamortisation itself keeps its "not supported yet" message naming the keyword.
#pragma once

#include <cstdint>

#include "parser/collateral/pool_keyword_line.h"

extern const char CMO_MSG_PHASED_ONLY[];       // "Keyword valid for phased loan only %s"
extern const char CMO_MSG_HYPERAM_CDX[];       // "STANDARD_HYPERAM is not supported for ..."
extern const char CMO_MSG_ADDRESS_AFTER_STATE[]; // "For deal %.200s loan %s improper ... ADDRESS"
extern const char CMO_MSG_CITY_AFTER_STATE[];  // "For deal %.200s loan %s improper ... CITY"

void cm_kw_phaseval(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_standard_hyperam(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_address(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_city(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_xprefund(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_loan_attr(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_student_loan(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_reverse_mortgage(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_benefit_program(cmop deal, cm_pool_kw_line &l, int32_t code);
