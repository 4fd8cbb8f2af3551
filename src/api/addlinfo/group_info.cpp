// The collateral group requests. A group is named by its number in addl_info_no (0 to the
// deal's highest group number) or, for OCMOADDLINFO_GET_GROUP_INFO, by its record in
// inpval_ptr.
#include "api/addlinfo/group_info.h"

#include <algorithm>
#include <cstring>

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/group_termination_value.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/dealstats.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/standardized_vars.h"

namespace {

using group_call = cm_addlinfo_request;

int not_supported(const group_call &c, const char *request) {
  return cm_addlinfo_not_supported(c.deal, c.info, "Group request", request);
}

// The group number is one of the deal's group numbers (the handle's count is the deal's).
bool group_number_valid(const group_call &c) {
  if (c.no >= 0 && c.no <= c.deal->top_groupno) return true;
  cm_addlinfo_fail(c.deal, c.info, CM_ADDLINFO_MSG_GROUPNO, c.no);
  return false;
}

// The group of that number; a number without a group raises the group error.
group *group_of(const group_call &c, int32_t no) {
  group *g = no >= 0 && no <= c.deal->top_groupno ? c.deal->v_groups[no] : nullptr;
  if (!g) cm_group_errdieno(c.deal, no);
  return g;
}

// Copies the group numbers into the deal's integer buffer, which holds `room` entries at least.
int hand_out_groups(const group_call &c, const int16_t *numbers, int32_t count, int32_t room) {
  int32_t *out = cm_addlinfo_vint(c.deal, c.info, std::max(count, room));
  if (!out) return 1;
  std::copy(numbers, numbers + count, out);
  c.info->retval_int = count;
  return 0;
}

int subset_parents(const group_call &c) {
  const group *g = group_of(c, c.no);
  if (!g) return 1;
  if (g->gp_kind == CMO_GROUP_ORDINARY)
    return cm_addlinfo_fail_text(c.deal, c.info,
                                 "ocmo_addl_info() option OCMOADDLINFO_SUBSET_GRP_PARENT_GRPS "
                                 "available only for subset groups");
  return hand_out_groups(c, g->gp_vsubgroups, g->gp_nsubgroups, g->gp_nsubgroups);
}

int group_attributes(const group_call &c) {
  const group *g = c.deal->v_groups[c.no];
  int32_t *v = cm_addlinfo_vint(c.deal, c.info, 2);
  if (!v) return 1;
  v[OCMOADDLINFO_RETVAL_GRP_ATTRIB_SHIFTINT_SCHED] = g && g->shiftint_sched != 0 ? 1 : 0;
  return 0;
}

// The partial-parse state of a group: the deal keeps no partial parse yet, so only an outsourced
// handle, which answers 0 for every group, is served.
int parsed_info(const group_call &c) {
  if (c.ocmop->ocmo_outsrc) {
    c.info->retval_int = 0;
    return 0;
  }
  if (!group_number_valid(c)) return 1;
  return not_supported(c, "OCMOADDLINFO_GROUP_PARSED_INFO");
}

constexpr const char *kGroupInfo = "OCMOADDLINFO_GET_GROUP_INFO: ";

int group_info_fail(const group_call &c, const char *text) {
  return cm_addlinfo_fail(c.deal, c.info, "%s%s", kGroupInfo, text);
}

int subgroups(const group_call &c, const group &g) {
  if (g.gp_nsubgroups <= 0 || g.gp_formula) return 0;
  return hand_out_groups(c, g.gp_vsubgroups, g.gp_nsubgroups, g.gp_nsubgroups + 1);
}

int xrs_io_method(const group_call &c, const group &g) {
  if (g.gp_kind != CMO_GROUP_XRS_WACIO)
    return group_info_fail(c, "XRS_IO_METHOD is meaningful only for XRS_IO pseudogroups");
  c.info->retval_int = c.deal->pseudo.cmo_use_unmodified_netrate_for_xrs_wac_io ? 1 : 0;
  return 0;
}

constexpr int32_t kAllButPtr =
    CM_INPVAL_INT | CM_INPVAL_STR | CM_INPVAL_DATE | CM_INPVAL_DBL | CM_INPVAL_PIP;

int coupon_method(const group_call &c, const group &g) {
  if (cm_addlinfo_inputs_zero(c.deal, c.info, kAllButPtr)) return 1;
  if (g.gp_no != 0)
    return group_info_fail(c, "GET_GROUP_COUPON_METHOD is meaningful only for group 0");
  c.info->retval_int =
      g.gp_unmodified_coupon_for_optint || c.deal->pseudo.cmo_use_unmodified_netrate_for_xrs_wac_io
          ? 1
          : 0;
  return 0;
}

int get_group_info(const group_call &c) {
  const auto *g = static_cast<const group *>(c.info->inpval_ptr);
  if (!g) return cm_addlinfo_fail(c.deal, c.info, CM_ADDLINFO_MSG_NEEDS_PTR, c.type);
  if (g->gp_no < 0 || g->gp_no > c.deal->top_groupno || c.deal->v_groups[g->gp_no] != g)
    return cm_addlinfo_fail_text(c.deal, c.info, " group is not in deal");
  switch (c.no) {
  case GET_GROUP_SUBGROUPS: return subgroups(c, *g);
  case GET_GROUP_XRS_IO_METHOD: return xrs_io_method(c, *g);
  case GET_GROUP_COUPON_METHOD: return coupon_method(c, *g);
  case GET_GROUP_GROUND_GROUPS: return not_supported(c, "GET_GROUP_GROUND_GROUPS");
  case GET_GROUP_CREDSUPP_OC: return not_supported(c, "GET_GROUP_CREDSUPP_OC");
  case GET_GROUP_CASH_ASSET_BAL: return not_supported(c, "GET_GROUP_CASH_ASSET_BAL");
  default: return group_info_fail(c, "unknown attribute identifier ");
  }
}

// The delinquency data a group's loans carry: item 1-6 of the LOANLEVEL code (with 64 added, of
// the AGGREGATE code) is 1 when the code has bit 2, 4, ..., 64, 0 when not, unset for a code of 0;
// item 7 is 2 with bit 256, else 1 with bit 128, else 0. The deal reads loan-status data in every
// parse, so the LOANLEVEL code always applies.
int delinq_avail(const group_call &c) {
  if (!group_of(c, c.no)) return 1;
  const bool aggregate = (c.info->inpval_int & 64) != 0;
  if (aggregate &&
      cm_addlinfo_inputs_zero(c.deal, c.info, CM_INPVAL_PTR | CM_INPVAL_STR | CM_INPVAL_DATE))
    return 1;
  const auto &codes = c.deal->hdr.delinq_avail_codes;
  const auto at = static_cast<size_t>(c.no);
  const int32_t code = at < codes.size() ? std::max(codes[at][aggregate ? 1 : 0], 0) : 0;
  const int32_t item = c.info->inpval_int & ~64;
  if (item >= 1 && item <= 6 && code != 0) c.info->retval_int = (code & (1 << item)) ? 1 : 0;
  if (item == 7) c.info->retval_int = (code & 256) ? 2 : (code & 128) ? 1 : 0;
  return 0;
}

// The statistics lists of group `no`, made when the deal has none for it yet.
cmo_group_dealstats &group_dealstats(cmop deal, int32_t no) {
  auto &all = deal->hdr.dealstats;
  const auto at = static_cast<size_t>(no);
  if (all.size() <= at) all.resize(at + 1);
  return all[at];
}

bool list_empty(const cmo_group_dealstats &s, int32_t which) { return !s.lists[which]; }

// The statistics entry of that name in the list (created with `create`), or its first entry when
// no name is given.
cmo_dealstat *dealstat_of(const group_call &c, std::unique_ptr<cmo_dealstat> &head, int create) {
  const char *name = c.info->inpval_str;
  return name ? cmo_name_to_dealstp(c.deal, &head, name, create) : head.get();
}

// The root group's statistics list that requests 72 and 124 read: the base update's, else the
// latest update's, else the deal file's. Request 124 with inpval_int 0 takes the deal file's only
// for a deal that reads no update file; with 1 it takes the deal file's.
int dealstats(const group_call &c) {
  if (!group_of(c, 0)) return 1;
  cmo_group_dealstats &s = group_dealstats(c.deal, 0);
  const int32_t choice = c.type == OCMOADDLINFO_DEALSTATS ? 0 : c.info->inpval_int;
  if (choice != 0 && choice != 1)
    return cm_addlinfo_fail(c.deal, c.info, "Invalid inpval_int value passed - %d", choice);
  int32_t which = CMO_DEALSTATS_CDI;
  if (choice == 0) {
    const bool updates_empty =
        list_empty(s, CMO_DEALSTATS_BASE) && list_empty(s, CMO_DEALSTATS_LATEST);
    if (!list_empty(s, CMO_DEALSTATS_BASE)) which = CMO_DEALSTATS_BASE;
    else if (!list_empty(s, CMO_DEALSTATS_LATEST)) which = CMO_DEALSTATS_LATEST;
    else if (c.type == OCMOADDLINFO_DEALSTATS_FROM && updates_empty &&
             c.deal->clock.latest_cdu_date != 0)
      which = CMO_DEALSTATS_LATEST;
  }
  std::unique_ptr<cmo_dealstat> &head = s.lists[which];
  c.info->retval_ptr2 = dealstat_of(c, head, c.no);
  return 0;
}

// Request 169: the statistics of any group. inpval_int chooses the list (0 the update files',
// 1 the deal file's, 2 the latest update's with its ADVANCED lists), plus 128 to create a named
// entry that is missing.
int dealstats_info(const group_call &c) {
  if (!group_of(c, c.no)) return 1;
  const int create = (c.info->inpval_int & 128) ? 1 : 0;
  const int32_t choice = c.info->inpval_int & ~128;
  if (choice < 0 || choice > 2)
    return cm_addlinfo_fail(c.deal, c.info, "Invalid inpval_int value passed - %d",
                            c.info->inpval_int);
  cmo_group_dealstats &s = group_dealstats(c.deal, c.no);
  const cmo_clock &clock = c.deal->clock;
  int32_t which = CMO_DEALSTATS_CDI;
  if (choice == 0) {
    const bool base = !list_empty(s, CMO_DEALSTATS_BASE) ||
                      clock.base_cdu_date < clock.latest_cdu_date;
    which = base ? CMO_DEALSTATS_BASE : CMO_DEALSTATS_LATEST;
    if (list_empty(s, which) && clock.latest_cdu_date == 0) which = CMO_DEALSTATS_CDI;
  } else if (choice == 2) {
    which = CMO_DEALSTATS_LATEST;
  }
  c.info->retval_int = 0;
  c.info->retval_ptr2 = dealstat_of(c, s.lists[which], create);
  if (choice == 2 && s.n_advanced > 0) {
    void **list = cm_addlinfo_vptr(c.deal, c.info, s.n_advanced);
    if (!list) return 1;
    for (int32_t k = 0; k < s.n_advanced; ++k)
      list[k] = dealstat_of(c, s.advanced[static_cast<size_t>(k)], create);
    c.info->retval_int = s.n_advanced;
  }
  c.info->retval_long = c.deal->hdr.dealstats_created;
  return 0;
}

int pdl_provisioning_method(const group_call &c) {
  if (c.no < 0) return cm_addlinfo_fail_text(c.deal, c.info, "addl_info_no must be valid groupno");
  if (!group_of(c, c.no)) return 1;
  if (cm_addlinfo_inputs_zero(c.deal, c.info, 63)) return 1;
  c.info->retval_int = get_pdl_provisioning_method(c.deal, c.no);
  return 0;
}

// The dealers that refinanced the deal, with the dates given for them (0 none).
int dealer_refi(const group_call &c) {
  if (cm_addlinfo_inputs_zero(c.deal, c.info, 63)) return 1;
  const cmo_deal_header &h = c.deal->hdr;
  const auto n = static_cast<int32_t>(h.dealer_refi_names.size());
  c.info->retval_int = n;
  if (n == 0) return 0;
  char **names = cm_addlinfo_vstr(c.deal, c.info, n);
  int32_t *dates = names ? cm_addlinfo_vlong(c.deal, c.info, n) : nullptr;
  if (!dates) return 1;
  for (int32_t k = 0; k < n; ++k) {
    const auto at = static_cast<size_t>(k);
    names[k] = const_cast<char *>(h.dealer_refi_names[at].c_str());
    dates[k] = at < h.dealer_refi_dates.size() ? h.dealer_refi_dates[at] : 0;
  }
  return 0;
}

// The group requests whose data the engine does not keep yet, by code.
const char *unsupported_name(int32_t type) {
  switch (type) {
  case OCMOADDLINFO_GROUP_DRAWS: return "OCMOADDLINFO_GROUP_DRAWS";
  case OCMOADDLINFO_TR_COLLAT_AGENCY_TYPE: return "OCMOADDLINFO_TR_COLLAT_AGENCY_TYPE";
  case OCMOADDLINFO_TR_COLLAT_CFTYPE: return "OCMOADDLINFO_TR_COLLAT_CFTYPE";
  case OCMOADDLINFO_GROUP_AGENCY_TYPE: return "OCMOADDLINFO_GROUP_AGENCY_TYPE";
  case OCMOADDLINFO_GROUP_CFTYPE: return "OCMOADDLINFO_GROUP_CFTYPE";
  case OCMOADDLINFO_DEAL_USES_DELINQ_MONTHS: return "OCMOADDLINFO_DEAL_USES_DELINQ_MONTHS";
  case OCMOADDLINFO_HAS_COMMERCIAL_PROPERTIES: return "OCMOADDLINFO_HAS_COMMERCIAL_PROPERTIES";
  case OCMOADDLINFO_GROUP_COLLAT_TYPE: return "OCMOADDLINFO_GROUP_COLLAT_TYPE";
  case OCMOADDLINFO_GROUP_CDOTEST: return "OCMOADDLINFO_GROUP_CDOTEST";
  case OCMOADDLINFO_GROUP_CURRENCY: return "OCMOADDLINFO_GROUP_CURRENCY";
  case OCMOADDLINFO_GROUP_HAS_ABS_SUMMARY_INFO: return "OCMOADDLINFO_GROUP_HAS_ABS_SUMMARY_INFO";
  case OCMOADDLINFO_GET_MISCVARS_ACCOUNT: return "OCMOADDLINFO_GET_MISCVARS_ACCOUNT";
  default: return nullptr;
  }
}

// The requests that name the group by number in addl_info_no, checked first.
bool numbered_by_group(int32_t type) {
  switch (type) {
  case OCMOADDLINFO_GROUP_DRAWS: case OCMOADDLINFO_GROUP_AGENCY_TYPE:
  case OCMOADDLINFO_GROUP_CFTYPE: case OCMOADDLINFO_GROUP_DELINQ_AVAIL:
  case OCMOADDLINFO_GROUP_COLLAT_TYPE: case OCMOADDLINFO_GROUP_CURRENCY:
  case OCMOADDLINFO_GROUP_HAS_ABS_SUMMARY_INFO: case OCMOADDLINFO_SUBSET_GRP_PARENT_GRPS:
  case OCMOADDLINFO_GROUP_ATTRIBS:
    return true;
  default: return false;
  }
}

bool named(const definevar *r, const char *name) {
  return r->std_name && std::strcmp(r->std_name, name) == 0;
}

} // namespace

int32_t get_pdl_provisioning_method(cmop deal, int32_t groupno) {
  bool aggregate = false;
  bool debit_pct = false;
  for (const definevar *r = deal->cmo_standardvars; r; r = r->next_std) {
    if (r->std_type == CMO_STD_GROUP_INFO && r->group == groupno && named(r, "PDL_AGG"))
      aggregate = true;
    if (r->std_type == CMO_STD_INFO && named(r, "PDL_DEBIT_PCT")) debit_pct = true;
  }
  if (!aggregate) return 0;
  if (!deal->settings.exclude_nonperf_from_support_basis) return 3;
  return debit_pct ? 1 : 2;
}

int cm_addlinfo_group_info(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                           int32_t no) {
  const group_call c{ocmop, deal, info, type, no};
  if (type == OCMOADDLINFO_GROUP_PARSED_INFO) return parsed_info(c);
  if (numbered_by_group(type) && !group_number_valid(c)) return 1;
  switch (type) {
  case OCMOADDLINFO_SUBSET_GRP_PARENT_GRPS: return subset_parents(c);
  case OCMOADDLINFO_GROUP_ATTRIBS: return group_attributes(c);
  case OCMOADDLINFO_GET_GROUP_INFO: return get_group_info(c);
  case OCMOADDLINFO_DEALER_REFI: return dealer_refi(c);
  case OCMOADDLINFO_GROUP_DELINQ_AVAIL: return delinq_avail(c);
  case OCMOADDLINFO_DEALSTATS:
  case OCMOADDLINFO_DEALSTATS_FROM:
    return dealstats(c);
  case OCMOADDLINFO_GET_DEALSTATS_INFO: return dealstats_info(c);
  case OCMOADDLINFO_GROUP_PDL_PROVISIONING_METHOD: return pdl_provisioning_method(c);
  case OCMOADDLINFO_GROUP_TERMINATION_VALUE: return cm_addlinfo_group_termination_value(c);
  default: break;
  }
  const char *name = unsupported_name(type);
  if (name) return not_supported(c, name);
  return cm_addlinfo_fail(deal, info, "OCMOADDLINFO type %d is not supported yet", type);
}
