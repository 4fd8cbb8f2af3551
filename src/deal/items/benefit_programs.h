// The deal's benefit programs: rate or balance reductions that loans name with an eligibility
// fraction (student loans among them through their STL programs), defined by the deal file
// and found by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct cmo;

// Kinds and settings of a benefit program.
enum : int32_t {
  CMO_BP_RATE_REDUCTION = 0,
  CMO_BP_BALANCE_REDUCTION = 1,
};
enum : int32_t {
  CMO_BP_AMORT_NONE = 0,
  CMO_BP_AMORT_RECAST = 1,
};
enum : int32_t {
  CMO_BP_TIMING_FRONT = 0,
  CMO_BP_TIMING_BACK = 1,
};

// A benefit program; the name is the first field.
struct cmobpp {
  std::string name;
  int32_t kind = CMO_BP_RATE_REDUCTION;
  int32_t stl = 0;         // a student-loan (STL) program
  int32_t start_month = 0; // the loan month from which it applies
  int32_t amort = CMO_BP_AMORT_NONE;
  int32_t timing = CMO_BP_TIMING_FRONT;
  // What a student loan earns once it has made start_month payments: percentage points off
  // its rate, or percent of its balance (FRONT takes it off at once, BACK accumulates it),
  // times the participation fraction that the standardized variable in symbol-variable slot
  // participate_stdvar gives (-1: none, fraction 1).
  double amount = 0.0;
  int32_t participate_stdvar = -1;
};

// The deal's programs in the order they were defined; the records keep their addresses.
struct cmo_benefit_programs {
  std::vector<std::unique_ptr<cmobpp>> list;
};

extern const char CMO_MSG_BENEFIT_PROGRAM_UNKNOWN[]; // "BENEFIT_PROGRAM %s not defined"

// The deal's program of that name (exact), or NULL; with `must_exist` a name not found raises
// "BENEFIT_PROGRAM %s not defined" (NULL when that returns).
cmobpp *cm_find_cmobpp_from_name(cmo *deal, const char *name, int32_t must_exist);
