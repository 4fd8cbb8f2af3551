// The index requests of the additional-info service (see api/addlinfo/index_requests.h).
#include "api/addlinfo/index_requests.h"

#include <string>

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/addl_info_results.h"
#include "api/support/index_vectors.h"
#include "api/support/matriarch_index_info.h"
#include "deal/errors/error_frame.h"
#include "deal/input/record_reader.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/pool_worker_list.h"
#include "deal/threads/thread_access.h"
#include "deal/record/index_registry.h"
#include "parser/reference/idx_file_name.h"
#include "parser/reference/index_refs.h"
#include "parser/reference/index_table.h"
#include "payment/forecasts/internal_text.h"
#include "util/business_days.h"
#include "util/case_files.h"
#include "util/text.h"

const char CM_ADDLINFO_MSG_INDEX_REFERENCED[] =
    "OCMOADDLINFO_SET_INDEX_REFERENCED unable to parse index in inpval_str= %s ";
const char CM_ADDLINFO_MSG_INDEX_IN_DEAL[] = "inpval_int (%d) must be ith_index referenced in the deal";

namespace {

// The use bits of an index marked referenced through the interface.
constexpr uint8_t kUsedThroughInterface = 2;

// Marks the index of the upper-cased text referenced by one deal record; false when the text
// names no index or an error landed in the frame.
bool mark_referenced(cmop deal, const std::string &text) {
  const int32_t old_highest = deal->cmo_nindex_info;
  const int32_t old_count = cmo_calc_nindexes_referenced(deal);
  int32_t index = -1;
  const int jumped = cm_run_in_frame(cm_thread_get_cmoerrp(deal), [&] {
    const cm_internal_text input(deal, text + "\n");
    if (cm_rdrec_v3(deal, 1, 0, nullptr) != 0) return;
    char subname[CMO_INDEX_SUBNAME_SIZE] = "";
    index = cm_pars_index_force(deal, subname, 0, nullptr);
    if (index >= 0) cm_set_index_used2(deal, index, subname, nullptr, kUsedThroughInterface, nullptr);
  });
  if (jumped || index < 0) return false;
  // The handle's arrays are refreshed when the count of referenced indexes differs from the
  // highest index number before the call, and also whenever the count grew: a count that comes
  // to equal that number by chance must not keep a new index from the top deal.
  const int32_t count = cmo_calc_nindexes_referenced(deal);
  if (count != old_highest || count != old_count)
    cm_refresh_matriarch_new_ocmo_vindex_info(deal, old_highest);
  return true;
}

int set_index_referenced(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (cm_addlinfo_inputs_zero(deal, info, CM_INPVAL_PTR | CM_INPVAL_DATE | CM_INPVAL_DBL |
                                              CM_INPVAL_PIP))
    return 1;
  if (no != 0) return cm_addlinfo_fail_text(deal, info, "addl_info_no must be 0");
  if (!info->inpval_str) return 0;
  if (cm_set_index_referenced(deal, info->inpval_str))
    return cm_addlinfo_fail(deal, info, CM_ADDLINFO_MSG_INDEX_REFERENCED, info->inpval_str);
  return 0;
}

// The text upper-cased.
std::string upper_case(const char *text) {
  std::string upper = text;
  upcasestr(upper.data());
  return upper;
}

// The number of the upper-case name in the environment's index list, or -1.
int32_t environment_index(cmop deal, const std::string &name) {
  return cm_env_index_number(cm_thread_shared_cmoenvp(nullptr, deal), name.c_str());
}

// The definition record of an index name: the environment's when the environment lists the name,
// else the INDEXES.IDL row of that name, else NULL. The record is the environment's own.
const indexidl *index_definition(cmop deal, const std::string &name) {
  const int32_t n = environment_index(deal, name);
  const cmoenv *env = cm_thread_shared_cmoenvp(nullptr, deal);
  if (n >= 0) return env->env_vindex_defs ? env->env_vindex_defs[n] : nullptr;
  const int32_t row = cm_index_from_indexes_idl_file(deal, name.c_str());
  const cmo_indexes_idl *table = cm_indexes_idl_table(deal);
  return row >= 0 && table ? table->defs[row] : nullptr;
}

int index_info(cmop deal, OCMO_ADDL_INFO *info) {
  if (!info->inpval_str) return 0;
  info->retval_ptr2 = const_cast<indexidl *>(index_definition(deal, upper_case(info->inpval_str)));
  return 0;
}

// The IDX base name of a request-42 choice: 1 the caller's setting, 2 the DEFINE IDXFILE name,
// 3 the default; "" when that name is not set or the choice is none of these.
std::string idx_base_name(cmop deal, int32_t which) {
  switch (which) {
  case 1: return deal->idx_filename ? deal->idx_filename : "";
  case 2: return deal->define.idxfile_name.value_or("");
  case 3: return cm_default_idx_fn(deal);
  default: return "";
  }
}

// The IDX file name of the choice in addl_info_no, built as the IDX reader builds it and handed
// out in the deal's text buffer (NULL when the base name is not set), and whether the deal takes
// its histories from its own INTERNAL_IDX_INFO records. The name of the file the deal did read
// (choice 0) is not kept by the deal.
int idx_file_name(cmop deal, OCMO_ADDL_INFO *info, int32_t which) {
  info->retval_int = deal->define.use_internal_idx_info != 0 ? 1 : 0;
  if (which == 0)
    return cm_addlinfo_not_supported(deal, info, "OCMOADDLINFO_IDX_FILE_NAME",
                                     "addl_info_no 0 (the IDX file the deal read)");
  const std::string base = idx_base_name(deal, which);
  if (base.empty()) return 0;
  std::string path = cm_idx_file_path_of(deal, base);
  // With case-sensitive directories the file is looked up under its lower-case name.
  if (ocmo_use_case_sensitive_path == 1) path = locase_file_name(path.c_str());
  cm_addlinfo_text(deal, info, path.c_str());
  return 0;
}

// The sub-series of the record with the upper-case name, or NULL.
const cmihist *subseries(const cmo_vindex_info *rec, const std::string &name) {
  for (const cmihist *h = rec->use.cmi_histp; h; h = h->cmihist_next)
    if (name == h->cmihist_name) return h;
  return nullptr;
}

// A date moved by a business-day convention of a sub-series, when it has one.
int32_t adjusted(cmop deal, int32_t date, businessday *convention) {
  if (!convention) return date;
  return cmo_adjust_bday(deal, date, convention, deal->conv.forced_bd.get(), nullptr,
                         deal->conv.forced_dc.get());
}

// The determination date of an index sub-series in the month of inpval_date: the sub-series'
// day of the month, moved by its determination convention, then by its look-back convention.
// 0 when the index, the sub-series or its day is not known.
int index_subname_date(cmop deal, OCMO_ADDL_INFO *info) {
  info->retval_long = 0;
  if (!info->inpval_str) return 0;
  const int32_t index = environment_index(deal, upper_case(info->inpval_str));
  if (index < 0 || !info->inpval_ptr) return 0;
  const cmo_vindex_info *rec = cm_get_cmip(deal, index);
  if (!rec) return 1;
  const cmihist *h = subseries(rec, upper_case(static_cast<const char *>(info->inpval_ptr)));
  if (!h || h->cmihist_determ_day == 0) return 0;
  int32_t date = info->inpval_date / 100 * 100 + h->cmihist_determ_day;
  date = adjusted(deal, date, h->cmihist_determ_bd.get());
  info->retval_long = adjusted(deal, date, h->cmihist_lookback_bd.get());
  return 0;
}

// The deal's record of index number `no`, its records first extended to every index the
// environment knows; NULL when the number lies outside them.
cmo_vindex_info *index_record(cmop deal, int32_t no) {
  cm_fill_deal_extended_index_info(deal);
  if (no < 0 || no > deal->cmo_nindex_info) return nullptr;
  return deal->vindex_info[no];
}

int get_index_proxy(cmop deal, OCMO_ADDL_INFO *info) {
  info->retval_ptr2 = nullptr;
  cmo_vindex_info *rec = index_record(deal, info->inpval_int);
  if (!rec) return cm_addlinfo_fail(deal, info, CM_ADDLINFO_MSG_INDEX_IN_DEAL, info->inpval_int);
  if (rec->fc.ix_has_proxy) info->retval_ptr2 = &rec->fc.ix_proxy;
  return 0;
}

} // namespace

int cm_set_index_referenced(cmop deal, const char *text) {
  const std::string upper = upper_case(text);
  cmo_poolscf *cursor = deal->pw.copies;
  for (cmop d = deal; d; d = cm_thread_next_poolscf_cmop(deal, &cursor))
    if (!mark_referenced(d, upper)) return 1;
  return 0;
}

int cm_addlinfo_indexes(OCMO *, cmop deal, OCMO_ADDL_INFO *info, int32_t type, int32_t no) {
  switch (type) {
  case OCMOADDLINFO_IDX_FILE_NAME: return idx_file_name(deal, info, no);
  case OCMOADDLINFO_INDEX_INFO: return index_info(deal, info);
  case OCMOADDLINFO_INDEX_SUBNAME_DATE: return index_subname_date(deal, info);
  case OCMOADDLINFO_GET_INDEX_PROXY: return get_index_proxy(deal, info);
  case OCMOADDLINFO_SET_INDEX_REFERENCED: return set_index_referenced(deal, info, no);
  default: return cm_addlinfo_fail(deal, info, "OCMOADDLINFO type %d is not supported yet", type);
  }
}
