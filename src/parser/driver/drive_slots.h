// The handler slots of the deal parse driver and the record dispatcher: one function pointer per
// record type and one per stage of the driver, filled by the subsystem that owns the work (NULL
// until it does). The driver and the dispatcher call a slot where its work belongs in their
// fixed order; an empty slot is a parse error that names the record or the stage, so nothing is
// ever passed over silently.
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"
#include "parser/define/define_kinds.h"

// Record types (codes of `cm_rectype`). The fixed codes are those the collateral readers and the
// payment-rule section test for; the others are this engine's own numbering.
enum : int32_t {
  CMO_RT_PAYMENT_RULES = 1, // also the old name CMO
  CMO_RT_TRANCHE = 2,
  CMO_RT_BLOCK = 3,
  CMO_RT_GROUP = 4,
  CMO_RT_CLASS = 5,
  CMO_RT_EXPENSES = 6,
  CMO_RT_EXPENSE = 7,
  CMO_RT_DEFINE = 8,
  CMO_RT_SCHEDULE = 9,
  CMO_RT_GENERATE_SCHEDULE = 10,
  CMO_RT_COLLATERAL = 11, // its handler hands the record ending its section back (mode 2)
  CMO_RT_TOLERANCE = 12,
  CMO_RT_CLEANUP_TOLERANCE = 13,
  CMO_RT_RESERVE = 14,
  CMO_RT_INITIAL = 15,
  CMO_RT_TAX_INDEX = 16,
  CMO_RT_MASTER_SERVICE_FEE = 17,
  CMO_RT_TRUSTEE_FEE = 18,
  CMO_RT_CPR = 19,
  CMO_RT_STATE = 20,
  CMO_RT_RATING_AGENCY = 21,
  CMO_RT_TRANCHE_ADDLPMT_INFO = 22, // after its handler the dispatcher sets two_in_one_cdu 0
  CMO_RT_EXCESS = 23,
  CMO_RT_CDU_VARIANCE = 24,
  CMO_RT_HISTORICAL_PREPAYMENT = 25,
  CMO_RT_HISTORICAL_1MO_PREPAYMENT = 26,
  CMO_RT_CROSSOVER = 27,
  CMO_RT_CREATE_PSEUDO_TRANCHES = 28,
  CMO_RT_GROUP_MISCINFO = 29,
  CMO_RT_IRR = 30,
  CMO_RT_TRANCHE_CUSIP = 31,
  CMO_RT_TRANCHE_FACTOR = 32,
  CMO_RT_TRANCHE_MISCINFO = 33,
  CMO_RT_TRANCHE_DISTRIBUTION = 34,
  CMO_RT_TRANCHE_DISTRIBUTIONS = 35,
  CMO_RT_COLLATERAL_DISTRIBUTIONS = 36,
  CMO_RT_CREDIT_DISTRIBUTIONS = 37,
  CMO_RT_EXPENSE_DISTRIBUTIONS = 38,
  CMO_RT_HEDGE_DISTRIBUTIONS = 39,
  CMO_RT_CREDIT_SUPPORT_BASIS = 40,
  CMO_RT_INTERNAL_IDX_INFO = 41,
  CMO_RT_MEGA_IS_WAVG = 42,
  CMO_RT_CHILD_HAS_INDEPENDENT_GROUP = 43,
  CMO_RT_DEAL = 44,
  CMO_RT_COLLAT_GROUPS = 45,
  CMO_RT_GRP_LOANSTAT = 46,
  CMO_RT_ABS_SUMMARY_INFO = 47,
  CMO_RT_CDU_SUP_INFO = 48,
  CMO_RT_PRICING_SPEED = 49,
  CMO_RT_PRICING_DRAW_RATE = 50,
  CMO_RT_SERVICER_ADVANCE = 51,
  CMO_RT_PORTFOLIO_STRING = 52,
  CMO_RT_TAXINFO = 53,
  CMO_RT_START_COLLAT = 54,
  CMO_RT_DEAL_USERSTR = 55,
  CMO_RT_CASHFLOW_REINVESTMENT = 56,
  CMO_RT_CROSSOVER_WHEN = 57,
  CMO_RT_COLLAT_CONTEXSEN = 58,
  CMO_RT_REINV_COLLATERAL = 59,
  CMO_RT_RESERVE_FUND = 60,
  CMO_RT_LETTER_OF_CREDIT = 61,
  CMO_RT_FINANCIAL_GUARANTY = 62,
  CMO_RT_HEDGE = 63,
  CMO_RT_DEAL_AMENDED_ON = 64,
  CMO_RT_DEAL_RELATED_TO = 65,
  CMO_RT_PASS_THRU_RATE = 66,
  CMO_RT_MBSPOOL = 67,
  CMO_RT_OPTREDEEM = 68,
  CMO_RT_TRIGGER = 69,
  CMO_RT_DEALSTATS = 70,
  CMO_RT_CURR_EXCHANGE_RATE = 71,
  CMO_RT_MAKE_WHOLE_AMT = 72,
  CMO_RT_UPDATE_RULES = 73,
  CMO_RT_MISCVARS = 74,         // gated in update files
  CMO_RT_DELINQUENCY_LOSS = 75, // gated in update files
  CMO_RT_SPECIAL_HAZARD = 76,   // gated in update files
  CMO_RT_BANKRUPTCY = 77,       // gated in update files
  CMO_RT_FRAUD = 78,            // gated in update files
  CMO_RT_COLLARS = 79,          // gated in update files
  CMO_RT_INCLUDE = 80,          // built in: an include file
  CMO_RT_CTRLNO = 81,           // built in
  CMO_RT_DEAL_CLOCK_INFO = 82,  // built in
  CMO_RT_SETTLEMENT = 83,       // built in: "! SETTLEMENT DATE: ..."
  CMO_RT_DEAL_TEXT = 84,        // FULL_DEALNAME, TRUSTEE_*, SERVICER_*, COUNTRY, PREVIOUS_*, ...
  CMO_RT_DELINQ_AVAIL_CODE = 85,
  CMO_RT_INTEREST_SHORTFALL = 86,
  CMO_RT_BVINFO = 87,
  CMO_RT_BV_REINV_RATES = 88,
  CMO_RT_BENEFIT_PROGRAM = 89,
  CMO_RT_STL_BENEFIT_PROGRAM = 90,
  CMO_RT_DEALER_REFI = 91,
  CMO_RT_DEALER_REFI_DATE = 92,
  CMO_RT_COLLAT_ORIGBAL = 93,
  CMO_RT_COUNT = 94,
};

// A record handler: called with the current record (cursor past the record's keywords); returns
// 0 when the record is done (the dispatcher reads the next one) or 1 when the next record has
// already been read and is pending.
using cm_record_handler = int (*)(cmop deal, int32_t rectype);

// The stages of the parse driver, in the order in which `cm_deal_drive` runs them.
enum cm_drive_stage : int32_t {
  CM_STAGE_THREAD_DEAL_INIT,       // cmo_thread_ocmo_deal_init
  CM_STAGE_INIT_CMOSYMBL,          // cm_init_cmosymbl(deal, 0)
  CM_STAGE_TOLERANCE_DEFAULTS,     // tolerance defaults of the deal
  CM_STAGE_DEFINE_SYSTEM_SYMVAR,   // cm_define_system_symvar
  CM_STAGE_INIT_CURRDATA,          // cm_init_currdata (top deal only)
  // -- the deal file is read here (cm_pars_cdi) --
  CM_STAGE_IMALLOC_VECTS,          // cmo_imalloc_vects, once after the header records
  CM_STAGE_END_OF_CDI_RECORDS,     // cm_create_collat_credit_pseudo_tranches at the end of CDI
  CM_STAGE_AFTER_LAST_RECORD,      // cm_bts_ptrs_create after the last record of a file
  CM_STAGE_CDU_START,              // start of every update file: cm_setup_obsolete_groups
  CM_STAGE_CDU_END,                // end of every update file: cm_remove_obsolete_groups (the
                                   // driver has run the two-in-one additional payments and the
                                   // stage-1 parse-control call before it)
  CM_STAGE_LATEST_CDU,             // the latest update file, or a paid-down simulation
  CM_STAGE_CHILD_DEALS,            // child deals parsed and linked
  CM_STAGE_DEAL_TREE_POST,         // top deal: tree post-processing and nesting levels
  CM_STAGE_REFRESH_CLASS_TREES,    // cm_refresh_class_trees, stage 3
  CM_STAGE_VALIDATE_RULES,         // cm_validate_rules(deal, 0)
  CM_STAGE_VALIDATE_TAXINFO,       // cm_validate_taxinfo
  CM_STAGE_CHECK_POOLS,            // "No collateral (pools) information."
  CM_STAGE_GENERIC_INSTR_SETUP,    // cm_generic_instr_setup (generic instrument deals only)
  CM_STAGE_INDEX_SETUP,            // cm_setup_idx_info
  CM_STAGE_PORTFOLIO_DECODE,       // header values, cm_dealportstr_decode
  CM_STAGE_INFO_ONLY_CHECK,        // INFO_ONLY consistency
  CM_STAGE_PROCESS_COLLAT_INFO,    // cm_pars_process_collat_info
  CM_STAGE_PROCESS_CDI_INFO,       // cm_pars_process_cdi_info
  CM_STAGE_ORIG_NOTIONAL_BALS,     // cm_calc_tranche_orig_notional_bals (when flagged)
  CM_STAGE_EXCESS_CAPACITY,        // cm_validate_excess_capacity
  CM_STAGE_GROUPS_TO_CLASSES,      // groups attached to classes
  CM_STAGE_BLOCK_START_BALANCES,   // start balances from the update file (1.234e-22 factors)
  CM_STAGE_RELEASE_DATE_CHECK,     // tranche release dates
  CM_STAGE_VALIDATE_CLASS_TREE,    // cm_validate_class_tree
  CM_STAGE_BLOCK_XRS_GROUPNO,      // cm_setup_block_xrs_groupno
  CM_STAGE_GENERALIZED_EXCHANGES,  // cm_build_generalized_exhanges
  CM_STAGE_BUILD_CREDIT_MODEL,     // cm_build_credit_model
  CM_STAGE_HISTORY_CDUS,           // the older update files of the history, in date order
  CM_STAGE_PROCESS_DEAL_INFO,      // cm_pars_process_deal_info
  CM_STAGE_NOWRITEDOWN_REFRESH,    // tranche no-writedown refresh
  CM_STAGE_VALIDATE_PORTFOLIO,     // cm_validate_portfolio_string
  CM_STAGE_CHILD_CHECKS,           // child deal: the master-service-fee check
  CM_STAGE_TOP_CLEANUP,            // top deal: unused children, extended index info, forex
  CM_STAGE_CLOSE_CURRDATA,         // cm_close_currdata (top deal)
  CM_STAGE_PASS_THRU_REREMIC,      // cm_handle_pass_thru_reremic_etc(top, 1)
  CM_STAGE_DEFAULT_RAMPS,          // cm_setup_default_ramps (top deal)
  CM_STAGE_TREE_SUBLEVELS,         // cm_calc_dealtree_sublevels, child credit support (top)
  CM_STAGE_SIZE_VECTORS,           // cash-flow vectors sized
  CM_STAGE_PAYMENT_INIT,           // payments initialised
  CM_STAGE_CREDIT_SUPPORT_AT_PARSE, // cm_calc_credit_support_at_parse
  CM_STAGE_CDO_TESTS,              // the deal's own CDO test kinds (cm_calc_cdotest)
  CM_STAGE_EVAL_CONSTANT_EOP,      // cm_eval_constant_EOP_definevars
  CM_STAGE_POOLSCF_PARSE,          // cm_thread_init/fini/updt_poolscf_parse, cm_pars_all_dealref
  // -- the deal is closed here (cm_deal_close) --
  CM_STAGE_PPMDL_SETUP_CREDIT,     // cmo_ppmdl_setup_credit
  CM_STAGE_THREAD_DEAL_FINI,       // cmo_thread_ocmo_deal_fini
  CM_STAGE_COUNT
};

using cm_stage_handler = void (*)(cmop deal);

struct cm_drive_slots {
  cm_record_handler record[CMO_RT_COUNT] = {};
  cm_stage_handler stage[CM_STAGE_COUNT] = {};
  // The DEFINE kinds whose text another parser reads (parser/define/define_kinds.h); an empty
  // slot is the error "DEFINE <kind> is not supported yet".
  cm_define_handler define[CMO_DK_COUNT] = {};
  // Context-sensitive keys: IFDEF/IFNDEF ask whether the name is defined (1) or not (0); IFEVAL
  // evaluates the condition at the cursor (1 applies); TAX asks whether the run is a tax run.
  int (*is_defined)(cmop deal, const char *name) = nullptr;
  int (*ifeval)(cmop deal) = nullptr;
  int (*tax_run)(cmop deal) = nullptr;
  // The INSTRUCT writers: the caller's records as deal text in a memory body
  // (cm_alloc_body_qbuff). wrmem_cdi_body writes the deal body from the body callback's record;
  // wrmem_cdu_body the update file of the month being parsed (`clock.cdu_date`) from the
  // tranche-update callback's records.
  int (*wrmem_cdi_body)(cmop deal) = nullptr;
  void (*wrmem_cdu_body)(cmop deal) = nullptr;
  // The tranche, schedule and pool records of the INSTRUCT callbacks, written as deal text into
  // `merge`, which the parser reads in place of the body's placeholder tranche, schedule and
  // collateral lines. wrmem_tranches writes every tranche at once; the other two write one record
  // a call and return 1 (with no text) when the chain is done.
  void (*wrmem_tranches)(cmop deal, std::string &merge) = nullptr;
  int (*wrmem_one_schedule)(cmop deal, std::string &merge) = nullptr;
  int (*wrmem_one_pool)(cmop deal, std::string &merge) = nullptr;
};

// True when the record names, at the cursor, the placeholder that the INSTRUCT body writer
// gives its tranche and schedule sections: "INSTRUCT" in quotes.
bool cm_drive_at_instruct_placeholder(const cmo *deal);

// Puts the text an INSTRUCT writer made in front of the rest of the input (the current record
// is done with), so that the next records read are the writer's.
void cm_drive_read_instruct_text(cmop deal, const std::string &text);

// The text of a one-record-a-call INSTRUCT writer: every record's, until its chain is done.
std::string cm_drive_instruct_chain_text(cmop deal, int (*writer)(cmop deal, std::string &merge));

// Reads the next record like cm_drive_next_record, but past the end that the reader reports
// once when merge text is used up: the input goes on after it. 1 only at the input's end.
int cm_drive_next_record_past_merge(cmop deal);

// Puts the text an INSTRUCT writer made in front of the rest of the input and parses its records
// with the record handlers, up to the end of the text; then the input goes on. Returns 1 when
// the input's next record is current (it waits for the dispatcher), 0 at the input's end.
int cm_drive_parse_instruct_text(cmop deal, const std::string &text);

// The process's table of built-in handlers: the built-in records (INCLUDE, CTRLNO,
// DEAL_CLOCK_INFO, settlement, CDU VARIANCE, START_COLLAT, BLOCK, the deal-level records of
// parser/records/), the IFEVAL and TAX conditions and the driver's own stages (latest update
// file). Built on first use and never changed afterwards, so that deals parsed on
// several threads at once read it without a lock.
const cm_drive_slots &cm_drive_builtin_slots();

// The table a deal is parsed with: the deal's own `drive_slots`, else its top deal's, else the
// built-in table. The handlers of the layers above the parser are not known here: the code that
// creates a deal with them gives the deal a table of its own (a copy of the built-in table with
// its slots filled), which must stay unchanged while the deal tree is parsed; the deals of a
// tree share their top deal's.
const cm_drive_slots &cm_drive_handlers(const cmo *deal);

// The name of a record type (its first keyword) or of a stage, for messages.
const char *cm_rectype_name(int32_t rectype);
const char *cm_stage_name(int32_t stage);
