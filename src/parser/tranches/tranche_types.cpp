// Tranche types: the markers of a type string and the table of valid type names.
#include "parser/tranches/tranche_types.h"

#include <cstring>
#include <string>

#include "datapipe/datapipe.h"
#include "datapipe/typed_fields.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/file_location.h"
#include "deal/input/reference_cache.h"
#include "deal/items/lookups.h"
#include "deal/threads/shared_env.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "parser/lexer/keywords.h"

const char CMO_MSG_TRTYPES_MISSING_FILE[] = "Missing or bad file: %s";
const char CMO_MSG_TRTYPES_MISSING_FIELD[] = "Missing field %s in file: %s";
const char CMO_MSG_TRTYPES_MIN_RECLEN[] = "Missing =MIN_RECORD_LENGTH in file: %s";
const char CMO_MSG_TRTYPES_FULL[] = "max_n_valid_tranche_types reached!";
const char CMO_MSG_BAD_ITEM_TYPE[] = "%s %s has bad %s type %s";
const char CMO_MSG_BAD_WL_TYPE[] = "Invalid whole loan tranche type. Good examples are: %s";
const char CMO_TRTYPES_FILE[] = "TRTYPES.IDL";

namespace {

constexpr const char *kTypeField = "TYPENAME";
constexpr const char *kWlExamples =
    "eg: \"FIX_SEN\" \"FIX_MEZ_STP\" \"FLT_JUN\" \"FIX_RES\" \"NPR_NPR\"";

// Formats the message into the calling thread's error record without raising it; returns 1.
int32_t leave_message(cmop deal, const char *fmt, const char *a, const char *b = "") {
  char text[CMO_MSGBUF_SIZE];
  std::snprintf(text, sizeof text, fmt, a, b);
  cm_msgbuf_set(cm_thread_get_cmoerrp(deal), text);
  return 1;
}

// The record's type name: a text field as it is, a one-character field as a text; another
// kind gives no name and is reported to the file's message function.
bool type_name_of(dpp dp, int32_t fldno, std::string &out) {
  dataval &v = dp->vals[fldno];
  if (v.kind == DPV_STRING) {
    out = v.v.s ? v.v.s : "";
    return true;
  }
  if (v.kind == DPV_CHAR) {
    char *text = nullptr;
    dp_convert_chrval_to_strval(dp, &v, &text);
    out = text ? text : "";
    return true;
  }
  if (dp->msgfcn) dp->msgfcn(dp->msgarg, DP_MSG_GET_MISMATCH);
  return false;
}

// Reads the table from the open file into `names`; 0, or 1 with the message left.
int32_t read_table(cmop deal, dpp dp, const char *path, std::vector<std::string> &names) {
  const int32_t fldno = dp_fldname_to_fldno(dp, kTypeField);
  if (fldno < 0) return leave_message(deal, CMO_MSG_TRTYPES_MISSING_FIELD, kTypeField, path);
  if (dp->min_reclen < 1) return leave_message(deal, CMO_MSG_TRTYPES_MIN_RECLEN, path);
  const int64_t room = 2 + dp->data_size / dp->min_reclen;
  while (dp_read_datapipe(dp) == 0) {
    if (static_cast<int64_t>(names.size()) >= room) {
      cm_msgbuf_set(cm_thread_get_cmoerrp(deal), CMO_MSG_TRTYPES_FULL);
      return 1;
    }
    std::string name;
    if (type_name_of(dp, fldno, name)) names.push_back(std::move(name));
  }
  return 0;
}

// Loads the table into the shared environment; the caller holds the tranche-type lock.
int32_t load(cmop deal, cmoenv &env) {
  if (env.trtypes_loaded) return 0;
  const std::string path = deal->conv.idl_dir + CMO_TRTYPES_FILE;
  dpp table = setup_idl_dpp(deal, path.c_str());
  if (!table) return leave_message(deal, CMO_MSG_TRTYPES_MISSING_FILE, path.c_str());
  std::vector<std::string> names;
  if (read_table(deal, table, path.c_str(), names)) return 1;
  env.valid_tranche_types = std::move(names);
  env.trtypes_loaded = 1;
  return 0;
}

bool is_valid_type(const cmoenv &env, const std::string &part) {
  for (const std::string &name : env.valid_tranche_types)
    if (name == part) return true;
  return false;
}

bool contains(const char *type, const char *part) { return std::strstr(type, part) != nullptr; }

// "X" given as the whole type or with an underscore on either side: "_X", "X_" or exactly "X".
bool marks(const char *type, const char *x) {
  const std::string s(x);
  return std::strcmp(type, x) == 0 || contains(type, ("_" + s).c_str()) ||
         contains(type, (s + "_").c_str());
}

// A NIM marker: the first "NIM" with an underscore right before or right after it.
bool nim_marked(const char *type) {
  const char *p = std::strstr(type, "NIM");
  if (!p) return false;
  return (p > type && p[-1] == '_') || p[3] == '_';
}

// The OC, penalty, WAC_IO and XRS markers of any tranche.
void type_marks(trp t, const char *type) {
  if (marks(type, "OC")) t->t_type_marks |= 1;
  else if (marks(type, "PEN")) t->t_type_marks |= 2;
  if (contains(type, "WAC_IO")) t->t_wac_io = 1;
  if (contains(type, "XRS")) t->t_is_xrs = 1;
}

// The whole-loan markers; returns whether MODELING is part of the type.
bool whole_loan_marks(cmop deal, trp t, const char *type) {
  const bool declared = t->t_declared == 1;
  if (contains(type, "SPR")) t->t_wl_spread = 1;
  if (declared) {
    if (const char *xrs = std::strstr(type, "XRS_")) {
      deal->blocks.cmo_xrs_flags |= 1;
      if (contains(xrs, "PO")) t->t_xrs_strip = -1;
      else if (contains(xrs, "IO")) t->t_xrs_strip = -2;
    } else if (nim_marked(type)) {
      t->t_type_marks |= 4;
    }
    if (t->t_trno == 0 || contains(type, "NPR") || contains(type, "RES")) t->t_wl_nonpart = 1;
    if (t->t_type_marks & (1 | 2 | 4)) t->t_cs_flags |= 3;
  }
  const bool modeling = contains(type, "MODELING") && std::strcmp(type, "MODELING") != 0;
  if (contains(type, "SEN")) {
    t->t_wl_senior = 1;
  } else if (contains(type, "MEZ")) {
    t->t_wl_mezz = t->t_wl_subord = 1;
  } else if (contains(type, "JUN")) {
    t->t_wl_junior = t->t_wl_subord = 1;
  } else if (declared && !t->t_wl_nonpart) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_WL_TYPE, kWlExamples);
  }
  return modeling;
}

// The modelling option by kind: 0 modelled, 1 not modelled, 2 MODELING, 3 an exchange tranche
// with MODELING, 4 another pseudo tranche.
void modelling_option(trp t, const char *type, bool modeling) {
  switch (t->t_kind) {
  case CMO_TK_ORDINARY:
    if (modeling) t->t_modeling = 2;
    else if (contains(type, "SUBLOAN_NO") || marks(type, "FEE") || marks(type, "RSV"))
      t->t_modeling = 1;
    else t->t_modeling = 0;
    return;
  case 4: case 5: case 6: case 7: case CMO_TK_EXPENSE: case 12: case 13:
    t->t_modeling = 1;
    return;
  case CMO_TK_EXCHANGE: t->t_modeling = modeling ? 3 : 0; return;
  default: t->t_modeling = 4; return;
  }
}

} // namespace

// A worker's copy: the load on the shared environment under the tranche-type mutex; the copy
// takes the table only when it is loaded.
int32_t cm_thread_load_trtypes_idl(cmoenv *copy, cmop deal) {
  return cm_thread_guarded(
      deal, copy, CMOTH_MUTEX_TRTYPES, CMOTH_PART_TRTYPES,
      [&](cmoenv *shared) { return load(deal, *shared); }, [](int32_t r) { return r == 0; },
      [](int32_t) {});
}

int32_t cm_load_trtypes_idl(cmoenv *env, cmop deal) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  if (env->reduced) return env->trtypes_loaded ? 0 : cm_thread_load_trtypes_idl(env, deal);
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_TRTYPES);
  return load(deal, *env);
}

void cm_validate_item_type(cmop deal, const char *what, const char *name, const char *type) {
  if (!type || !*type || !cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  if (cm_load_trtypes_idl(nullptr, deal)) {
    const std::string message = cm_thread_get_cmoerrp(deal)->msgbuf;
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", message.c_str());
    return;
  }
  const cmoenv &env = *cm_thread_get_cmoenvp(deal);
  const std::string text(type);
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('_', start);
    const std::string part = text.substr(start, end == std::string::npos ? end : end - start);
    if (!is_valid_type(env, part))
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_BAD_ITEM_TYPE, what, name, what,
                        part.c_str());
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

void cm_validate_tranche_types(cmop deal, trp t) {
  if (t->t_kind != CMO_TK_ORDINARY && t->t_kind != CMO_TK_EXCHANGE) return;
  cm_validate_item_type(deal, "tranche", cm_longname(&t->t_name), t->t_type);
}

int cm_apply_tranche_type(cmop deal, trp t, bool modeling) {
  const char *type = t->t_type ? t->t_type : "";
  type_marks(t, type);
  bool rev = false;
  const bool wl_kind = t->t_declared == 1 || t->t_kind == CMO_TK_EXCHANGE;
  if (deal->deal_category == CMO_CATEGORY_WL && wl_kind) {
    if (whole_loan_marks(deal, t, type)) modeling = true;
    rev = contains(type, "REV");
  }
  modelling_option(t, type, modeling);
  return rev ? 1 : 0;
}
