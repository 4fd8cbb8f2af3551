// Small public questions about an opened deal: a tranche's used CUSIP, an index's name and
// historical values, and the membership and independence tests of pools and collateral groups.
#include "api/foundation/entry_shell.h"
#include "api/support/index_history_value.h"
#include "api/ocmo_queries.h"
#include "collateral/groups/group_associations.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"

namespace {

// Both pseudo-indexes are negative, so cmoi_index_name must answer them before its range test,
// which would report them as errors.
constexpr int32_t kStepupIndex = -1;
constexpr int32_t kDummyIndex = -999;

using index_name_provider_fcn = void (*)(OCMO *, int32_t, int32_t, const char **);

// Both ends are included: with max_groupno 3, groups 0 to 3 pass, while -1 and 4 do not.
bool group_in_range(cmop deal, int32_t g) { return g >= 0 && g <= deal->max_groupno; }

} // namespace

// The tranche's used CUSIP; a number outside the deal's tranches is reported.
const char *cmoi_tr_used_cusip(cmop deal, int32_t trancheno) {
  if (trancheno < 0 || trancheno > deal->items.cmo_ntranches) {
    cm_tranche_errdieno(deal, trancheno);
    return nullptr;
  }
  // An empty slot within the range yields null without an error, unlike a number outside it.
  const trp t = cmo_trancheno_p(deal, trancheno);
  return t ? t->t_used_cusip : nullptr;
}

// The index's name: the deal's records brought up to the environment for a number beyond them.
const char *cmoi_index_name(cmop deal, int32_t indexno, int32_t long_name) {
  if (indexno == kStepupIndex) return "STEPUP";
  if (indexno == kDummyIndex) return "DUMMY";
  // The range is tested again after the fill because cmo_nindex_info may have grown. If the deal
  // knows 40 indexes and 45 is asked for, the fill may make 45 valid; if it does not, the error is
  // raised.
  if (indexno > deal->cmo_nindex_info) cm_fill_deal_extended_index_info(deal);
  if (indexno < 0 || indexno > deal->cmo_nindex_info) {
    cm_index_errdieno(deal, indexno);
    return nullptr;
  }
  const cmo_vindex_info *info = deal->vindex_info[indexno];
  // The long name is used only when asked for and not empty. Otherwise the record's own name is
  // taken, and the environment's table serves an index that has no record or no name.
  if (long_name && info && info->cmi_name2 && *info->cmi_name2) return info->cmi_name2;
  if (info && info->cmi_name) return info->cmi_name;
  return deal->envp->env_vindex_names[indexno];
}

extern "C" {

const char *ocmo_tr_used_cusip(OCMO *handle, int32_t trancheno) {
  const char *text = nullptr;
  const ocmo_entry_spec spec{"OCMO_TR_USED_CUSIP", "ocmo_tr_used_cusip", ocmo_outsrc_rule::refused};
  const int rc = ocmo_entry(
      handle, spec, [&] { text = cmoi_tr_used_cusip(handle->ocmo_cmop, trancheno); },
      [](ocmo_callback_fcn) {});
  return rc == 0 ? text : nullptr;
}

const char *ocmo_index_name(OCMO *handle, int32_t indexno, int32_t long_name) {
  const char *text = nullptr;
  // This query names a callback slot, so its second callable passes the question on to a provider
  // instead of reading the deal.
  const ocmo_entry_spec spec{"OCMO_INDEX_NAME", "ocmo_index_name", ocmo_outsrc_rule::slot,
                             OUTSRC_INDEX_NAME};
  const int rc = ocmo_entry(
      handle, spec, [&] { text = cmoi_index_name(handle->ocmo_cmop, indexno, long_name); },
      [&](ocmo_callback_fcn f) {
        // The slot holds a generic function pointer, so the provider must have exactly the
        // signature of index_name_provider_fcn; a call through a different type is undefined
        // behaviour.
        reinterpret_cast<index_name_provider_fcn>(f)(handle, indexno, long_name, &text);
      });
  return rc == 0 ? text : nullptr;
}

double ocmo_get_idx_val(OCMO *handle, int32_t indexno, const char *subname, int32_t date,
                        int32_t strict) {
  double value = 0.0;
  const ocmo_entry_spec spec{"OCMO_GET_IDX_VAL", "ocmo_get_idx_val", ocmo_outsrc_rule::refused};
  const int rc = ocmo_entry(
      handle, spec,
      [&] { value = cmoi_get_idx_val(handle->ocmo_cmop, indexno, subname, date, strict); },
      [](ocmo_callback_fcn) {});
  // A failed call and a stored value of zero both come back as 0.0.
  return rc == 0 ? value : 0.0;
}

int32_t ocmo_pool_is_in_group(OCMO *handle, pool *pip, int32_t groupno) {
  int32_t result = 0;
  const ocmo_entry_spec spec{"OCMO_POOL_IS_IN_GROUP", "ocmo_pool_is_in_group",
                             ocmo_outsrc_rule::returns};
  const int rc = ocmo_entry(
      handle, spec,
      [&] {
        cmop deal = handle->ocmo_cmop;
        // A group outside the range leaves the result at 0 and raises no error, so the caller
        // reads it as not a member.
        if (group_in_range(deal, groupno))
          result = cm_pool_is_in_group_collatper(deal, pip, groupno, 0);
      },
      [&](ocmo_callback_fcn) { result = 1; });
  return rc == 0 ? result : 0;
}

int32_t ocmo_group_is_in_group(OCMO *handle, int32_t a, int32_t b) {
  int32_t result = 0;
  const ocmo_entry_spec spec{"OCMO_GROUP_IS_IN_GROUP", "ocmo_group_is_in_group",
                             ocmo_outsrc_rule::returns};
  const int rc = ocmo_entry(
      handle, spec,
      [&] {
        cmop deal = handle->ocmo_cmop;
        // Both numbers must be in range before the test runs; one bad number is enough to give 0.
        if (group_in_range(deal, a) && group_in_range(deal, b))
          result = cm_group_is_in_groupX(deal, a, b, 0);
      },
      [&](ocmo_callback_fcn) { result = 1; });
  return rc == 0 ? result : 0;
}

int32_t ocmo_independent_groups(OCMO *handle, int32_t a, int32_t b) {
  int32_t result = 0;
  const ocmo_entry_spec spec{"OCMO_INDEPENDENT_GROUPS", "ocmo_independent_groups",
                             ocmo_outsrc_rule::returns};
  // The group numbers go on as they are, without the range test that the membership queries make
  // first.
  const int rc = ocmo_entry(
      handle, spec, [&] { result = cm_independent_groups(handle->ocmo_cmop, a, b); },
      [&](ocmo_callback_fcn) { result = 0; });
  return rc == 0 ? result : 0;
}

} // extern "C"
