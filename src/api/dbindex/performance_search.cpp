// The criteria search over the performance data: the set-up evaluates the criteria once to
// learn the deal scope (DEALNAME_SCOPE, or DEALNAME := deal) and the entity-type scope
// (ENTITY_TYPE_SCOPE), loads the first deal's histories, and each find then tests the history
// records deal by deal and file type by file type, handing the caller deep copies.
#include <cstring>
#include <string>

#include "api/dbindex/index_desc.h"
#include "api/dbindex/performance_data.h"
#include "api/dbindex/performance_data_text.h"
#include "expr/parseval.h"

// The performance-data functions; a name's position is its function code.
const char *const cmodb_pd_userfuncs[] = {"DEALNAME_SCOPE", "ENTITY_TYPE_SCOPE", nullptr};

namespace {

enum : int32_t { FN_DEALNAME_SCOPE = 0, FN_ENTITY_TYPE_SCOPE = 1 };

// Positions of the performance-data symbols (datahist_perfdata_fld_names).
enum : int32_t {
  P_DEALNAME, P_DEAL_NAME, P_ITEMNAME, P_ITEM_NAME, P_ENTITY_NAME, P_ENTITY_TYPE, P_LATESTDATE,
  P_EARLIESTDATE, P_DATAVAL_N, P_DATAVAL,
};

// Entity-type arguments are compared with the type names on this many characters.
constexpr size_t kTypeCompare = 30;

constexpr const char kNoPdRecord[] = "OCMODB_FIND_INIT: Invalid OCMODB pointer.";
constexpr const char kNoValidTypes[] = "No valid entity types found in criteria_str.";
constexpr const char kNoDeal[] =
    "Must provide a dealname in DEALNAME_SCOPE(dealname_1,dealname_2,etc) or DEALNAME:=dealname";
constexpr const char kNoHistory[] = "Unable to load history for %s";
constexpr const char kAssignIgnored[] =
    "Assignment ( i.e. := ) is ignored for all fields except for DEALNAME. ";
constexpr const char kDealScopeTwice[] =
    "DEALNAME scope has already been specified. Ignoring additional use of %s()";
constexpr const char kTypeScopeTwice[] =
    "ENTITY_TYPE scope has already been specified. Ignoring additional use of %s()";
constexpr const char kUnknownType[] = "Ignoring unknown entity type of %s given in %s";

// What the callbacks evaluate against: the handle and the record under test (NULL in the
// set-up's trial evaluation).
struct pd_search_arg {
  OCMODB *db;
  const OCMODBREC *rec;
};

exprp criteria_of(OCMODB *db) { return static_cast<exprp>(db->ocmodb_criteria); }

std::string arg_text(exprp e, double arg) {
  const char *text = parseval_num2qword(e, arg);
  return text ? text : "";
}

// The first value of a history, as the DATAVAL symbol gives it.
double first_value(exprp e, const OCMODBREC &r) {
  const bool empty = r.dataval_n <= 0 || !r.datavals;
  switch (r.dataval_type) {
  case CMODB_HIST_CHAR: return empty ? DP_NA_INT : static_cast<const char *>(r.datavals)[0] - '0';
  case CMODB_HIST_INT:
  case CMODB_HIST_DATE: return empty ? CMODB_PD_EMPTY_INT : static_cast<const int32_t *>(r.datavals)[0];
  case CMODB_HIST_DOUBLE: return empty ? DP_NA_DBL : static_cast<const double *>(r.datavals)[0];
  case CMODB_HIST_STRING: {
    const char *s = empty ? nullptr : static_cast<char *const *>(r.datavals)[0];
    return s ? parseval_qword2num(e, s, 1) : DP_NA_DBL;
  }
  default: return DP_NA_DBL;
  }
}

double record_symbol(exprp e, const OCMODBREC &r, int32_t symno) {
  switch (symno) {
  case P_DEALNAME:
  case P_DEAL_NAME: return parseval_qword2num(e, r.dealname, 1);
  case P_ITEMNAME:
  case P_ITEM_NAME: return parseval_qword2num(e, r.itemname, 1);
  case P_ENTITY_NAME: return parseval_qword2num(e, r.entity_name, 1);
  case P_ENTITY_TYPE: return parseval_qword2num(e, r.entity_type, 1);
  case P_LATESTDATE: return r.latestdate;
  case P_EARLIESTDATE: return r.earliestdate;
  case P_DATAVAL_N: return r.dataval_n;
  case P_DATAVAL: return first_value(e, r);
  default: return DP_NA_DBL;
  }
}

// The value of a performance-data symbol. In the trial every symbol is NA and an assignment to
// the deal name sets the deal scope; later such an assignment tests the record's deal.
double cmodb_pd_eval_symnames(void *cbarg, int32_t symno, int32_t) {
  const auto &arg = *static_cast<pd_search_arg *>(cbarg);
  const exprp e = criteria_of(arg.db);
  cmodb_pd &pd = *arg.db->ocmodb_desc->pd;
  double assigned = 0.0;
  void *unused = nullptr;
  const bool deal_assign =
      (symno == P_DEALNAME || symno == P_DEAL_NAME) && parseval_assign_val(e, &assigned, &unused);
  if (arg.db->ocmodb_desc->trial) {
    if (deal_assign && pd.pd_n_deals == 0) {
      pd.pd_deals = {arg_text(e, assigned)};
      pd.pd_n_deals = 1;
    } else if (deal_assign) {
      pd.pd_msg = kAssignIgnored;
    }
    return DP_NA_DBL;
  }
  if (deal_assign) return arg_text(e, assigned) == arg.rec->dealname ? 1.0 : 0.0;
  return record_symbol(e, *arg.rec, symno);
}

void deal_scope(cmodb_pd &pd, exprp e, const double *args, int32_t nargs) {
  if (pd.pd_n_deals != 0) {
    pd.pd_msg = cmodb_pd_format(kDealScopeTwice, cmodb_pd_userfuncs[FN_DEALNAME_SCOPE]);
    return;
  }
  for (int32_t i = 0; i < nargs; ++i) {
    std::string name = arg_text(e, args[i]);
    for (const std::string &earlier : pd.pd_deals)
      if (earlier == name) name.clear();
    pd.pd_deals.push_back(name);
  }
  pd.pd_n_deals = nargs;
}

void add_type(cmodb_pd &pd, int32_t k) {
  for (const int32_t have : pd.pd_type_idx)
    if (have == k) return;
  pd.pd_types.push_back(pd.pd_spec->spec_types[static_cast<size_t>(k)]);
  pd.pd_type_idx.push_back(k);
}

// Adds the type named by an argument, else every type whose alias it names; false when it names
// none.
bool add_named_types(cmodb_pd &pd, const std::string &name) {
  const cmodb_pd_spec &spec = *pd.pd_spec;
  for (int32_t k = 0; k < spec.spec_n; ++k) {
    if (std::strncmp(name.c_str(), spec.spec_types[static_cast<size_t>(k)].c_str(), kTypeCompare) != 0)
      continue;
    add_type(pd, k);
    return true;
  }
  bool found = false;
  for (int32_t k = 0; k < spec.spec_n; ++k) {
    const std::string &alias = spec.spec_aliases[static_cast<size_t>(k)];
    if (alias.empty() || std::strncmp(name.c_str(), alias.c_str(), kTypeCompare) != 0) continue;
    add_type(pd, k);
    found = true;
  }
  return found;
}

void type_scope(cmodb_pd &pd, exprp e, const double *args, int32_t nargs) {
  const char *fname = cmodb_pd_userfuncs[FN_ENTITY_TYPE_SCOPE];
  if (pd.pd_n_types != 0) {
    pd.pd_msg = cmodb_pd_format(kTypeScopeTwice, fname);
    return;
  }
  if (nargs == 1 && arg_text(e, args[0]) == "*") return;
  for (int32_t i = 0; i < nargs; ++i) {
    const std::string name = arg_text(e, args[i]);
    if (!add_named_types(pd, name))
      pd.pd_msg = cmodb_pd_format(kUnknownType, name.c_str(), fname);
  }
  pd.pd_n_types = pd.pd_types.empty() ? -1 : static_cast<int32_t>(pd.pd_types.size());
}

// The scope functions: in the trial they fill the scopes; afterwards every call is true.
double cmodb_pd_eval_userfuncs(void *cbarg, int32_t fcnno, double *args, int32_t nargs, int32_t,
                               int32_t) {
  if (nargs == 0) return 0.0;
  const auto &arg = *static_cast<pd_search_arg *>(cbarg);
  if (!arg.db->ocmodb_desc->trial) return 1.0;
  cmodb_pd &pd = *arg.db->ocmodb_desc->pd;
  const exprp e = criteria_of(arg.db);
  if (fcnno == FN_DEALNAME_SCOPE) deal_scope(pd, e, args, nargs);
  else type_scope(pd, e, args, nargs);
  return 1.0;
}

double evaluate(OCMODB *db, const OCMODBREC *rec) {
  pd_search_arg arg{db, rec};
  return eval_expr_full(&arg, criteria_of(db), cmodb_pd_eval_symnames, cmodb_pd_eval_userfuncs, 0,
                        nullptr, nullptr, 0.0);
}

// The first record of the list of the entity-type scope entry at pd_type_no; NULL when the
// entry is empty or its type has no list.
OCMODBREC *list_of_entry(const cmodb_pd &pd) {
  if (pd.pd_type_no < 0 || pd.pd_type_no >= pd.pd_n_types) return nullptr;
  const int32_t type = pd.pd_type_idx[static_cast<size_t>(pd.pd_type_no)];
  if (type < 0 || static_cast<size_t>(type) >= pd.pd_lists.size()) return nullptr;
  return pd.pd_lists[static_cast<size_t>(type)];
}

// A set-up that leaves no criteria in force: its message, result 1.
int32_t set_up_fails(OCMODB *db, char *errmsg_out, const std::string &message) {
  cmodb_put_message(errmsg_out, message.c_str());
  cmodb_release_criteria(db);
  return 1;
}

// Every file type of the file descriptions, in its order.
void all_types(cmodb_pd &pd) {
  for (int32_t k = 0; k < pd.pd_spec->spec_n; ++k) add_type(pd, k);
  pd.pd_n_types = pd.pd_spec->spec_n;
}

// Moves the search to the next entity type, or to the next deal's first one: false when the
// scope is exhausted or the next deal does not load.
bool move_on(OCMODB *db) {
  cmodb_pd &pd = *db->ocmodb_desc->pd;
  if (++pd.pd_type_no >= pd.pd_n_types) {
    do {
      if (++pd.pd_deal_no >= pd.pd_n_deals) return false;
    } while (pd.pd_deals[static_cast<size_t>(pd.pd_deal_no)].empty());
    if (!cmodb_pd_load_deal_data(db)) return false;
    pd.pd_type_no = 0;
  }
  pd.pd_cur = list_of_entry(pd);
  return true;
}

} // namespace

int32_t cmodb_pd_find_init(OCMODB *db, const char *criteria, char *errmsg_out) {
  cmodb_desc &desc = *db->ocmodb_desc;
  if (!desc.pd || !desc.pd->pd_spec)
    return set_up_fails(db, errmsg_out, db->ocmodb_errmsg ? db->ocmodb_errmsg : kNoPdRecord);
  cmodb_pd &pd = *desc.pd;
  cmodb_pd_free_scope(pd);
  pd.pd_msg.clear();
  orvexsys_free(db->ocmodb_errmsg, 0, cmodb_ctx());
  db->ocmodb_errmsg = nullptr;
  if (!criteria) return 1;
  db->ocmodb_criteria = cmodb_parse_criteria(criteria, desc.fldnames, cmodb_pd_userfuncs, errmsg_out);
  if (!db->ocmodb_criteria) return 1;
  desc.trial = 1;
  evaluate(db, nullptr);
  desc.trial = 0;
  // A scope that named no known type says so, rather than repeating the warning of its last
  // unknown name.
  if (pd.pd_n_types < 0) {
    cmodb_pd_free_scope(pd);
    return set_up_fails(db, errmsg_out, kNoValidTypes);
  }
  if (pd.pd_n_types == 0) all_types(pd);
  if (pd.pd_n_deals == 0) return set_up_fails(db, errmsg_out, kNoDeal);
  pd.pd_deal_no = 0;
  if (!cmodb_pd_load_deal_data(db)) {
    const std::string &deal = pd.pd_deals[0];
    return set_up_fails(db, errmsg_out,
                        cmodb_pd_format(kNoHistory, deal.empty() ? "Unknown dealname" : deal.c_str()));
  }
  if (db->ocmodb_errmsg) cmodb_put_message(errmsg_out, db->ocmodb_errmsg);
  if (!pd.pd_msg.empty()) cmodb_put_message(errmsg_out, pd.pd_msg.c_str());
  pd.pd_type_no = 0;
  pd.pd_cur = list_of_entry(pd);
  return 0;
}

int32_t cmodb_pd_find(OCMODB *db, OCMODBREC *rec) {
  orvexsys_free(db->ocmodb_errmsg, 0, cmodb_ctx());
  db->ocmodb_errmsg = nullptr;
  cmodb_desc &desc = *db->ocmodb_desc;
  if (!db->ocmodb_criteria || !desc.pd) return 0;
  cmodb_pd &pd = *desc.pd;
  for (;;) {
    while (!pd.pd_cur)
      if (!move_on(db)) return 0;
    for (OCMODBREC *r = pd.pd_cur; r; r = r->next) {
      if (evaluate(db, r) <= CMODB_SELECTED) continue;
      cmodb_pd_copy_ocmodbrecp(r, rec);
      pd.pd_cur = r->next;
      return 1;
    }
    pd.pd_cur = nullptr;
  }
}
