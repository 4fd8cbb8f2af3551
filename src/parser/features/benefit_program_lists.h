// The benefit programs a loan names with an eligibility fraction each: "[frac] "name" & ...".
// A student loan names them inside STUDENT_LOAN (its STL programs), other loans with the
// collateral keyword BENEFIT_PROGRAM; the programs are the deal's BENEFIT_PROGRAM records.
#pragma once

#include <cstdint>

#include "deal/items/student_loan.h"

extern const char CMO_MSG_BP_ELIGIBILITY[];     // "Eligibility percentage must be between 0 and 100"
extern const char CMO_MSG_BP_BAD_NAME[];        // "bad %sBENEFIT_PROGRAM name - \"%s\""
extern const char CMO_MSG_BP_TWICE[];           // "%sBENEFIT_PROGRAM \"%s\" defined twice ..."
extern const char CMO_MSG_BP_BALRED_AMORT[];    // "For deal %.200s BALRED ... amortization type ..."
extern const char CMO_MSG_BP_BALRED_TIMING[];   // "For deal %.200s BALRED ... timing type ..."
extern const char CMO_MSG_BP_RATERED_AMORT[];   // "For deal %.200s RATERED ... amortization type ..."

// Adds one program to the list: 0, or 1 with the message left in the error record's message
// buffer (a fraction outside 0 to 1, an unknown name or one of the other kind, a program named
// again with another fraction). A program named again with its fraction changes nothing.
int32_t cm_fill_loan_benefit_program_vectors(cmop deal, int32_t stl, const char *name,
                                             double frac, cm_loan_bp_list *list);
// Reads a program list into `list`, emptied and sized for the deal's programs first, and checks
// the chosen programs against each other.
void cm_pars_loan_bp_list(cmop deal, pool *pip, cm_loan_bp_list *list);
// BENEFIT_PROGRAM of a collateral line: the list into the servicing record's (made on need).
void cm_pars_loan_bp_info(cmop deal, pool *pip);
// BENEFIT_PROGRAM inside STUDENT_LOAN: the list into the student-loan record's.
void cm_pars_student_loan_benefit_program(cmop deal, pool *pip, pistl *stl);
