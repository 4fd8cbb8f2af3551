// The loan-data requests (see api/addlinfo/loan_data.h). Code 181 works on the deal's CDL
// record: the record's own message, names and data are handed out as they are, without copies;
// they live until the file is closed. The other codes have files of their own.
#include "api/addlinfo/loan_data.h"

#include <cstring>

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/loan_data_items.h"
#include "api/addlinfo/pool_input.h"
#include "api/addlinfo/pool_unique_id.h"
#include "pooldata/cdl/cdl_file.h"

namespace {

// Routes the loan-data requests by type. The CDL type is served here and goes through a three-step
// life chosen by addl_info_no: 1 opens the deal's record and lists its item names, 2 reads it for
// a pool, 3 closes it. The other types are passed on with the five arguments packed into one
// request value. Answers travel in the info record, while the return value carries the status.
constexpr const char *kFilePoolsOption = "OPTION:CDL_PIP_LIST";
constexpr const char *kPipMustBeNull = "inpval_pip must be NULL";
constexpr const char *kStrMustBeNull = "inpval_str must be null";
constexpr const char *kUnknownNo = "unknown addl_info_no";

// The open and read calls return the record rather than a status, so both steps test errmsg
// afterwards and come here when it holds text.
int record_failed(OCMO_ADDL_INFO *info, cdl *rec) {
  info->retval_msg = rec->errmsg.data();
  return 1;
}

int open_file(cmop deal, OCMO_ADDL_INFO *info) {
  if (info->inpval_pip) return cm_addlinfo_fail_text(deal, info, kPipMustBeNull);
  const char *option = info->inpval_str;
  // Null is accepted as well as the exact, case-sensitive option text. The choice becomes the
  // second argument of the open call: 1 with the option, 0 without.
  if (option && std::strcmp(option, kFilePoolsOption) != 0)
    return cm_addlinfo_fail_text(deal, info, kStrMustBeNull);
  cdl *rec = cm_cdl_open(deal, option ? 1 : 0);
  if (!rec->errmsg.empty()) return record_failed(info, rec);
  info->retval_int = rec->nitems;
  char **names = cm_addlinfo_vstr(deal, info, rec->nitems);
  for (int32_t i = 0; i < rec->nitems; ++i) names[i] = rec->item_names[static_cast<size_t>(i)].data();
  return 0;
}

int read_pool(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type, int32_t no) {
  int result = 0;
  // When no pool comes back, result already holds the status to return.
  pool *pip = cm_addlinfo_request_pool(ocmop, deal, info, type, no, result);
  if (!pip) return result;
  cdl_result *found = nullptr;
  cdl *rec = cm_cdl_getdata(deal, pip, info->inpval_str, &found);
  // Stored before the error test, so a failed read also overwrites retval_ptr2, with null unless
  // the call set found.
  info->retval_ptr2 = found;
  if (!rec->errmsg.empty()) return record_failed(info, rec);
  if (info->inpval_str) return 0;
  // Without a name every item's result was refreshed for the pool: hand out their values.
  info->retval_int = rec->nitems;
  void **values = cm_addlinfo_vptr(deal, info, rec->nitems);
  for (int32_t i = 0; i < rec->nitems; ++i) values[i] = rec->results[static_cast<size_t>(i)]->values;
  return 0;
}

int close_file(cmop deal, OCMO_ADDL_INFO *info) {
  if (info->inpval_pip) return cm_addlinfo_fail_text(deal, info, kPipMustBeNull);
  if (info->inpval_str) return cm_addlinfo_fail_text(deal, info, kStrMustBeNull);
  cm_cdl_close(deal);
  return 0;
}

int cdl_loandata(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type, int32_t no) {
  // Runs before the switch, so a stray number, pointer or date is refused whatever the step. The
  // pool and the text are left out of the mask because the steps judge those themselves.
  if (cm_addlinfo_inputs_zero(deal, info, CM_INPVAL_INT | CM_INPVAL_PTR | CM_INPVAL_DATE |
                                              CM_INPVAL_DBL))
    return 1;
  switch (no) {
  case 1: return open_file(deal, info);
  case 2: return read_pool(ocmop, deal, info, type, no);
  case 3: return close_file(deal, info);
  default: return cm_addlinfo_fail_text(deal, info, kUnknownNo);
  }
}

} // namespace

int cm_addlinfo_loan_data(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type, int32_t no) {
  const cm_addlinfo_request r{ocmop, deal, info, type, no};
  switch (type) {
  case OCMOADDLINFO_CDL_LOANDATA: return cdl_loandata(ocmop, deal, info, type, no);
  case OCMOADDLINFO_LOANDATA_ITEM: return cm_addlinfo_loandata_item(r);
  case OCMOADDLINFO_PIP_UNIQUE_ID: return cm_addlinfo_pip_unique_id(r);
  default: return cm_addlinfo_loandata_names(r); // OCMOADDLINFO_LOANDATA_NAMES, _GET_LOANDATA
  }
}
