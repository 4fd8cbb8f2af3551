// The deal's excess capacity (see parser/sections/excess_capacity.h).
#include "parser/sections/excess_capacity.h"

#include <cstring>

#include "clock/deal_clock.h"
#include "deal/items/definevar.h"
#include "deal/items/standardized_vars.h"
#include "deal/record/deal.h"
#include "parser/front/expr_eval.h"

namespace {

constexpr const char *kOrigName = "ORIG_EXCESS_CAPACITY";
constexpr const char *kCurrentName = "EXCESS_CAPACITY";
// The value of a deal without the variable.
constexpr double kNotFound = -999.0;

bool named(const definevar *r, const char *name) {
  return r->std_type_name && std::strcmp(r->std_type_name, name) == 0;
}

// A GROUP_INFO variable is an excess capacity only under the type name of the mode: a deal's
// other GROUP_INFO variables say nothing about it.
const definevar *find(cmo *deal, int32_t mode) {
  for (const definevar *r = deal->cmo_standardvars; r; r = r->next_std) {
    if (mode == CMO_EXCESS_CAPACITY_ORIG) {
      if (r->std_type == CMO_STD_ORIG_EXCESS_CAPACITY ||
          (r->std_type == CMO_STD_GROUP_INFO && named(r, kOrigName)))
        return r;
    } else if ((r->std_type == CMO_STD_INFO || r->std_type == CMO_STD_GROUP_INFO) &&
               named(r, kCurrentName)) {
      return r;
    }
  }
  return nullptr;
}

} // namespace

double cm_get_excess_capacity(cmo *deal, int32_t mode) {
  double value = kNotFound;
  if (const definevar *r = find(deal, mode)) {
    const int32_t collatper = deal->clock.collatper;
    if (r->formula && (collatper == 0 || cm_is_payrule_per(deal, deal->curper, nullptr)))
      value = cm_eval_expr(deal, r->formula);
    else
      value = r->std_value;
  }
  return value == kNotFound ? 0.0 : value;
}
