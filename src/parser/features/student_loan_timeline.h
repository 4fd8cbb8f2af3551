// The status timeline of a student loan: the NMON_TO_STATUS entries turned into a consistent
// list that ends in repayment (or income-based repayment), the months until each status and
// the repayment term derived from it; the months of repayment that other statuses interrupt;
// and forcing a loan into repayment with the state saved for a later restore.
#pragma once

#include <cstdint>
#include <string>

#include "deal/items/student_loan.h"

extern const char CMO_MSG_STL_LONGER_THAN_REMTERM[]; // "For deal %.200s loan %s NMON_TO_STATUS ..."
extern const char CMO_MSG_STL_EQUAL_PERIODS[];  // "NMON_TO_STATUS for two or more status are equal"
extern const char CMO_MSG_STL_REPAY_LAST[];     // "REPAY must be the last status"
extern const char CMO_MSG_STL_POST_IBR_ORDER[]; // "NMON_TO_STATUS POST_IBR must follow IN_IBR status"
extern const char CMO_MSG_STL_AFTER_POST_IBR[]; // "no status change allowed after POST_IBR"
extern const char CMO_MSG_STL_AFTER_IN_IBR[];   // "only POST_IBR status allowed after IN_IBR"

// Normalises the loan's status-change list. A problem is reported: not at all when `quiet`;
// else into `err` (when given), returning at once; else as a FATAL error. An entry past the
// remaining term (with `check_remterm`) is raised at SERIOUS whatever the other arguments.
void cm_check_stl_nmon_to_status(cmop deal, pool *pip, std::string *err, int quiet,
                                 int check_remterm);
// The months between `from` and `to` that statuses other than repayment take up, up to an
// IN_IBR entry.
int32_t cm_interupted_repay_pers(cmop deal, const wstl *work, int32_t from, int32_t to);
// Saves the loan's status state (restore off), moving the status list aside; or brings a saved
// state back (restore on) once.
void cm_save_stl_info(cmop deal, pool *pip, int restore);
// Puts the loan into repayment now, saving its state first (restore off), or restores the saved
// state (restore on).
void cm_set_pi_stl_status_to_repay(cmop deal, pool *pip, int restore);
