// The student-loan and benefit-program fields of OCMOADDLINFO_SET_PI_INFO: the months to each
// status, the switch to repayment and its undo, the income-based repayment fractions (student
// loans only), and the benefit programs of any loan with their eligibility fractions.
#pragma once

#include "api/addlinfo/pool_setter.h"

int cm_set_pi_stl_nmon_to_status(const cm_pi_setter &c);      // SET_PI_STL_NMON_TO_STATUS
int cm_set_pi_stl_status_to_repay(const cm_pi_setter &c);     // SET_PI_STL_STATUS_TO_REPAY
int cm_set_pi_stl_ibr_pmt_frac(const cm_pi_setter &c);        // SET_PI_STL_IBR_PMT_FRAC
int cm_set_pi_benefit_program(const cm_pi_setter &c);         // SET_PI_BENEFIT_PROGRAM
int cm_set_pi_stl_bp_eligibility_frac(const cm_pi_setter &c); // SET_PI_STL_BP_ELIGIBILITY_FRAC
