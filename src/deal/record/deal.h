// The internal deal record `cmop` and the small records it carries: the currency, the
// alternate-use settings, the deal environment and the saved no-activity settings.
//
// The record has two parts: the deal-specific part (the fields of `cmo` and of its base
// `cmo_reader`), released by `cm_free` and reset so that the record can be parsed into again,
// and the lasting part (`cmo_lasting`), which a child deal shares with its top deal and which
// `cmo_ifini` releases. Fields that a teardown function releases through the deal's allocation
// context are plain pointers; the rest own what they hold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/ocmo.h"
#include "clock/clock_fields.h"
#include "deal/record/action_log_fields.h"
#include "deal/record/caller_forecast_owners.h"
#include "deal/items/benefit_programs.h"
#include "deal/items/bond_values.h"
#include "deal/items/credit_support.h"
#include "deal/record/deal_conventions.h"
#include "deal/record/retval_buffs.h"
#include "deal/record/stats_fields.h"
#include "deal/record/prepay_script_fields.h"
#include "deal/record/tax_fields.h"
#include "deal/record/tranche_store_fields.h"
#include "deal/record/trace_settings_fields.h"
#include "deal/items/deal_items.h"
#include "deal/items/define_fields.h"
#include "deal/items/deal_settings.h"
#include "deal/items/collat_fields.h"
#include "deal/items/cluster_fields.h"
#include "deal/items/transactions.h"
#include "deal/items/group_fields.h"
#include "deal/items/interest_step_fields.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/loan_data_values.h"
#include "deal/items/pseudo_fields.h"
#include "deal/items/rating_agencies.h"
#include "deal/items/section_records.h"
#include "deal/input/reader_state.h"
#include "deal/runstate/run_fields.h"
#include "deal/runstate/collat_run_owner.h"
#include "deal/items/symvar_table.h"
#include "deal/items/tolerances.h"
#include "deal/items/zone_indrefs.h"
#include "deal/threads/pool_worker_list.h"
#include "deal/threads/thread_fields.h"
#include "parser/driver/deal_header_fields.h"
#include "parser/front/front_state_fields.h"
#include "symbols/functions/symbol_fields.h"
#include "util/alloc.h"
#include "util/alt_paths.h"
#include "util/error_record.h"
#include "util/hash_table.h"

struct cmo;
using cmop = cmo *;
struct cmoth_ctrl; // the thread control block of a threaded deal (deal/threads/thread_control.h)
struct group;      // collateral group record (deal/items/group_record.h)
struct mb;         // memory block of per-period vectors (deal/runstate/memory_blocks.h)
struct bd;         // bond calculator record (api/ocmo_bond.h)
struct cmobd;      // bond-data work record of a bond master deal (deal/runstate/memory_blocks.h)
struct ratecrv;    // rate curve (deal/record/deal_vectors.h)
struct cmo_vindex_info; // per-index record of a deal (deal/record/deal_vectors.h)
struct indexidl;   // index record of an environment (deal/record/environment.h)
struct definevar;  // define-variable record (deal/items/definevar.h)
struct xenv;       // extended environment (deal/record/environment.h)
struct cm_drive_slots; // handler table of the parse driver (parser/driver/drive_slots.h)
struct cmo_mbspool; // agency-pool state of a deal (collateral/agencypools/mbspool_connection.h)

// The error function of every deal's allocation context (its argument is the deal): raises the
// message as a fatal error of the deal.
void cmo_orvexsys_errdie(void *deal, const char *message);

// Parse status of a deal: what is being read now.
enum : uint8_t {
  CMO_PARSE_NONE = 0,
  CMO_PARSE_DEAL_FILE = 1,
  CMO_PARSE_UPDATE_FILE = 2,
  CMO_PARSE_INDEX_FILE = 3,
  CMO_PARSED = 4, // the deal is parsed: run time
  CMO_PARSE_SCRIPT_TABLE = 5,
  CMO_PARSE_SCRIPT = 6,
  CMO_PARSE_INTERFACE_EXPR = 7, // an expression set through the interface
};

// Information-only state: whether the portfolio string has been decoded, and with which result.
enum : uint8_t {
  CMO_INFO_ONLY_UNDECODED = 0,
  CMO_INFO_ONLY_YES = 1, // decoded with the INFO_ONLY key
  CMO_INFO_ONLY_NO = 2,  // decoded without it
};

// The magic number of a valid public handle.
constexpr int32_t OCMO_HANDLE_MAGIC = 13579;

// The record reader's buffer: up to this many characters of a record and a terminator.
constexpr int32_t CMO_RDREC_CHARS = 16384;

// A temporary trap that a subsystem installs for the length of an operation (a script run):
// (deal, argument, code, message, 0, 0). A non-zero result takes the error: cm_errdie returns it.
using cmo_errtrap_fcn = int (*)(cmop deal, void *arg, int32_t code, const char *message,
                                int32_t reserved1, int32_t reserved2);

struct cmo_currency {
  std::string code; // "USD", "EUR", ...; empty when not set
};

// The deal's copy of the caller's alternate-use block (`ocmomisc_alteruse`); in the copy,
// `altu_ppmdl_dirpath` is the deal's own copy of the text.
struct cmo_altu_settings : OCMOMISC_ALTERUSE {
  cmo_altu_settings() : OCMOMISC_ALTERUSE{} {}
  // Fault injection of the tests (cmo_random_sample): the gated mode injects nothing while an
  // expression is set through the interface or a file is parsed; a target deal name restricts
  // injection to that deal and to its call number random_target_count.
  int32_t random_gated = 0;
  std::string random_target_deal;
  int32_t random_target_count = 0;
};

// The deal environment that the deals of a tree share (a worker slot holds a reduced copy): the
// graded-check flags, the parts built by deal/record/environment.h, the reader's and the date
// conventions' parts.
struct cmoenv {
  uint8_t errchk_flag = 0;  // a graded check is reporting
  uint8_t errchk_flag2 = 0; // the flag beside it, cleared with it when an error lands
  // Built and released by deal/record/environment.h.
  xenv *xenvp = nullptr;       // extended environment
  int32_t uses_cross_deals_cache = 0; // 1: xenvp is the caller's cross-deal cache (outlives this)
  int32_t use_count = 0;       // deals set up with this environment
  char *expr = nullptr;        // built-in expression "1" carrying the shared string values
  uint8_t reduced = 0;         // a worker slot's copy, filled from the shared environment
  // The index registry (deal/record/index_registry.h): the built-in indexes, then the extended
  // ones registered while deals are parsed.
  int32_t env_nindexes = 0;               // highest index number known
  char **env_vindex_names = nullptr;      // index names by number
  indexidl **env_vindex_defs = nullptr;   // index definition records by number
  ratecrv **ratecrvs = nullptr;            // rate curves of the deals and DEFINE sections
  int32_t n_ratecrvs = 0;
  int32_t ratecrvs_capacity = 0;
  char **stdtype_names = nullptr;          // STANDARDIZE variable type names, NULL-ended
  // The tranche-type table (TYPENAME of each record of TRTYPES.IDL), loaded on first use.
  std::vector<std::string> valid_tranche_types;
  uint8_t trtypes_loaded = 0;
  int32_t n_stdtype_names = 0;
  orvexsys_hash_table **hash_tables = nullptr; // keyword tables, CMO_ENV_N_HASH_TABLES slots
  char *workbuf = nullptr;     // text work area of rule display, execution and scripts
  char short_text[8] = {};
  int32_t idxfile_marker = 0;  // read by the index-file reader
  int32_t idxfile_colmap[10] = {};
  int32_t n_idxfile_colmap = 0;
  double rate_base = 0.0;      // read by the prepayment-rate conversion
  cmo_reader_env rdenv;     // read-ahead buffers, class tables, file-name cache, scratch buffers
  cmo_env_conventions conv; // business centres and combined business-day conventions
  cmo_traverse_guard traverse; // deal-tree traversal guard (deal/items/lookups.h)
  cmo_env_run run;          // currencies, exchange rates, index sub-series (deal/runstate/run_fields.h)
  cmo_rating_table ratings; // rating agencies and additional rating names (deal/items/rating_agencies.h)
  cmo_loandata_tmpbuff ldbuf; // the loan-data list being read (deal/items/loan_data.h)
  std::vector<cmo_maplegnd_row> maplegnd_rows; // the map-legend table, in file order
  struct cmo_abssumid_table *abssumid = nullptr; // ABS summary identifiers (deal/items/abssum_ids.h)
  struct cmo_assetinf_table *assetinf = nullptr; // asset-information table (deal/items/asset_info_table.h)
  struct cmo_indexes_idl *indexes_idl = nullptr; // the INDEXES.IDL table (deal/items/index_table.h)
  struct cmo_footnote_table *footnotes = nullptr; // the FOOTNOTE.IDL table (deal/items/footnotes.h)
  struct cmo_area_tables *area_tables = nullptr; // ZIP and MSA tables (deal/items/area_tables.h)
  // The pools' unique-id verification table (api/addlinfo/pool_unique_id.h), built on first
  // use: id text to index, the plain id of each index (owned copies) and their count.
  orvexsys_hash_table *pip_unique_id_hash = nullptr;
  char **pip_unique_ids = nullptr;
  int32_t n_pip_unique_ids = 0;
  // The result list of the latest pool-support query on this environment (pool pointers, the
  // last NULL): the caller reads it in place, and the next query overwrites it.
  std::vector<pool *> pool_support_list;
};

// Prepayment, default and delinquency settings switched off for a call and saved to be put back.
struct cmo_noact_settings {
  uint8_t saved = 0; // set while settings are saved
};

// The lasting part of the deal record: it survives `cm_free` and is released by `cmo_ifini`
// (deal/record/teardown.h). A child deal's record carries a copy of its top deal's lasting part and
// shares everything it points at; only the top deal releases it. Every field is plain (pointers
// and numbers), so the part can be copied as a whole.
struct cmo_lasting {
  OCMOMISC *ocmomiscp = nullptr;              // the caller's settings record (not owned)
  void (*remove_child_handle)(cmop child) = nullptr; // removes a child's reduced public handle
  OCMOMISC_ALTERCOLLAT *cmo_altercollatp = nullptr; // owned copy of ocmomisc_altercollat
  cmo_altu_settings *altu = nullptr;          // owned copy of ocmomisc_alteruse
  char *dirpair = nullptr;                    // owned copy of the directory pair
  OCMOMISC_CLUSTER *cluster = nullptr;        // owned copy of ocmomisc_cluster
  cmoerrp errp = nullptr;                     // the deal's error record
  void *uservals = nullptr;                   // the caller's user values (not copied)
  int32_t nuservals = 0;
  char *idx_filename = nullptr;               // owned copy of ocmomisc_idx_filename
  ocmo_callback_fcn cdi_user_fcn = nullptr;
  ocmo_callback_fcn instruct_fcns[6] = {};    // body, trblk, trblk_updt, sched, collat, index
  ocmo_callback_fcn parse_progress_fcn = nullptr;
  FILE *instruct_out_fp = nullptr;            // INSTRUCT debug file: the reader's echo of records
  char **alt_path_list = nullptr;             // base update-file directory, then overrides
  orvexsys_alt_pathsp alt_paths = nullptr;    // alternate-path table built from that list; the
                                              // file opener tries it when a file is not found
  mb *pool_mbp = nullptr;                     // pool memory block
  mb *util_mbp = nullptr;                     // utility memory block
  mb *shifted_pool_mbp = nullptr;             // second pool memory block, made on first use
  mb **stltsf_pool_mbps = nullptr;            // four student-loan-status blocks, on first use
  cmobd *bdp = nullptr;                       // bond-data work record of a bond master deal
  bd *cmo_bd = nullptr; // bond calculator record each pool of a bond-data deal is priced in (owned)
  cmoth_ctrl *thctrl = nullptr;               // thread control block; NULL without threads
  cmop matriarch = nullptr;                   // top deal of the tree (itself for the top deal)
  const cm_drive_slots *drive_slots = nullptr; // the parse driver's handlers for this deal (not
                                               // owned, never changed while in use); NULL: the
                                               // top deal's, else the built-in table
  const struct cm_fcn_exp_slots *fcn_exp_slots = nullptr; // the general deal functions' routines
                                               // (symbols/functions/general_family.h), as above
  uint8_t open_mode = 0;
  uint8_t closing_sched_flag = 0;   // the closing-schedule case is 1 or 2
  int8_t closing_sched_case = 0;    // ocmomisc_closing_sched_case (its low byte)
  uint8_t use_duebill = 0;
  int32_t use_hist = 0;             // ocmomisc_use_hist, adjusted
  int32_t use_hist_as_read = 0;     // after the open-mode adjustment; 999 when negative
  uint8_t unlimited_hist = 0;       // the history use after the open-mode adjustment was < 0
  uint8_t use_vindex0 = 0;
  uint8_t newdeal_idx = 0;
  uint8_t clamp_floaters = 0;
  uint8_t explode_pools = 0;
  uint8_t trading_accuracy_not_required = 0;
  uint8_t accept_currency = 0;
  uint8_t cmo_accept_extended_index_list = 0;
  uint32_t cmo_coll_value_flags = 0; // collateral values a run keeps; 0x10 excess interest
  char cmo_country_code[8] = {};     // the deal's country code; empty for the USA
  uint8_t make_collat_tranche = 0;
  uint8_t cmo_settle_fallback = 0;  // 1: the update-file dating fell back to the settlement date
  uint8_t cmo_portstr_mark = 0;     // the mark the portfolio-string decoding sets (1 or not)
  uint8_t collat_tranche7 = 0;      // the collateral-tranche mode is 7
  uint8_t seek_collat_assumption = 0;
  uint8_t index_forecast_resolution = 0;
  uint8_t read_whole_idx_file = 0;
  int32_t instruct_latest_cdu_yymm = 0;
  int32_t ref_date = 0;             // today moved back 12 months, yyyymmdd
  int32_t hist_settle_date = 0;     // the settlement date when the history use was 1000
  orvexsys ctx{nullptr, nullptr, nullptr}; // {cmo_orvexsys_errdie, the record, hooks or NULL}
};

// Small records of the deal-specific part made at allocation and set-up.
struct cmo_prdebug_node {
  cmo_prdebug_node *next;
  char *expr; // an expression handle
};
struct cmo_prdebug { // state of the payment-rule debugger
  cmo_prdebug_node *expr_list;
};
struct cmo_merge_text { // text merged into the deal file: {the caller's text, position, flag}
  const char *text;
  int32_t pos;
  int32_t flag;
};
// A text a deal merges into its children's deal files: for the child of that name, or "*" for
// every child.
struct cmo_child_merge_text {
  std::string dealname;
  std::string text;
};
struct cmo_collat_sum_vect { // collateral-sum vector: V + 1 entries of 32 bits
  int32_t first;
  int32_t n;
  int32_t *v;
};
// The empty balloon-extension record that loan attributes point at when they have none.
struct cmo_balloon_extension {
  int32_t balloonext_nmonths;
  int32_t balloonext_matured_nmonths;
};
extern cmo_balloon_extension global_dummy_balloon_extension;

// The deal record. Everything declared in `cmo` itself and in its base `cmo_reader` (the record
// context: `rec_*` fields and the reader's neighbours) is the deal-specific part, which `cm_free`
// releases and `cmo_clear_deal_specific` resets; the base `cmo_lasting` is the lasting part.
struct cmo : cmo_reader, cmo_lasting {
  cmo() = default;
  ~cmo();
  cmo(const cmo &) = delete;
  cmo &operator=(const cmo &) = delete;

  int32_t curper = 0;  // current period of the deal clock
  int32_t curdate = 0; // the current period's deal pay date, yyyymmdd
  std::string deal_name;
  OCMO *ocmop = nullptr;   // the owning public handle
  cmop parent = nullptr;   // set for a child deal
  cmop next_in_tree = nullptr; // next deal of the tree chain walked from the top deal
  // The deal tree's links (parser/children/deal_tree_links.h): every deal that links this one as
  // its child, and every child this deal links, each once (references, the tree owns the deals);
  // in a child, the reference it was made for.
  std::vector<cmop> parents;
  std::vector<cmop> children;
  struct cmo_dealref *own_dealref = nullptr;
  // Deal-tree walks: per traversal slot, the generation of the last walk that finished this deal
  // and of the walk visiting it now (0 none); a deal reached twice in one walk is passed over.
  int32_t traverse_done_gen[CMO_TRAVERSE_NLEVELS] = {};
  int32_t traverse_inprog_gen[CMO_TRAVERSE_NLEVELS] = {};
  // Child-deal marks: the child's settlement was taken from its parent's determined settlement
  // date; its cash flows may be read per scenario (bit 128 of altu_allow_child_cf_access); the
  // deal has PIK tranches (class-tree validation); on the top deal, the children's maximum
  // collateral terms must be brought up to date, and some pool needs a child's cash flows.
  uint8_t child_settle_priced = 0;
  uint8_t cf_access_scen = 0;
  uint8_t has_pik = 0;
  uint8_t child_terms_update_pending = 0;
  uint8_t collat_cf_needed = 0;
  // Tree-wide marks kept on the top deal: one child is referenced by more than one collateral
  // line; a child was made for a recursive reference (bit 1) or a parsed copy misfit its
  // reference's CDO plug level (bit 2).
  uint8_t shared_child_seen = 0;
  uint8_t recursive_child_seen = 0;
  // The override-asset parse callback took an asset of the tree over (kept on the top deal).
  uint8_t override_asset_applied = 0;
  // What a parent hands to the children it parses: texts merged into their deal files, by child
  // name or "*", and a deal mode that overrides the parent's (0 none).
  std::vector<cmo_child_merge_text> child_merge_texts;
  uint8_t deal_mode_for_children = 0;
  // What a child keeps for the parents it backs: the tranche vectors its store keeps for them
  // (one request level per public tranche-vector code, 0 none), which tranches keep cash-flow
  // records (0 the backing ones only, 2 all), how many tranches back a parent, the last backing
  // tranche's number, and the first pool of its parent that was linked to it.
  int8_t tranche_vect_requests[CMO_N_OCMOTV] = {};
  uint8_t child_tranche_cf_mode = 0;
  int16_t backing_count = 0;
  int32_t backing_trno = 0;
  pool *up_pip = nullptr;
  uint8_t dup_instance = 0; // another record of the same child backs the parent's earlier pool
  // The parent's pools backed by child deals, in link order, each once (references); no value
  // until first built.
  std::optional<std::vector<pool *>> v_picmop;
  // What a parent takes over from the children it links: asset types declared (and with them
  // yield maintenance), student loans, child credit support to be worked out again, a
  // pass-through child tranche somewhere in the tree (top deal), the latest update date up to
  // which history is needed, and extra collateral periods.
  uint8_t child_asset_types = 0;
  uint8_t yield_maint_used = 0;
  uint8_t child_student_loans = 0;
  uint8_t credsupp_recalc = 0;
  uint8_t passthru_in_tree = 0;
  int32_t hist_needed_date = 0;
  uint8_t extend_coll_vects = 0;
  std::unique_ptr<cmo_currency> currency;
  int32_t paid_down_date = 0; // DEAL_PAID_DOWN of the deal file's first line; 0 when none
  // The agency-pool state of a deal that stands for one agency pool (MBSPOOL code, month
  // ranges, factor history, connection); on a top deal also its shared connection. Made on
  // first use; owned by the deal and freed by its teardown (cm_free_mbspool).
  cmo_mbspool *mbspool = nullptr;

  uint8_t info_only = CMO_INFO_ONLY_UNDECODED;
  uint8_t cmo_no_payrules = 0; // the deal has no payment rules
  std::string portfolio;
  uint8_t no_skipqa_info_only = 0;

  uint8_t &parse_status = rec_file_kind; // what is being read now (CMO_PARSE_*)
  const char *&cur_filename = rec_fname; // the file being read; NULL when none
  int32_t &lineno = rec_no; // record number in the file being read
  int32_t saved_column = 0; // 1-based column at the last error; 0 when none
  char *&pars_cursor = rec_cursor; // position of the reader in the record buffer
  char *&rdrec_buffer = rec_buf;   // the reader's record buffer (CMO_RDREC_CHARS + 1 bytes)

  // Parse-error state; the texts are C-heap copies or the shared out-of-memory text.
  uint8_t cmo_pars_errkind = 0;
  char *cmo_pars_errmsg1 = nullptr;
  char *cmo_pars_errmsg2 = nullptr;
  char *cmo_pars_errmsg3 = nullptr;
  char *cmo_pars_errrecord = nullptr;
  std::unique_ptr<char[]> pars_filename_copy; // owned copy of a file name cur_filename may name
  // The parse driver's close of the deal's input (parser/driver/deal_drive.h), which the
  // parse-error report calls; NULL when the deal is not parsed by the driver.
  void (*deal_close_hook)(cmop deal) = nullptr;
  uint8_t rdrec_no_display = 0; // the reader shows and keeps no record text in parse reports
  int32_t n_cdi_schedules = 0;  // schedules parsed from the deal file

  uint8_t synthetic = 0; // built from an instrument description, without a deal file

  cmo_errtrap_fcn errtrap = nullptr;
  void *errtrap_arg = nullptr;
  // The settings copy (cmo_lasting::altu) as the error report sees it: cleared when no
  // error-message function is to be asked; not owned.
  cmo_altu_settings *altu = nullptr;
  cmo_noact_settings noact_saved;

  std::vector<uint8_t> isr_steps; // open recorded calls, innermost last (ocmo_isr_steps_namelist)
  std::string isr_filename;       // call recording file; empty when not recording
  int32_t isr_state = 0;          // the recorder's state word of the deal; 0 while recording

  int32_t random_err_count = 0; // calls of cmo_random_sample for this deal

  // Allocation and set-up (deal/record/deal_alloc.h).
  int32_t include_prepaypenalty = 0; // altc_include_prepaypenalty of the deal's copy
  OCMOMISC_ALTEROPT *alteropt = nullptr; // owned copy of ocmomisc_alteropt
  char *cdi_dir = nullptr;           // deal-file directory
  char *cdu_dir = nullptr;           // update-file directory
  char *idx_directory = nullptr;     // copy of ocmomisc_idx_directory
  uint8_t vect_tail_flag = 0;        // growing a define-variable vector keeps its last 16 values
  uint8_t pool_copies_flag = 0;      // pools hold per-entry loan-value vectors
  cmoenv *envp = nullptr;            // the shared environment (use-counted)
  uint8_t dont_optimize_rules = 0;
  double unit_value = 0.0;           // 1.0 after set-up
  int32_t *work_word = nullptr;      // a 4-byte buffer made with the deal's vectors
  uint8_t settle_with_cdu_date = 0;
  uint8_t no_settlement = 0;         // opened in a pricing mode (0 or 5)
  int32_t cmo_nindex_info = 0;       // highest index number of the deal
  cmo_vindex_info **vindex_info = nullptr; // per-index records, 0 to cmo_nindex_info
  ratecrv *treas_curve = nullptr;    // reference yield curve (owned by the environment's list)
  orvexsys_hash_table *loandata_names = nullptr; // owns its keys
  cmo_loandata_table loandata;   // loan-data names and required levels (deal/items/loandata_requests.h)
  cmo_credit_model credit_model; // block credit-support records (deal/items/credit_support.h)
  orvexsys_hash_table *asset_exprs = nullptr;    // owns its keys
  int32_t switch_pair[2] = {};       // both 1 after set-up
  int32_t max_n_addl_items = 0;      // extra tranches plus extra expenses
  int32_t n_onevects = 0;
  double *onevect1 = nullptr;
  double *onevect2 = nullptr;
  int8_t master_kind = 0;            // 0 ordinary; master-pool and bond deals (6: "B#MASTER")
  uint8_t losses_flag = 0;           // the deal carries loss and delinquency vectors
  const cmo_balloon_extension *balloonext_refs[2] = {};
  int32_t n_balloonext = 0;          // balloon extensions balloonext_refs[0] points at
  // Set while a caller's scheduled-cash-flow evaluation of one pool (ocmo_eval_sched_cashflows)
  // runs.
  uint8_t sched_eval_running = 0;
  cmo_prdebug *prdebug = nullptr;
  // Trace settings of the payment steps (deal/record/trace_settings_fields.h); made with the deal.
  std::unique_ptr<cmo_dbginfo> cmo_dbginfop = std::make_unique<cmo_dbginfo>();
  cmo_action_log actlog; // the action log (deal/record/action_log_fields.h)
  int32_t topdeal_only = 0;          // altu_pars_topdeal_only, made positive
  uint8_t topdeal_only_mark = 0;     // its low byte when it was given negative
  char *single_tranche = nullptr;    // copy of altu_single_tranche_only
  cmo_merge_text *merge_text = nullptr;
  int32_t *sysvar_counts = nullptr;  // one counter per system variable name
  // Facts the system variables read (parser/sections/system_varnames.h).
  cmop creator = nullptr;              // the deal that made this record to parse for it; or NULL
  int32_t bond_settle_date = 0;        // the settlement date given at open; 0 in pricing modes
  uint8_t pars_skip_collat = 0;        // collateral-skipping state of the parse (1 skipping)
  uint8_t parse_only_for_tranches = 0; // a partial-parse system variable turned out defined
  definevar *definevars = nullptr;   // the deal's define-variables
  struct cmo_host_override *host_override = nullptr; // host callbacks (deal/items/host_override.h)
  uint8_t period_sticky_msg_off = 0; // PERIOD_STICKY outside a collateral context is not reported
  definevar *cmo_standardvars = nullptr; // the standardized ones, in order of registration
                                          // (linked by next_std; deal/items/standardized_vars.h)
  uint8_t cmo_has_tr_scale_pct = 0;  // a TR_SCALE_PCT standardized variable is registered
  cmo_collat_sum_vect *collat_sum = nullptr;
  int32_t *stdvar_slots = nullptr;   // per STANDARDIZE type, the deal's variable of that type
  orvexsys_hash_table *symvar_names = nullptr; // keys not owned
  cmo_symvar_table symtab; // the symbol variables; symvar_names is its hash (deal/items/symvar_table.h)
  uint8_t *cdotest_flags = nullptr;
  int32_t *cdotest_triggers = nullptr;
  uint8_t child_access = 0;          // 1, 2 or 3 from altu_allow_child_cf_access
  uint8_t run_switch = 0;
  uint8_t collat_vect_switch = 0;
  int32_t vect_len = 0;              // periods the per-period vectors are sized for (+21 entries)
  // The collateral group table (deal/items/group_setup.h): v_groups holds max_groupno + 1 slots
  // indexed by group number; walks run from 0 to top_groupno and skip empty slots.
  group **v_groups = nullptr;
  int16_t top_groupno = -1;          // highest group number that has a slot
  int16_t max_groupno = -1;          // highest group number ever requested; never lowered
  int8_t groups_final = 0;           // the group tree is final: no new slot may be made
  int32_t vectsize_override = 0;
  int32_t vectsize_extra = 0;
  int32_t max_vectsize_declared = 0; // MAX_CF_VECTSIZE of the deal file; 480 when none
  int32_t alloc_vect_len = 0;        // vect_len at the last sizing of the vectors
  // The collateral kinds and items that decide which group vectors exist.
  int8_t has_arm_loans = 0;          // the deal has adjustable-rate collateral
  int8_t has_student_loans = 0;      // the deal has student-loan collateral
  int8_t uses_forb_new_def_amt = 0;  // the deal's expressions use FORB_NEW_DEF_AMT
  // What the collateral queries read of the period being paid (collateral/groups/): the first
  // payment-rule period of the run, the switches of negative amortisation, bought collateral,
  // excess subordination and servicing fees in cash, and the period's collateral cash total
  // and reinvestment income with its two rates per unit of cash. The period driver sets them.
  int32_t &max_payrule_freq = clock.max_clock_months;
  int32_t &firstpay_dealper = clock.first_pay_per;
  int32_t first_payrule_idx = 0;
  uint8_t uses_group_negam = 0;
  uint8_t princ_adj_switch = 0;
  uint8_t excess_sub_mode = 0;
  uint8_t servfee_in_cash = 0;
  double coll_cash_total = 0.0;
  double reinv_income = 0.0;
  double reinv_rates[2] = {};
  // What the period clean-up and the per-group pool updates read: the deal's rate bands, the
  // interest-shortfall mode (1 every period, 2 the collateral periods intshort_first_per ..
  // intshort_last_per) and the payment-to-payment mode.
  uint8_t has_xrs_bands = 0;
  int8_t intshort_mode = 0;
  int32_t intshort_first_per = 0;
  int32_t intshort_last_per = 0;
  uint8_t pmt2pmt_mode = 0;
  // Payment-by-payment snapshots (deal/runstate/snapshots.h): the deal has been frozen (set by
  // the first freeze, never cleared); and, once frozen, parts were added to it since (set by
  // every addition, never cleared), so that a refreeze sizes its snapshot anew.
  uint8_t pmt2pmt_frozen = 0;
  uint8_t pmt2pmt_grown_since_freeze = 0;
  // A run paid month by month: its run flags (CMO_PMT2PMT_* of payment/period/one_period.h:
  // 1 collateral only, 2 keep paying, 4 waterfall ended), the payment rules' keep-paying mark,
  // the planned length in collateral months that the set-up found, the month offset (month m
  // pays period offset + m), the month last asked of the one-period step, and the calendar
  // month (1 to 12) the collateral period hands to the prepayment callback. On the top deal,
  // the caller's prepayment callback that the mode's wrapper calls (not owned).
  uint8_t pmt2pmt_run_flags = 0;
  uint8_t keep_paying_mark = 0;
  int32_t collat_nmonths = 0;
  int32_t pmt2pmt_month_offset = 0;
  int32_t pmt2pmt_month = 0;
  int32_t pmt2pmt_cal_month = 0;
  void (*pmt2pmt_saved_prepay_fcn)() = nullptr;
  // The first speed of a child deal's run: the date through which the child applies its top
  // deal's first speed (0 none), and the run's first-speed offset, the signed whole months from
  // that date to the handle's first speed forecast date; 0 outside a run.
  int32_t child_1st_speed_date = 0;
  int32_t first_speed_offset = 0;
  // What the posting of a pool period reads: the deal's pure-IO switch (group 0's mark, copied
  // once the run-start group information has collected it) and the bond-value collateral rates
  // switch (pools' servicing rates come from their bond-value terms).
  uint8_t deal_pure_io = 0;
  uint8_t uses_bv_coll_rates = 0;
  // Teardown (deal/record/teardown.h).
  uint8_t being_freed = 0;           // set while the deal is torn down
  int32_t sub_level = 0;             // level in the deal tree as last computed; 0 not found
  cmop recursive_bullets = nullptr;  // child deals taken off the chain, still owned here
  // Thread objects of this record (deal/threads/thread_control.h).
  cmo_thread_fields th;
  cmo_pool_worker_fields pw; // the pool workers' deal copies and their pool queue
  cmo_reader_teardown rdrec_teardown{this}; // releases the record context before envp and ctx
  cmo_conventions conv; // day-count and business-day settings of the deal
  cmo_clock clock;      // the deal clock and its update dates (clock/clock_fields.h)
  cmo_store_fields store; // the tranche cash-flow store and its run sizing (deal/record/tranche_store_fields.h)
  cmo_stats_fields stats; // the tranche statistics (deal/record/stats_fields.h)
  cmo_prepay_script_fields pps; // PREPAY scripts and their run state (deal/record/prepay_script_fields.h)
  cmo_tax_fields tax;     // REMIC tax trusts and the tax issue deal (deal/record/tax_fields.h)
  cmo_run_fields run;   // run-state switches, collateral tables, assumptions, currencies
  cmo_collat_run_owner collrun; // the collateral run's limits and state, made on first use
                                // (deal/runstate/collat_run_fields.h)
  cmo_items items;      // item lists, argument expressions and formula marks (deal/items/deal_items.h)
  cmo_items_teardown items_teardown{this}; // releases what `items` owns
  cmo_block_fields blocks; // deal fields of the block and tranche declarations (deal/items/blocks.h)
  cmo_pseudo_fields pseudo; // pseudo tranches and post-parse set-up (deal/items/pseudo_fields.h)
  cmo_group_fields grp;    // deal fields of the group declarations (deal/items/group_fields.h)
  cmo_collat_fields coll;  // deal fields of the collateral sections (deal/items/collat_fields.h)
  cmo_cluster_fields clus; // deal fields of the pool clustering (deal/items/cluster_fields.h)
  cmo_transact_fields transact; // collateral transaction sets and their stack (deal/items/transactions.h)
  cmo_tolerance_slots tol; // tolerance records and defaults by kind (deal/items/tolerances.h)
  cmo_interest_step intstep; // the period's interest step (deal/items/interest_step_fields.h)
  cmo_section_fields sect; // values of the small records (deal/items/section_records.h)
  cmo_bond_value_fields bv; // bond-value settings (deal/items/bond_values.h)
  cmo_benefit_programs benefit_programs; // BENEFIT_PROGRAM records (deal/items/benefit_programs.h)
  cmo_define_fields define; // switches of the small DEFINE kinds (deal/items/define_fields.h)
  cmo_settings_fields settings; // DEFINE SETTINGS switches held nowhere else (deal/items/deal_settings.h)
  cmo_deal_header hdr;  // first-line, settlement and update-frame facts (parser/driver/deal_header_fields.h)
  cmo_front_state front; // formula front-end marks and context (parser/front/front_state.h)
  indref_list cmo_indrefs;         // index references of the zone being parsed (deal/items/zone_indrefs.h)
  uint8_t cmo_collect_indrefs = 0; // formulas record the indexes they name in cmo_indrefs
  cmo_symbol_fields syms; // used-symbol marks, pool-symbol list tails (symbols/functions/deal_callbacks.h)
  struct cmo_absi_link **cmo_v_absi_refs = nullptr; // ABS summary store (deal/items/abssum_records.h)
  struct cmo_abssum_lists *abssum = nullptr; // the other ABS summary lists and marks (same header)
  cmo_retval_buffs retval_buffs; // additional-info result buffers (deal/record/retval_buffs.h)
  // The deal's loan-data file (pooldata/cdl/cdl_file.h): its open `cdl` record (NULL when none)
  // and the pool-number hash table (pool number to pool index); `cm_cdl_close` frees both.
  struct cdl *cdl = nullptr;
  struct cdl_poolnum_table *poolnum_hash_table = nullptr;
  // Caller-driven forecast items (deal/record/caller_forecast_owners.h): the account holdbacks
  // by group and kind with the flag that has the period step run them, the reset forecasts by
  // month and the query record of what a reset forecast may modify.
  cm_holdback_slots_owner cmo_holdback_slots;
  uint8_t cmo_holdbacks_on = 0;
  cmodrfp_owner cmo_drf_list;
  cmodrfqp_owner cmo_cmodrfqp;
  // The CCP holdback of a whole-deal optional redemption (request 227) and the transfers between
  // two sub-ledgers of the root class's ledger (request 237); NULL until the caller sets one.
  cmoccphbp_owner cmo_ccphb;
  cmo_ledger_xferp_owner cmo_ledger_xfer;
};
