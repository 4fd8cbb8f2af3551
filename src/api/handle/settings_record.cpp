// The settings record: set-up ("MINIMAL", "TYPICAL"), the check every open runs first, and its
// error area. No deal exists while these run, so refusals are written into the record itself and
// every copy is a plain C-heap allocation.
#include "api/handle/settings_record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/ocmo_deal.h"
#include "deal/errors/parse_errors.h"
#include "util/alloc.h"

const char *const cmo_ocmomisc_setup_list[] = {"", "MINIMAL", "TYPICAL", nullptr};

namespace {

constexpr const char *kCopiedMsg =
    "OCMOMISC structure has been a)copied after setup by Orvex utility or b)was not setup by "
    "Orvex utility and was not zeroed out initially. ";
constexpr const char *kNewFieldsMsg =
    "You must setup OCMOMISC structure by Orvex utility to use new fields in OCMOMISC "
    "structure(alto_explode_contribution_min, altu_accept_partial_cdu or "
    "altu_limit_hist_lookback)";
constexpr const char *kOverridePathsSetupMsg =
    "You must setup OCMOMISC structure by Orvex utility to use (altu_override_cdu_paths) in "
    "OCMOMISC structure";
constexpr const char *kMpiSetupMsg =
    "OCMOMISC structure must be set up by Orvex utility in order to use MPI";
constexpr const char *kPrepayPenaltyFmt =
    "Invalid value %d of ocmomisc_altercollat.altc_include_prepaypenalty ";
constexpr const char *kMpiTaxMsg =
    "MPI incompatible with parsing tax collateral.  Please disable MPI if you want to run tax.";
constexpr const char *kOverridePathFmt =
    "Invalid ocmomisc_alteruse.altu_override_cdu_paths[%d]: must start with \"A=\" or \"R=\"";

// Bits of altc_include_prepaypenalty that a caller may set.
constexpr int32_t kPrepayPenaltyBits = 0x3bf;
// A refusal message with one number stays well inside this.
constexpr size_t kMsgSize = 256;

constexpr int32_t kErrKindRefused = 5;
constexpr int32_t kMpiParallelMode = 1;

bool set_up_by_library(const OCMOMISC *s) {
  return s->ocmomisc_selfp != nullptr || s->ocmomisc_setup_kind != 0;
}

// A record the library never set up may not use fields added later.
const char *never_set_up_refusal(const OCMOMISC *s) {
  if (s->ocmomisc_alteropt.alto_explode_contribution_min != 0.0 ||
      s->ocmomisc_alteruse.altu_accept_partial_cdu || s->ocmomisc_alteruse.altu_limit_hist_lookback)
    return kNewFieldsMsg;
  if (s->ocmomisc_alteruse.altu_override_cdu_paths) return kOverridePathsSetupMsg;
  if (s->ocmomisc_alteruse.altu_parallel_mode == kMpiParallelMode) return kMpiSetupMsg;
  return nullptr;
}

bool override_path_ok(const char *path) {
  return path[0] && std::strchr("AR", path[0]) && path[1] == '=';
}

// The first refusal of the record, formatted into `msg`; false when the record passes.
bool refusal(const OCMOMISC *s, char (&msg)[kMsgSize]) {
  const char *fixed = nullptr;
  if (s->ocmomisc_selfp && s->ocmomisc_selfp != s) fixed = kCopiedMsg;
  else if (!set_up_by_library(s)) fixed = never_set_up_refusal(s);
  if (fixed) return std::snprintf(msg, sizeof msg, "%s", fixed), true;

  const int32_t penalty = s->ocmomisc_altercollat.altc_include_prepaypenalty;
  if (penalty < 0 || (penalty & ~kPrepayPenaltyBits))
    return std::snprintf(msg, sizeof msg, kPrepayPenaltyFmt, penalty), true;
  const int32_t tax = s->ocmomisc_seek_cdi_collat_assumption;
  if (s->ocmomisc_alteruse.altu_parallel_mode == kMpiParallelMode && (tax == 2 || tax == 3))
    return std::snprintf(msg, sizeof msg, "%s", kMpiTaxMsg), true;
  if (char **paths = s->ocmomisc_alteruse.altu_override_cdu_paths)
    for (int32_t i = 0; paths[i]; ++i)
      if (!override_path_ok(paths[i]))
        return std::snprintf(msg, sizeof msg, kOverridePathFmt, i), true;
  return false;
}

} // namespace

void ocmo_settings_clear_error_area(OCMOMISC *s) {
  // The texts are released only where the library wrote them into this very record: in a record
  // copied byte for byte they are the original's, and releasing them would free them twice.
  const bool own_texts = s->ocmomisc_err_textsp == s;
  for (char **slot : {&s->ocmomisc_err_msg1, &s->ocmomisc_err_msg2, &s->ocmomisc_err_msg3,
                      &s->ocmomisc_err_report, &s->ocmomisc_err_record,
                      &s->ocmomisc_err_filename}) {
    if (own_texts) orvexsys_errmsg_free(slot, nullptr);
    *slot = nullptr;
  }
  s->ocmomisc_err_textsp = nullptr;
  s->ocmomisc_err_kind = 0;
  s->ocmomisc_err_recno = 0;
  s->ocmomisc_err_col = 0;
}

void ocmo_settings_report(OCMOMISC *s, const char *msg, int32_t kind) {
  ocmo_settings_clear_error_area(s);
  s->ocmomisc_err_msg1 = try_cpymalloc(msg);
  s->ocmomisc_err_msg2 = try_cpymalloc("");
  s->ocmomisc_err_msg3 = try_cpymalloc("");
  s->ocmomisc_err_kind = kind;
  s->ocmomisc_err_textsp = s;
}

OCMOMISC *ocmo_settings_alloc() {
  auto *s = static_cast<OCMOMISC *>(std::calloc(1, sizeof(OCMOMISC)));
  if (s) s->ocmomisc_selfp = s;
  return s;
}

void ocmo_settings_release(OCMOMISC *&slot) {
  if (!slot) return;
  ocmo_settings_clear_error_area(slot);
  std::free(slot);
  slot = nullptr;
}

extern "C" OCMO_API OCMOMISC *ocmo_setup_ocmomiscp(OCMOMISC *s, int32_t kind) {
  if (!s) {
    if (kind < OCMOMISC_SETUP_NONE || kind > OCMOMISC_SETUP_TYPICAL) return nullptr;
    return static_cast<OCMOMISC *>(
        ocmo_make_struct(nullptr, 0, cmo_ocmomisc_setup_list[kind], nullptr));
  }
  const bool own = s->ocmomisc_selfp == s;
  ocmo_settings_clear_error_area(s); // texts of an earlier open's failure
  std::memset(static_cast<void *>(s), 0, sizeof *s);
  if (own) s->ocmomisc_selfp = s;
  s->ocmomisc_setup_kind = kind;
  s->ocmomisc_alteropt.alto_explode_contribution_min = 500.0;
  s->ocmomisc_alteruse.altu_limit_hist_lookback = 999;
  s->ocmomisc_altercollat.altc_use_raw_opinfo = 1;
  if (kind != OCMOMISC_SETUP_TYPICAL) return s;
  s->ocmomisc_make_collat_tranche = 1;
  s->ocmomisc_use_hist = 999;
  s->ocmomisc_hide_errmsgs = 1;
  s->ocmomisc_alteropt.alto_optimize_allpool_cfspeed = 1;
  s->ocmomisc_alteropt.alto_ignore_paiddown_collat = 1;
  s->ocmomisc_alteropt.alto_ignore_descriptive_info |= 16;
  s->ocmomisc_alteruse.altu_accept_partial_cdu = 1;
  s->ocmomisc_cluster.cluster_with_amort_sched = 1;
  s->ocmomisc_cluster.cluster_arm_reset_detail = 1;
  s->ocmomisc_cluster.cluster_pct_detail = 1;
  return s;
}

extern "C" OCMO_API OCMOMISC *ocmo_check_ocmomiscp(OCMOMISC *given) {
  if (!given) return ocmo_settings_alloc(); // all-zero settings pass every check
  char msg[kMsgSize];
  const bool refused = refusal(given, msg);
  ocmo_settings_clear_error_area(given);
  if (!refused) return given;
  ocmo_settings_report(given, msg, kErrKindRefused);
  return nullptr;
}
