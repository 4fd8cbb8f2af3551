// The performance data's file descriptions (PD_FILE.INF and PD_FIELD.INF), the history records
// (appending a dated value, the caller's deep copy, the clean-up of a caller's record), the
// releases of the performance-data record, and the USER function of the data files.
#include "api/dbindex/performance_data.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "api/dbindex/index_desc.h"
#include "api/dbindex/performance_data_text.h"
#include "expr/parseval.h"

namespace {

// A history's arrays start with room for this many values and double when full.
constexpr int32_t kFirstCapacity = 100;

// The null sentinels that the data files write for empty doubles and integers.
constexpr double kDblSentinelLo = 9.99e20, kDblSentinelHi = 9.9906e20;
constexpr double kIntSentinelLo = 32000, kIntSentinelHi = 32006;

// The text of a value that is a string or a character; "" otherwise.
std::string text_value(const dataval *v) {
  if (!v) return "";
  if (v->kind == DPV_STRING) return v->v.s ? v->v.s : "";
  if (v->kind == DPV_CHAR) return v->v.c ? std::string(1, v->v.c) : "";
  return "";
}

// Bytes of one value of a history type.
int32_t value_size(int32_t type) {
  switch (type) {
  case CMODB_HIST_CHAR: return 1;
  case CMODB_HIST_INT:
  case CMODB_HIST_DATE: return static_cast<int32_t>(sizeof(int32_t));
  case CMODB_HIST_DOUBLE: return static_cast<int32_t>(sizeof(double));
  case CMODB_HIST_STRING: return static_cast<int32_t>(sizeof(char *));
  default: return 0;
  }
}

// Bytes of the value array for n values: a character history keeps one byte more, so that its
// values read as a terminated text.
int32_t values_bytes(int32_t type, int32_t n) {
  return value_size(type) * n + (type == CMODB_HIST_CHAR ? 1 : 0);
}

void *ctx_alloc(int32_t bytes) { return orvexsys_sizemalloc_exact(bytes, cmodb_ctx(), nullptr); }

// Doubles both arrays of a full history.
void grow(OCMODBREC *rec) {
  const int32_t old_n = *rec->capacity, new_n = old_n * 2;
  const int32_t t = rec->dataval_type;
  rec->datavals = orvexsys_realloc(rec->datavals, values_bytes(t, old_n), values_bytes(t, new_n),
                                   cmodb_ctx(), nullptr);
  rec->datadates = static_cast<int32_t *>(
      orvexsys_realloc(rec->datadates, old_n * 4, new_n * 4, cmodb_ctx(), nullptr));
  *rec->capacity = new_n;
}

// An integer history's value: the empty integer (and, from a double, the NA double) is stored
// as CMODB_PD_EMPTY_INT; other doubles are truncated.
int32_t int_value(const dataval &v) {
  if (v.kind == DPV_INT) return v.v.i == DP_NA_INT ? CMODB_PD_EMPTY_INT : v.v.i;
  return v.v.d == DP_NA_DBL ? CMODB_PD_EMPTY_INT : static_cast<int32_t>(v.v.d);
}

// A date history's value: the NA double and 0 stay 0; other doubles are truncated.
int32_t date_value(const dataval &v) {
  if (v.kind == DPV_DATE) return v.v.date;
  return v.v.d == DP_NA_DBL ? 0 : static_cast<int32_t>(v.v.d);
}

// The datapipe value kind that a history type takes.
uint8_t kind_of(int32_t type) {
  switch (type) {
  case CMODB_HIST_CHAR: return DPV_CHAR;
  case CMODB_HIST_INT: return DPV_INT;
  case CMODB_HIST_DATE: return DPV_DATE;
  case CMODB_HIST_DOUBLE: return DPV_DOUBLE;
  case CMODB_HIST_STRING: return DPV_STRING;
  default: return DPV_NONE;
  }
}

// Stores value number n of the history.
bool store(OCMODBREC *rec, int32_t n, const dataval &v, bool stdvars) {
  const int32_t t = rec->dataval_type;
  const bool converted =
      stdvars && v.kind == DPV_DOUBLE && (t == CMODB_HIST_INT || t == CMODB_HIST_DATE);
  if (v.kind != kind_of(t) && !converted) return false;
  switch (t) {
  case CMODB_HIST_CHAR: static_cast<char *>(rec->datavals)[n] = v.v.c; return true;
  case CMODB_HIST_INT: static_cast<int32_t *>(rec->datavals)[n] = int_value(v); return true;
  case CMODB_HIST_DATE: static_cast<int32_t *>(rec->datavals)[n] = date_value(v); return true;
  case CMODB_HIST_DOUBLE: static_cast<double *>(rec->datavals)[n] = v.v.d; return true;
  default:
    static_cast<char **>(rec->datavals)[n] = v.v.s ? orvexsys_cpymalloc(v.v.s, cmodb_ctx()) : nullptr;
    return true;
  }
}

// Frees the strings of a string history's values.
void free_strings(OCMODBREC *rec) {
  if (rec->dataval_type != CMODB_HIST_STRING || !rec->datavals) return;
  auto **s = static_cast<char **>(rec->datavals);
  for (int32_t i = 0; i < rec->dataval_n; ++i) orvexsys_free(s[i], 0, cmodb_ctx());
}

// Releases every history of a list and the records themselves.
void free_list(OCMODBREC *rec) {
  while (rec) {
    OCMODBREC *next = rec->next;
    ocmodbrec_datahist_clean(rec);
    orvexsys_free(rec, static_cast<int32_t>(sizeof(OCMODBREC)), cmodb_ctx());
    rec = next;
  }
}

// Reads the file types of an open PD_FILE.INF; false when it holds fewer than n records.
bool read_file_types(dpp dp, int32_t n, cmodb_pd_spec &spec) {
  const int32_t f_type = dp_fldname_to_fldno(dp, "FILE_TYPE");
  const int32_t f_alias = dp_fldname_to_fldno(dp, "FILE_TYPE_ALIAS");
  for (int32_t k = 0; k < n; ++k) {
    if (dp_read_datapipe(dp) != 0) return false;
    spec.spec_types.push_back(f_type >= 0 ? text_value(&dp->vals[f_type]) : "");
    spec.spec_aliases.push_back(f_alias >= 0 ? text_value(&dp->vals[f_alias]) : "");
  }
  spec.spec_n = n;
  return true;
}

// Opens a file that carries its own datapipe format, through the index's allocation context.
dpp open_own_format(const std::string &path) {
  return dp_open_datapipe_orvexsysp(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, nullptr,
                                    nullptr, cmodb_ctx());
}

} // namespace

std::string cmodb_pd_format(const char *format, ...) {
  char room[2001];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(room, sizeof room, format, ap);
  va_end(ap);
  return room;
}

cmodb_pd::~cmodb_pd() { cmodb_pd_free_deal_data(*this); }

bool cmodb_pd_load_spec(cmodb_desc &desc) {
  cmodb_pd &pd = *desc.pd;
  pd.pd_spec = std::make_unique<cmodb_pd_spec>();
  const std::string path = cmodb_resolve(desc, desc.dir + "PD_FILE.INF");
  if (path.empty()) {
    pd.pd_msg = cmodb_pd_format(CMODB_PD_MSG_PARSING_ERROR,
                                cmodb_pd_format(CMODB_PD_MSG_MISSING_INF, "PD_FILE").c_str());
    cmodb_pd_free_spec(pd);
    return false;
  }
  dp_closer file{open_own_format(path)};
  const dataval *count = file.dp ? dp_get_envval(file.dp, "N_FILE_TYPES") : nullptr;
  const double n = count && count->kind == DPV_DOUBLE ? count->v.d : 0.0;
  // A count past any file's size is as bad as none.
  if (n <= 0 || n > 1e6 || !read_file_types(file.dp, static_cast<int32_t>(n), *pd.pd_spec)) {
    pd.pd_msg = cmodb_pd_format(CMODB_PD_MSG_UNKNOWN_PARSING, path.c_str());
    cmodb_pd_free_spec(pd);
    return false;
  }
  const std::string field_fn = cmodb_resolve(desc, desc.dir + "PD_FIELD.INF");
  if (!field_fn.empty()) {
    dp_closer fields{open_own_format(field_fn)};
    if (fields.dp) pd.pd_spec->spec_field_fn = field_fn;
  }
  return true;
}

bool cmodb_pd_update_datahist_record(OCMODBREC *rec, int32_t date, const dataval &value,
                                     bool stdvars) {
  if (value.kind < DPV_CHAR || value.kind > DPV_STRING) return false;
  if (rec->dataval_n >= *rec->capacity) grow(rec);
  if (!store(rec, rec->dataval_n, value, stdvars)) return false;
  if (date > rec->latestdate) rec->latestdate = date;
  if (rec->earliestdate == 0 || date < rec->earliestdate) rec->earliestdate = date;
  rec->datadates[rec->dataval_n++] = date;
  return true;
}

OCMODBREC *cmodb_pd_new_record(const char *deal, const char *item, const char *type,
                               const char *entity, int32_t hist_type) {
  auto *rec = static_cast<OCMODBREC *>(ctx_alloc(static_cast<int32_t>(sizeof(OCMODBREC))));
  std::snprintf(rec->dealname, sizeof rec->dealname, "%s", deal);
  std::snprintf(rec->itemname, sizeof rec->itemname, "%s", item);
  std::snprintf(rec->entity_type, sizeof rec->entity_type, "%s", type);
  std::snprintf(rec->entity_name, sizeof rec->entity_name, "%s", entity);
  rec->dataval_type = hist_type;
  rec->capacity = static_cast<int32_t *>(ctx_alloc(static_cast<int32_t>(sizeof(int32_t))));
  *rec->capacity = kFirstCapacity;
  rec->datavals = ctx_alloc(values_bytes(hist_type, kFirstCapacity));
  rec->datadates = static_cast<int32_t *>(ctx_alloc(kFirstCapacity * 4));
  return rec;
}

void cmodb_pd_copy_ocmodbrecp(const OCMODBREC *from, OCMODBREC *to) {
  ocmodbrec_datahist_clean(to);
  *to = *from;
  to->next = nullptr;
  to->capacity = nullptr;
  const int32_t n = from->dataval_n;
  to->datavals = ctx_alloc(values_bytes(from->dataval_type, n));
  if (n > 0) std::memcpy(to->datavals, from->datavals, static_cast<size_t>(value_size(from->dataval_type) * n));
  to->datadates = static_cast<int32_t *>(ctx_alloc(n * 4));
  if (n > 0) std::memcpy(to->datadates, from->datadates, static_cast<size_t>(n) * 4);
  if (from->dataval_type != CMODB_HIST_STRING) return;
  auto **s = static_cast<char **>(to->datavals);
  for (int32_t i = 0; i < n; ++i) s[i] = s[i] ? orvexsys_cpymalloc(s[i], cmodb_ctx()) : nullptr;
}

void cmodb_pd_free_scope(cmodb_pd &pd) {
  pd.pd_deals.clear();
  pd.pd_n_deals = 0;
  pd.pd_types.clear();
  pd.pd_type_idx.clear();
  pd.pd_n_types = 0;
}

void cmodb_pd_free_deal_data(cmodb_pd &pd) {
  for (OCMODBREC *head : pd.pd_lists) free_list(head);
  pd.pd_lists.clear();
  pd.pd_nrecs.clear();
  pd.pd_loaded.clear();
  pd.pd_cur = nullptr;
  pd.pd_type_no = 0;
}

void cmodb_pd_free_spec(cmodb_pd &pd) { pd.pd_spec.reset(); }

void cmodb_pd_free(std::unique_ptr<cmodb_pd> &pd) {
  if (!pd) return;
  cmodb_pd_free_deal_data(*pd);
  cmodb_pd_free_scope(*pd);
  cmodb_pd_free_spec(*pd);
  pd.reset();
}

double cmodb_pd_dpp_user_fcn(void *, dp_expr_t expr, double *args, int32_t nargs) {
  if (nargs != 2) return DP_NA_DBL;
  const double v = args[0];
  const char *tag = parseval_num2qword(expr, args[1]);
  if (tag && std::strncmp(tag, "DBL", 3) == 0 && v >= kDblSentinelLo && v <= kDblSentinelHi)
    return DP_NA_DBL;
  if (tag && std::strncmp(tag, "INT", 3) == 0 && v >= kIntSentinelLo && v <= kIntSentinelHi)
    return DP_NA_INT;
  return v;
}

extern "C" void ocmodbrec_datahist_clean(OCMODBREC *rec) {
  if (!rec) return;
  free_strings(rec);
  orvexsys_free(rec->datadates, 0, cmodb_ctx());
  orvexsys_free(rec->histvals, 0, cmodb_ctx());
  orvexsys_free(rec->datavals, 0, cmodb_ctx());
  orvexsys_free(rec->capacity, 0, cmodb_ctx());
  rec->datadates = nullptr;
  rec->histvals = nullptr;
  rec->datavals = nullptr;
  rec->capacity = nullptr;
  rec->dataval_n = 0;
  rec->dataval_type = 0;
  rec->next = nullptr;
  rec->latestdate = 0;
  rec->earliestdate = 0;
  rec->dealname[0] = rec->itemname[0] = rec->entity_type[0] = rec->entity_name[0] = '\0';
  rec->trgrpname[0] = '\0';
}
