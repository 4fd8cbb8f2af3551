// The handler slots of the parse driver and the dispatcher, and the names of record types and
// stages for messages.
#include "parser/driver/drive_slots.h"

#include <cstring>

#include "parser/driver/rectype.h"
#include "deal/input/record_reader.h"
#include "parser/driver/deal_drive.h"
#include "util/alloc.h"

namespace {

// Stage names, in stage order (CM_STAGE_*).
const char *const kStageNames[CM_STAGE_COUNT] = {
    "THREAD_DEAL_INIT",       // CM_STAGE_THREAD_DEAL_INIT
    "INIT_CMOSYMBL",          // CM_STAGE_INIT_CMOSYMBL
    "TOLERANCE_DEFAULTS",     // CM_STAGE_TOLERANCE_DEFAULTS
    "DEFINE_SYSTEM_SYMVAR",   // CM_STAGE_DEFINE_SYSTEM_SYMVAR
    "INIT_CURRDATA",          // CM_STAGE_INIT_CURRDATA
    "IMALLOC_VECTS",          // CM_STAGE_IMALLOC_VECTS
    "END_OF_CDI_RECORDS",     // CM_STAGE_END_OF_CDI_RECORDS
    "AFTER_LAST_RECORD",      // CM_STAGE_AFTER_LAST_RECORD
    "CDU_START",              // CM_STAGE_CDU_START
    "CDU_END",                // CM_STAGE_CDU_END
    "LATEST_CDU",             // CM_STAGE_LATEST_CDU
    "CHILD_DEALS",            // CM_STAGE_CHILD_DEALS
    "DEAL_TREE_POST",         // CM_STAGE_DEAL_TREE_POST
    "REFRESH_CLASS_TREES",    // CM_STAGE_REFRESH_CLASS_TREES
    "VALIDATE_RULES",         // CM_STAGE_VALIDATE_RULES
    "VALIDATE_TAXINFO",       // CM_STAGE_VALIDATE_TAXINFO
    "CHECK_POOLS",            // CM_STAGE_CHECK_POOLS
    "GENERIC_INSTR_SETUP",    // CM_STAGE_GENERIC_INSTR_SETUP
    "INDEX_SETUP",            // CM_STAGE_INDEX_SETUP
    "PORTFOLIO_DECODE",       // CM_STAGE_PORTFOLIO_DECODE
    "INFO_ONLY_CHECK",        // CM_STAGE_INFO_ONLY_CHECK
    "PROCESS_COLLAT_INFO",    // CM_STAGE_PROCESS_COLLAT_INFO
    "PROCESS_CDI_INFO",       // CM_STAGE_PROCESS_CDI_INFO
    "ORIG_NOTIONAL_BALS",     // CM_STAGE_ORIG_NOTIONAL_BALS
    "EXCESS_CAPACITY",        // CM_STAGE_EXCESS_CAPACITY
    "GROUPS_TO_CLASSES",      // CM_STAGE_GROUPS_TO_CLASSES
    "BLOCK_START_BALANCES",   // CM_STAGE_BLOCK_START_BALANCES
    "RELEASE_DATE_CHECK",     // CM_STAGE_RELEASE_DATE_CHECK
    "VALIDATE_CLASS_TREE",    // CM_STAGE_VALIDATE_CLASS_TREE
    "BLOCK_XRS_GROUPNO",      // CM_STAGE_BLOCK_XRS_GROUPNO
    "GENERALIZED_EXCHANGES",  // CM_STAGE_GENERALIZED_EXCHANGES
    "BUILD_CREDIT_MODEL",     // CM_STAGE_BUILD_CREDIT_MODEL
    "HISTORY_CDUS",           // CM_STAGE_HISTORY_CDUS
    "PROCESS_DEAL_INFO",      // CM_STAGE_PROCESS_DEAL_INFO
    "NOWRITEDOWN_REFRESH",    // CM_STAGE_NOWRITEDOWN_REFRESH
    "VALIDATE_PORTFOLIO",     // CM_STAGE_VALIDATE_PORTFOLIO
    "CHILD_CHECKS",           // CM_STAGE_CHILD_CHECKS
    "TOP_CLEANUP",            // CM_STAGE_TOP_CLEANUP
    "CLOSE_CURRDATA",         // CM_STAGE_CLOSE_CURRDATA
    "PASS_THRU_REREMIC",      // CM_STAGE_PASS_THRU_REREMIC
    "DEFAULT_RAMPS",          // CM_STAGE_DEFAULT_RAMPS
    "TREE_SUBLEVELS",         // CM_STAGE_TREE_SUBLEVELS
    "SIZE_VECTORS",           // CM_STAGE_SIZE_VECTORS
    "PAYMENT_INIT",           // CM_STAGE_PAYMENT_INIT
    "CREDIT_SUPPORT_AT_PARSE", // CM_STAGE_CREDIT_SUPPORT_AT_PARSE
    "CDO_TESTS",              // CM_STAGE_CDO_TESTS
    "EVAL_CONSTANT_EOP",      // CM_STAGE_EVAL_CONSTANT_EOP
    "POOLSCF_PARSE",          // CM_STAGE_POOLSCF_PARSE
    "PPMDL_SETUP_CREDIT",     // CM_STAGE_PPMDL_SETUP_CREDIT
    "THREAD_DEAL_FINI",       // CM_STAGE_THREAD_DEAL_FINI
};

} // namespace

const char *cm_stage_name(int32_t stage) {
  return stage >= 0 && stage < CM_STAGE_COUNT ? kStageNames[stage] : "?";
}

const char *cm_rectype_name(int32_t rectype) {
  for (const cmo_rectype_entry *e = cmo_rectype_table; e->words; ++e)
    if (e->code == rectype) return e->words;
  return "?";
}

bool cm_drive_at_instruct_placeholder(const cmo *deal) {
  static constexpr char kPlaceholder[] = "\"INSTRUCT\"";
  const char *p = deal->rec_cursor;
  while (p && (*p == ' ' || *p == '\t')) ++p;
  return p && std::strncmp(p, kPlaceholder, sizeof kPlaceholder - 1) == 0;
}

void cm_drive_read_instruct_text(cmop deal, const std::string &text) {
  if (text.empty()) return;
  char *copy = orvexsys_cpymalloc(text.c_str(), &deal->ctx);
  if (!copy) return;
  // A merge text being read stays with the reader, which reads the new text first.
  if (deal->rec_source != 1) orvexsys_free(deal->rec_merge_text, 0, &deal->ctx);
  deal->rec_merge_text = copy;
  cm_initialize_rdrec_from_merge(deal, 0);
}

std::string cm_drive_instruct_chain_text(cmop deal,
                                         int (*writer)(cmop deal, std::string &merge)) {
  std::string text;
  for (std::string one; writer(deal, one) == 0; one.clear()) {
    text += one;
    text += '\n';
  }
  return text;
}

namespace {

// The end just reported is that of used-up merge text (the reader then reads the record saved
// for after it, or the input, next).
bool merge_text_ended(const cmo *deal) { return deal->hdr.at_end && deal->rec_source == 2; }

} // namespace

int cm_drive_next_record_past_merge(cmop deal) {
  if (cm_drive_next_record(deal) == 0) return 0;
  return merge_text_ended(deal) ? cm_drive_next_record(deal) : 1;
}

int cm_drive_parse_instruct_text(cmop deal, const std::string &text) {
  if (text.empty()) return 0; // nothing in front: the dispatcher reads the input on
  cm_drive_read_instruct_text(deal, text);
  const cm_drive_slots &slots = cm_drive_handlers(deal);
  int pending = 0;
  for (;;) {
    if (!pending) cm_drive_next_record(deal);
    pending = 1;
    // A handler may have read up to the text's end itself (a section reads on to the record
    // after it); either way the record after the text is the input's.
    if (deal->hdr.at_end) return merge_text_ended(deal) && cm_drive_next_record(deal) == 0;
    const int32_t t = cm_rectype(deal);
    if (t < 0) { // blank, or a record refused under a trap that took the error: read on
      pending = 0;
      continue;
    }
    cm_record_handler h = slots.record[t];
    if (!h) return cm_drive_not_supported(deal, "Record", cm_rectype_name(t)), 0;
    pending = h(deal, t);
  }
}
