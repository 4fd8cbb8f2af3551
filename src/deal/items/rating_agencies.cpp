// Loading and look-up of the rating-agency table of a deal environment (see
// deal/items/rating_agencies.h).
#include "deal/items/rating_agencies.h"

#include <algorithm>
#include <cstring>

#include "datapipe/datapipe.h"
#include "deal/record/deal.h"
#include "deal/errors/errdie.h"
#include "deal/input/file_location.h"
#include "deal/input/reference_cache.h"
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
// These values index both kFieldNames and the field numbers found in load_file, so the two orders
// must change together; F_COUNT sizes the array.
enum { F_CODE, F_FULL, F_SHORT, F_COP, F_ADDL, F_COUNT };

// The table used when RAT_AGCY.IDL cannot be opened.
struct builtin_agency {
  const char *code, *full_name, *cop_name;
};
// Row order fixes the indexes handed out: MD is 0, SP 1, DP 2 and FT 3.
constexpr builtin_agency kBuiltinAgencies[] = {
    {"MD", "Moody's Investors Service", "RATING_MOODY"},
    {"SP", "Standard & Poor's Ratings Services", "RATING_S&P"},
    {"DP", "Duff & Phelps Credit Rating Co.", "RATING_DCR"},
    {"FT", "Fitch IBCA", "RATING_FITCH"},
};
constexpr const char *kBuiltinAddlCopnames[] = {"IRATING_DCR",   "IRATING_FITCH", "IRATING_MOODY",
                                                "IRATING_S&P",   "CRATING_MOODY", "CRATING_S&P"};

// Loading and adding happen in the shared environment: a worker's copy is only a view of it.
cmo_rating_table &shared_table(cmop deal) {
  return cm_thread_shared_cmoenvp(nullptr, deal)->ratings;
}

// Records enter the table only here, which keeps the count and the longest code length in step
// with the vector. Growth of the vector moves the owning pointers, not the records, so a record
// pointer already returned stays valid.
void append_agency(cmo_rating_table &t, cmo_rating_agency a) {
  // The length is taken before the record is moved from below.
  t.env_max_agency_code_len =
      std::max(t.env_max_agency_code_len, static_cast<int32_t>(a.code.size()));
  t.env_agencies.push_back(std::make_unique<cmo_rating_agency>(std::move(a)));
  t.env_nagencies = static_cast<int32_t>(t.env_agencies.size());
}

// Appends an additional rating name; the list keeps its NULL terminator.
void append_addl(cmo_rating_table &t, std::string name) {
  // The text is stored first so that the pointer list refers to the deque's own copy, which later
  // additions do not move.
  t.addl_names.push_back(std::move(name));
  // The old terminator makes way for the new name: {A, null} becomes {A}, then {A, B, null}. The
  // first addition finds no terminator to remove. The count comes from the deque and so leaves the
  // terminator out.
  if (!t.env_addl_copnames.empty()) t.env_addl_copnames.pop_back();
  t.env_addl_copnames.push_back(t.addl_names.back().c_str());
  t.env_addl_copnames.push_back(nullptr);
  t.env_naddl_copnames = static_cast<int32_t>(t.addl_names.size());
}

// A field's value as text; a value of another kind counts as empty.
std::string text_of(dpp dp, int32_t fldno) {
  const dataval &v = dp->vals[fldno];
  return v.kind == DPV_STRING && v.v.s ? v.v.s : "";
}

void load_file(cmop deal, cmo_rating_table &t, dpp dp) {
  int32_t fields[F_COUNT];
  // All five columns are resolved before any record is read, so a file lacking one adds nothing to
  // the table.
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
      // The variable name is built while the code still holds its text; the next line moves it
      // away.
      a.rating_var = "RATING_" + code;
      a.code = std::move(code);
      a.full_name = text_of(dp, fields[F_FULL]);
      a.short_name = text_of(dp, fields[F_SHORT]);
      a.cop_name = text_of(dp, fields[F_COP]);
      append_agency(t, std::move(a));
    }
    // The additional name is independent of the agency columns: a row with an empty code can still
    // supply one, and a row may supply both.
    std::string addl = text_of(dp, fields[F_ADDL]);
    if (!addl.empty()) append_addl(t, std::move(addl));
  }
}

void load_builtin(cmo_rating_table &t) {
  // The initialiser is positional, in the order code, full name, short name, rating variable,
  // loan-data name. For MD the variable becomes RATING_MD, while the loan-data name is
  // RATING_MOODY.
  for (const builtin_agency &b : kBuiltinAgencies)
    append_agency(t, {b.code, b.full_name, "", std::string("RATING_") + b.code, b.cop_name});
  for (const char *name : kBuiltinAddlCopnames) append_addl(t, name);
}

// Loads the table once; the caller holds the rating-agency mutex.
void load(cmop deal, cmo_rating_table &t) {
  // Because the flag is tested under the mutex, a second caller waits for the first load to end
  // and then finds the table filled.
  if (t.loaded) return;
  const std::string path = deal->conv.idl_dir + kTableFile;
  dpp table = setup_idl_dpp(deal, path.c_str());
  if (table) {
    load_file(deal, t, table);
  } else {
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kMissingFileMsg, path.c_str());
    load_builtin(t);
  }
  // With no additional names nothing has written a terminator yet, and readers of the array need
  // one to stop at.
  if (t.env_addl_copnames.empty()) t.env_addl_copnames.push_back(nullptr);
  t.loaded = true;
}

} // namespace

void cm_thread_load_rating_agency_idl_info(cmop deal) {
  cmo_rating_table &t = shared_table(deal);
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_RATING_AGENCIES);
  load(deal, t);
}

int32_t cm_thread_rating_agency_count(cmop deal) {
  cmo_rating_table &t = shared_table(deal);
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_RATING_AGENCIES);
  load(deal, t);
  return t.env_nagencies;
}

cmo_rating_agency *cm_thread_get_rating_agencyp_choice(cmop deal, const char *code,
                                                       int32_t *index, int add,
                                                       const char *full_name,
                                                       const char *cop_name) {
  // Set before any early return, so a null code, a failed search and a newly added agency all
  // leave -1.
  if (index) *index = -1;
  cmo_rating_table &t = shared_table(deal);
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_RATING_AGENCIES);
  load(deal, t);
  if (!code) return nullptr;
  // The length test spares the scan for words that cannot match: with the built-in codes the
  // maximum is 2, so a three-letter word skips it. If a code occurs twice, the lower index wins.
  if (static_cast<int32_t>(std::strlen(code)) <= t.env_max_agency_code_len) {
    for (int32_t i = 0; i < t.env_nagencies; ++i)
      if (t.env_agencies[static_cast<size_t>(i)]->code == code) {
        if (index) *index = i;
        return t.env_agencies[static_cast<size_t>(i)].get();
      }
  }
  if (!add) return nullptr;
  // The new record has no short name or rating variable. Its index is not reported here; a second
  // call with the same code finds it. A longer code also raises the length limit, without which
  // that later search would be skipped.
  append_agency(t, {code, full_name ? full_name : "", "", "", cop_name ? cop_name : ""});
  return t.env_agencies.back().get();
}

int cm_thread_find_addl_rating_copname(cmop deal, const char *name, int add) {
  cmo_rating_table &t = shared_table(deal);
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_RATING_AGENCIES);
  load(deal, t);
  if (!name) return 0;
  // The loop runs to the count rather than to the terminator, so strcmp never receives the closing
  // null.
  for (int32_t i = 0; i < t.env_naddl_copnames; ++i)
    if (std::strcmp(t.env_addl_copnames[static_cast<size_t>(i)], name) == 0) return 1;
  if (!add) return 0;
  append_addl(t, name);
  return 1;
}

// Every service goes to the shared environment: the environment argument names whose table is
// meant, and all of them are views of the one the deal shares.
void cm_load_rating_agency_idl_info_TS(cmoenv *, cmop deal) {
  cm_thread_load_rating_agency_idl_info(deal);
}

cmo_rating_agency *cm_get_rating_agencyp_choice_TS(cmoenv *, cmop deal, const char *code,
                                                   int32_t *index, int add, const char *full_name,
                                                   const char *cop_name) {
  return cm_thread_get_rating_agencyp_choice(deal, code, index, add, full_name, cop_name);
}

int cm_find_addl_rating_copname(cmoenv *, cmop deal, const char *name, int add) {
  return cm_thread_find_addl_rating_copname(deal, name, add);
}

const char *const *cm_rating_addl_copnames(cmoenv *, cmop deal) {
  // This call takes and releases the mutex itself, so it comes before the guard below.
  cm_thread_load_rating_agency_idl_info(deal);
  cmo_rating_table &t = shared_table(deal);
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_RATING_AGENCIES);
  return t.env_addl_copnames.data();
}

// Each failed check reports and ends the routine, so at most one report comes from a call. A base
// of RAT_AGCY opens RAT_AGCY.IDL in the reference directory, and reports show the name without the
// directory.
void cmo_qa_with_idl_file(cmop deal, const char *base, const char *field, const char *value) {
  const std::string name = std::string(base) + ".IDL";
  const std::string path = deal->conv.idl_dir + name;
  dpp table = setup_idl_dpp(deal, path.c_str());
  if (!table) {
    cm_graded_errdief(deal, CMO_ERRCHK_LIGHT, kMissingFileMsg, name.c_str());
    return;
  }
  const int32_t fldno = dp_fldname_to_fldno(table, field);
  if (fldno < 0) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "Missing field \"%s\" in file \"%s\"", field,
                      name.c_str());
    return;
  }
  // The first matching row ends the search silently; the report below is reached only after the
  // rows run out. A value that is not text compares as empty.
  while (dp_read_datapipe(table) == 0)
    if (text_of(table, fldno) == value) return;
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE,
                    "Can't find field \"%s\" = \"%s\" in file:  \"%s\"", field, value,
                    name.c_str());
}
