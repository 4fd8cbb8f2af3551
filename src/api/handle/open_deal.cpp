// Opening a deal. Every failure returns NULL with its reason in the caller's settings record;
// the open never calls the caller's error function and never ends the process for an error of
// the deal.
#include "api/handle/open_deal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/addlinfo/addl_info.h"
#include "api/handle/call_start.h"
#include "collateral/run/run_setup.h"
#include "api/handle/credit_support_open.h"
#include "api/handle/engine_install.h"
#include "api/handle/free_handle.h"
#include "api/handle/handle_defaults.h"
#include "api/handle/handle_rating_agencies.h"
#include "api/handle/optredeem_summary.h"
#include "api/handle/rump_handles.h"
#include "api/handle/settings_record.h"
#include "api/handle/tranche_info.h"
#include "api/instruct/instruct_install.h"
#include "api/recorder/call_recorder.h"
#include "api/support/handle_index_info.h"
#include "api/ocmo_deal.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/not_supported.h"
#include "deal/errors/parse_errors.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/threads/thread_access.h"
#include "parser/driver/deal_drive.h"
#include "util/c_boundary.h"
#include "util/calendar.h"

namespace {

constexpr const char *kBadSettleFmt =
    "OCMO_DEAL: invalid settlement date format (%ld).  Must be YYYYMMDD";
constexpr const char *kOutOfMemoryMsg = "out of memory";
constexpr const char *kOutsourcedMsg = "Outsourced open cm_handle_outsrc is not supported yet";
constexpr const char *kRecordingFailFmt =
    "OCMO_DEAL: unable to open/write to ISR file ocmomisc_isr_fn = %s";
constexpr const char *kParsingErrorKeyword = "PARSING ERROR";
constexpr size_t kMsgSize = 128;

std::atomic<const cm_drive_slots *> g_open_slots{nullptr};

bool pricing_mode(int32_t mode) {
  return mode == OCMODEAL_NEW || mode == OCMODEAL_SEASONED_SCHED;
}

// What an open works with: the caller's record (may be NULL) and the record the check gave
// (the caller's, or a fresh one of the library's that lives only for the open).
struct open_settings {
  OCMOMISC *caller;
  OCMOMISC *used;
  std::string recording_failure; // why the recording could not be started
  ~open_settings() {
    if (used && used != caller) ocmo_settings_release(used);
  }
};

void report(OCMOMISC *caller, const char *msg) {
  if (!caller) return;
  ocmo_settings_report(caller, msg, 0);
  caller->ocmomisc_opening_ocmop = nullptr;
}

// A copy of a text that is left out when memory runs short, rather than standing in the
// shared out-of-memory message for it.
char *copy_or_null(const char *text) {
  char *copy = try_cpymalloc(text);
  return copy == ORVEX_OUT_OF_MEMORY_MSG ? nullptr : copy;
}

// The deal's parse-error information into the caller's error area.
void cmoi_parserr_info(cmop deal, OCMOMISC *caller) {
  ocmo_settings_clear_error_area(caller);
  caller->ocmomisc_err_recno = deal->lineno;
  caller->ocmomisc_err_col = deal->saved_column;
  caller->ocmomisc_err_kind = deal->cmo_pars_errkind;
  caller->ocmomisc_err_msg1 = try_cpymalloc(deal->cmo_pars_errmsg1 ? deal->cmo_pars_errmsg1 : "");
  caller->ocmomisc_err_msg2 = try_cpymalloc(deal->cmo_pars_errmsg2 ? deal->cmo_pars_errmsg2 : "");
  caller->ocmomisc_err_msg3 = try_cpymalloc(deal->cmo_pars_errmsg3 ? deal->cmo_pars_errmsg3 : "");
  if (deal->cmo_pars_errrecord)
    caller->ocmomisc_err_record = copy_or_null(deal->cmo_pars_errrecord);
  // The input file only while one was being read: after the parse the name still stands, but
  // an error then is not at a line of it.
  if (deal->cur_filename && deal->cur_filename[0] != '\0' && deal->parse_status != CMO_PARSED)
    caller->ocmomisc_err_filename = copy_or_null(deal->cur_filename);
  caller->ocmomisc_err_textsp = caller;
  caller->ocmomisc_deal_settle_date = deal->bond_settle_date;
  caller->ocmomisc_tranche_fdate = 0;
}

// The handle and the internal deal, linked; NULL when either cannot be made.
OCMO *make_handle(OCMOMISC *caller, int32_t mode) {
  auto *h = static_cast<OCMO *>(std::calloc(1, sizeof(OCMO)));
  if (!h) return nullptr;
  h->ocmo_magic = OCMO_HANDLE_MAGIC;
  h->ocmo_ocmomiscp = caller;
  h->ocmo_open_mode = mode;
  if (caller) caller->ocmomisc_opening_ocmop = h;
  cmop deal = cmo_allocate_cmop();
  if (!deal) return std::free(h), nullptr;
  h->ocmo_cmop = deal;
  h->ocmo_deal_wordp = deal;
  h->ocmo_topmost_ocmop = h;
  const cm_drive_slots *slots = g_open_slots.load();
  deal->drive_slots = slots ? slots : &cm_instruct_drive_slots();
  h->ocmo_index_fcastp = cmo_alloc_record<OCMO_INDEX_FCAST>(deal);
  cm_init_cfassum_ratemodp(deal, &h->ocmo_cfassum.cfa_ratemod);
  return h;
}

// Starts the recording of a recorded deal and writes the open's settings, vectors and CALL
// record; false, with the reason kept, when the file cannot be opened or written.
bool record_open_call(OCMO *h, open_settings &s, const char *dirs, const char *name,
                      int32_t mode, long settle, int32_t ngross, int32_t nrem, double *vgross,
                      int32_t *vrem) {
  if (isr_start_recording(s.used, h) != 0) {
    std::vector<char> msg(h->ocmo_cmop->isr_filename.size() + kMsgSize);
    std::snprintf(msg.data(), msg.size(), kRecordingFailFmt, h->ocmo_cmop->isr_filename.c_str());
    s.recording_failure = msg.data();
    return false;
  }
  isr_record_step_settings(h, ISR_CALL_DEAL, ISR_DEST_SET, nullptr);
  isr_record_vect(h, ISR_DEST_SET_VECT, nullptr, ISR_CALL_DEAL, 8, ISR_VECT_DBL, vgross, nullptr,
                  nullptr, ngross, nullptr);
  isr_record_vect(h, ISR_DEST_SET_VECT, nullptr, ISR_CALL_DEAL, 9, ISR_VECT_INT, nullptr, vrem,
                  nullptr, nrem, nullptr);
  isr_record_call(h, ISR_CALL_DEAL, static_cast<void *>(s.caller), dirs ? dirs : " ", name,
                  mode, settle, ngross, nrem, static_cast<void *>(vgross),
                  static_cast<void *>(vrem));
  return true;
}

// Closes the recording of an open that failed: the reason the caller reads, then the end of
// the open's call.
void record_open_failure(OCMO *h, cmoerrp e, OCMOMISC *caller) {
  if (!isr_recording_active(h)) return;
  const std::string reason =
      caller && caller->ocmomisc_err_msg1 ? caller->ocmomisc_err_msg1 : e->msgbuf;
  cm_run_in_frame(e, [&] {
    isr_record_one_line(h, ISR_KIND_NONE, kParsingErrorKeyword, reason.c_str());
    isr_record_end_call(h, ISR_CALL_DEAL);
  });
}

void open_dummy(OCMO *h, cmop deal, const char *name) {
  cmo_imalloc_vects(deal);
  ocmo_setup_ocmo_defaults(h, deal);
  h->ocmo_dealname = cmo_copy_text(deal, name);
}

// The open from the deal record to the parsed deal, inside the open's error frame; false when the parse stopped early.
bool open_in_frame(OCMO *h, open_settings &s, const char *dirs, const char *name,
                   int32_t mode, long settle, int32_t ngross, int32_t nrem, double *vgross,
                   int32_t *vrem) {
  cmop deal = h->ocmo_cmop;
  cm_setup_cmop(h, s.used, ngross, nrem, vgross, vrem, dirs, name, mode,
                static_cast<int32_t>(settle));
  if (isr_recording_active(h) &&
      !record_open_call(h, s, dirs, name, mode, settle, ngross, nrem, vgross, vrem))
    return false;
  deal->clock.hist_services = &ocmo_open_history_services;
  deal->remove_child_handle = &cmoi_remove_rump_ocmop;
  deal->run.ocmo_cfassump = &h->ocmo_cfassum; // the assumptions the caller sets for the next run
  if (name == ocmo_dummy_dealname()) return open_dummy(h, deal, name), true;
  if (cm_deal_drive(deal) != 0) return false;
  OCMOMISC_ALTERUSE *use = s.caller ? &s.caller->ocmomisc_alteruse : nullptr;
  if (use && use->altu_use_mbspool_cache) use->altu_mbspool_cache = deal->altu->altu_mbspool_cache;
  ocmo_deal_fill_ocmop(h, deal);
  cmoi_make_tree_rump_ocmops(deal);
  int32_t index = 0;
  for (OCMO *p = h; p; p = p->ocmo_next_ocmop) p->ocmo_handle_index = index++;
  if (s.caller)
    h->ocmo_cfassum.cfa_include_prepaypenalty =
        s.caller->ocmomisc_altercollat.altc_include_prepaypenalty;
  h->ocmo_prefund_loan_payint = 1;
  h->ocmo_cfassum.cfa_loss_servicer_advance_p_frac = 1.0;
  h->ocmo_cfassum.cfa_loss_servicer_advance_i_frac = 1.0;
  if (!deal->parent) ocmo_open_credit_support(deal);
  if (use && use->altu_mbspool_cache && !use->altu_use_mbspool_cache)
    cm_not_supported(deal, "Agency pool-data cache", "altu_mbspool_cache");
  return true;
}

// The error path: the failure becomes the deal's parse-error report, which goes to the caller.
void report_failure(OCMO *h, int value, OCMOMISC *caller) {
  cmop deal = h->ocmo_cmop;
  if (value != CMO_JUMP_PARSE && value != 0)
    pars_errdie_msg(deal, nullptr, cm_thread_get_cmoerrp(deal)->msgbuf, "", "");
  if (caller) {
    cmoi_parserr_info(deal, caller);
    caller->ocmomisc_opening_ocmop = nullptr;
  }
}

OCMO *open_deal(OCMOMISC *caller, const char *dirs, const char *name, int32_t mode, long settle,
                int32_t ngross, int32_t nrem, double *vgross, int32_t *vrem) {
  char msg[kMsgSize];
  if (!pricing_mode(mode) && !valid_yyyymmdd_format(static_cast<int32_t>(settle))) {
    std::snprintf(msg, sizeof msg, kBadSettleFmt, settle);
    return report(caller, msg), nullptr;
  }
  open_settings s{caller, ocmo_check_ocmomiscp(caller), {}};
  if (!s.used) return nullptr;
  if (std::getenv("ORVEXSTRUCTHOME") && s.used->ocmomisc_outsrcp)
    return report(caller, kOutsourcedMsg), nullptr;
  ocmo_invoke_call_start(s.used, nullptr, OCMOCALLSTART_DEAL);
  OCMO *h = make_handle(caller, mode);
  if (!h) return report(caller, kOutOfMemoryMsg), nullptr;
  cmoerrp e = cm_thread_get_cmoerrp(h->ocmo_cmop);
  e->error_set = CMO_ERROR_NONE;
  bool parsed = false;
  const int value = cm_run_in_frame(e, [&] {
    try {
      parsed = open_in_frame(h, s, dirs, name, mode, settle, ngross, nrem, vgross, vrem);
      if (parsed && isr_recording_active(h)) isr_record_end_call(h, ISR_CALL_DEAL);
    } catch (...) {
      if (ocmo_c_boundary_passes()) throw;
      cm_set_error(h->ocmo_cmop, ocmo_current_exception_text());
      cm_errdie_leave(h->ocmo_cmop, CMO_JUMP_RUNTIME);
    }
  });
  if (value == 0 && parsed) {
    // A fresh settings record lives only for the open: the deal goes back to the caller's.
    h->ocmo_cmop->ocmomiscp = caller;
    if (caller) caller->ocmomisc_opening_ocmop = nullptr;
    return h;
  }
  if (!s.recording_failure.empty()) {
    h->ocmo_cmop->isr_filename.clear();
    ocmo_deal_free_ocmop(h);
    return report(caller, s.recording_failure.c_str()), nullptr;
  }
  report_failure(h, value, caller);
  record_open_failure(h, e, caller);
  isr_drop_recording(h);
  h->ocmo_cmop->isr_filename.clear(); // the teardown must not reopen the closed file
  ocmo_deal_free_ocmop(h);
  return nullptr;
}

} // namespace

void ocmo_set_open_drive_slots(const cm_drive_slots *slots) { g_open_slots = slots; }

void ocmo_deal_fill_ocmop(OCMO *h, cmop deal) {
  cmo_release(deal, h->ocmo_dealname);
  h->ocmo_dealname = cmo_copy_text(deal, deal->deal_name.c_str());
  h->ocmo_info_only = deal->info_only;
  h->ocmo_ncfper = cmo_setup_collat_cf(deal, 0);
  // The pool list callers pick pools from, and hand back to ocmo_replace_collat_list.
  h->ocmo_poolsp = deal->run.pools;
  h->ocmo_wavg_poolsp = deal->clus.cmo_wavg_pip;
  ocmo_fill_tranche_info(h, deal);
  cmo_fill_ocmo_vindex_info(h);
  cmoi_optredeem_params(h, deal);
  // The request record, so that a caller may fill its inputs before the first request.
  cm_addlinfo_record_of(h);
  h->ocmo_deal_month = static_cast<int32_t>((h->ocmo_deal_date / 100) % 100);
  cmo_set_rating_agencies(h, deal);
  ocmo_setup_ocmo_defaults(h, deal);
}

extern "C" OCMO_API OCMO *ocmo_deal(OCMOMISC *settings, const char *dirs, const char *dealname,
                                    int32_t open_mode, long settle_date, int32_t ngrossrates,
                                    int32_t nremterms, double *vgrossrates, int32_t *vremterms) {
  return ocmo_c_boundary(static_cast<OCMO *>(nullptr), [&] {
    cm_install_engine_services();
    return open_deal(settings, dirs, dealname, open_mode, settle_date, ngrossrates, nremterms,
                     vgrossrates, vremterms);
  });
}

extern "C" OCMO_API OCMO *ocmo_parse(const char *dirs, const char *dealname, int32_t open_mode,
                                     int32_t ngrossrates, int32_t nremterms, double *vgrossrates,
                                     int32_t *vremterms) {
  return ocmo_deal(nullptr, dirs, dealname, open_mode, 0, ngrossrates, nremterms, vgrossrates,
                   vremterms);
}
