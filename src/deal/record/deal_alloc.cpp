// Allocation of the deal record and its set-up from the caller's settings record.
#include "deal/record/deal_alloc.h"

#include <atomic>
#include <cstring>
#include <string>

#include "deal/record/deal_vectors.h"
#include "deal/record/environment.h"
#include "deal/errors/errdie.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "deal/runstate/treasury_rates.h"
#include "expr/parseval.h"
#include "parser/lexer/numbers.h"
#include "util/alt_paths.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"
#include "util/paths.h"

// Creates a deal record in two stages. cmo_allocate_cmop builds the bare record with its side
// buffers, hash tables and error record, and undoes that work if an allocation fails.
// cm_setup_cmop then fills the record from the caller's settings, and its helpers run in a fixed
// order because later ones read fields that earlier ones set. Values that get adjusted live in the
// deal's own copies of the settings blocks, so the caller's record is not changed by those
// adjustments. The record allocator can be replaced for the whole process, while the remaining
// state hangs off the deal.
const int32_t cmo_hash_table_bits[CMO_N_HASH_TABLE_BITS] = {9, 8, 9, 8, 8, 7, 8, 9,
                                                           9, 10, 9, 9, 9, 9, 9, 16};
// One process-wide zero pair. Each deal set up here starts with both of its balloon references
// pointing at it, so a write through one deal's reference would show in the others.
cmo_balloon_extension global_dummy_balloon_extension = {0, 0};

namespace {

constexpr const char *kMergeTextTooLongFmt =
    "Length of OCMOMISC field ocmomisc_merge_into_cdi %d exceeds allowed maximum %d";
constexpr const char *kChildScenCfMsg =
    " ALTU_ALLOW_CHILD_SCEN_CF modifier could apply only to ALTU_ALLOW_CHILD_DEAL_DATA_FROM";
constexpr const char *kBothGrossRatesMsg = "Can't set ngrossrates in both ocmomisc and ocmo_deal";
constexpr const char *kBothRemTermsMsg = "Can't set nremterm in both ocmomisc and ocmo_deal";
constexpr const char *kNeedCduPathMsg =
    " setting OCMOMISC field altu_base_cdu_path required when altu_base_cdi_path is used";
constexpr const char *kNeedCdiPathMsg =
    " setting OCMOMISC field altu_base_cdi_path required when altu_base_cdu_path is used";
constexpr const char *kInstructOutPurpose = " INSTRUCT debug output file";
// Takes the place of the base directory in setup_alt_paths when the deal has no CDU directory.
constexpr const char *kNoCduDir = "????";

// This and the next constant are positions in cmo_hash_table_bits, not sizes. Both entries
// currently hold 9, so reordering that table would change the sizes of the deal's hash tables
// without any error.
constexpr int32_t kSymvarTableBitsEntry = 12;
constexpr int32_t kDealTableBitsEntry = 13;
constexpr int32_t ALTU_ALLOW_CHILD_SCEN_CF = 128;
constexpr int32_t ALTU_ALLOW_CHILD_DEAL_DATA_FROM = 2;
constexpr int32_t kMergeTextOffAccuracy = 66; // 'B'
constexpr int32_t kHistKeepSettle = 1000;
constexpr int32_t kHistUnlimited = 999;
constexpr int32_t kHistUnlimitedGiven = -999;
constexpr int32_t kNoTreasNodes = 9;
constexpr double kDefaultExplodeMin = 500.0;
constexpr int32_t kDefaultHistLookback = 999;

// Reference Treasury nodes: index number and term in years.
constexpr int32_t v_supported_treas_nodes_refs[kNoTreasNodes] = {4, 13, 5, 12, 11, 6, 7, 8, 15};
// Runs parallel to the index numbers above: position 1 pairs index 13 with half a year. An entry
// added to one array needs its partner at the same position in the other, and kNoTreasNodes
// raised.
constexpr double v_supported_treas_nodes_vals[kNoTreasNodes] = {0.25, 0.5, 1, 2, 3, 5, 7, 10, 30};

// Atomic: a test may change it while deals are made on other threads.
std::atomic<cmo_record_allocator> g_record_allocator{nullptr};

// Gets memory for callers that have no deal context to report through, so they must test the
// result for null.
void *record_alloc(int32_t size) {
  // The pointer is loaded once, so the one tested is the one called even if another thread swaps
  // it in between.
  if (const cmo_record_allocator allocator = g_record_allocator.load()) return allocator(size);
  return orvexsys_sizemalloc_exact(size, nullptr, nullptr);
}

// The allocator of the side records: the record allocator while the deal has no context yet
// (`early`), else the deal's context.
void *side_alloc(cmop deal, bool early, int32_t size) {
  // The early path must not go through deal->ctx, because cmo_allocate_cmop fills that in only
  // after the side records exist.
  return early ? record_alloc(size) : orvexsys_sizemalloc_exact(size, &deal->ctx, nullptr);
}

// The size is computed in 32 bits, so count times the element size must stay within int32_t. On
// failure the slot is left null and false is returned.
template <typename T> bool side_vector(cmop deal, bool early, T *&slot, int32_t count) {
  slot = static_cast<T *>(side_alloc(deal, early, count * static_cast<int32_t>(sizeof(T))));
  return slot != nullptr;
}

// Unlike side_vector, this takes no early flag: the table is always built with the address of
// deal->ctx. Ownership of the keys is marked after creation, before anything is put in the table.
bool side_hash_table(cmop deal, orvexsys_hash_table *&slot, int32_t bits, bool owns_keys) {
  orvexsys_make_hash_table(nullptr, -1, bits, &deal->ctx, &slot);
  if (slot) slot->owns_keys = owns_keys ? 1 : 0;
  return slot != nullptr;
}

// Each step runs only if all before it succeeded, so the first failure stops the chain. Nothing is
// freed here; cleaning up a partial result is left to the caller.
bool add_side_records(cmop deal, bool early) {
  bool ok = side_vector(deal, early, deal->prdebug, 1);
  ok = ok && side_vector(deal, early, deal->rec_buf, CMO_RDREC_CHARS + 1);
  // The buffer has one character more than this limit, which leaves room for a terminator after a
  // record of full length.
  if (ok) deal->rec_maxlen = CMO_RDREC_CHARS;
  ok = ok && side_vector(deal, early, deal->sysvar_counts, CMO_N_SYSVAR_COUNTS);
  ok = ok && side_vector(deal, early, deal->stdvar_slots, CMO_N_STDVAR_SLOTS);
  ok = ok && side_vector(deal, early, deal->cdotest_flags, CMO_N_CDOTEST_FLAGS);
  ok = ok && side_vector(deal, early, deal->cdotest_triggers, CMO_N_CDOTEST_TRIGGERS);
  ok = ok && side_hash_table(deal, deal->loandata_names, cmo_hash_table_bits[kDealTableBitsEntry],
                             true);
  ok = ok && side_hash_table(deal, deal->asset_exprs, cmo_hash_table_bits[kDealTableBitsEntry],
                             true);
  ok = ok && side_hash_table(deal, deal->symvar_names, cmo_hash_table_bits[kSymvarTableBitsEntry],
                             false);
  return ok;
}

// Releases what cmo_allocate_cmop made before the record had its context (the error record is
// the last thing made, so it is never among them).
void release_unfinished(cmop deal) {
  cmo_release(deal, deal->prdebug);
  cmo_release(deal, deal->rec_buf);
  cmo_release(deal, deal->sysvar_counts);
  cmo_release(deal, deal->stdvar_slots);
  cmo_release(deal, deal->cdotest_flags);
  cmo_release(deal, deal->cdotest_triggers);
  Orvexsys_free_hash_table(&deal->loandata_names, &deal->ctx);
  Orvexsys_free_hash_table(&deal->asset_exprs, &deal->ctx);
  Orvexsys_free_hash_table(&deal->symvar_names, &deal->ctx);
  // The record was built by placement new in a raw block, so its destructor is called by hand and
  // the block freed separately. Both come last because the releases above still read the deal's
  // fields.
  deal->~cmo();
  orvexsys_free(deal, 0, nullptr);
}

// Keeps the low eight bits: 256 becomes 0 and -1 becomes 255. Callers that need a sign cast the
// result to int8_t, which turns 255 back into -1.
uint8_t low_byte(int32_t v) { return static_cast<uint8_t>(v & 0xff); }

// The environment, shared with an open deal named by the settings when the deal
// has no thread control block.
void setup_environment(cmop deal, const OCMOMISC *settings) {
  cmoenv *share = nullptr;
  OCMO **loc = settings->ocmomisc_alteruse.altu_loc_cache_ocmop;
  if (loc && *loc && (*loc)->ocmo_cmop && !deal->thctrl)
    share = cm_thread_get_cmoenvp((*loc)->ocmo_cmop);
  {
    // The guard covers both the test for an existing environment and the use count, so deals
    // sharing one environment cannot lose an increment. A deal that already has an environment
    // does not count itself again.
    cmoth_resource_guard guard(deal, CMOTH_MUTEX_ENV_USE_COUNT);
    if (!deal->envp) {
      deal->envp = share ? share : cmo_alloc_cmoenvp(deal, settings, 0);
      if (deal->envp) ++deal->envp->use_count;
    }
  }
  // A borrowed environment brings an expression evaluator already tied to another deal, so it is
  // handed this deal and its context.
  if (share && deal->envp->expr) parseval_set_sysp(deal->envp->expr, deal, &deal->ctx);
  cm_init_char_types(deal->envp->rdenv.char_types);
  deal->envp->rdenv.char_types_ready = 1;
}

// The history use and the settlement date by open mode.
void setup_history(cmop deal, const OCMOMISC *s, int32_t open_mode, int32_t settle_date) {
  // Works on a local copy, since the requested value ends up in two fields that can differ. In the
  // modes other than 0 and 5, a request of 12 gives 12 in both, while 1000 gives 0 in both and
  // also records the settlement date as the history date.
  int32_t hist = s->ocmomisc_use_hist;
  if (open_mode == 0 || open_mode == 5) {
    deal->settle_date = 0;
    // Only positive requests are dropped in these modes. A negative one survives and still
    // switches on unlimited history below.
    if (hist > 0) hist = 0;
    deal->no_settlement = 1;
  } else {
    deal->settle_date = settle_date;
    deal->bond_settle_date = settle_date;
    deal->clock.settle_from_request = settle_date != 0;
    if (hist == kHistKeepSettle) {
      hist = 0;
      deal->hist_settle_date = settle_date;
    }
  }
  deal->use_hist_as_read = hist;
  // Any negative request reads history without limit, but only -999 also uses it: -999 gives 999
  // for both fields, while -5 gives 999 as read and 0 as used.
  if (hist < 0) {
    deal->use_hist_as_read = kHistUnlimited;
    deal->unlimited_hist = 1;
    hist = hist == kHistUnlimitedGiven ? kHistUnlimited : 0;
  }
  deal->use_hist = hist;
}

// The plain switches and callbacks.
void copy_switches(cmop deal, const OCMOMISC *s) {
  deal->idx_directory = cmo_copy_text(deal, s->ocmomisc_idx_directory);
  deal->idx_filename = cmo_copy_text(deal, s->ocmomisc_idx_filename);
  deal->use_duebill = low_byte(s->ocmomisc_use_duebill);
  deal->use_vindex0 = low_byte(s->ocmomisc_use_vindex0);
  deal->newdeal_idx = low_byte(s->ocmomisc_newdeal_idx);
  // The error record must already exist at this point; cmo_allocate_cmop attaches it before
  // handing the deal out.
  deal->errp->hide_errmsgs = s->ocmomisc_hide_errmsgs;
  deal->uservals = s->ocmomisc_uservals;
  deal->nuservals = s->ocmomisc_nuservals;
  deal->settle_with_cdu_date = low_byte(s->ocmomisc_settle_with_cdu_date);
  deal->errp->errchk_level = static_cast<int8_t>(low_byte(s->ocmomisc_error_checking_level));
  deal->trading_accuracy_not_required = low_byte(s->ocmomisc_trading_accuracy_not_required);
  deal->accept_currency = low_byte(s->ocmomisc_accept_currency);
  deal->cmo_accept_extended_index_list = low_byte(s->ocmomisc_accept_extended_index_list);
  deal->make_collat_tranche = low_byte(s->ocmomisc_make_collat_tranche);
  deal->closing_sched_case = static_cast<int8_t>(low_byte(s->ocmomisc_closing_sched_case));
  deal->closing_sched_flag = deal->closing_sched_case == 1 || deal->closing_sched_case == 2;
  deal->explode_pools = low_byte(s->ocmomisc_explode_pools);
  deal->clamp_floaters = low_byte(s->ocmomisc_clamp_floaters);
  deal->seek_collat_assumption = low_byte(s->ocmomisc_seek_cdi_collat_assumption);
  deal->index_forecast_resolution = low_byte(s->ocmomisc_index_forecast_resolution);
  deal->read_whole_idx_file = low_byte(s->ocmomisc_read_whole_idx_file);
  // The position in this array is the only thing that identifies a callback once it is copied, so
  // the order must match what readers of instruct_fcns expect.
  const ocmo_callback_fcn instruct[6] = {
      s->ocmomisc_instruct_body_fcn,  s->ocmomisc_instruct_trblk_fcn,
      s->ocmomisc_instruct_trblk_updt_fcn, s->ocmomisc_instruct_sched_fcn,
      s->ocmomisc_instruct_collat_fcn, s->ocmomisc_instruct_index_fcn};
  std::memcpy(deal->instruct_fcns, instruct, sizeof instruct);
  deal->instruct_latest_cdu_yymm = s->ocmomisc_instruct_latest_cdu_yymm;
  deal->cdi_user_fcn = s->ocmomisc_cdi_user_fcn;
  deal->parse_progress_fcn = s->ocmomisc_parse_progress_fcn;
}

// Must run after copy_switches, because it tests the accuracy switch set there. A value of 66 in
// that switch suppresses the merge text.
void setup_merge_text(cmop deal, const OCMOMISC *s) {
  const char *text = s->ocmomisc_merge_into_cdi;
  if (!text || deal->trading_accuracy_not_required == kMergeTextOffAccuracy) return;
  const size_t len = std::strlen(text);
  // A text whose length equals the limit is refused too, so the longest accepted one is
  // CMO_MAX_MERGE_TEXT - 1 characters.
  if (len >= static_cast<size_t>(CMO_MAX_MERGE_TEXT)) {
    char msg[160];
    std::snprintf(msg, sizeof msg, kMergeTextTooLongFmt, static_cast<int>(len), CMO_MAX_MERGE_TEXT);
    cm_errdie(deal, 0, nullptr, msg, "", "");
    return; // an error trap took it: the deal goes without the text
  }
  deal->merge_text = cmo_alloc_record<cmo_merge_text>(deal);
  *deal->merge_text = {text, 0, 1};
}

// One setting feeds two fields by its sign. A value of 4000 becomes the override, -50 becomes 50
// extra, 0 gives no extra, and -9988 is the one negative value passed on as an override.
void setup_vectsize(cmop deal, const OCMOMISC *s) {
  const int32_t v = s->ocmomisc_override_max_cf_vectsize;
  if (v > 0 || v == -9988)
    deal->vectsize_override = v;
  else
    deal->vectsize_extra = -v;
}

// The deal's copies of the settings blocks.
void copy_blocks(cmop deal, const OCMOMISC *s) {
  deal->cmo_altercollatp = cmo_alloc_record<OCMOMISC_ALTERCOLLAT>(deal);
  *deal->cmo_altercollatp = s->ocmomisc_altercollat;
  deal->alteropt = cmo_alloc_record<OCMOMISC_ALTEROPT>(deal);
  *deal->alteropt = s->ocmomisc_alteropt;
  cmo_altu_settings *altu = cmo_alloc_record<cmo_altu_settings>(deal);
  // Assigns only the base part of the deal's larger record, taking the caller's fields as they
  // are. The directory text is then replaced by a copy made for the deal.
  static_cast<OCMOMISC_ALTERUSE &>(*altu) = s->ocmomisc_alteruse;
  altu->altu_ppmdl_dirpath = cmo_copy_text(deal, s->ocmomisc_alteruse.altu_ppmdl_dirpath);
  // The qualified name reaches the member of the cmo_lasting base, and the next line sets the one
  // found by the plain name. Both must point to the same record.
  deal->cmo_lasting::altu = altu;
  deal->altu = altu;
  deal->cluster = cmo_alloc_record<OCMOMISC_CLUSTER>(deal);
  *deal->cluster = s->ocmomisc_cluster;
  deal->run_switch = 1;
}

// Bit 128 is a modifier, valid only together with the value 2. For example, 130 loses the bit,
// leaves 2 and gives child_access 2, whereas 129 leaves 1 and raises the error. Without the
// modifier, 1 maps to 3, 2 to 2 and anything else to 1.
void setup_child_access(cmop deal) {
  int32_t access = deal->altu->altu_allow_child_cf_access;
  if (access & ALTU_ALLOW_CHILD_SCEN_CF) {
    access &= ~ALTU_ALLOW_CHILD_SCEN_CF;
    if (access != ALTU_ALLOW_CHILD_DEAL_DATA_FROM) cm_errdie(deal, 0, nullptr, kChildScenCfMsg, "", "");
  }
  deal->child_access = access == 1 ? 3 : access == 2 ? 2 : 1;
}

// A list may come from the settings or from the arguments, but not both; a zero count leaves the
// settings' list alone. The arrays are kept by address, so they must outlive the deal's use of
// them. If the error call returns, the argument list wins.
void setup_cluster_lists(cmop deal, int32_t ngrossrates, int32_t nremterms, double *vgrossrates,
                         int32_t *vremterms) {
  OCMOMISC_CLUSTER *c = deal->cluster;
  if (ngrossrates != 0) {
    if (c->cluster_ngrossrates != 0) cm_errdie(deal, 0, nullptr, kBothGrossRatesMsg, "", "");
    c->cluster_ngrossrates = ngrossrates;
    c->cluster_vgrossrates = vgrossrates;
  }
  if (nremterms != 0) {
    if (c->cluster_nremterms != 0) cm_errdie(deal, 0, nullptr, kBothRemTermsMsg, "", "");
    c->cluster_nremterms = nremterms;
    c->cluster_vremterms = vremterms;
  }
}

// The settings the deal derives from the caller's settings record.
void derive_settings(cmop deal, const OCMOMISC *s) {
  // Zero means "not given" for these two fields, and the defaults go in only for setup kind 0.
  // They are written to the deal's copies, so copy_blocks must have run.
  if (s->ocmomisc_setup_kind == 0) {
    if (deal->alteropt->alto_explode_contribution_min == 0.0)
      deal->alteropt->alto_explode_contribution_min = kDefaultExplodeMin;
    if (deal->altu->altu_limit_hist_lookback == 0)
      deal->altu->altu_limit_hist_lookback = kDefaultHistLookback;
  }
  if (deal->seek_collat_assumption == 2 || deal->seek_collat_assumption == 3)
    deal->alteropt->alto_ignore_paiddown_collat = 0;
  deal->max_n_addl_items = 0;
  // Entries of zero or less are skipped rather than subtracted: 3, -1 and 2 add up to 5.
  for (int32_t n : deal->altu->altu_max_n_addl_items)
    if (n > 0) deal->max_n_addl_items += n;
  deal->collat_tranche7 = deal->make_collat_tranche == 7;
  deal->include_prepaypenalty = deal->cmo_altercollatp->altc_include_prepaypenalty;
  deal->dont_optimize_rules = low_byte(deal->alteropt->alto_dont_optimize_rules);
  const int32_t top_only = deal->altu->altu_pars_topdeal_only;
  // The sign is split off into a mark: -2 gives topdeal_only 2 with mark 2, while 2 gives 2 with
  // mark 0.
  deal->topdeal_only = top_only < 0 ? -top_only : top_only;
  deal->topdeal_only_mark = top_only < 0 ? low_byte(-top_only) : 0;
}

void setup_directories(cmop deal) {
  orvexsys_split_directories(deal->dirpair, &deal->cdi_dir, &deal->cdu_dir, &deal->ctx);
  const char *base_cdi = deal->altu->altu_base_cdi_path;
  const char *base_cdu = deal->altu->altu_base_cdu_path;
  if (base_cdi) {
    if (!base_cdu) { // refused when an error trap takes it: the split directories stay
      cm_errdie(deal, 0, nullptr, kNeedCduPathMsg, "", "");
      return;
    }
    // The split directories belong to the deal, so they are released before the pointers are
    // overwritten.
    cmo_release(deal, deal->cdi_dir);
    cmo_release(deal, deal->cdu_dir);
    deal->cdi_dir = cmo_copy_text(deal, base_cdi);
    deal->cdu_dir = cmo_copy_text(deal, base_cdu);
  } else if (base_cdu) {
    cm_errdie(deal, 0, nullptr, kNeedCdiPathMsg, "", "");
  }
  deal->conv.idl_dir = cm_idl_directory(deal->cdi_dir);
}

// One override text resolved against the base: "A=" absolute, "R=" relative to the base.
std::string resolve_override(const std::string &base, const char *text) {
  // Two characters are skipped without checking the second, so "A=/x" gives "/x" and a lone "A"
  // gives an empty text.
  if (text[0] == 'A') return text[1] ? text + 2 : "";
  if (text[0] != 'R') return "";
  // "R" and "R=" both mean the base itself. With base "/d/cdu", "R=old" gives "/d/cdu/old".
  if (!text[1] || !text[2]) return base;
  return base + "/" + (text + 2);
}

void setup_alt_paths(cmop deal) {
  char **overrides = deal->altu->altu_override_cdu_paths;
  if (!overrides) return;
  std::string base = deal->cdu_dir && deal->cdu_dir[0] ? deal->cdu_dir : kNoCduDir;
  // One trailing slash is dropped because resolve_override adds its own. A base of "/" becomes
  // empty, so "R=x" still resolves to "/x".
  if (!base.empty() && base.back() == '/') base.pop_back();
  int32_t n = 0;
  while (overrides[n]) ++n;
  // Slot 0 takes the base and slots 1 to n the overrides in the caller's order; the overrides
  // array must end with a null pointer.
  deal->alt_path_list = cmo_alloc_vector<char *>(deal, n + 4);
  deal->alt_path_list[0] = cmo_copy_text(deal, base.c_str());
  for (int32_t i = 0; i < n; ++i) {
    // ":" alone is the alternate-path layer's packed conditional replacement, which reads a
    // suffix and a directory behind its terminator: a directory of that name goes as "./:".
    std::string dir = resolve_override(base, overrides[i]);
    if (dir == ":") dir = "./:";
    deal->alt_path_list[i + 1] = cmo_copy_text(deal, dir.c_str());
  }
  deal->alt_paths = orvexsys_alt_path_init2(nullptr, deal->alt_path_list[0],
                                            deal->alt_path_list + 1, 1, &deal->ctx);
}

void setup_treasury_curve(cmop deal) {
  ratecrv *curve = cmo_alloc_ratecrvp(deal, deal->envp, kNoTreasNodes);
  deal->treas_curve = curve;
  for (int32_t i = 0; i < kNoTreasNodes; ++i) {
    if (!cmo_is_us_treas_index(deal, v_supported_treas_nodes_refs[i])) continue;
    // npoints advances only for nodes that are kept, so terms and indexes stay packed and
    // parallel. If index 13 were skipped, index 5 with its term of 1 year would move up into its
    // place.
    curve->terms[curve->npoints] = v_supported_treas_nodes_vals[i];
    curve->indexes[curve->npoints] = v_supported_treas_nodes_refs[i];
    ++curve->npoints;
  }
}

} // namespace

// Passing null brings back the default allocator. Memory already handed out is not affected.
void cmo_set_record_allocator(cmo_record_allocator allocator) { g_record_allocator = allocator; }

// For a deal whose context is already set, since the side records are allocated through it. On
// false, the records made before the failure stay attached to the deal.
bool cm_addl_alloc_cmop(cmop deal) { return add_side_records(deal, false); }

// Appends a slash unless the text is empty or already ends in '/' or ':', so "/d" becomes "/d/"
// and a null or empty directory stays empty.
std::string cm_idl_directory(const char *cdi_dir) {
  std::string dir = cdi_dir ? cdi_dir : "";
  if (!dir.empty() && dir.back() != '/' && dir.back() != ':') dir += '/';
  return dir;
}

cmop cmo_allocate_cmop() {
  void *block = record_alloc(static_cast<int32_t>(sizeof(cmo)));
  if (!block) return nullptr;
  cmop deal = new (block) cmo();
  deal->matriarch = deal;
  void *err = nullptr;
  // err stays null both when a side record fails and when the error record itself fails, so one
  // test below covers both cases.
  if (add_side_records(deal, true)) err = record_alloc(static_cast<int32_t>(sizeof(cmoerr)));
  if (!err) {
    release_unfinished(deal);
    return nullptr;
  }
  deal->errp = new (err) cmoerr();
  // From here on allocations made through the context can report errors against this deal, which
  // is why it is filled in only once the error record is attached.
  deal->ctx = {&cmo_orvexsys_errdie, deal, nullptr};
  return deal;
}

void cm_setup_cmop(OCMO *handle, OCMOMISC *settings, int32_t ngrossrates, int32_t nremterms,
                   double *vgrossrates, int32_t *vremterms, const char *dirpair,
                   const char *deal_name, int32_t open_mode, int32_t settle_date) {
  // Lets the helpers read settings without null checks; a null argument behaves like a record full
  // of zeros.
  static const OCMOMISC zero_settings{};
  const OCMOMISC *s = settings ? settings : &zero_settings;
  cmop deal = handle->ocmo_cmop;
  const int32_t *counts = s->ocmomisc_alteruse.altu_v_max_threads;
  const bool recording = s->ocmomisc_isr_fn && s->ocmomisc_isr_fn[0];
  // Comes before setup_environment, which looks at deal->thctrl to decide whether an environment
  // may be shared. A non-empty ocmomisc_isr_fn keeps thread control from being set up here,
  // whatever the counts say.
  if ((counts[0] || counts[1] || counts[2] || counts[3]) && !recording)
    cm_thread_init_cmoth_ctrlp(deal, counts);
  setup_environment(deal, s);
  deal->switch_pair[0] = deal->switch_pair[1] = 1;
  deal->unit_value = 1.0;
  deal->vect_len = 3;
  deal->collat_vect_switch = 1;
  deal->ref_date = addmo_yyyymmdd_valid(today_yyyymmdd(), -12);
  // Keeps the caller's own pointer, not the zero record, so it is null when no settings were
  // passed.
  deal->ocmomiscp = settings;
  deal->ocmop = handle;
  deal->deal_name = deal_name ? deal_name : "";
  deal->dirpair = cmo_copy_text(deal, dirpair ? dirpair : "");
  deal->open_mode = low_byte(open_mode);
  setup_history(deal, s, open_mode, settle_date);
  copy_switches(deal, s);
  setup_merge_text(deal, s);
  setup_vectsize(deal, s);
  if (recording) deal->isr_filename = s->ocmomisc_isr_fn;
  deal->n_onevects = 1;
  deal->onevect1 = static_cast<double *>(orvexsys_extend_vect(nullptr, 0, 1, 8, 1, &deal->ctx, nullptr));
  deal->onevect2 = static_cast<double *>(orvexsys_extend_vect(nullptr, 0, 1, 8, 1, &deal->ctx, nullptr));
  // The steps from here to setup_alt_paths read deal->altu, deal->alteropt or deal->cluster, which
  // exist only after this call.
  copy_blocks(deal, s);
  setup_child_access(deal);
  deal->single_tranche = cmo_copy_text(deal, deal->altu->altu_single_tranche_only);
  setup_cluster_lists(deal, ngrossrates, nremterms, vgrossrates, vremterms);
  derive_settings(deal, s);
  if (s->ocmomisc_instruct_out_fn)
    deal->instruct_out_fp = orvexsys_chkfopen(s->ocmomisc_instruct_out_fn, "w",
                                              kInstructOutPurpose, &deal->ctx, nullptr);
  // Needs the dirpair and altu set above, and must precede setup_alt_paths, which takes its base
  // from cdu_dir.
  setup_directories(deal);
  setup_alt_paths(deal);
  deal->balloonext_refs[0] = deal->balloonext_refs[1] = &global_dummy_balloon_extension;
  cm_alloc_cmo_vindex_info(deal);
  setup_treasury_curve(deal);
}
