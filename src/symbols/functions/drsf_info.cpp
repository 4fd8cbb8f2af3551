// The DRSF_INFO deal function (see symbols/functions/drsf_info.h).
#include "symbols/functions/drsf_info.h"

#include <atomic>

#include "deal/errors/not_supported.h"

namespace {

// Shared by all deals and null until an install; a later install replaces it.
std::atomic<cm_drsf_info_fcn> g_answer{nullptr};

int32_t int_of(double v) { return static_cast<int32_t>(v); }

} // namespace

void cm_install_drsf_info(cm_drsf_info_fcn fcn) { g_answer.store(fcn); }

double cm_drsf_info_member(const cm_fcn_exp_call &c) {
  // Loaded once, so the null test and the call use the same pointer even if another thread
  // installs meanwhile.
  const cm_drsf_info_fcn answer = g_answer.load();
  if (!answer) {
    cm_not_supported(c.caller, "The reset forecast function", "DRSF_INFO");
    return 0.0;
  }
  // Missing arguments become 0: DRSF_INFO(1, 5) asks for kind 1, number 5, slot 0.
  const int32_t kind = c.nargs > 0 ? int_of(c.args[0]) : 0;
  const int32_t number = c.nargs > 1 ? int_of(c.args[1]) : 0;
  const int32_t slot = c.nargs > 2 ? int_of(c.args[2]) : 0;
  return answer(c.deal, c.expr, kind, number, slot);
}
