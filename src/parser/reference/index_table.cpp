// Loading and look-up of the index table (see parser/reference/index_table.h).
#include "parser/reference/index_table.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "datapipe/datapipe.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/idl_fields.h"
#include "deal/input/reference_cache.h"
#include "deal/items/asset_info_table.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/index_registry.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "util/calendar.h"

const char CMO_MSG_INDEXES_MANDATORY[] = "Unable to find one of the mandatory fields in file %s";
const char CMO_MSG_INDEXES_HISTORY_DATE[] = "Incorrect Known History Since date %ld in file %s";
const char CMO_MSG_INDEXES_ESTIMATE[] = "Incorrect ESTIMATE reference %s for index %s in file %s";
const char CMO_MSG_INDEXES_HISTORY_AND_ESTIMATE[] =
    "Index %s could not have both HISTORY=YES and ESTIMATE columns in file %s";

namespace {

constexpr const char *kTableFile = "INDEXES.IDL";
// The standard built-in indexes an ESTIMATE may name: 0 to 21 (not the MISC_ slots, not UNKNOWN).
constexpr int32_t kLastStandardIndex = CMO_FIRST_MISC_INDEX - 1;
// Rows the vectors hold at first; they double when full.
constexpr int32_t kStartRows = 64;

enum {
  F_NAME,
  F_FULLNAME,
  F_HISTORY,
  F_ESTIMATE,
  F_FLOOR,
  F_TYPE,
  F_SPREAD,
  F_CURCODE,
  F_VARIANT,
  N_FIELDS,
};
constexpr const char *kColumns[N_FIELDS] = {"NAME",   "FULLNAME", "HISTORY", "ESTIMATE", "FLOOR",
                                            "TYPE",   "SPREAD",   "CURCODE", "VARIANT"};
constexpr int kMandatoryFields = F_ESTIMATE; // NAME, FULLNAME and HISTORY

std::string upper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A text column of the current record; empty when the table has no such column or no value.
std::string text_field(dpp dp, int32_t fldno) {
  std::string text;
  if (fldno >= 0) cm_idl_field_text(dp, fldno, text);
  return text;
}

// A copy of the text through the deal's context, or NULL for an empty text.
char *copy_or_null(cmop deal, const std::string &text) {
  return text.empty() ? nullptr : cmo_copy_text(deal, text.c_str());
}

// A number column of the current record; the datapipe's unset markers, and a missing column,
// leave 0.
double number_field(dpp dp, int32_t fldno) {
  if (fldno < 0) return 0.0;
  const dataval &v = dp->vals[fldno];
  switch (v.kind) {
  case DPV_DOUBLE: return v.v.d == DP_NA_DBL ? 0.0 : v.v.d;
  case DPV_INT: return v.v.i == DP_NA_INT ? 0.0 : v.v.i;
  case DPV_STRING: return v.v.s ? std::strtod(v.v.s, nullptr) : 0.0;
  default: return 0.0;
  }
}

// A real calendar date: 30 February and the 31st of a 30-day month are not.
bool real_date(int64_t date) {
  if (date <= 0 || date >= 99999999) return false;
  const int32_t d = static_cast<int32_t>(date);
  return valid_yyyymmdd_format(d) && conv_to_valid_yyyymmdd(d) == d;
}

// A table being built, released unless it is handed to the environment: an error raised while
// the file is read leaves the environment without a table.
struct table_under_construction {
  cmop deal;
  cmo_indexes_idl *t;
  ~table_under_construction() { cmo_free_indexes_idl(deal, t); }
};

struct row_reader {
  cmop deal;
  dpp dp;
  const char *file;
  int32_t fields[N_FIELDS];
};

int32_t history_date(const row_reader &r, const std::string &history) {
  if (upper(history) == "YES") return CMO_INDEXES_HISTORY_YES_DATE;
  if (history.empty() || !std::isdigit(static_cast<unsigned char>(history[0]))) return 0;
  const long date = std::strtol(history.c_str(), nullptr, 10);
  if (real_date(date)) return static_cast<int32_t>(date);
  cm_graded_errdief(r.deal, CMO_ERRCHK_EXTENDED, CMO_MSG_INDEXES_HISTORY_DATE, date, r.file);
  return 0;
}

// The description record of the current row.
indexidl *make_row(const row_reader &r, const std::string &name) {
  indexidl *def = cmo_alloc_record<indexidl>(r.deal);
  if (!def) return nullptr;
  cmop deal = r.deal;
  def->name = cmo_copy_text(deal, name.c_str());
  def->name2 = copy_or_null(deal, text_field(r.dp, r.fields[F_FULLNAME]));
  def->kind = copy_or_null(deal, upper(text_field(r.dp, r.fields[F_TYPE])));
  def->curcode = copy_or_null(deal, upper(text_field(r.dp, r.fields[F_CURCODE])));
  def->estimate = copy_or_null(deal, upper(text_field(r.dp, r.fields[F_ESTIMATE])));
  std::string variant = text_field(r.dp, r.fields[F_VARIANT]);
  variant.erase(0, variant.find_first_not_of(' ') == std::string::npos
                       ? variant.size()
                       : variant.find_first_not_of(' '));
  def->variant = copy_or_null(deal, upper(variant));
  def->spread = number_field(r.dp, r.fields[F_SPREAD]);
  def->floor = number_field(r.dp, r.fields[F_FLOOR]);
  def->start_date = history_date(r, text_field(r.dp, r.fields[F_HISTORY]));
  return def;
}

// Appends the row to the table; false when a vector could not grow (the row is dropped).
bool take_row(const row_reader &r, cmo_indexes_idl *t) {
  const std::string name = upper(text_field(r.dp, r.fields[F_NAME]));
  if (name.empty() || name[0] == '!') return true;
  indexidl *def = make_row(r, name);
  if (!def) return false;
  int32_t n_defs = t->n;
  if (!cmo_append_vect(r.deal, t->defs, n_defs, def, kStartRows)) {
    cm_free_indexidlp(r.deal, &def);
    return false;
  }
  // The names keep a NULL after the last row.
  char *copy = cmo_copy_text(r.deal, name.c_str());
  int32_t n_names = t->n;
  if (!cmo_append_vect(r.deal, t->names, n_names, copy, kStartRows + 1) ||
      !cmo_append_vect(r.deal, t->names, n_names, static_cast<char *>(nullptr), kStartRows + 1)) {
    cmo_release(r.deal, copy);
    cm_free_indexidlp(r.deal, &t->defs[t->n]);
    return false;
  }
  ++t->n;
  return true;
}

int32_t find_in(char *const *names, int32_t count, const char *name) {
  for (int32_t i = 0; names && i < count; ++i)
    if (names[i] && std::strcmp(names[i], name) == 0) return i;
  return -1;
}

// The cross-checks of the ESTIMATE references, once every row is read.
void check_estimates(const row_reader &r, const cmo_indexes_idl *t, const cmoenv *env) {
  if (!cm_errchk_applies(r.deal, CMO_ERRCHK_EXTENDED)) return;
  for (int32_t i = 0; i < t->n; ++i) {
    const indexidl *def = t->defs[i];
    if (!def->estimate) continue;
    const bool known = find_in(t->names, t->n, def->estimate) >= 0 ||
                       find_in(env->env_vindex_names, kLastStandardIndex + 1, def->estimate) >= 0;
    if (!known)
      cm_graded_errdief(r.deal, CMO_ERRCHK_EXTENDED, CMO_MSG_INDEXES_ESTIMATE, def->estimate,
                        def->name, r.file);
    if (def->start_date)
      cm_graded_errdief(r.deal, CMO_ERRCHK_EXTENDED, CMO_MSG_INDEXES_HISTORY_AND_ESTIMATE,
                        def->name, r.file);
  }
}

void load(cmop deal, cmoenv *env) {
  const std::string path = deal->conv.idl_dir + kTableFile;
  dpp table = setup_idl_dpp(deal, path.c_str());
  if (!table) {
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_IDL_MISSING_FILE, path.c_str());
    return;
  }
  row_reader r{deal, table, table->datafn, {}};
  for (int i = 0; i < N_FIELDS; ++i) {
    r.fields[i] = dp_fldname_to_fldno(table, kColumns[i]);
    if (i < kMandatoryFields && r.fields[i] < 0) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_INDEXES_MANDATORY, table->datafn);
      return;
    }
  }
  table_under_construction building{deal, cmo_alloc_record<cmo_indexes_idl>(deal)};
  if (!building.t) return;
  while (dp_read_datapipe(table) == 0)
    if (!take_row(r, building.t)) return;
  check_estimates(r, building.t, env);
  env->indexes_idl = building.t;
  building.t = nullptr;
}

} // namespace

void cm_pars_indexes_idl_file_TS(cmoenv *env, cmop deal) {
  cmoenv *shared = cm_thread_shared_cmoenvp(env, deal);
  if (!shared) return;
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_INDEX_LIST);
  if (!shared->indexes_idl) load(deal, shared);
}

const cmo_indexes_idl *cm_indexes_idl_table(cmop deal) {
  const cmoenv *shared = cm_thread_shared_cmoenvp(nullptr, deal);
  return shared ? shared->indexes_idl : nullptr;
}

int32_t cm_index_from_indexes_idl_file(cmop deal, const char *name) {
  if (!cm_indexes_idl_table(deal)) cm_pars_indexes_idl_file_TS(nullptr, deal);
  const cmo_indexes_idl *t = cm_indexes_idl_table(deal);
  return t ? find_in(t->names, t->n, name) : -1;
}

int32_t cm_register_indexes_idl_row(cmop deal, int32_t row) {
  const cmo_indexes_idl *t = cm_indexes_idl_table(deal);
  if (!t || row < 0 || row >= t->n) return -1;
  indexidl *source = t->defs[row];
  // The registry owns the record it is given, the table keeps its own.
  indexidl *copy = cmo_alloc_record<indexidl>(deal);
  if (!copy) return -1;
  *copy = *source;
  copy->name = cmo_copy_text(deal, source->name);
  copy->name2 = cmo_copy_text(deal, source->name2);
  copy->kind = cmo_copy_text(deal, source->kind);
  copy->curcode = cmo_copy_text(deal, source->curcode);
  copy->estimate = cmo_copy_text(deal, source->estimate);
  copy->variant = cmo_copy_text(deal, source->variant);
  copy->in_use = 1;
  source->in_use = 1;
  return cm_add_new_extended_index(deal, source->name, source->name2, copy);
}

void cm_add_indexes_idl_to_index_name_list(cmop deal, int skip_known) {
  const cmo_indexes_idl *t = cm_indexes_idl_table(deal);
  if (!t) return;
  for (int32_t i = 0; i < t->n; ++i) {
    const cmoenv *shared = cm_thread_shared_cmoenvp(nullptr, deal);
    if (skip_known && shared &&
        find_in(shared->env_vindex_names, shared->env_nindexes + 1, t->names[i]) >= 0)
      continue;
    cm_register_indexes_idl_row(deal, i);
  }
}
