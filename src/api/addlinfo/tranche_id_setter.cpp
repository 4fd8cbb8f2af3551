// A caller-set tranche identifier (see api/addlinfo/tranche_id_setter.h).
#include "api/addlinfo/tranche_id_setter.h"

#include <cstring>
#include <utility>

#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/tranche_input.h"
#include "deal/items/blocks.h"
#include "deal/items/text_sets.h"
#include "deal/record/deal_alloc.h"

namespace {

// The attributes in inpval_int; each names its pending slot.
enum : int32_t {
  SET_TR_CUSIP = 1,
  SET_TR_ISIN = 2,
  SET_TR_BBGID = 3, // Bloomberg identifier
  SET_TR_BBGTK = 4, // Bloomberg ticker
  SET_TR_CSI = 5,
};

constexpr size_t kCusipLength = 9;
constexpr size_t kIsinLength = 12;
constexpr size_t kCsiLength = 9;

// An empty text is no identifier.
bool given(const char *s) { return s && *s; }

bool fits(const char *s, size_t longest) { return given(s) && std::strlen(s) <= longest; }

// Puts the text first in the identifier list: a text already listed trades places with the
// first entry, a new one is appended and then trades places. False when the list cannot grow.
bool move_to_front(cmop deal, char **&list, int32_t &count, const char *s) {
  int32_t at = 0;
  while (at < count && std::strcmp(list[at], s) != 0) ++at;
  if (at == count) {
    if (!cm_add_unique_string_to_vector(deal, &list, &count, s, 2)) return false;
    at = count - 1;
  }
  if (at > 0) std::swap(list[0], list[at]);
  return true;
}

// Keeps a copy of the text in the tranche's pending slot of the attribute, replacing the text
// there; the slots are made on first use.
int keep_pending(cmop deal, tranche &t, int32_t a, const char *s) {
  if (!t.t_pending_ids) t.t_pending_ids = cmo_alloc_vector<char *>(deal, CMO_N_PENDING_TR_IDS);
  char *copy = t.t_pending_ids ? cmo_copy_text(deal, s) : nullptr;
  if (!copy) return 1;
  cmo_release(deal, t.t_pending_ids[a]);
  t.t_pending_ids[a] = copy;
  return 0;
}

int bad_text(cmop deal, OCMO_ADDL_INFO *info, const char *attribute) {
  return cm_addlinfo_fail(deal, info,
                          "OCMOADDLINFO_SET_TR_INFO/%s: Invalid inpval_str value passed  ",
                          attribute);
}

int set_cusip(cmop deal, OCMO_ADDL_INFO *info, tranche &t, const char *s) {
  if (!fits(s, kCusipLength)) return bad_text(deal, info, "SET_TR_CUSIP");
  if (keep_pending(deal, t, SET_TR_CUSIP, s)) return 1;
  std::memcpy(t.t_cusip, s, std::strlen(s) + 1);
  std::memcpy(t.t_used_cusip, t.t_cusip, sizeof t.t_used_cusip);
  return 0;
}

int set_isin(cmop deal, OCMO_ADDL_INFO *info, tranche &t, const char *s) {
  if (!fits(s, kIsinLength)) return bad_text(deal, info, "SET_TR_ISIN");
  if (keep_pending(deal, t, SET_TR_ISIN, s)) return 1;
  return move_to_front(deal, t.t_isins, t.t_nisins, s) ? 0 : 1;
}

int set_csi(cmop deal, OCMO_ADDL_INFO *info, tranche &t, const char *s) {
  if (!fits(s, kCsiLength)) return bad_text(deal, info, "SET_TR_CSI");
  return move_to_front(deal, t.t_csis, t.t_ncsis, s) ? 0 : 1;
}

int set_bloomberg(cmop deal, OCMO_ADDL_INFO *info, tranche &t, int32_t a, const char *s) {
  if (!given(s)) return bad_text(deal, info, "SET_TR_BBGID|SET_TR_BBGTK|SET_TR_ISIN|SET_TR_CUSIP");
  return keep_pending(deal, t, a, s);
}

} // namespace

int cm_addlinfo_set_tr_info(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  const trp t = cm_addlinfo_tranche(deal, info, no);
  if (!t) return 1;
  const char *s = info->inpval_str;
  switch (const int32_t a = info->inpval_int) {
  case SET_TR_CUSIP: return set_cusip(deal, info, *t, s);
  case SET_TR_ISIN: return set_isin(deal, info, *t, s);
  case SET_TR_BBGID: case SET_TR_BBGTK: return set_bloomberg(deal, info, *t, a, s);
  case SET_TR_CSI: return set_csi(deal, info, *t, s);
  default:
    return cm_addlinfo_fail_text(deal, info,
                                 "OCMOADDLINFO_SET_TR_INFO: Invalid inpval_int value passed  ");
  }
}
