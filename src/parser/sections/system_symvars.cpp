// The system variables of the parse set-up (see parser/sections/system_symvars.h).
#include "parser/sections/system_symvars.h"

#include <cstdio>
#include <initializer_list>

#include "deal/input/own_record.h"
#include "parser/sections/symvar_names.h"
#include "parser/sections/system_varnames.h"

namespace {

// The suffix of the remittance-data form of a make-update run.
constexpr char kRemitData[] = "_REMITDATA";

// Reads the names on a record of their own, put back on every way out, an error included.
class own_record {
public:
  explicit own_record(cmop deal) : deal_(deal), record_(deal) {}

  // Defines the variable named by the entry and the suffix.
  void define(int32_t code, const char *suffix = "") {
    char text[64];
    std::snprintf(text, sizeof text, "%s%s", define_system_varnames_list[code], suffix);
    record_.set(text);
    cm_pars_varname2(deal_, 1, CMO_VARNAME_DEFINE_PLAIN, 1, 0, 0);
  }

private:
  cmop deal_;
  cm_own_record record_;
};

} // namespace

void cm_define_system_symvar(cmop deal) {
  own_record record(deal);
  if (!deal->parent) {
    const auto make_cdu = {CMO_SYSVAR_MAKECDU, CMO_SYSVAR_MAKECDU_OLD, CMO_SYSVAR_MKABS_NPREP};
    switch (deal->closing_sched_case) {
    case 1:
      for (int32_t code : make_cdu) record.define(code);
      break;
    case 2:
      record.define(CMO_SYSVAR_MCDUAGG);
      for (int32_t code : make_cdu) record.define(code);
      break;
    case 3:
      record.define(CMO_SYSVAR_MKABS_NPREP);
      break;
    case 5:
      record.define(CMO_SYSVAR_MAKECDU, kRemitData);
      for (int32_t code : make_cdu) record.define(code);
      break;
    default:
      break;
    }
  }
  if (deal->cdi_user_fcn) record.define(CMO_SYSVAR_CDI_UFCN);
}
