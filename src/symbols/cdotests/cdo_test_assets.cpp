// The eligibility rule of the CDO tests and the pool values they read.
#include "symbols/cdotests/cdo_test_assets.h"

#include <cstdio>
#include <cstring>

#include "deal/items/loan_data.h"
#include "deal/items/lookups.h"

namespace {

// A pool number of six characters may carry a nine-character CUSIP behind an '@'.
constexpr size_t kCusipAt = 6;
constexpr size_t kCusipLength = 9;

// Group 0 stands for the whole deal and takes each pool. The group lookup runs only when the
// pool's own number differs from the one asked for.
bool in_group(cmop deal, const pool *pip, int32_t groupno) {
  if (groupno == 0 || pip->pi_groupno == groupno) return true;
  return cm_group_is_in_groupX(deal, pip->pi_groupno, groupno, 0) != 0;
}

} // namespace

double cm_cdotest_balance(const pool *pip) { return pip->pi_origbal * pip->pi_factor; }

int32_t skip_asset_for_cdo_test(cmop deal, const pool *pip, int32_t groupno, int include_np) {
  if (pip->pi_category == CMO_POOL_CAT_CASH || pip->pi_category == CMO_POOL_CAT_PSEUDO) return 1;
  if (pip->pi_loanattrp && pip->pi_loanattrp->la_tba != 0) return 1;
  if (!in_group(deal, pip, groupno)) return 1;
  if (pip->pi_origbal < 1.0) return 1;
  // A pool with a good original balance still drops out here once its factor is 0.
  if (cm_cdotest_balance(pip) == 0.0) return 1;
  const cmpiserv *serv = pip->pi_cmpiservp;
  // A pool without a servicing record passes both this check and the non-performing one.
  if (serv && serv->cmpiserv_ref_kind == 1) return 1;
  if (!include_np && serv && serv->cmpiserv_non_performing != 0) return 1;
  return 0;
}

const cmo_loandata_item *cm_cdotest_ld(cmop deal, const pool *pip, int32_t number,
                                       const char *name) {
  // A negative number asks for a lookup by name, so without a name there is nothing to search for.
  if (number < 0 && !name) return nullptr;
  return cmo_find_pi_loandatap(deal, pip, number, name);
}

bool cm_cdotest_ld_text(cmop deal, const pool *pip, int32_t number, const char *name,
                        std::string &text) {
  const cmo_loandata_item *item = cm_cdotest_ld(deal, pip, number, name);
  if (!item) return false;
  // A string wins even when the item also holds a number.
  if (item->ld.ld_strval) {
    text = item->ld.ld_strval;
    return true;
  }
  if (!item->ld.ld_numeric) return false;
  char number_text[32];
  // Fifteen significant digits drop trailing zeros and binary noise: 233.0 becomes "233" and 0.1
  // stays "0.1". Sign, digits, point and exponent fit well within 32 characters.
  std::snprintf(number_text, sizeof number_text, "%.15g", item->ld.ld_value);
  text = number_text;
  return true;
}

std::string cm_cdotest_asset_name(const pool *pip) {
  const char *name = pip->pi_pnum;
  // The length must be exactly 6 + 1 + 9 = 16; testing it first also keeps the index of the '@'
  // inside the text. Other names are returned whole.
  if (std::strlen(name) == kCusipAt + 1 + kCusipLength && name[kCusipAt] == '@')
    return std::string(name + kCusipAt + 1, kCusipLength);
  return name;
}

std::string cm_cdotest_table_path(cmop deal, const char *table) {
  // Nothing is put between directory and table name, so idl_dir has to end with its own separator.
  return deal->conv.idl_dir + table + ".IDL";
}
