// The CDO opname table and the derivation of one item through it (see
// parser/derivation/cdo_opnames.h).
#include "parser/derivation/cdo_opnames.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/idl_fields.h"
#include "deal/input/reference_cache.h"
#include "deal/items/loan_data.h"
#include "deal/items/rating_agencies.h"
#include "deal/record/environment.h"
#include "datapipe/typed_fields.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "util/text.h"

namespace {

constexpr const char kTooMany[] = "MAX_N_CDO_OPNAMES exceeded";
constexpr const char kMissingFile[] = "Missing or bad file: \"%s\"";
constexpr const char kMissingField[] = "Missing field \"%s\" in file \"%s\"";
constexpr const char kCodeNotFound[] = "Can't find \"%s\" = %g in file: \"%s\"";
constexpr const char kTextNotFound[] = "Can't find \"%s\" = \"%s\" in file: \"%s\"";
constexpr const char kReadFailed[] = "Failed to read file: \"%s\"";

// The seek mode of an exact key, through the field's in-memory seek index.
constexpr int32_t kSeekExactKey = 4;

// The fixed rows around the agency rows.
struct fixed_row {
  const char *opname, *table, *key_field, *value_field;
  uint8_t kind;
};
constexpr fixed_row kIndustryRows[] = {
    {"INDUSTRY_MOODY", "INDNAMES", "IND_CODE", "IND_NAME_MO", CDOOP_INDUSTRY},
    {"INDUSTRY_FITCH", "INDNAMES", "IND_CODE", "IND_NAME_FT", CDOOP_INDUSTRY},
    {"INDUSTRY_S&P", "INDNAMES", "IND_CODE", "IND_NAME_SP", CDOOP_INDUSTRY},
};
constexpr fixed_row kTenantRow = {"TENANT", "TENANTS", "RAW_NAME", "STANDARD_NAME",
                                  CDOOP_TENANT};
constexpr const char kRatingsTable[] = "RATINGS";
constexpr const char kRatingCode[] = "RATING_CODE";

// Appends a row; false (after the fatal error, when a trap took it) once the table is full.
bool add_row(cmop deal, cdo_opname_table &t, cdo_opname_row row) {
  if (static_cast<int32_t>(t.rows.size()) >= MAX_N_CDO_OPNAMES) {
    cm_errdief(deal, 0, "%s", kTooMany);
    return false;
  }
  t.rows.push_back(std::move(row));
  return true;
}

cdo_opname_row row_of(const fixed_row &f) {
  cdo_opname_row r;
  r.opname = f.opname;
  r.table = f.table;
  r.key_field = f.key_field;
  r.value_field = f.value_field;
  r.kind = f.kind;
  return r;
}

cdo_opname_row rating_row(std::string opname, std::string key_field) {
  cdo_opname_row r;
  r.opname = std::move(opname);
  r.table = kRatingsTable;
  r.key_field = std::move(key_field);
  r.value_field = kRatingCode;
  r.kind = CDOOP_RATING;
  return r;
}

// The agencies' commercial-op names and codes, copied under the agency lock. The key-field name
// is not cut: an agency code longer than the usual 12 characters keeps its whole column name.
std::vector<cdo_opname_row> agency_rows(cmop deal) {
  cm_load_rating_agency_idl_info_TS(nullptr, deal);
  std::vector<cdo_opname_row> rows;
  const cmo_rating_table &ratings = cm_thread_shared_cmoenvp(nullptr, deal)->ratings;
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_RATING_AGENCIES);
  for (const auto &a : ratings.env_agencies)
    if (!a->cop_name.empty()) rows.push_back(rating_row(a->cop_name, "RATING_" + a->code));
  for (const std::string &name : ratings.addl_names) rows.push_back(rating_row(name, name));
  return rows;
}

bool wants_tenant_row(cmop deal) {
  return deal->cmo_altercollatp && deal->cmo_altercollatp->altc_tenantname_info == 1;
}

// Raises a code-1 error at level SERIOUS. The table's names are released first, so that a
// let-pass error leaves nothing more to derive in the call; the message is formatted before.
void raise_serious(cmop deal, cdo_opname_table &t, const std::string &message) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS)) return;
  cm_release_cdo_opnames(t);
  cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", message.c_str());
}

template <typename... A> std::string format(const char *fmt, A... args) {
  char buf[CMO_MSGBUF_SIZE];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// The row's fields by name; the first missing one reported, the second then not looked up.
bool find_fields(cmop deal, cdo_opname_table &t, cdo_opname_row &r) {
  r.key_fldno = dp_fldname_to_fldno(r.dp, r.key_field.c_str());
  if (r.key_fldno >= 0) r.value_fldno = dp_fldname_to_fldno(r.dp, r.value_field.c_str());
  if (r.key_fldno >= 0 && r.value_fldno >= 0) return true;
  const std::string &missing = r.key_fldno < 0 ? r.key_field : r.value_field;
  r.unavailable = true;
  raise_serious(deal, t, format(kMissingField, missing.c_str(), t.filename.c_str()));
  return false;
}

// Derived texts are the deal's interned copies, also at forecast positions: they live as long
// as the deal and every item with the same name shares one.
const char *stored_text(cmop deal, const std::string &text) {
  return cm_intern_loandata_text(deal, text);
}

// The position's record, found by key; false when not found or the read failed.
bool read_found(cmop deal, cdo_opname_table &t, const cdo_opname_row &r, bool found,
                const std::string &not_found) {
  if (!found) {
    if (!not_found.empty()) raise_serious(deal, t, not_found);
    return false;
  }
  if (dp_read_datapipe(r.dp) == 0) return true;
  raise_serious(deal, t, format(kReadFailed, t.filename.c_str()));
  return false;
}

void derive_industry(cmop deal, cdo_opname_table &t, const cdo_opname_row &r, cdo_view &v,
                     int32_t j) {
  dp_seek_datapipe(r.dp, 0, 0);
  dp_create_seek_index(r.dp, r.key_fldno);
  dp_set_double_field(r.dp, r.key_fldno, v.values[j]);
  const bool found = dp_seek_datapipe(r.dp, kSeekExactKey, r.key_fldno) == 0;
  const std::string missing =
      found ? "" : format(kCodeNotFound, r.key_field.c_str(), v.values[j], t.filename.c_str());
  if (!read_found(deal, t, r, found, missing)) return;
  if (!v.texts) v.make_vectors(deal, v);
  std::string name;
  if (!cm_idl_field_text(r.dp, r.value_fldno, name)) return;
  v.texts[j] = stored_text(deal, name);
}

// The number vector a rating creates at its first found position j: earlier positions take the
// item's own value and text when it has a value, else the code and text just found.
void make_rating_values(cmop deal, cdo_view &v, int32_t j, double code) {
  v.make_vectors(deal, v);
  const bool own = v.item && v.item->ld.ld_numeric != 0;
  for (int32_t k = 0; k < j; ++k) {
    v.values[k] = own ? v.item->ld.ld_value : code;
    v.texts[k] = own ? v.item->ld.ld_strval : v.texts[j];
  }
}

void derive_rating(cmop deal, cdo_opname_table &t, const cdo_opname_row &r, cdo_view &v,
                   int32_t j) {
  dp_create_seek_index(r.dp, r.key_fldno);
  const bool found = dp_seek_text_key(r.dp, r.key_fldno, v.texts[j]);
  const std::string missing =
      found ? "" : format(kTextNotFound, r.key_field.c_str(), v.texts[j], t.filename.c_str());
  if (!read_found(deal, t, r, found, missing)) {
    // A forecast position without a rating repeats the one before it.
    if (v.values && j >= 1) {
      v.values[j] = v.values[j - 1];
      v.texts[j] = v.texts[j - 1];
    }
    return;
  }
  *v.numflag = 2;
  const double code = dp_double_field(r.dp, r.value_fldno);
  if (!v.values) make_rating_values(deal, v, j, code);
  v.values[j] = code;
}

// A tenant is looked up by its upper-cased name up to its first '|'; what follows the '|' is
// kept, as written, after the standard name.
void derive_tenant(cmop deal, cdo_opname_table &t, const cdo_opname_row &r, cdo_view &v,
                   int32_t j) {
  const char *raw = v.texts[j];
  const char *bar = std::strchr(raw, '|');
  std::string key(raw, bar ? static_cast<size_t>(bar - raw) : std::strlen(raw));
  for (char &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  dp_create_seek_index(r.dp, r.key_fldno);
  const bool found = dp_seek_text_key(r.dp, r.key_fldno, key.c_str());
  if (!read_found(deal, t, r, found, "")) return;
  std::string name;
  if (!cm_idl_field_text(r.dp, r.value_fldno, name)) return;
  if (bar) name += bar;
  v.texts[j] = stored_text(deal, name);
}

bool qualifies(uint8_t kind, const cdo_view &v) {
  return kind == CDOOP_INDUSTRY ? v.has_num && !v.has_text : v.has_text;
}

} // namespace

void cm_build_cdo_opnames(cmop deal, cdo_opname_table &t) {
  t = cdo_opname_table{};
  bool room = true;
  for (const fixed_row &f : kIndustryRows) room = room && add_row(deal, t, row_of(f));
  if (room)
    for (cdo_opname_row &r : agency_rows(deal))
      if (!(room = add_row(deal, t, std::move(r)))) break;
  if (room && wants_tenant_row(deal)) add_row(deal, t, row_of(kTenantRow));
  for (const cdo_opname_row &r : t.rows) t.opnames.push_back(r.opname.c_str());
  t.opnames.push_back(nullptr);
}

int32_t cm_match_cdo_opname(const cdo_opname_table &t, const char *name) {
  if (t.released || !name) return -1;
  const int32_t row = cmpmemclist(name, t.opnames.data());
  if (row < 0) return -1;
  const cdo_opname_row &r = t.rows[static_cast<size_t>(row)];
  if (r.kind != CDOOP_TENANT && r.opname != name) return -1;
  return row;
}

bool cm_prepare_cdo_opname(cmop deal, cdo_opname_table &t, int32_t row) {
  cdo_opname_row &r = t.rows[static_cast<size_t>(row)];
  if (r.unavailable) return false;
  if (r.dp) return true;
  t.filename = deal->conv.idl_dir + r.table + ".IDL";
  r.dp = setup_idl_dpp(deal, t.filename.c_str());
  if (!r.dp) {
    r.unavailable = true;
    raise_serious(deal, t, format(kMissingFile, t.filename.c_str()));
    return false;
  }
  return find_fields(deal, t, r);
}

void cm_derive_cdo_view(cmop deal, cdo_opname_table &t, int32_t row, cdo_view &view, int32_t n) {
  const cdo_opname_row &r = t.rows[static_cast<size_t>(row)];
  if (!qualifies(r.kind, view)) return;
  for (int32_t j = 0; j <= n; ++j) {
    switch (r.kind) {
    case CDOOP_INDUSTRY: derive_industry(deal, t, r, view, j); break;
    case CDOOP_RATING:
      if (view.texts[j]) derive_rating(deal, t, r, view, j);
      break;
    case CDOOP_TENANT:
      if (view.texts[j]) derive_tenant(deal, t, r, view, j);
      break;
    }
  }
}

void cm_release_cdo_opnames(cdo_opname_table &t) {
  t.filename.clear();
  for (cdo_opname_row &r : t.rows) {
    r.opname.clear();
    r.table.clear();
    r.key_field.clear();
    r.value_field.clear();
  }
  t.opnames.assign(1, nullptr);
  t.released = true;
}
