// Loading and look-up of the rating-agency table of a deal environment (see
// deal/items/rating_agencies.h).
#include "deal/items/rating_agencies.h"

#include <algorithm>
#include <cstring>

#include "datapipe/datapipe.h"
#include "deal/record/deal.h"
#include "deal/errors/errdie.h"
#include "deal/input/file_location.h"
#include "deal/errors/graded_errors.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

namespace {

constexpr const char *kTableFile = "RAT_AGCY.IDL";
constexpr const char *kMissingFieldsMsg =
    "RAT_AGCY.IDL does not have one of the mandatory fields: \"AGENCY_CODES\", "
    "\"AGENCY_FULLNAME\", \"AGENCY_SHORTNAME\", \"AGENCY_COPNAMES\" or \"AGENCY_ADDL_COPNAMES\"";
constexpr const char *kMissingFileMsg = "Missing or bad IDL file: \"%s\"";

// The fields of the reference table, in the order of `fields` below.
constexpr const char *kFieldNames[] = {"AGENCY_CODES", "AGENCY_FULLNAME", "AGENCY_SHORTNAME",
                                       "AGENCY_COPNAMES", "AGENCY_ADDL_COPNAMES"};
enum { F_CODE, F_FULL, F_SHORT, F_COP, F_ADDL, F_COUNT };

// The table used when RAT_AGCY.IDL cannot be opened.
struct builtin_agency {
  const char *code, *full_name, *cop_name;
};
constexpr builtin_agency kBuiltinAgencies[] = {
    {"MD", "Moody's Investors Service", "RATING_MOODY"},
    {"SP", "Standard & Poor's Ratings Services", "RATING_S&P"},
    {"DP", "Duff & Phelps Credit Rating Co.", "RATING_DCR"},
    {"FT", "Fitch IBCA", "RATING_FITCH"},
};
constexpr const char *kBuiltinAddlCopnames[] = {"IRATING_DCR",   "IRATING_FITCH", "IRATING_MOODY",
                                                "IRATING_S&P",   "CRATING_MOODY", "CRATING_S&P"};

// Loading and adding happen in the shared environment: a worker's copy is only a view of it.
cmo_rating_table &shared_table(cmoenv *env, cmop deal) {
  return cm_thread_shared_cmoenvp(env, deal)->ratings;
}

void append_agency(cmo_rating_table &t, cmo_rating_agency a) {
  t.max_code_len = std::max(t.max_code_len, static_cast<int32_t>(a.code.size()));
  t.agencies.push_back(std::make_unique<cmo_rating_agency>(std::move(a)));
}

void finish_addl_list(cmo_rating_table &t) {
  t.addl_list.clear();
  for (const std::string &s : t.addl_copnames) t.addl_list.push_back(s.c_str());
  t.addl_list.push_back(nullptr);
}

// A field's value as text; a value of another kind counts as empty.
std::string text_of(dpp dp, int32_t fldno) {
  const dataval &v = dp->vals[fldno];
  return v.kind == DPV_STRING && v.v.s ? v.v.s : "";
}

void load_file(cmop deal, cmo_rating_table &t, dpp dp) {
  int32_t fields[F_COUNT];
  for (int i = 0; i < F_COUNT; ++i) {
    fields[i] = dp_fldname_to_fldno(dp, kFieldNames[i]);
    if (fields[i] < 0) {
      cm_errdie(deal, 0, nullptr, kMissingFieldsMsg, "", "");
      return;
    }
  }
  while (dp_read_datapipe(dp) == 0) {
    std::string code = text_of(dp, fields[F_CODE]);
    if (!code.empty()) {
      cmo_rating_agency a;
      a.rating_var = "RATING_" + code;
      a.code = std::move(code);
      a.full_name = text_of(dp, fields[F_FULL]);
      a.short_name = text_of(dp, fields[F_SHORT]);
      a.cop_name = text_of(dp, fields[F_COP]);
      append_agency(t, std::move(a));
    }
    std::string addl = text_of(dp, fields[F_ADDL]);
    if (!addl.empty()) t.addl_copnames.push_back(std::move(addl));
  }
}

void load_builtin(cmo_rating_table &t) {
  for (const builtin_agency &b : kBuiltinAgencies)
    append_agency(t, {b.code, b.full_name, "", std::string("RATING_") + b.code, b.cop_name});
  for (const char *name : kBuiltinAddlCopnames) t.addl_copnames.emplace_back(name);
}

// Loads the table once; the caller holds the rating-agency mutex.
void load(cmop deal, cmo_rating_table &t) {
  if (t.loaded) return;
  const std::string path = deal->conv.idl_dir + kTableFile;
  dp_closer file{cmo_open_datapipe(deal, path.c_str())};
  if (file.dp) {
    load_file(deal, t, file.dp);
  } else {
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kMissingFileMsg, path.c_str());
    load_builtin(t);
  }
  finish_addl_list(t);
  t.loaded = true;
}

} // namespace

void cm_load_rating_agency_idl_info_TS(cmoenv *env, cmop deal) {
  cmo_rating_table &t = shared_table(env, deal);
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_RATING_AGENCIES);
  load(deal, t);
}

cmo_rating_agency *cm_get_rating_agencyp_choice_TS(cmoenv *env, cmop deal, const char *code,
                                                   int32_t *index, int add, const char *full_name,
                                                   const char *cop_name) {
  if (index) *index = -1;
  cmo_rating_table &t = shared_table(env, deal);
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_RATING_AGENCIES);
  load(deal, t);
  if (!code) return nullptr;
  if (static_cast<int32_t>(std::strlen(code)) <= t.max_code_len) {
    for (size_t i = 0; i < t.agencies.size(); ++i)
      if (t.agencies[i]->code == code) {
        if (index) *index = static_cast<int32_t>(i);
        return t.agencies[i].get();
      }
  }
  if (!add) return nullptr;
  append_agency(t, {code, full_name ? full_name : "", "", "", cop_name ? cop_name : ""});
  return t.agencies.back().get();
}

const char *const *cm_rating_addl_copnames(cmoenv *env, cmop deal) {
  cmo_rating_table &t = shared_table(env, deal);
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_RATING_AGENCIES);
  load(deal, t);
  return t.addl_list.data();
}
