// Loading one deal's performance data: for each entity type of the scope, its data file (with
// its own format or the shared one of PD_FIELD.INF) is read line by line into history records,
// one per entity and item, each holding the item's dated values. DEALSTAT files hold one
// statistic per row and make up to three items of it (the number, its balance, its percentage).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/dbindex/index_desc.h"
#include "api/dbindex/performance_data.h"
#include "api/dbindex/performance_data_text.h"
#include "util/calendar.h"
#include "util/case_files.h"

namespace {

constexpr double kMaxFormatLines = 100000.0;

constexpr const char kPerfDataHeader[] = "! PERFDATA";
constexpr size_t kHeaderLength = sizeof kPerfDataHeader - 1;

// The text of a string or character value, or of a number (an identifier such as a group
// number may be written as one); "" for an empty value.
std::string value_text(const dataval &v) {
  switch (v.kind) {
  case DPV_STRING: return v.v.s ? v.v.s : "";
  case DPV_CHAR: return v.v.c ? std::string(1, v.v.c) : "";
  case DPV_INT: return v.v.i == DP_NA_INT ? "" : std::to_string(v.v.i);
  case DPV_DOUBLE: return v.v.d == DP_NA_DBL ? "" : cmodb_pd_format("%g", v.v.d);
  default: return "";
  }
}

// The history type that a datapipe value kind makes.
int32_t history_type(uint8_t kind) {
  switch (kind) {
  case DPV_CHAR: return CMODB_HIST_CHAR;
  case DPV_INT: return CMODB_HIST_INT;
  case DPV_DATE: return CMODB_HIST_DATE;
  case DPV_DOUBLE: return CMODB_HIST_DOUBLE;
  case DPV_STRING: return CMODB_HIST_STRING;
  default: return CMODB_HIST_NONE;
  }
}

// Reads the shared format lines of PD_FIELD.INF once; false when the file does not open.
bool read_format_lines(cmodb_pd_spec &spec) {
  if (spec.fmt_read) return true;
  dp_closer file{dp_open_datapipe_orvexsysp(spec.spec_field_fn.c_str(), DP_READ,
                                            spec.spec_field_fn.c_str(), DP_FMT_IN_DATA, nullptr,
                                            nullptr, cmodb_ctx())};
  if (!file.dp) return false;
  const dataval *n = dp_get_envval(file.dp, "N_FORMAT_LINES");
  // The count only sizes the first allocation; a count no file can hold is taken as absent.
  const bool sized = n && n->kind == DPV_DOUBLE && n->v.d > 0 && n->v.d < kMaxFormatLines;
  spec.spec_fmt_lines.reserve(sized ? static_cast<size_t>(n->v.d) + 2 : 9999);
  const int32_t fld = dp_fldname_to_fldno(file.dp, "PD_FORMAT_LINE");
  while (fld >= 0 && dp_read_datapipe(file.dp) == 0) {
    std::string line = value_text(file.dp->vals[fld]);
    if (!line.empty()) spec.spec_fmt_lines.push_back(std::move(line));
  }
  spec.spec_n_fmt = static_cast<int32_t>(spec.spec_fmt_lines.size());
  for (const std::string &line : spec.spec_fmt_lines) spec.fmt_line_ptrs.push_back(line.c_str());
  spec.fmt_line_ptrs.push_back(nullptr);
  spec.fmt_read = true;
  return true;
}

// Whether the file starts with the header of a file that carries its own format; false also
// when it cannot be read (then *opened is false).
bool has_own_format(const std::string &path, bool *opened) {
  FILE *fp = locase_fopen(path.c_str(), "rb");
  *opened = fp != nullptr;
  if (!fp) return false;
  char head[kHeaderLength] = {};
  const bool yes = std::fread(head, 1, kHeaderLength, fp) == kHeaderLength &&
                   std::memcmp(head, kPerfDataHeader, kHeaderLength) == 0;
  std::fclose(fp);
  return yes;
}

// The data file of a deal and type in the index directory.
std::string data_file_name(const cmodb_desc &desc, const std::string &deal,
                           const std::string &type) {
  if (desc.pd->pd_all_deals) return desc.dir + "data/0000/all_deals_path/" + deal + ".pd_" + type + ".dat";
  return desc.dir + "data/0000/" + deal + "/" + deal + ".pd_" + type + ".dat";
}

// Opens the data file of a deal and type with the USER function installed. NULL with the
// message in *msg on failure, NULL with no message when the file has no usable path.
dpp open_data_file(cmodb_desc &desc, const std::string &deal, const std::string &type,
                   std::string *msg) {
  cmodb_pd &pd = *desc.pd;
  const std::string path = cmodb_resolve(desc, data_file_name(desc, deal, type));
  if (path.empty()) return nullptr;
  bool opened = false;
  const bool own = has_own_format(path, &opened);
  dpp dp = nullptr;
  if (own) {
    dp = dp_open_datapipe_orvexsysp(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, nullptr,
                                    nullptr, cmodb_ctx());
  } else if (opened) {
    cmodb_pd_spec &spec = *pd.pd_spec;
    if (spec.spec_field_fn.empty()) {
      *msg = cmodb_pd_format(CMODB_PD_MSG_NO_FORMAT_FILE, path.c_str(), "PD_FIELD");
      return nullptr;
    }
    if (!read_format_lines(spec)) {
      *msg = cmodb_pd_format(CMODB_PD_MSG_BAD_FORMAT_FILE, path.c_str(), spec.spec_field_fn.c_str());
      return nullptr;
    }
    dp = dp_open_datapipe_orvexsysp(path.c_str(), DP_READ, spec.fmt_line_ptrs.data(),
                                    DP_FMT_LINES, nullptr, nullptr, cmodb_ctx());
  }
  if (!dp) {
    *msg = cmodb_pd_format(CMODB_PD_MSG_UNABLE_TO_OPEN, path.c_str());
    pd.pd_msg = *msg;
    return nullptr;
  }
  dp_set_user_expr_fcn(dp, cmodb_pd_dpp_user_fcn);
  return dp;
}

// The state of one data file while it is loaded.
struct file_load {
  cmodb_pd &pd;
  dpp dp;
  int32_t type;        // position of the file type in the file descriptions
  std::string path;    // for messages
  std::vector<int32_t> items; // field numbers of the items, in file order
  int32_t f_asof = -1, f_yymm = -1;
  bool by_entity = false;      // the file names an entity-name field
  std::string entity_field;
  int32_t f_entity = -1;
  int32_t f_disp_type = -1, f_disp_values = -1; // STANDARD_VARS display fields
  int32_t disp_hist_type = CMODB_HIST_NONE;    // the display type of the current line
  // Entity (or DEALSTAT item) to its first record.
  std::unordered_map<std::string, OCMODBREC *> firsts;
  OCMODBREC *tail = nullptr;

  file_load(cmodb_pd &pd_, dpp dp_, int32_t type_, std::string path_)
      : pd(pd_), dp(dp_), type(type_), path(std::move(path_)) {}
  const std::string &type_name() const { return pd.pd_spec->spec_types[static_cast<size_t>(type)]; }
};

void append(file_load &fl, OCMODBREC *rec) {
  if (fl.tail) fl.tail->next = rec;
  else fl.pd.pd_lists[static_cast<size_t>(fl.type)] = rec;
  fl.tail = rec;
}

OCMODBREC *make(file_load &fl, const std::string &item, const std::string &entity, int32_t type) {
  ++fl.pd.pd_loaded[static_cast<size_t>(fl.type)];
  ++fl.pd.pd_nrecs[static_cast<size_t>(fl.type)];
  return cmodb_pd_new_record(fl.pd.pd_loaded_deal.c_str(), item.c_str(), fl.type_name().c_str(),
                             entity.c_str(), type);
}

// The items of the file: every field that has a column and no fixed meaning.
void find_items(file_load &fl) {
  dpp dp = fl.dp;
  fl.f_asof = dp_fldname_to_fldno(dp, "CDU_ASOF_DATE");
  fl.f_yymm = dp_fldname_to_fldno(dp, "CDU_YYMM");
  const int32_t f_deal = dp_fldname_to_fldno(dp, "DEALNAME");
  if (fl.by_entity) fl.f_entity = dp_fldname_to_fldno(dp, fl.entity_field.c_str());
  for (int32_t k = 0; k < dp->nflds; ++k) {
    if (dp->fmts[k].hskip < 0) continue;
    if (k == f_deal || k == fl.f_yymm || k == fl.f_asof || (fl.by_entity && k == fl.f_entity)) continue;
    fl.items.push_back(k);
  }
  if (fl.type_name() != "STANDARD_VARS") return;
  fl.f_disp_type = dp_fldname_to_fldno(dp, "STANDARD_VARS_DISPLAY_DATA_TYPE");
  fl.f_disp_values = dp_fldname_to_fldno(dp, "STANDARD_VARS_DISPLAY_VALUES");
}

// The date of the current line: CDU_ASOF_DATE, else CDU_YYMM (an integer as it stands, a
// YYMM text converted), else 0.
int32_t line_date(const file_load &fl) {
  if (fl.f_asof >= 0) {
    const double v = dp_fld_dblval(fl.dp, fl.f_asof, nullptr);
    if (v != DP_NA_DBL && v != 0 && std::fabs(v) < 1e9) return static_cast<int32_t>(v);
  }
  if (fl.f_yymm < 0) return 0;
  const dataval &y = fl.dp->vals[fl.f_yymm];
  if (y.kind == DPV_INT) return y.v.i == DP_NA_INT ? 0 : y.v.i;
  if (y.kind == DPV_STRING && y.v.s && *y.v.s)
    return orvexsys_date_convert(static_cast<int32_t>(std::strtol(y.v.s, nullptr, 10)), DATE_YYMM,
                                 DATE_YYYYMMDD);
  return 0;
}

// The STANDARD_VARS display type that the current line gives its display values.
void read_display_type(file_load &fl) {
  fl.disp_hist_type = CMODB_HIST_NONE;
  if (fl.f_disp_type < 0 || fl.f_disp_values < 0) return;
  const std::string t = value_text(fl.dp->vals[fl.f_disp_type]);
  if (t == "DATE") fl.disp_hist_type = CMODB_HIST_DATE;
  else if (t == "INTEGER") fl.disp_hist_type = CMODB_HIST_INT;
}

// Whether a field's double value goes into an integer or date history on this line.
bool displayed(const file_load &fl, int32_t fld) {
  return fld == fl.f_disp_values && fl.disp_hist_type != CMODB_HIST_NONE &&
         fl.dp->vals[fld].kind == DPV_DOUBLE;
}

// The DEALSTAT record of an item and group: found after the item's first record, else made
// and placed after the item's last record (or, for a new item, at the end of the list).
OCMODBREC *dealstat_record(file_load &fl, const std::string &item, const std::string &group) {
  const std::string item_cut = item.substr(0, sizeof(OCMODBREC::itemname) - 1);
  const std::string group_cut = group.substr(0, sizeof(OCMODBREC::entity_name) - 1);
  const auto known = fl.firsts.find(item);
  if (known == fl.firsts.end()) {
    OCMODBREC *rec = make(fl, item, group, CMODB_HIST_DOUBLE);
    fl.firsts.emplace(item, rec);
    append(fl, rec);
    return rec;
  }
  OCMODBREC *last = known->second;
  for (OCMODBREC *r = known->second; r && item_cut == r->itemname; r = r->next) {
    if (group_cut == r->entity_name) return r;
    last = r;
  }
  OCMODBREC *rec = make(fl, item, group, CMODB_HIST_DOUBLE);
  rec->next = last->next;
  last->next = rec;
  if (fl.tail == last) fl.tail = rec;
  return rec;
}

void dealstat_value(file_load &fl, const std::string &item, const std::string &group,
                    double value, int32_t date) {
  if (value == DP_NA_DBL) return;
  dataval v{};
  v.kind = DPV_DOUBLE;
  v.v.d = value;
  cmodb_pd_update_datahist_record(dealstat_record(fl, item, group), date, v, false);
}

double field_double(dpp dp, int32_t fld) {
  return fld >= 0 ? dp_fld_dblval(dp, fld, nullptr) : DP_NA_DBL;
}

// One DEALSTAT row: its balance, its percentage, then its number.
void dealstat_row(file_load &fl, int32_t date) {
  dpp dp = fl.dp;
  const int32_t f_field = dp_fldname_to_fldno(dp, "FIELD");
  const int32_t f_group = dp_fldname_to_fldno(dp, "GROUPNO");
  const std::string field = f_field >= 0 ? value_text(dp->vals[f_field]) : "";
  if (field.empty()) return;
  const std::string group = f_group >= 0 ? value_text(dp->vals[f_group]) : "";
  dealstat_value(fl, "BAL_" + field, group, field_double(dp, dp_fldname_to_fldno(dp, "BALANCE")), date);
  dealstat_value(fl, "PCT_" + field, group, field_double(dp, dp_fldname_to_fldno(dp, "PERCENT")), date);
  dealstat_value(fl, field, group, field_double(dp, dp_fldname_to_fldno(dp, "NUMBER")), date);
}

// The first record of the current line's entity; false when the line is skipped (*stop: and
// the rest of the file).
bool entity_start(file_load &fl, std::string *entity, OCMODBREC **start, bool *stop) {
  if (!fl.by_entity) {
    *start = fl.pd.pd_lists[static_cast<size_t>(fl.type)];
    return true;
  }
  if (fl.f_entity < 0) {
    fl.pd.pd_msg = cmodb_pd_format(CMODB_PD_MSG_NO_ENTITY_FIELD, fl.entity_field.c_str());
    return false;
  }
  const dataval &e = fl.dp->vals[fl.f_entity];
  if (e.kind != DPV_STRING) {
    fl.pd.pd_msg = cmodb_pd_format(CMODB_PD_MSG_BAD_ENTITY, fl.entity_field.c_str(),
                                   fl.path.c_str(), "PD_FIELD");
    *stop = true;
    return false;
  }
  *entity = e.v.s ? e.v.s : "";
  const auto known = fl.firsts.find(*entity);
  *start = known == fl.firsts.end() ? nullptr : known->second;
  return true;
}

// One line of an ordinary file: the item fields in file order, walked together with the
// entity's records (made where none follows). False ends the file.
bool item_line(file_load &fl, int32_t date) {
  std::string entity;
  OCMODBREC *r = nullptr;
  bool stop = false;
  if (!entity_start(fl, &entity, &r, &stop)) return !stop;
  const bool new_entity = fl.by_entity && !r;
  read_display_type(fl);
  for (const int32_t fld : fl.items) {
    const dataval &v = fl.dp->vals[fld];
    const bool shown = displayed(fl, fld);
    if (!r) {
      r = make(fl, fl.dp->fmts[fld].name, entity, shown ? fl.disp_hist_type : history_type(v.kind));
      append(fl, r);
      if (new_entity) fl.firsts.emplace(entity, r);
    }
    cmodb_pd_update_datahist_record(r, date, v, shown);
    r = r->next;
  }
  return true;
}

// The ENTITY_NAME_FIELD of a data file: false when it is given but empty.
bool entity_field(dpp dp, file_load &fl) {
  const dataval *v = dp_get_envval(dp, "ENTITY_NAME_FIELD");
  if (!v || (v->kind != DPV_STRING && v->kind != DPV_CHAR)) return true;
  fl.entity_field = value_text(*v);
  fl.by_entity = true;
  return !fl.entity_field.empty();
}

void set_errmsg(OCMODB *db, const std::string &text) { cmodb_set_text(&db->ocmodb_errmsg, text); }

// Loads one file type of the current deal; false when the deal's loading must end.
bool load_type(OCMODB *db, int32_t type) {
  cmodb_desc &desc = *db->ocmodb_desc;
  cmodb_pd &pd = *desc.pd;
  const std::string &name = pd.pd_spec->spec_types[static_cast<size_t>(type)];
  std::string msg;
  dp_closer file{open_data_file(desc, pd.pd_loaded_deal, name, &msg)};
  if (!file.dp) {
    if (!msg.empty()) set_errmsg(db, msg);
    return true;
  }
  file_load fl{pd, file.dp, type, file.dp->datafn ? file.dp->datafn : ""};
  if (!entity_field(file.dp, fl) || pd.pd_lists[static_cast<size_t>(type)]) {
    set_errmsg(db, cmodb_pd_format(CMODB_PD_MSG_LOAD_PROBLEM, name.c_str(), pd.pd_loaded_deal.c_str()));
    return false;
  }
  find_items(fl);
  pd.pd_loaded[static_cast<size_t>(type)] = 0;
  pd.pd_nrecs[static_cast<size_t>(type)] = 0;
  const bool dealstat = name == "DEALSTAT";
  while (dp_read_datapipe(file.dp) == 0) {
    const int32_t date = line_date(fl);
    if (dealstat) dealstat_row(fl, date);
    else if (!item_line(fl, date)) break;
  }
  return true;
}

} // namespace

int32_t cmodb_pd_load_deal_data(OCMODB *db) {
  cmodb_pd &pd = *db->ocmodb_desc->pd;
  if (pd.pd_deal_no < 0 || pd.pd_deal_no >= pd.pd_n_deals) {
    set_errmsg(db, CMODB_PD_MSG_UNKNOWN_DEAL);
    return 0;
  }
  const std::string deal = pd.pd_deals[static_cast<size_t>(pd.pd_deal_no)];
  if (deal.empty()) return 0;
  if (deal != pd.pd_loaded_deal) {
    cmodb_pd_free_deal_data(pd);
    pd.pd_loaded_deal = deal;
  }
  if (pd.pd_lists.empty()) {
    const auto n = static_cast<size_t>(pd.pd_spec->spec_n);
    pd.pd_lists.assign(n, nullptr);
    pd.pd_nrecs.assign(n, -1);
    pd.pd_loaded.assign(n, -1);
  }
  for (int32_t i = 0; i < pd.pd_n_types; ++i) {
    const int32_t type = pd.pd_type_idx[static_cast<size_t>(i)];
    if (type < 0) {
      pd.pd_msg = cmodb_pd_format(CMODB_PD_MSG_UNKNOWN_TYPE, pd.pd_types[static_cast<size_t>(i)].c_str());
      continue;
    }
    if (pd.pd_loaded[static_cast<size_t>(type)] != -1) continue;
    if (!load_type(db, type)) return 1;
  }
  return 1;
}
