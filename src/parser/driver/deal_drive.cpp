// The per-deal parse driver and its stage order.
#include "parser/driver/deal_drive.h"

#include <cstdio>
#include <string>

#include "clock/update_files.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/input/file_location.h"
#include "deal/input/input_files.h"
#include "deal/input/macros.h"
#include "deal/input/record_reader.h"
#include "parser/driver/deal_header.h"
#include "parser/driver/deal_names.h"
#include "parser/driver/dispatch.h"
#include "parser/driver/file_start.h"
#include "parser/driver/predefined_vars.h"
#include "parser/driver/rectype.h"
#include "parser/driver/update_frames.h"

const char CMO_MSG_CDI_NOT_OPENED[] = "For deal %.200s CDI file %s cannot be opened";
const char CMO_MSG_INSTRUCT_NO_TRBLK[] =
    "If using INSTRUCT_BODY_FCN you are required to provide INSTRUCT_TRBLK_FCN ";
const char CMO_MSG_INSTRUCT_NO_SCHED[] =
    "If using INSTRUCT_BODY_FCN you are required to provide INSTRUCT_SCHED_FCN ";
const char CMO_MSG_INSTRUCT_NO_COLLAT_NEW[] =
    "If using INSTRUCT_BODY_FCN you are required to provide INSTRUCT_COLLAT_FCN in DEAL_NEW mode";
const char CMO_MSG_INSTRUCT_TRBLKU_NO_COLLAT[] =
    "If using INSTRUCT_TRBLKU_FCN  you are required to provide INSTRUCT_COLLAT_FCN ";

int cm_drive_not_supported(cmop deal, const char *what, const char *name) {
  return cm_not_supported(deal, what, name);
}

void cm_drive_stage(cmop deal, int32_t stage) {
  cm_stage_handler h = cm_drive_handlers(deal).stage[stage];
  if (!h) {
    cm_drive_not_supported(deal, "Stage", cm_stage_name(stage));
    return;
  }
  h(deal);
}

namespace {

// When a step of the driver runs.
enum : uint8_t { W_ALL, W_TOP, W_CHILD, W_GENERIC, W_READ_CDI, W_CLOSE };

struct drive_step {
  int32_t stage; // CM_STAGE_*, or -1 for the driver's own steps
  uint8_t when;
};

// The driver's order. The stages that the dispatcher runs (vectors after the header records,
// end of the deal-file records, after the last record) are not in it.
const drive_step kSteps[] = {
    {CM_STAGE_THREAD_DEAL_INIT, W_ALL},
    {CM_STAGE_INIT_CMOSYMBL, W_ALL},
    {CM_STAGE_TOLERANCE_DEFAULTS, W_ALL},
    {CM_STAGE_DEFINE_SYSTEM_SYMVAR, W_ALL},
    {CM_STAGE_INIT_CURRDATA, W_TOP},
    {-1, W_READ_CDI},
    {CM_STAGE_LATEST_CDU, W_ALL},
    {CM_STAGE_CHILD_DEALS, W_ALL},
    {CM_STAGE_DEAL_TREE_POST, W_TOP},
    {CM_STAGE_REFRESH_CLASS_TREES, W_ALL},
    {CM_STAGE_VALIDATE_RULES, W_ALL},
    {CM_STAGE_VALIDATE_TAXINFO, W_ALL},
    {CM_STAGE_CHECK_POOLS, W_ALL},
    {CM_STAGE_GENERIC_INSTR_SETUP, W_GENERIC},
    {CM_STAGE_INDEX_SETUP, W_ALL},
    {CM_STAGE_PORTFOLIO_DECODE, W_ALL},
    {CM_STAGE_INFO_ONLY_CHECK, W_ALL},
    {CM_STAGE_PROCESS_COLLAT_INFO, W_ALL},
    {CM_STAGE_PROCESS_CDI_INFO, W_ALL},
    {CM_STAGE_ORIG_NOTIONAL_BALS, W_ALL},
    {CM_STAGE_EXCESS_CAPACITY, W_ALL},
    {CM_STAGE_GROUPS_TO_CLASSES, W_ALL},
    {CM_STAGE_BLOCK_START_BALANCES, W_ALL},
    {CM_STAGE_RELEASE_DATE_CHECK, W_ALL},
    {CM_STAGE_VALIDATE_CLASS_TREE, W_ALL},
    {CM_STAGE_BLOCK_XRS_GROUPNO, W_ALL},
    {CM_STAGE_GENERALIZED_EXCHANGES, W_ALL},
    {CM_STAGE_BUILD_CREDIT_MODEL, W_ALL},
    {CM_STAGE_HISTORY_CDUS, W_ALL},
    {CM_STAGE_PROCESS_DEAL_INFO, W_ALL},
    {CM_STAGE_NOWRITEDOWN_REFRESH, W_ALL},
    {CM_STAGE_VALIDATE_PORTFOLIO, W_ALL},
    {CM_STAGE_CHILD_CHECKS, W_CHILD},
    {CM_STAGE_TOP_CLEANUP, W_TOP},
    {CM_STAGE_CLOSE_CURRDATA, W_TOP},
    {CM_STAGE_PASS_THRU_REREMIC, W_TOP},
    {CM_STAGE_DEFAULT_RAMPS, W_TOP},
    {CM_STAGE_TREE_SUBLEVELS, W_TOP},
    {CM_STAGE_SIZE_VECTORS, W_ALL},
    {CM_STAGE_PAYMENT_INIT, W_ALL},
    {CM_STAGE_CREDIT_SUPPORT_AT_PARSE, W_ALL},
    {CM_STAGE_CDO_TESTS, W_ALL},
    {CM_STAGE_EVAL_CONSTANT_EOP, W_ALL},
    {CM_STAGE_POOLSCF_PARSE, W_ALL},
    {-1, W_CLOSE},
    {CM_STAGE_PPMDL_SETUP_CREDIT, W_ALL},
    {CM_STAGE_THREAD_DEAL_FINI, W_ALL},
};

// Registers the built-in #VERCOMP macro (kind 8, 3 arguments, no contents), except in the
// closing-schedule cases 6 and 7.
void register_vercomp(cmop deal) {
  if (deal->closing_sched_case == 6 || deal->closing_sched_case == 7) return;
  cmo_macro *mac = cm_get_macro_by_name(deal, "#VERCOMP", 1);
  cmo_setup_macro(deal, mac, 3, CMO_MACRO_VERCOMP, nullptr, nullptr);
}

void raise_fatal(cmop deal, const char *msg) {
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
}

// Reads the deal body that the INSTRUCT body writer makes from the caller's record.
void read_cdi_body(cmop deal, const std::string &path) {
  deal->hdr.instruct_body = 1;
  deal->rec_file = nullptr;
  deal->rec_in_memory = 1;
  int (*writer)(cmop) = cm_drive_handlers(deal).wrmem_cdi_body;
  if (!writer) {
    cm_drive_not_supported(deal, "Writer", "cm_wrmem_cdi_body");
    return;
  }
  writer(deal);
  if (!deal->instruct_fcns[CMO_INSTRUCT_TRBLK_FCN]) raise_fatal(deal, CMO_MSG_INSTRUCT_NO_TRBLK);
  if (!deal->instruct_fcns[CMO_INSTRUCT_SCHED_FCN]) raise_fatal(deal, CMO_MSG_INSTRUCT_NO_SCHED);
  cmo_pars_file_start(deal, path.c_str(), nullptr, CMO_PARSE_DEAL_FILE, nullptr);
  cm_pars_cdi(deal);
  cm_pars_file_close(deal, path.c_str());
}

// Opens the deal file and reads it (or the caller's INSTRUCT body in its place).
void read_cdi(cmop deal) {
  register_vercomp(deal);
  if (deal->hdr.cdi_filename.empty()) cm_formulate_deal_name(deal, deal->deal_name.c_str());
  const std::string &path = deal->hdr.cdi_filename;
  if (deal->instruct_fcns[CMO_INSTRUCT_BODY_FCN]) {
    read_cdi_body(deal, path);
    return;
  }
  deal->hdr.cdi_file = cmo_orvexfile_fopen(deal, path.c_str(), "r");
  if (!deal->hdr.cdi_file) {
    char msg[600];
    std::snprintf(msg, sizeof msg, CMO_MSG_CDI_NOT_OPENED, deal->deal_name.c_str(), path.c_str());
    cm_errdie(deal, -1, nullptr, msg, "", "");
    return;
  }
  deal->rec_in_memory = 0;
  cmo_pars_file_start(deal, path.c_str(), deal->hdr.cdi_file, CMO_PARSE_DEAL_FILE, nullptr);
  cm_pars_cdi(deal);
  cm_pars_file_close(deal, path.c_str());
}

bool step_applies(cmop deal, uint8_t when) {
  switch (when) {
  case W_TOP: return deal->parent == nullptr;
  case W_CHILD: return deal->parent != nullptr;
  case W_GENERIC: return !deal->hdr.generic_instr_desc.empty();
  default: return true;
  }
}

} // namespace

void cm_pars_cdi(cmop deal) {
  deal->hdr.at_end = 0;
  deal->hdr.vects_done = 0;
  cm_drive_next_record(deal);
  cm_pars_first_line(deal);
  if (!cm_drive_next_record(deal)) cm_pars_cdiu_events(deal, 0, 0);
  else cm_pars_cdiu_end(deal, 0);
}

namespace {

// Closes the deal file when the parse leaves by an error before cm_deal_close.
struct cdi_file_guard {
  cmop deal;
  ~cdi_file_guard() {
    if (!deal->hdr.cdi_file) return;
    if (deal->rec_file == deal->hdr.cdi_file) deal->rec_file = nullptr;
    cmo_orvexfile_free(deal, &deal->hdr.cdi_file);
  }
};

// The parse-error report's close of the deal's input, before it waits for Return: the parse
// buffers and the deal file go now. The parse status stays: the error is still being raised
// from the parse, and the landing reports it as a parse error.
void close_after_report(cmop deal) {
  const uint8_t kind = deal->rec_file_kind;
  cm_deal_close(deal);
  deal->rec_file_kind = kind;
}

} // namespace

int32_t cm_deal_drive(cmop deal) {
  cdi_file_guard guard{deal};
  deal->deal_close_hook = &close_after_report;
  deal->bv.reinv_days = -1; // no bond-value reinvestment days until a record gives them
  // Before anything is read, so that the deal file's IFDEF sections see the variables.
  if (deal->altu) cm_setup_predefined_vars(deal, deal->altu->altu_predefined_vars);
  for (const drive_step &s : kSteps) {
    if (!step_applies(deal, s.when)) continue;
    if (s.when == W_READ_CDI) read_cdi(deal);
    else if (s.when == W_CLOSE) cm_deal_close(deal);
    else cm_drive_stage(deal, s.stage);
  }
  return 0;
}

void cm_deal_close(cmop deal) {
  orvexsys_free(deal->rec_buf, 0, &deal->ctx);
  deal->rec_buf = nullptr;
  deal->rec_cursor = nullptr;
  orvexsys_free(deal->rec_merge_text, 0, &deal->ctx);
  deal->rec_merge_text = nullptr;
  orvexsys_free(deal->rec_saved, 0, &deal->ctx);
  deal->rec_saved = nullptr;
  cm_free_qbuff(deal, &deal->rec_qbuff);
  deal->rec_data = nullptr;
  if (deal->rec_file == deal->hdr.cdi_file) deal->rec_file = nullptr;
  cmo_orvexfile_free(deal, &deal->hdr.cdi_file);
  deal->rec_file_kind = CMO_PARSED;
}
