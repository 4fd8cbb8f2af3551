// Look-up of the deal's benefit programs by name.
#include "deal/items/benefit_programs.h"

#include "deal/errors/graded_errors.h"
#include "deal/record/deal.h"

// Finds a program by walking the deal's list in definition order and comparing names exactly, so
// of two programs with one name the first is returned.
const char CMO_MSG_BENEFIT_PROGRAM_UNKNOWN[] = "BENEFIT_PROGRAM %s not defined";

cmobpp *cm_find_cmobpp_from_name(cmop deal, const char *name, int32_t must_exist) {
  for (const std::unique_ptr<cmobpp> &p : deal->benefit_programs.list)
    if (p->name == name) return p.get();
  if (must_exist) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BENEFIT_PROGRAM_UNKNOWN, name);
  return nullptr;
}
