// The record dispatcher, the INCLUDE record and the slot table with its built-in handlers.
#include "parser/driver/dispatch.h"

#include <cstring>
#include <string>

#include "clock/index_setup.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/parser_state.h"
#include "deal/input/record_reader.h"
#include "deal/items/tolerances.h"
#include "deal/runstate/currencies.h"
#include "deal/threads/thread_access.h"
#include "parser/driver/builtin_stages.h"
#include "parser/driver/class_tree_stage.h"
#include "parser/driver/payment_init_stage.h"
#include "parser/driver/context_conditions.h"
#include "parser/driver/deal_clock_stage.h"
#include "parser/driver/deal_drive.h"
#include "parser/driver/history_stage.h"
#include "parser/driver/deal_header.h"
#include "parser/driver/deal_tree_stages.h"
#include "parser/driver/open_check_stages.h"
#include "parser/driver/file_start.h"
#include "parser/driver/merge_buffers.h"
#include "parser/credit/amendment_records.h"
#include "parser/derivation/block_xrs_groups.h"
#include "parser/derivation/collat_terms.h"
#include "parser/derivation/post_parse_drivers.h"
#include "parser/credit/credit_section.h"
#include "parser/credit/hedge_section.h"
#include "parser/collateral/common_asset_values.h"
#include "parser/define/define_settings.h"
#include "parser/define/wtr_ledgers.h"
#include "parser/define/define_cdotest.h"
#include "parser/define/define_child_data.h"
#include "parser/define/define_deal_assumptions.h"
#include "parser/define/define_hedge_names.h"
#include "parser/define/define_oc_structure.h"
#include "parser/define/define_phase.h"
#include "parser/define/define_prepay.h"
#include "parser/define/define_pseudo_tranche.h"
#include "parser/define/schedule_section.h"
#include "parser/define/define_xrs_methods.h"
#include "parser/define/business_centers.h"
#include "parser/define/collat_groups.h"
#include "parser/define/define_dispatch.h"
#include "parser/define/define_symvar.h"
#include "parser/define/name_declarations.h"
#include "parser/define/define_table.h"
#include "parser/define/define_macro.h"
#include "parser/define/define_index.h"
#include "parser/define/define_varnames.h"
#include "parser/define/define_rate_curve.h"
#include "parser/define/index_determination_day.h"
#include "parser/define/define_exchange.h"
#include "parser/define/define_abs_summary.h"
#include "parser/define/define_alias.h"
#include "parser/define/define_dealref.h"
#include "parser/lexer/integers_dates.h"
#include "parser/driver/parse_control.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/reference/internal_idx_info.h"
#include "parser/validation/class_tree_checks.h"
#include "parser/validation/rule_validation.h"
#include "parser/collateral/collat_sections.h"
#include "parser/driver/rectype.h"
#include "parser/driver/update_frames.h"
#include "parser/records/benefit_program_record.h"
#include "parser/records/bond_value_records.h"
#include "parser/records/cashflow_reinvestment.h"
#include "parser/records/abs_summary_info.h"
#include "parser/records/cdu_sup_info.h"
#include "parser/records/deal_facts.h"
#include "parser/records/deal_texts.h"
#include "parser/records/dealstats_record.h"
#include "parser/records/excess_record.h"
#include "parser/records/exchange_rate_record.h"
#include "parser/records/index_records.h"
#include "parser/tax/taxinfo_records.h"
#include "parser/records/loss_fee_records.h"
#include "parser/records/make_whole_record.h"
#include "parser/records/miscvars_record.h"
#include "parser/records/optredeem_record.h"
#include "parser/records/pricing_records.h"
#include "parser/records/rating_agency_record.h"
#include "parser/records/reserve_records.h"
#include "parser/records/trigger_record.h"
#include "parser/records/update_rules.h"
#include "parser/rules/payrules_record.h"
#include "parser/sections/distribution_sections.h"
#include "parser/sections/obsolete_groups.h"
#include "parser/sections/post_parse_setup.h"
#include "parser/sections/symvar_names.h"
#include "parser/sections/system_symvars.h"
#include "parser/tranches/block_record.h"
#include "parser/tranches/class_pseudo_tranches.h"
#include "parser/tranches/class_records.h"
#include "parser/tranches/credit_model.h"
#include "parser/tranches/credit_support_basis.h"
#include "parser/tranches/expense_records.h"
#include "parser/tranches/group_declarations.h"
#include "parser/tranches/irr_records.h"
#include "parser/tranches/pseudo_tranches.h"
#include "parser/tranches/tolerance_records.h"
#include "parser/tranches/tranche_declarations.h"
#include "parser/tranches/tranche_addl_payments.h"
#include "parser/tranches/tranche_identifiers.h"
#include "parser/tranches/tranche_links.h"
#include "parser/validation/xrs_bands.h"
#include "symbols/functions/deal_callbacks.h"

// Parses a deal or update file as a loop over records: dispatch_records asks for the type of the
// current record, applies the update-file gates and calls the handler that the slot table has for
// it. The table comes from cm_drive_handlers and holds the stage functions as well.
// cm_pars_cdiu_events runs the loop and then has cm_pars_cdiu_end read merged text and run the
// closing stages. INCLUDE is itself a handler, which parks the current input, opens the named file
// and re-enters the loop. The progress flags that these passes share live in the deal's hdr.
const char CMO_MSG_OPEN_FILE_LIMIT[] = "OPEN_FILE_LIMIT_EXCEEDED, too many include files";
const char CMO_MSG_INCLUDE_NOT_OPENED[] = "INCLUDE file %s cannot be opened";
const char CMO_MSG_WAVG_PRECALC[] = "WAVG_PRECALC collateral read from CDU.";

namespace {

// COLLARS of an update file are passed over when the deal switches collars off.
int cm_drive_collars(cmop deal, int32_t rectype) {
  if (deal->rec_file_kind == CMO_PARSE_UPDATE_FILE && deal->sect.cmo_collars_off) return 0;
  return cm_pars_collars(deal, rectype);
}

// At the end of the deal file's records: the deal clock when no header record set it up, the
// default excess-servicing strips, then the collateral and credit pseudo tranches (over the
// strips' groups too).
void end_of_cdi_records(cmop deal) {
  // cm_pars_cdiu_end runs this as a stage after merged text has been dispatched and the vectors
  // are made, so the merged records count here as well.
  cm_drive_deal_clock_at_end(deal);
  cm_setup_default_xrs(deal);
  cm_create_collat_credit_pseudo_tranches(deal);
}

// A new record type, DEFINE kind or stage is connected by an entry here. dispatch_records passes
// the record type to the handler and reads its result: 0 means the record is used up, anything
// else that a further record is already current. A null record slot makes it refuse the type as
// not supported and leave the loop.
cm_drive_slots make_slots() {
  cm_drive_slots s;
  s.record[CMO_RT_INCLUDE] = &cm_pars_include;
  s.record[CMO_RT_CTRLNO] = &cm_pars_cdiu_ctrlno;
  s.record[CMO_RT_DEAL_CLOCK_INFO] = &cm_pars_deal_clock_info;
  s.record[CMO_RT_SETTLEMENT] = &cm_pars_settlement;
  s.record[CMO_RT_CDU_VARIANCE] = &cm_pars_cdu_variance;
  s.record[CMO_RT_START_COLLAT] = &cm_pars_start_collat;
  s.record[CMO_RT_BLOCK] = &cm_pars_block_record;
  s.record[CMO_RT_TRANCHE] = &cm_pars_tranche_record;
  s.record[CMO_RT_GROUP] = &cm_pars_group_record;
  s.record[CMO_RT_PASS_THRU_RATE] = &cm_pars_passthru;
  s.record[CMO_RT_GROUP_MISCINFO] = &cm_pars_group_record;
  s.record[CMO_RT_CLASS] = &cm_pars_class_record;
  s.record[CMO_RT_EXPENSES] = &cm_pars_expense_record;
  s.record[CMO_RT_EXPENSE] = &cm_pars_expense_record;
  s.record[CMO_RT_TOLERANCE] = &cm_pars_tolerance_record;
  s.record[CMO_RT_CLEANUP_TOLERANCE] = &cm_pars_tolerance_record;
  s.record[CMO_RT_OPTREDEEM] = &cm_pars_optredeem;
  s.record[CMO_RT_UPDATE_RULES] = &cm_pars_update_rules;
  s.record[CMO_RT_DEALSTATS] = &cm_pars_dealstats;
  s.record[CMO_RT_DEAL_TEXT] = &cm_pars_deal_text;
  s.record[CMO_RT_DEAL] = &cm_pars_deal_amount;
  s.record[CMO_RT_MEGA_IS_WAVG] = &cm_pars_mega_is_wavg;
  s.record[CMO_RT_CHILD_HAS_INDEPENDENT_GROUP] = &cm_pars_child_has_indep_group;
  s.record[CMO_RT_COLLAT_GROUPS] = &cm_pars_collatgroups;
  s.record[CMO_RT_GRP_LOANSTAT] = &cm_pars_grouplstat;
  s.record[CMO_RT_SERVICER_ADVANCE] = &cm_pars_servicer_advance;
  s.record[CMO_RT_DELINQ_AVAIL_CODE] = &cm_pars_delinq_avail_code;
  s.record[CMO_RT_COLLAT_ORIGBAL] = &cm_pars_collat_origbal;
  s.record[CMO_RT_CROSSOVER_WHEN] = &cm_pars_crossover_when;
  s.record[CMO_RT_PRICING_SPEED] = &cm_pars_pricing;
  s.record[CMO_RT_PRICING_DRAW_RATE] = &cm_pars_pricing_draw_rate;
  s.record[CMO_RT_CDU_SUP_INFO] = &cm_pars_cdu_sup_info;
  s.record[CMO_RT_ABS_SUMMARY_INFO] = &cm_pars_abs_summary_info;
  s.record[CMO_RT_INITIAL] = &cm_pars_initindex;
  s.record[CMO_RT_TAX_INDEX] = &cm_pars_taxindex;
  s.record[CMO_RT_TAXINFO] = &cm_pars_taxinfo;
  s.record[CMO_RT_EXCESS] = &cm_pars_excessint;
  s.record[CMO_RT_TRIGGER] = &cm_pars_trigger;
  s.record[CMO_RT_MAKE_WHOLE_AMT] = &cm_pars_make_whole_amt;
  s.record[CMO_RT_CURR_EXCHANGE_RATE] = &cm_pars_curr_exchange_rate;
  s.record[CMO_RT_PORTFOLIO_STRING] = &cm_pars_portfolio_string;
  s.record[CMO_RT_IRR] = &cm_pars_irr_record;
  s.record[CMO_RT_RATING_AGENCY] = &cm_pars_rating_agency;
  s.record[CMO_RT_MISCVARS] = &cm_pars_miscvars;
  s.record[CMO_RT_RESERVE] = &cm_pars_resfund;
  s.record[CMO_RT_COLLARS] = &cm_drive_collars;
  s.record[CMO_RT_DELINQUENCY_LOSS] = &cm_pars_delinq_record;
  s.record[CMO_RT_SPECIAL_HAZARD] = &cm_pars_hazbankfraud_record;
  s.record[CMO_RT_BANKRUPTCY] = &cm_pars_hazbankfraud_record;
  s.record[CMO_RT_FRAUD] = &cm_pars_hazbankfraud_record;
  s.record[CMO_RT_INTEREST_SHORTFALL] = &cm_pars_intshort_record;
  s.record[CMO_RT_MASTER_SERVICE_FEE] = &cm_pars_fee_record;
  s.record[CMO_RT_TRUSTEE_FEE] = &cm_pars_fee_record;
  s.record[CMO_RT_TRANCHE_DISTRIBUTION] = &cm_pars_distribution_record;
  s.record[CMO_RT_TRANCHE_DISTRIBUTIONS] = &cm_pars_distribution_record;
  s.record[CMO_RT_COLLATERAL_DISTRIBUTIONS] = &cm_pars_distribution_record;
  s.record[CMO_RT_CREDIT_DISTRIBUTIONS] = &cm_pars_distribution_record;
  s.record[CMO_RT_EXPENSE_DISTRIBUTIONS] = &cm_pars_distribution_record;
  s.record[CMO_RT_HEDGE_DISTRIBUTIONS] = &cm_pars_distribution_record;
  s.record[CMO_RT_TRANCHE_CUSIP] = &cm_pars_tranche_ids_record;
  s.record[CMO_RT_TRANCHE_FACTOR] = &cm_pars_tranche_ids_record;
  s.record[CMO_RT_TRANCHE_MISCINFO] = &cm_pars_tranche_ids_record;
  s.record[CMO_RT_TRANCHE_ADDLPMT_INFO] = &cm_pars_tranche_addlpmt_info;
  s.record[CMO_RT_BVINFO] = &cm_pars_bvinfo;
  s.record[CMO_RT_BV_REINV_RATES] = &cm_pars_bv_reinv_rates;
  s.record[CMO_RT_CASHFLOW_REINVESTMENT] = &cm_pars_cashflow_reinvestment;
  s.record[CMO_RT_CROSSOVER] = &cm_pars_crossover;
  s.record[CMO_RT_DEAL_USERSTR] = &cm_pars_deal_userstr;
  s.record[CMO_RT_BENEFIT_PROGRAM] = &cm_pars_benefit_program;
  s.record[CMO_RT_STL_BENEFIT_PROGRAM] = &cm_pars_benefit_program;
  s.record[CMO_RT_DEALER_REFI] = &cm_pars_dealer_refi;
  s.record[CMO_RT_DEALER_REFI_DATE] = &cm_pars_dealer_refi_date;
  s.record[CMO_RT_COLLATERAL] = &cm_drive_collateral;
  s.record[CMO_RT_REINV_COLLATERAL] = &cm_drive_reinv_collateral;
  s.record[CMO_RT_PAYMENT_RULES] = &cm_pars_payment_rules;
  s.record[CMO_RT_DEFINE] = &cm_pars_define_record;
  s.record[CMO_RT_SCHEDULE] = &cm_pars_sched_record;
  s.record[CMO_RT_INTERNAL_IDX_INFO] = [](cmop deal, int32_t) {
    cm_pars_internal_idx_info(deal);
    return 0;
  };
  s.define[CMO_DK_BUSINESS_CENTER] = &cm_pars_define_bd_center;
  s.define[CMO_DK_COMMON_ASSET_VALUES] = &cm_pars_common_asset_values;
  s.define[CMO_DK_PROSPECTUS_GROUPS] = &cm_pars_define_prospectus_groups;
  s.define[CMO_DK_SETTINGS] = &cm_pars_define_settings;
  s.define[CMO_DK_WTR_LEDGER] = &cm_pars_define_wtr_ledger;
  s.define[CMO_DK_SYMVAR] = &cm_pars_symvar_define;
  s.define[CMO_DK_TRANCHE] = &cm_pars_define_tranche;
  s.define[CMO_DK_CLASS] = &cm_pars_define_classname;
  s.define[CMO_DK_TRIGGER] = &cm_pars_define_trigger;
  s.define[CMO_DK_CREDIT_ENHANCEMENT] = &cm_pars_define_ece;
  s.define[CMO_DK_OPTIONAL_REDEMPTION] = &cm_pars_define_optr;
  s.define[CMO_DK_SCHEDULE] = &cm_pars_define_schedule;
  s.define[CMO_DK_EXPENSE] = &cm_pars_define_expname;
  s.define[CMO_DK_TABLE] = &cm_pars_define_table;
  s.define[CMO_DK_MACRO] = &cm_pars_define_macro;
  s.define[CMO_DK_INDEX] = &cm_pars_index_define;
  s.define[CMO_DK_VARNAMES] = &cm_pars_define_varnames;
  s.define[CMO_DK_RATE_CURVE] = &cm_pars_define_rate_curve;
  s.define[CMO_DK_INDEX_DETERMINATION_DAY] = &cm_pars_define_index_determination_day;
  s.define[CMO_DK_EXCHANGE] = &cm_pars_exchange_define;
  s.define[CMO_DK_ALIAS] = &cm_pars_alias_define;
  s.define[CMO_DK_ABS_SUMMARY_INFO] = &cm_pars_absi_define;
  s.define[CMO_DK_DEALREF] = &cm_pars_dealref_define;
  s.define[CMO_DK_PSEUDO_TRANCHE] = &cm_pars_define_pseudo_tranche;
  s.define[CMO_DK_PREPAY] = &cm_pars_define_prepay;
  s.define[CMO_DK_FIRST_COLLAT_ACCRUAL] = &cm_pars_first_collat_accrual;
  s.define[CMO_DK_DEAL_DETERMINED_ASSUMPTIONS] = &cm_pars_deal_determ_cfassum;
  s.define[CMO_DK_PV_CLASS_CALC_WHEN] = [](cmop deal) { cm_pars_pv_class_calc_when_define(deal); };
  s.define[CMO_DK_HEDGE] = &cm_pars_define_hedge;
  s.define[CMO_DK_DEAL_DATA_FROM_CHILD] = &cm_pars_define_deal_data_from_child;
  s.define[CMO_DK_OC_STRUCTURE] = &cm_pars_define_oc_struct;
  s.define[CMO_DK_CDOTEST] = [](cmop deal) { cm_pars_define_cdotest(deal); };
  s.define[CMO_DK_PHASE] = &cm_pars_define_phase;
  s.define[CMO_DK_XRSFRAC] = &cm_pars_define_xrsfrac;
  s.define[CMO_DK_RPL_METHOD] = &cm_pars_define_rpl_method;
  s.define[CMO_DK_LPL_METHOD] = &cm_pars_define_lpl_method;
  s.define[CMO_DK_FCP_METHOD] = &cm_pars_define_fcp_method;
  s.ifeval = &cm_drive_ifeval;
  s.tax_run = &cm_drive_tax_run;
  s.stage[CM_STAGE_THREAD_DEAL_INIT] = &cm_drive_thread_deal_init;
  s.stage[CM_STAGE_THREAD_DEAL_FINI] = &cm_drive_thread_deal_fini;
  s.stage[CM_STAGE_IMALLOC_VECTS] = &cm_drive_imalloc_vects;
  s.stage[CM_STAGE_CHECK_POOLS] = &cm_drive_check_pools;
  // Stage slots take only the deal, so functions with a further argument get it fixed to 0, as do
  // cm_bts_ptrs_create and cm_validate_rules below.
  s.stage[CM_STAGE_INIT_CMOSYMBL] = [](cmop deal) { cm_init_cmosymbl(deal, 0); };
  s.stage[CM_STAGE_TOLERANCE_DEFAULTS] = &cm_set_tolerance_defaults;
  s.stage[CM_STAGE_AFTER_LAST_RECORD] = [](cmop deal) { cm_bts_ptrs_create(deal, 0); };
  s.stage[CM_STAGE_LATEST_CDU] = &cm_drive_latest_cdu;
  s.stage[CM_STAGE_HISTORY_CDUS] = &cm_drive_history_cdus;
  s.stage[CM_STAGE_CDU_START] = &cm_obsolete_groups_cdu_start;
  s.stage[CM_STAGE_CDU_END] = &cm_obsolete_groups_cdu_end;
  s.is_defined = &cm_symvar_is_defined;
  s.stage[CM_STAGE_DEFINE_SYSTEM_SYMVAR] = &cm_define_system_symvar;
  s.record[CMO_RT_CREDIT_SUPPORT_BASIS] = &cm_pars_credit_support_basis;
  s.record[CMO_RT_RESERVE_FUND] = &cm_pars_credit_record;
  s.record[CMO_RT_LETTER_OF_CREDIT] = &cm_pars_credit_record;
  s.record[CMO_RT_FINANCIAL_GUARANTY] = &cm_pars_credit_record;
  s.record[CMO_RT_HEDGE] = &cm_pars_hedge;
  s.record[CMO_RT_DEAL_AMENDED_ON] = &cm_pars_deal_amended;
  s.record[CMO_RT_DEAL_RELATED_TO] = &cm_pars_deal_related_record;
  s.stage[CM_STAGE_REFRESH_CLASS_TREES] = &cm_drive_refresh_class_trees;
  s.stage[CM_STAGE_VALIDATE_RULES] = [](cmop deal) { cm_validate_rules(deal, 0); };
  s.stage[CM_STAGE_GROUPS_TO_CLASSES] = &cm_drive_groups_to_classes;
  s.stage[CM_STAGE_VALIDATE_CLASS_TREE] = &cm_validate_class_tree;
  s.stage[CM_STAGE_BUILD_CREDIT_MODEL] = &cm_build_credit_model;
  s.stage[CM_STAGE_END_OF_CDI_RECORDS] = &end_of_cdi_records;
  s.record[CMO_RT_CREATE_PSEUDO_TRANCHES] = &cm_pars_create_pseudo_tranches;
  s.stage[CM_STAGE_INIT_CURRDATA] = &cm_init_currdata;
  s.stage[CM_STAGE_GENERIC_INSTR_SETUP] = &cm_generic_instr_setup;
  s.stage[CM_STAGE_EXCESS_CAPACITY] = &cm_drive_excess_capacity;
  s.stage[CM_STAGE_BLOCK_START_BALANCES] = &cm_drive_block_start_balances;
  s.stage[CM_STAGE_GENERALIZED_EXCHANGES] = &cm_build_generalized_exhanges;
  s.stage[CM_STAGE_CLOSE_CURRDATA] = &cm_close_currdata;
  s.stage[CM_STAGE_DEFAULT_RAMPS] = &cm_setup_default_ramps;
  s.stage[CM_STAGE_EVAL_CONSTANT_EOP] = &cm_drive_eval_constant_eop;
  s.stage[CM_STAGE_INDEX_SETUP] = &cm_setup_idx_info;
  s.stage[CM_STAGE_PROCESS_COLLAT_INFO] = &cm_pars_process_collat_info;
  s.stage[CM_STAGE_PROCESS_CDI_INFO] = &cm_pars_process_cdi_info;
  s.stage[CM_STAGE_PROCESS_DEAL_INFO] = &cm_pars_process_deal_info;
  s.stage[CM_STAGE_BLOCK_XRS_GROUPNO] = &cm_drive_block_xrs_groupno;
  s.stage[CM_STAGE_PAYMENT_INIT] = &cm_drive_payment_init;
  s.stage[CM_STAGE_CHILD_DEALS] = &cm_drive_child_deals;
  s.stage[CM_STAGE_DEAL_TREE_POST] = &cm_drive_deal_tree_post;
  s.stage[CM_STAGE_VALIDATE_TAXINFO] = &cm_drive_validate_taxinfo;
  s.stage[CM_STAGE_PORTFOLIO_DECODE] = &cm_drive_portfolio_decode;
  s.stage[CM_STAGE_INFO_ONLY_CHECK] = &cm_drive_info_only_check;
  s.stage[CM_STAGE_ORIG_NOTIONAL_BALS] = &cm_drive_orig_notional_bals;
  s.stage[CM_STAGE_RELEASE_DATE_CHECK] = &cm_drive_release_date_check;
  s.stage[CM_STAGE_NOWRITEDOWN_REFRESH] = &cm_drive_nowritedown_refresh;
  s.stage[CM_STAGE_VALIDATE_PORTFOLIO] = &cm_drive_validate_portfolio;
  s.stage[CM_STAGE_CHILD_CHECKS] = &cm_drive_child_checks;
  s.stage[CM_STAGE_TOP_CLEANUP] = &cm_drive_top_cleanup;
  s.stage[CM_STAGE_PASS_THRU_REREMIC] = &cm_drive_pass_thru_reremic;
  s.stage[CM_STAGE_TREE_SUBLEVELS] = &cm_drive_tree_sublevels;
  s.stage[CM_STAGE_CREDIT_SUPPORT_AT_PARSE] = &cm_drive_credit_support_at_parse;
  s.stage[CM_STAGE_CDO_TESTS] = &cm_drive_cdo_tests;
  s.stage[CM_STAGE_POOLSCF_PARSE] = &cm_drive_poolscf_parse;
  s.stage[CM_STAGE_PPMDL_SETUP_CREDIT] = &cm_drive_ppmdl_setup_credit;
  s.stage[CM_STAGE_SIZE_VECTORS] = &cm_drive_size_vectors;
  return s;
}

// The record is one the update-file gates pass over: update-gated records before the history
// date or while a paid-down update is simulated, prepayment history older than the saved update
// date or while simulating.
bool gated_out(cmop deal, uint8_t flags) {
  if (deal->rec_file_kind != CMO_PARSE_UPDATE_FILE) return false;
  const cmo_deal_header &h = deal->hdr;
  const int32_t date = deal->clock.cdu_date;
  // CMO_RTF_UPDATE_GATED is tested first, so a type with both flags follows history_date and not
  // saved_cdu_date. The comparison is strict: an update file dated on history_date itself is not
  // gated by date, one dated before it is.
  if (flags & CMO_RTF_UPDATE_GATED) return h.simulating_paiddown || date < h.history_date;
  if (flags & CMO_RTF_PREPHIST) return h.simulating_paiddown || date < h.saved_cdu_date;
  return false;
}

// An INSTRUCT body of a new deal (DEAL_NEW, open mode 0) takes its pools from the caller's
// pool callback, which must then be there.
void check_instruct_collat(cmop deal) {
  // Any one of these conditions is enough to pass: no INSTRUCT body, an update file, another open
  // mode, or a pool callback that is present. The check runs just before the COLLATERAL handler,
  // so a body without such a record does not meet the error.
  if (!deal->hdr.instruct_body || deal->rec_file_kind != CMO_PARSE_DEAL_FILE ||
      deal->open_mode != 0 || deal->instruct_fcns[CMO_INSTRUCT_COLLAT_FCN])
    return;
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_INSTRUCT_NO_COLLAT_NEW, "", "");
}

// The loop calls this before each record that is neither a header record nor an INCLUDE, and
// cm_pars_cdiu_end calls it for a deal file that had header records only. vects_done is set before
// the stage runs, so a call made from within the stage, or a later one, returns at once.
void run_vects_stage(cmop deal) {
  if (deal->rec_file_kind != CMO_PARSE_DEAL_FILE || deal->hdr.vects_done) return;
  deal->hdr.vects_done = 1;
  cm_drive_stage(deal, CM_STAGE_IMALLOC_VECTS);
}

// Dispatches records to the end of the input.
void dispatch_records(cmop deal) {
  // The table is looked up once per loop and held by reference, so it has to stay in place until
  // the loop ends.
  const cm_drive_slots &slots = cm_drive_handlers(deal);
  for (;;) {
    // A type of -1 ends the loop. With -5 there is nothing to dispatch, so the next record is read
    // and typed; a nonzero result of cm_drive_next_record ends the loop too. Other values index
    // the slot table.
    const int32_t t = cm_rectype(deal);
    if (t == -1) return;
    if (t == -5) {
      if (cm_drive_next_record(deal)) return;
      continue;
    }
    const uint8_t flags = cm_rectype_flags(t);
    // INCLUDE is left out because it says nothing about the records in its file, which come
    // through a nested loop and are tested one by one. Were it counted, a file of header records
    // included at the top would have the vectors made before those records were read.
    if (!(flags & CMO_RTF_HEADER) && t != CMO_RT_INCLUDE) run_vects_stage(deal);
    // A gated record keeps pending at 0 and is passed over like a handled one, but without marking
    // payrules_seen or clearing variance_seen.
    int pending = 0;
    if (!gated_out(deal, flags)) {
      if (t == CMO_RT_PAYMENT_RULES) deal->hdr.payrules_seen = 1;
      if (t == CMO_RT_CROSSOVER) deal->hdr.crossover_seen = 1;
      // The pay-rule section starts: the classes are complete and get their pseudo tranches.
      if (t == CMO_RT_PAYMENT_RULES || t == CMO_RT_CROSSOVER) make_class_pseudo_tranches(deal);
      cm_record_handler h = slots.record[t];
      if (!h) {
        cm_drive_not_supported(deal, "Record", cm_rectype_name(t));
        return;
      }
      if (t == CMO_RT_TRANCHE_FACTOR) cm_keep_two_in_one_factor(deal);
      if (t == CMO_RT_COLLATERAL) check_instruct_collat(deal);
      // Any record but the variance line (and an INCLUDE, whose records count for themselves)
      // means the variance line was not the last so far. Cleared before the handler: a
      // collateral section hands the records after it to a dispatch of their own, which reads
      // the variance line that closes the file.
      if (t != CMO_RT_CDU_VARIANCE && t != CMO_RT_INCLUDE) deal->hdr.cdu.variance_seen = 0;
      // After a nonzero result the current record is one the handler did not use. The loop then
      // skips the read at its end and types that record, which would otherwise be lost.
      pending = h(deal, t);
      // Explicit additional payments replace the ones a two-in-one update file's second
      // section would give: whatever the handler did, that file gets no second pass.
      if (t == CMO_RT_TRANCHE_ADDLPMT_INFO) deal->hdr.two_in_one_cdu = 0;
    }
    if (!pending && cm_drive_next_record(deal)) return;
  }
}

// The include file's path: relative names are taken from the including file's directory.
std::string include_path(cmop deal, const std::string &name) {
  if (name.empty() || name[0] == '/' || !deal->rec_fname) return name;
  const char *slash = std::strrchr(deal->rec_fname, '/');
  if (!slash) return name;
  // The +1 keeps the slash: with "inc/rates.txt" named in "/deals/x/A.CDI", the last slash is at
  // index 8, so 9 characters are kept and the path is "/deals/x/inc/rates.txt".
  return std::string(deal->rec_fname, static_cast<size_t>(slash - deal->rec_fname + 1)) + name;
}

// The include name at the cursor in the letter case as written.
std::string include_name(cmop deal) {
  pars_skip_blanks(deal);
  const char *src = deal->rec_cursor;
  // The cursor's offset in rec_buf is applied to the as-read text, which relies on the two buffers
  // agreeing position by position. Without an as-read copy the name is taken from rec_buf.
  if (deal->rec_asread) src = deal->rec_asread + (deal->rec_cursor - deal->rec_buf);
  // A quoted name may hold blanks: my file.inc in quotes gives the whole name, without them just
  // "my". If the closing quote is missing, the rest of the record is taken.
  const bool quoted = *src == '"';
  if (quoted) ++src;
  std::string name;
  while (*src && (quoted ? *src != '"' : !cm_is_blank(*src))) name += *src++;
  return name;
}

} // namespace

const cm_drive_slots &cm_drive_builtin_slots() {
  static const cm_drive_slots slots = make_slots();
  return slots;
}

// A deal's own table comes first, then its matriarch's, then the built-in one, so a child without
// a table follows the one set on the matriarch. A table is used whole: its null slots are not
// filled from the built-in one.
const cm_drive_slots &cm_drive_handlers(const cmo *deal) {
  if (deal->drive_slots) return *deal->drive_slots;
  if (deal->matriarch && deal->matriarch->drive_slots) return *deal->matriarch->drive_slots;
  return cm_drive_builtin_slots();
}

// A nonzero flag skips all the closing work, the merge included. Otherwise an update file has just
// the last stage, while a deal file first takes merged text, vectors and the end-of-records steps,
// in that order.
void cm_pars_cdiu_end(cmop deal, int32_t flag) {
  if (flag) return;
  if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE) {
    // The first merged record is fetched before the loop, which expects a current record on entry.
    // Dispatching here makes merged records part of the deal file, ahead of the steps that
    // complete it.
    if (cm_start_cmomerge(deal, 0) && !cm_drive_next_record(deal)) dispatch_records(deal);
    run_vects_stage(deal);
    cm_drive_stage(deal, CM_STAGE_END_OF_CDI_RECORDS);
  }
  cm_drive_stage(deal, CM_STAGE_AFTER_LAST_RECORD);
}

// The first record must have been read already. With CMO_CDIU_COLLAT_END the loop runs but the
// closing work does not, whatever the flag.
void cm_pars_cdiu_events(cmop deal, int32_t mode, int32_t flag) {
  dispatch_records(deal);
  if (mode != CMO_CDIU_COLLAT_END) cm_pars_cdiu_end(deal, flag);
}

int cm_pars_include(cmop deal, int32_t) {
  // The path is worked out first, while rec_cursor, rec_buf and rec_fname still belong to the
  // including file. The file kind and the error-hiding setting are copied now for the same reason:
  // the switch of input below may replace them.
  const std::string path = include_path(deal, include_name(deal));
  const uint8_t kind = deal->rec_file_kind;
  const int32_t hide = cm_thread_get_cmoerrp(deal)->hide_errmsgs;
  // parked holds the including file's state until one of the two restores below hands it back. If
  // nothing can be parked, the INCLUDE is dropped and reading goes on after it.
  pfile *parked = cm_save_pars_status(deal, nullptr);
  if (!parked) return 0;
  // The free slot is looked for separately so that running out of slots and a file that cannot be
  // opened get different messages.
  const int32_t free_slot = cm_get_open_pfile(deal);
  const int32_t slot = free_slot < 0 ? -1 : cm_pfile_open_input(deal, path.c_str(), CMO_REC_MAXLEN);
  if (slot < 0) {
    // The including file's state comes back before the error is raised, so that the error is
    // raised with the INCLUDE record's file as the current input.
    cm_restore_pars_status(deal, parked, 1);
    if (free_slot < 0) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_OPEN_FILE_LIMIT);
    else cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_INCLUDE_NOT_OPENED, path.c_str());
    return 0;
  }
  // This reference is held across the nested loop, in which further INCLUDE records may open slots
  // of their own, so the elements of pfiles must not move meanwhile.
  pfile &input = deal->pfiles[slot];
  cm_restore_pars_status(deal, &input, 0);
  // Switching inputs may bring in another hide_errmsgs; putting the earlier value back makes an
  // included file hide or show messages as its includer does.
  cm_thread_get_cmoerrp(deal)->hide_errmsgs = hide;
  // The included data come from a file even when the includer is an INSTRUCT body read from
  // memory.
  deal->rec_in_memory = 0;
  // The included file takes over the includer's kind, so the update gates and the vector stage
  // treat its records like the includer's own.
  cmo_pars_file_start(deal, input.rec_fname, input.rec_file, kind, nullptr);
  ++deal->hdr.include_depth;
  // Re-entering the loop is what makes nested includes work: an INCLUDE inside comes back to this
  // function one level deeper. A file without records skips the loop.
  if (!cm_drive_next_record(deal)) dispatch_records(deal);
  --deal->hdr.include_depth;
  // The end reached was that of the included file. Left set, the mark would say that the
  // includer's data had ended as well.
  deal->hdr.at_end = 0;
  // The included file's state goes back to its slot before the parked state replaces it, and the
  // slot is closed once it is no longer the current input.
  cm_save_pars_status(deal, &input);
  cm_restore_pars_status(deal, parked, 1);
  cm_pfile_close_input(deal, slot);
  return 0;
}

int cm_pars_start_collat(cmop deal, int32_t) {
  cmo_deal_header &h = deal->hdr;
  // A bare START_COLLAT leaves the earlier counts unchanged and takes no further step.
  if (!pars_data_remains(deal)) return 0;
  pars_exact_word(deal, "POOL_COUNT");
  pars_skip_blanks(deal);
  h.start_collat_pools = pars_longint(deal);
  // WAVG is optional, so a value from an earlier record has to be cleared: "POOL_COUNT 12 WAVG 1"
  // gives 12 and 1, and a later "POOL_COUNT 8" gives 8 and 0.
  h.start_collat_wavg = 0;
  if (pars_maybe_word(deal, "WAVG")) {
    pars_skip_blanks(deal);
    h.start_collat_wavg = pars_longint(deal);
  }
  // The counts are stored for a deal file or an older update file too; what follows applies to the
  // latest update file alone, the one whose date equals latest_cdu_date.
  if (deal->rec_file_kind != CMO_PARSE_UPDATE_FILE ||
      deal->clock.cdu_date != deal->clock.latest_cdu_date)
    return 0;
  if (cm_has_parse_control_fcn(deal, 1))
    cm_call_parse_control_fcn(deal, CMO_PARSE_CONTROL_LATEST_CDU);
  // A WAVG of 1 or more has an effect here in open mode 7 alone. Storing the text marks the deal
  // as not at trading accuracy, since an empty string there means that it is.
  if (h.start_collat_wavg >= 1 && deal->open_mode == 7) {
    h.collat_kind = 7;
    h.not_at_trading_accuracy = CMO_MSG_WAVG_PRECALC;
  }
  return 0;
}
