// DEFINE BUSINESS_CENTER: a business centre that a deal file builds from component centres,
//   DEFINE BUSINESS_CENTER name = centre & centre [& centre ...]
// whose holidays are the union of its components' holidays. The centre joins the environment's
// table of centres (parser/reference/holiday_calendars.h) like a standard centre.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"
#include "util/business_days.h"

// Message texts.
extern const char CMO_MSG_BDC_TOO_MANY_COMPONENTS[]; // "too many component BUSINESS_CENTERs"
extern const char CMO_MSG_BDC_COMPONENT_NAME[]; // "BUSINESS_CENTER component name ..."
extern const char CMO_MSG_BDC_DUPLICATED[];     // "Duplicated definition for BUSINESS_CENTER %s"
extern const char CMO_MSG_BDC_STANDARD[];       // "Can't define BUSINESS_CENTER %s - ..."
extern const char CMO_MSG_BDC_RECURSIVE[];      // "recursive definition of BUSINESS CENTER ..."

// Components a defined centre holds at most.
constexpr int32_t CMO_MAX_BDC_COMPONENTS = 20;

// The DEFINE kind (cursor after BUSINESS_CENTER). Every component is set up with its holiday
// file when it is new. In an update file older than the latest (while older update files are
// replayed) the record is passed over unless the update files are opened in mode 1.
void cm_pars_define_bd_center(cmop deal);

// Defines the centre in the environment (NULL: the calling thread's) from its components: a
// centre defined before must be given the same members (in any order); a standard centre (one
// with a holiday file) is refused at SERIOUS and keeps its own holidays when the check is
// skipped; a centre that would reach itself through its components is refused.
void cm_define_bd_center_TS(cmoenv *env, cmop deal, const char *name,
                            const std::vector<bdcalendar *> &components);

// True when every member of each list is in the other (order and repetition do not matter).
bool cm_match_bdcenter_v_comp(const std::vector<bdcalendar *> &a,
                              const std::vector<bdcalendar *> &b);

// Fills the holidays of a defined centre from its components: their day masks OR-ed, their
// holidays merged ascending, each date once, closed by 99999999.
void merge_bdcenter_lists(bdcalendar *calendar);

// True unless the centre is among the centres its components reach (depth first).
bool cm_qa_defined_bd_center(const bdcalendar *calendar);
