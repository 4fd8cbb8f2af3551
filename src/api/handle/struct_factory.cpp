// The public structure factory. The settings record (kind 0), the purchase replacement record
// (kind 4), the script parameter record (kind 7), the horizon-return control record (kind 15)
// and the CRF records (kinds 19 to 21) are made here yet; the other kinds name records of
// subsystems that are not built, and are refused with a message.
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/ccf/crf_records.h"
#include "api/handle/call_start.h"
#include "api/handle/settings_record.h"
#include "api/ocmo_crf.h"
#include "api/ocmo_deal.h"
#include "api/ocmo_horizon.h"
#include "api/ocmo_script.h"
#include "api/ocmo_trading.h"
#include "deal/record/deal_alloc.h"
#include "symbols/scripts/script_entry.h"
#include "util/c_boundary.h"
#include "util/text.h"

namespace {

constexpr int32_t kKindSettings = 0;
constexpr int32_t kLastKind = 30;
constexpr const char *kIncorrectParameterMsg = "OCMO_MAKE_STRUCT: Incorrect parameter ";
constexpr const char *kKindNotSupportedMsg =
    "OCMO_MAKE_STRUCT: records of this kind are not supported yet";
constexpr const char *kOutOfMemoryMsg = "out of memory";
constexpr const char *kHandleRequiredMsg =
    "OCMO_MAKE_STRUCT: Pointer to valid OCMO structure required.";

void tell(const char **msg, const char *text) {
  if (msg) *msg = text;
}

// Kind 0: the set-up named by `name` (NULL: "MINIMAL").
OCMOMISC *make_settings(const char *name, const char **msg) {
  std::string upper = name ? name : "MINIMAL";
  upcasestr(upper.data());
  const int32_t kind = cmpclist(upper.c_str(), cmo_ocmomisc_setup_list);
  if (kind < 0) return tell(msg, kIncorrectParameterMsg), nullptr;
  OCMOMISC *s = ocmo_settings_alloc();
  if (!s) return tell(msg, kOutOfMemoryMsg), nullptr;
  return ocmo_setup_ocmomiscp(s, kind);
}

int free_settings(OCMOMISC *s) {
  if (s->ocmomisc_selfp != s) return 2;
  if (s->ocmomisc_alteruse.altu_call_start_fcn)
    ocmo_invoke_call_start(s, nullptr, OCMOCALLSTART_FREE_STRUCT);
  if (OCMO *opening = s->ocmomisc_opening_ocmop) ocmo_free(&opening);
  ocmo_settings_release(s);
  return 0;
}

// Kind 4: a replacement record that proves its maker by pointing at itself.
RBC_INFO *make_rbc_info(const OCMO *handle, const char **msg) {
  if (!handle) return tell(msg, kIncorrectParameterMsg), nullptr;
  RBC_INFO *r = new RBC_INFO{};
  r->rbc_self = r;
  return r;
}

int free_rbc_info(RBC_INFO *r) {
  if (r->rbc_self != r) return 2;
  delete r;
  return 0;
}

// Kind 15: a horizon-return control record, zero-filled.
ochrc *make_hrc(const char **msg) {
  auto *r = static_cast<ochrc *>(std::calloc(1, sizeof(ochrc)));
  if (!r) tell(msg, kOutOfMemoryMsg);
  return r;
}

// Kind 7: a script parameter record with its private block.
OCMO_SCRIPT *make_script_record(const char *name, const char **msg) {
  OCMO_SCRIPT *record = cm_make_script_record(name);
  if (!record) tell(msg, kOutOfMemoryMsg);
  return record;
}

int free_script_record(void *record) {
  auto *script = static_cast<OCMO_SCRIPT *>(record);
  return cm_free_script_record(&script);
}

bool is_crf_kind(int32_t kind) {
  return kind >= OCMO_STRUCT_CRF_INFO && kind <= OCMO_STRUCT_CRF_YLDCRV;
}

size_t crf_record_size(int32_t kind) {
  if (kind == OCMO_STRUCT_CRF_INFO) return sizeof(CRF_INFO);
  return kind == OCMO_STRUCT_CRF_INDEX ? sizeof(CRF_INDEX) : sizeof(CRF_YLDCRV);
}

// Kinds 19 to 21: a zero-filled CRF record through the allocation context of the handle's deal,
// which the record's texts and vectors come from too.
void *make_crf_record(OCMO *handle, int32_t kind, const char **msg) {
  if (!handle || !handle->ocmo_cmop) return tell(msg, kHandleRequiredMsg), nullptr;
  void *r = cmo_alloc_vector<char>(handle->ocmo_cmop, static_cast<int64_t>(crf_record_size(kind)));
  if (!r) tell(msg, kOutOfMemoryMsg);
  return r;
}

// Released through the deal they were made with: without a handle the record is refused (2),
// since freeing it outside that deal's allocation context could hand it to the wrong allocator.
int free_crf_record(OCMO *handle, int32_t kind, void *record) {
  if (!handle || !handle->ocmo_cmop) return 2;
  cmop deal = handle->ocmo_cmop;
  if (kind == OCMO_STRUCT_CRF_INFO) {
    auto *info = static_cast<CRF_INFO *>(record);
    cm_free_crf_info(deal, &info, 1);
  } else if (kind == OCMO_STRUCT_CRF_INDEX) {
    auto *first = static_cast<CRF_INDEX *>(record);
    cmo_free_crf_index_list(deal, &first);
  } else {
    auto *first = static_cast<CRF_YLDCRV *>(record);
    cmo_free_crf_yldcrv_list(deal, &first);
  }
  return 0;
}

} // namespace

extern "C" OCMO_API void *ocmo_make_struct(OCMO *handle, int32_t kind, const void *arg,
                                           const char **msg) {
  return ocmo_c_boundary(static_cast<void *>(nullptr), [&]() -> void * {
    tell(msg, nullptr);
    if (kind < 0 || kind > kLastKind) return tell(msg, kIncorrectParameterMsg), nullptr;
    if (kind == OCMO_STRUCT_RBC_INFO) return make_rbc_info(handle, msg);
    if (kind == OCMO_STRUCT_HRC) return make_hrc(msg);
    if (kind == OCMO_STRUCT_SCRIPT) return make_script_record(static_cast<const char *>(arg), msg);
    if (is_crf_kind(kind)) return make_crf_record(handle, kind, msg);
    if (kind != kKindSettings) return tell(msg, kKindNotSupportedMsg), nullptr;
    return make_settings(static_cast<const char *>(arg), msg);
  });
}

extern "C" OCMO_API int ocmo_free_struct(OCMO *handle, int32_t kind, void **recordp) {
  return ocmo_c_boundary(1, [&]() -> int {
    if (!recordp || !*recordp) return 0;
    if (kind < 0 || kind > kLastKind) return 1;
    int result = 1;
    if (kind == OCMO_STRUCT_RBC_INFO) result = free_rbc_info(static_cast<RBC_INFO *>(*recordp));
    else if (kind == OCMO_STRUCT_HRC) std::free(*recordp), result = 0;
    else if (kind == OCMO_STRUCT_SCRIPT) result = free_script_record(*recordp);
    else if (is_crf_kind(kind)) result = free_crf_record(handle, kind, *recordp);
    else if (kind == kKindSettings) result = free_settings(static_cast<OCMOMISC *>(*recordp));
    if (result == 0) *recordp = nullptr;
    return result;
  });
}
