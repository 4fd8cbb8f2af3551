// Opening and closing a deal's loan-data (CDL) file: the deal's `cdl` record and pool-number
// table, the header checks of the open, and the release.
#include <cstdio>
#include <cstring>
#include <string>

#include "datapipe/datapipe.h"
#include "deal/input/file_location.h"
#include "deal/errors/errdie.h"
#include "deal/input/idl_fields.h"
#include "deal/record/deal_alloc.h"
#include "pooldata/cdl/cdl_file.h"
#include "util/alloc.h"
#include "util/lists.h"
#include "util/paths.h"

const char *const cdl_infotype_namelist[] = {"CHR", "INT", "DBL", "STR", nullptr};
const int32_t cdl_infotype_vallist[] = {CDL_CHR, CDL_INT, CDL_DBL, CDL_STR};

namespace {

// The messages of a file that cannot be used; they stay in the record.
constexpr const char *kMissingFile = "missing or bad CDL file";
constexpr const char *kMissingEnv = "bad CDL file: missing %s env";
constexpr const char *kBadEnv = "bad CDL file: bad %s env";
constexpr const char *kBadFirstDate = "bad CDL file: bad FIRST_DATE value";
constexpr const char *kBadMaxHist = "bad CDL file: bad MAX_N_HIST value";
constexpr const char *kListMismatch = "bad CDL file: INFONAME_LIST/INFOTYPE_LIST mismatch";
constexpr const char *kUnknownType = "bad CDL file: unknown keyword in INFOTYPE_LIST";
constexpr const char *kMissingField = "bad CDL file: missing field %s";

std::string formatted(const char *fmt, const char *name) {
  char buf[200];
  std::snprintf(buf, sizeof buf, fmt, name);
  return buf;
}

// A numeric environment value as a whole number; the message when it is absent or no number.
bool env_number(dpp dp, const char *name, int32_t &out, std::string &msg) {
  const dataval *v = dp_get_envval(dp, name);
  if (!v) {
    msg = formatted(kMissingEnv, name);
    return false;
  }
  if (v->kind != DPV_DOUBLE) {
    msg = formatted(kBadEnv, name);
    return false;
  }
  // A value no 32-bit whole number holds (NaN included) reads as 0, which the callers reject.
  const double d = v->v.d;
  out = d > -2147483648.0 && d < 2147483648.0 ? static_cast<int32_t>(d) : 0;
  return true;
}

// A text environment value split at "|" into at most CDL_MAX_ITEMS trimmed words.
bool env_list(cmop deal, dpp dp, const char *name, std::vector<std::string> &out,
              std::string &msg) {
  const dataval *found = dp_get_envval(dp, name);
  if (!found) {
    msg = formatted(kMissingEnv, name);
    return false;
  }
  dataval v = *found;
  char *text = nullptr;
  if (v.kind == DPV_STRING) text = v.v.s;
  else if (v.kind == DPV_CHAR) dp_convert_chrval_to_strval(dp, &v, &text);
  if (!text) {
    msg = formatted(kBadEnv, name);
    return false;
  }
  int32_t count = 0;
  char **words = orvexsys_split_string2("|", text, CDL_MAX_ITEMS, &count, &deal->ctx);
  for (int32_t i = 0; i < count; ++i) out.emplace_back(words[i]);
  Orvexsys_free_vector_of_strings(&words, count, &deal->ctx);
  return true;
}

int32_t type_code(const std::string &name) {
  for (int32_t k = 0; cdl_infotype_namelist[k]; ++k)
    if (name == cdl_infotype_namelist[k]) return cdl_infotype_vallist[k];
  return 0;
}

// Reads and checks the header of the open file into the record; the message when the file
// cannot be used.
bool read_header(cmop deal, cdl &rec, std::string &msg) {
  dpp dp = rec.datapipe.dp;
  if (!env_number(dp, "FIRST_DATE", rec.first_date, msg)) return false;
  if (rec.first_date < 1) {
    msg = kBadFirstDate;
    return false;
  }
  if (!env_number(dp, "MAX_N_HIST", rec.max_n_hist, msg)) return false;
  if (rec.max_n_hist < 1) {
    msg = kBadMaxHist;
    return false;
  }
  if (!env_list(deal, dp, "INFONAME_LIST", rec.item_names, msg)) return false;
  rec.nitems = static_cast<int32_t>(rec.item_names.size());
  std::vector<std::string> types;
  if (!env_list(deal, dp, "INFOTYPE_LIST", types, msg)) return false;
  if (types.size() != rec.item_names.size()) {
    msg = kListMismatch;
    return false;
  }
  for (const std::string &t : types) {
    const int32_t code = type_code(t);
    if (!code) {
      msg = kUnknownType;
      return false;
    }
    rec.item_types.push_back(code);
  }
  const char *const fields[] = {"POOLNUM", "INFOINDX", "DATAVAL"};
  int32_t *const fldnos[] = {&rec.poolnum_fldno, &rec.infoindx_fldno, &rec.dataval_fldno};
  for (int k = 0; k < 3; ++k) {
    *fldnos[k] = dp_fldname_to_fldno(dp, fields[k]);
    if (*fldnos[k] < 0) {
      msg = formatted(kMissingField, fields[k]);
      return false;
    }
  }
  return true;
}

// Rebuilds the pool-number table from the file's own pool numbers, in file order, and fills the
// file pool list with them; leaves the file at its first record.
void take_file_pools(cmop deal, cdl &rec) {
  cdl_poolnum_table &table = cm_cdl_new_poolnum_table(deal);
  rec.has_file_pool_list = true;
  rec.file_pool_list.clear();
  rec.file_pool_list.reserve(10);
  dpp dp = rec.datapipe.dp;
  std::string pnum;
  while (dp_read_datapipe(dp) == 0)
    if (cm_idl_field_text(dp, rec.poolnum_fldno, pnum) && table.add(pnum))
      rec.file_pool_list.push_back(pnum);
  dp_seek_datapipe(dp, 0, 0);
}

// Opens and reads the file into the new record; a file that cannot be used leaves its message in
// the record, with the file closed.
void open_into(cmop deal, cdl &rec, int32_t use_file_pools) {
  char *path = orvexsys_make_filename(&deal->cdu_dir, deal->deal_name.c_str(), "CDL", "CDL", 0, 0,
                                      &deal->ctx);
  rec.filename = path ? path : "";
  orvexsys_free(path, 0, &deal->ctx);
  rec.datapipe.dp = cmo_open_datapipe(deal, rec.filename.c_str());
  std::string msg = kMissingFile;
  if (!rec.datapipe.dp || !read_header(deal, rec, msg)) {
    rec.errmsg = msg;
    dp_close_datapipe(&rec.datapipe.dp);
    return;
  }
  if (!use_file_pools) return;
  take_file_pools(deal, rec);
  cm_cdl_load_all_data(deal, &rec);
}

} // namespace

bool cdl_poolnum_table::add(const std::string &pnum) {
  return index.emplace(pnum, static_cast<int32_t>(index.size())).second;
}

int32_t cdl_poolnum_table::find(const char *pnum) const {
  const auto it = index.find(pnum);
  return it == index.end() ? -1 : it->second;
}

cdl_poolnum_table &cm_cdl_new_poolnum_table(cmop deal) {
  cmo_free_record(deal, deal->poolnum_hash_table);
  deal->poolnum_hash_table = cmo_alloc_record<cdl_poolnum_table>(deal);
  if (!deal->poolnum_hash_table) cm_errdie_leave(deal, CMO_JUMP_RUNTIME);
  return *deal->poolnum_hash_table;
}

cdl *cm_cdl_open(cmop deal, int32_t use_file_pools) {
  if (deal->cdl) return deal->cdl;
  // The record hangs on the deal at once, so that an error raised while the file is read finds
  // it there and the release below takes everything made so far.
  deal->cdl = cmo_alloc_record<cdl>(deal);
  if (!deal->cdl) cm_errdie_leave(deal, CMO_JUMP_RUNTIME);
  cdl *rec = deal->cdl;
  try {
    open_into(deal, *rec, use_file_pools);
  } catch (...) {
    cm_cdl_close(deal);
    throw;
  }
  return rec;
}

void cm_cdl_close(cmop deal) {
  if (!deal->cdl) return;
  // The record's datapipe draws on the deal's allocation context: it is closed here, while the
  // deal is still whole.
  cmo_free_record(deal, deal->cdl);
  cmo_free_record(deal, deal->poolnum_hash_table);
}
