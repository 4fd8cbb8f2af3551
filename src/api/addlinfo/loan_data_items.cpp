// The loan-data name and item requests (see api/addlinfo/loan_data_items.h). Names are handed
// out as the deal's own texts; a name registered or an item made here stays with the deal.
#include "api/addlinfo/loan_data_items.h"

#include <cstring>
#include <string>

#include "api/addlinfo/pool_input.h"
#include "deal/items/loan_data.h"
#include "deal/items/pool_side_records.h"
#include "util/text.h"

namespace {

constexpr const char *kBadInt = "OCMOADDLINFO_GET_LOANDATA: Invalid inpval_int value passed:  %d";
constexpr const char *kBadPtr = "OCMOADDLINFO_GET_LOANDATA: Invalid inpval_ptr value passed  ";
constexpr const char *kNeedsName =
    "OCMOADDLINFO_INPVAL_GET_LOANDATA_OR_CREATE:  inpval_str or inpval_int must have a value";
constexpr const char *kIncorrectInt = "OCMOADDLINFO_GET_LOANDATA: incorrect inpval_int %d ";
// Names are numbered for callers from this offset on; numbers 1 to 999 are refused.
constexpr int32_t kNameNumberBase = 1000;
// Bit of `alto_ignore_descriptive_info` that turns code 79 off.
constexpr int kIgnoreItemRequestBit = 2;

std::string upper_case(const char *text) {
  std::string out = text;
  upcasestr(out.data());
  return out;
}

// A name's index by the caller's spelling: exact, else through its upper-case form (then the
// caller's spelling is added to the hash so the next exact look-up finds it); with `create` an
// unknown name is registered in upper case. -1 when none.
int32_t name_index(cmop deal, const char *name, bool create) {
  int32_t i = cmo_find_loandata_no(deal, name);
  if (i >= 0) return i;
  const std::string upper = upper_case(name);
  i = cmo_find_loandata_no(deal, upper.c_str());
  if (i >= 0) orvexsys_add_to_hash_table(deal->loandata_names, name, i, &deal->ctx);
  else if (create) i = cmo_add_loandata_to_hash(deal, upper.c_str());
  return i;
}

// What one request of codes 78 and 160 asks for.
struct names_query {
  int32_t mode = OCMOADDLINFO_INPVAL_GET_LOANDATA_REQUIRED;
  pool *pip = nullptr;
  const char *name = nullptr;
  int32_t number = 0; // 0: none given
};

// The range of name indexes to walk, [first, last]; empty when last < first. false when the
// request fails (its message is set).
bool name_range(const cm_addlinfo_request &r, const names_query &q, int32_t &first,
                int32_t &last) {
  const int32_t n = r.deal->loandata.n;
  first = 0;
  last = -1;
  if (q.number) {
    const int32_t i = q.number - kNameNumberBase;
    if (i >= n) {
      cm_addlinfo_fail(r.deal, r.info, kIncorrectInt, q.number);
      return false;
    }
    if (i >= 0) first = last = i;
    return true;
  }
  if (q.name) {
    const int32_t i = name_index(r.deal, q.name, q.mode == OCMOADDLINFO_INPVAL_GET_LOANDATA_OR_CREATE);
    if (i >= 0) first = last = i;
    return true;
  }
  if (q.mode == OCMOADDLINFO_INPVAL_GET_LOANDATA_OR_CREATE) {
    cm_addlinfo_fail_text(r.deal, r.info, kNeedsName);
    return false;
  }
  last = n - 1;
  return true;
}

// Modes 1 and above list every name but those required at level 1; mode 0 (and below) only the
// names required at level 2 or more.
bool listed(int32_t mode, int8_t level) { return level >= 2 || (mode >= 1 && level != 1); }

int list_names(const cm_addlinfo_request &r, const names_query &q) {
  int32_t first = 0;
  int32_t last = -1;
  if (!name_range(r, q, first, last)) return 1;
  r.info->retval_int = 0;
  if (last < first) return 0;
  const int32_t size = last - first + 2;
  char **names = cm_addlinfo_vstr(r.deal, r.info, size);
  int32_t *numbers = cm_addlinfo_vint(r.deal, r.info, size);
  void **items = q.pip ? cm_addlinfo_vptr(r.deal, r.info, size) : nullptr;
  int32_t n = 0;
  for (int32_t i = first; i <= last; ++i) {
    cmo_loandata_entry &e = r.deal->loandata.entries[i];
    cmo_loandata_item *item = nullptr;
    if (q.pip) {
      item = cmo_find_pi_loandatap(r.deal, q.pip, i, e.ld_name);
      if (!item && q.mode != OCMOADDLINFO_INPVAL_GET_LOANDATA_OR_CREATE) continue;
      if (!item) item = cmo_addto_pi_loandata_ext_list(r.deal, q.pip, e.ld_name);
      else if (q.mode == OCMOADDLINFO_INPVAL_GET_LOANDATA_REMOVE) {
        cmo_remove_from_pi_loandata_ext_list(r.deal, q.pip, e.ld_name);
        break;
      }
    }
    if (!listed(q.mode, e.ld_req_level)) continue;
    names[n] = e.ld_name;
    numbers[n] = i + kNameNumberBase;
    if (items) items[n] = item;
    ++n;
  }
  r.info->retval_int = n;
  return 0;
}

} // namespace

int cm_addlinfo_loandata_names(const cm_addlinfo_request &r) {
  names_query q;
  if (r.type == OCMOADDLINFO_GET_LOANDATA) {
    q.mode = r.no;
    if (r.info->inpval_pip) {
      int result = 0;
      q.pip = cm_addlinfo_request_pool(r.ocmop, r.deal, r.info, r.type, r.no, result);
      if (!q.pip) return result;
    }
    if (r.info->inpval_int >= 1 && r.info->inpval_int < kNameNumberBase)
      return cm_addlinfo_fail(r.deal, r.info, kBadInt, r.info->inpval_int);
    if (r.info->inpval_ptr) return cm_addlinfo_fail_text(r.deal, r.info, kBadPtr);
    q.name = r.info->inpval_str;
    q.number = r.info->inpval_int;
  }
  return list_names(r, q);
}

int cm_addlinfo_loandata_item(const cm_addlinfo_request &r) {
  if (r.deal->alteropt &&
      (r.deal->alteropt->alto_ignore_descriptive_info & kIgnoreItemRequestBit))
    return 0;
  int result = 0;
  pool *pip = cm_addlinfo_request_pool(r.ocmop, r.deal, r.info, r.type, r.no, result);
  if (!pip) return result;
  const int32_t make = r.no;
  const char *name = r.info->inpval_str;
  if (!pip->pi_loanattrp) {
    if (!make || !name) return 0;
    cm_pars_make_loanattrp(r.deal, pip);
    if (!pip->pi_loanattrp) return 0;
  }
  if (!name) {
    r.info->retval_ptr2 = pip->pi_loanattrp->la_loandata;
    return 0;
  }
  const std::string upper = upper_case(name);
  cmo_loandata_item *item = cmo_find_pi_loandatap(r.deal, pip, -1, upper.c_str());
  if (!item && make) {
    item = cmo_addto_pi_loandata_ext_list(r.deal, pip, upper.c_str());
    r.info->retval_int = 1;
  }
  r.info->retval_ptr2 = item;
  if (!item) return 0;
  if (item->ld.ld_numeric) r.info->retval_dbl = item->ld.ld_value;
  if (item->ld.ld_strval) cm_addlinfo_text(r.deal, r.info, item->ld.ld_strval);
  return 0;
}
