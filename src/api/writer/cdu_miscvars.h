// The MISCVARS section of an update file: the deal's account balances (of the deal, of its
// groups, the student-loan accounts), the values of its DEFINE variables, carried class
// shortfalls, tranche price/yield bases, schedule triggers and shortfalls and initial index
// triggers, written from one misc-variables record in the forms the MISCVARS, Schedule and
// INITIAL INDEX readers take back.
#pragma once

#include <cstdint>
#include <string>

#include "api/ocmo_write_cdu.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_WCDUMISC_MAX_CLASS[]; // "WCDUMISC_MAX_CLASS_VECTSIZE limit exceeded"
extern const char CMO_MSG_WCDUMISC_MAX_SCHED[]; // a schedule count outside its arrays

// What the section is written for: the deal, the handle that names its indexes, the deal
// category that picks the leading character, the update date (yyyymmdd) and the group count.
struct cm_wcdu_misc_env {
  cmop deal = nullptr;
  OCMO *handle = nullptr;
  int32_t category = 0;
  int32_t update_date = 0;
  int32_t ngroups = 0;
  bool forecast = false; // a forecasted update file: variables of value 0 are left out
};

// The section's text. Sets the record's interest-written and total-written flags; while a
// forecast is written, empties the names of the variables whose value is 0. A class or schedule
// count beyond its array raises its message and gives an empty text.
std::string cm_wcdu_miscvars_text(const cm_wcdu_misc_env &env, OCMO_WCDUMISC &m);
