// The frame of the additional-info request: error shell, reset of the results, outsourced-handle
// gate, dispatch by request code and the unknown-code exit.
#include "api/addlinfo/addl_info.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/record_slots.h"
#include "api/foundation/entry_shell.h"
#include "deal/errors/error_frame.h"
#include "deal/threads/thread_access.h"

namespace {

constexpr const char *kUnknownTypeFmt = "Unknown OCMOADDLINFO type - %d";
constexpr const char *kNotSupportedFmt = "OCMOADDLINFO type %d is not supported yet";

// The only codes an outsourced handle serves.
bool outsourced_serves(int32_t type) { return type == 29 || type == 30; }

const cm_addlinfo_slots &slots_of(cmop deal) {
  const cm_addlinfo_slots *own = deal->retval_buffs.handlers;
  return own ? *own : cm_addlinfo_builtin_slots();
}

int dispatch(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type, int32_t no) {
  const int32_t family = cm_addlinfo_family_of(type);
  if (family < 0) return cm_addlinfo_fail(deal, info, kUnknownTypeFmt, type);
  const cm_addlinfo_handler handler = slots_of(deal).family[family];
  if (!handler) return cm_addlinfo_fail(deal, info, kNotSupportedFmt, type);
  return handler(ocmop, deal, info, type, no);
}

// The work of one request inside the frame: reset, gate, dispatch. An exception that is no
// error's jump (out of memory in a standard container) is raised as an error of the deal, which
// lands in the frame; should that error be taken by a trap, its text is kept in `escaped`.
int answer(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type, int32_t no,
           std::string &escaped) {
  try {
    addlinfo_reset_retvals(ocmop, info, nullptr);
    if (ocmop->ocmo_outsrc && !outsourced_serves(type)) return 1;
    return dispatch(ocmop, deal, info, type, no);
  } catch (...) {
    if (ocmo_c_boundary_passes()) throw;
    escaped = ocmo_current_exception_text();
    ocmo_entry_raise_escaped(deal);
    return 1;
  }
}

} // namespace

OCMO_ADDL_INFO *cm_addlinfo_record_of(OCMO *ocmop) {
  if (!ocmop->ocmo_addl_infop)
    ocmop->ocmo_addl_infop = static_cast<OCMO_ADDL_INFO *>(std::calloc(1, sizeof(OCMO_ADDL_INFO)));
  return ocmop->ocmo_addl_infop;
}

void cm_free_addl_info_record(OCMO *ocmop) {
  std::free(ocmop->ocmo_addl_infop);
  ocmop->ocmo_addl_infop = nullptr;
}

int cm_get_addl_info(OCMO *ocmop, cmop deal, int32_t type, int32_t no) {
  OCMO_ADDL_INFO *info = cm_addlinfo_record_of(ocmop);
  if (!info) return 1;
  int result = 1;
  std::string escaped;
  const int value = cm_run_in_frame(cm_thread_get_cmoerrp(deal), [&] {
    result = answer(ocmop, deal, info, type, no, escaped);
  });
  if (value != 0) return cm_addlinfo_fail_text(deal, info, cm_thread_get_cmoerrp(deal)->msgbuf);
  if (!escaped.empty()) return cm_addlinfo_fail_text(deal, info, escaped.c_str());
  return result;
}

void addlinfo_reset_retvals(OCMO *ocmop, OCMO_ADDL_INFO *info, cmop receiving) {
  cmop deal = ocmop->ocmo_cmop;
  info->retval_int = OCMOADDLINFO_RETVAL_INT_NA;
  info->retval_long = OCMOADDLINFO_RETVAL_LONG_NA;
  info->retval_dbl = OCMOADDLINFO_RETVAL_DBL_NA;
  info->retval_msg = nullptr;
  for (int32_t s = 0; s < CMO_RETVAL_NSLOTS; ++s) {
    const auto slot = static_cast<cmo_retval_slot>(s);
    cmo_retval_buff &own = deal->retval_buffs.slots[s];
    if (own.handed_out && cm_record_slot(info, slot) != own.handed_out)
      cm_retval_forget(deal, slot);
    if (receiving) {
      cmo_retval_buff &r = receiving->retval_buffs.slots[s];
      r.handed_out = own.handed_out;
      r.handed_out_owner = own.handed_out ? cm_retval_owner(deal, slot) : nullptr;
    }
    cm_set_record_slot(info, slot, nullptr);
    own.handed_out = nullptr;
    own.handed_out_owner = nullptr;
  }
}

int input_must_be_zero(const OCMO_ADDL_INFO *info, int32_t mask) {
  // -0.0 == 0.0 holds and NaN != 0.0 holds, as the rule wants.
  const bool nonzero[] = {info->inpval_int != 0,  info->inpval_ptr != nullptr,
                          info->inpval_str != nullptr, info->inpval_date != 0,
                          info->inpval_dbl != 0.0, info->inpval_pip != nullptr};
  for (int i = 0; i < 6; ++i)
    if ((mask & (1 << i)) && nonzero[i]) return i + 1;
  return 0;
}

const char *cm_inpval_name(int index) {
  static const char *const kNames[] = {"int", "ptr", "str", "date", "dbl", "pip"};
  return index >= 1 && index <= 6 ? kNames[index - 1] : "";
}
