// The rating agencies of a deal environment: one record per agency with its code, names and the
// rating variable that stands for it, loaded once per environment from the reference table
// "RAT_AGCY.IDL" (a built-in table of four agencies when that file is missing), and the list of
// additional rating names (the rating columns that belong to no agency). An agency's index, its
// position in the table, stays the same once given out: rating vectors and formulas hold it.
//
// The table is a member of the shared environment (`cmoenv::ratings`) and is released with it.
// All deals that share the environment share the table; loading and adding always happen in the
// shared environment, through the thread wrappers below and under the deal's rating-agency mutex,
// so that a worker thread reading through its environment copy sees the same agencies.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct cmo;
struct cmoenv;

// One rating agency. The optional texts are empty when not given.
struct cmo_rating_agency {
  std::string code;         // AGENCY_CODES: the code used in deal files ("MD", "SP", ...)
  std::string full_name;    // AGENCY_FULLNAME
  std::string short_name;   // AGENCY_SHORTNAME; empty for built-in and declared agencies
  std::string rating_var;   // "RATING_" and the code; empty for declared agencies
  std::string cop_name;     // AGENCY_COPNAMES: the loan-data name of the agency's ratings
};

// The environment's part. An empty `env_agencies` with `loaded` clear means not loaded yet.
struct cmo_rating_table {
  bool loaded = false;
  std::vector<std::unique_ptr<cmo_rating_agency>> env_agencies; // records keep their addresses
  int32_t env_nagencies = 0;
  int32_t env_max_agency_code_len = 0;     // a longer word is never looked up
  std::deque<std::string> addl_names;      // AGENCY_ADDL_COPNAMES, in file order; a deque keeps
                                           // each text in place as names are added
  std::vector<const char *> env_addl_copnames; // the same texts, NULL-terminated
  int32_t env_naddl_copnames = 0;
};

// Makes sure the agency table of the environment (NULL: the calling thread's) is loaded: from
// "RAT_AGCY.IDL" in the deal's reference-table directory, or, when that file cannot be opened,
// after the EXTENDED check "Missing or bad IDL file: \"%s\"", from the built-in table. A file
// lacking one of the five fields is fatal.
void cm_load_rating_agency_idl_info_TS(cmoenv *env, cmo *deal);
// The agency whose code equals `code` exactly, with its index in *index (-1 when none is found
// or the agency was just added); NULL when there is none and `add` is 0. With `add` set a missing
// agency is appended with the code and the two names.
cmo_rating_agency *cm_get_rating_agencyp_choice_TS(cmoenv *env, cmo *deal, const char *code,
                                                   int32_t *index, int add, const char *full_name,
                                                   const char *cop_name);
// The environment's additional rating names, NULL-terminated, after loading the table.
const char *const *cm_rating_addl_copnames(cmoenv *env, cmo *deal);
// 1 when `name` is among the additional rating names (exact comparison); else 0, or, with `add`
// set, the name is appended and 1 returned.
int cm_find_addl_rating_copname(cmoenv *env, cmo *deal, const char *name, int add);

// The thread wrappers: the same services on the shared environment of the deal, under the deal's
// rating-agency mutex. A worker thread's copy reaches the table only through them.
void cm_thread_load_rating_agency_idl_info(cmo *deal);
cmo_rating_agency *cm_thread_get_rating_agencyp_choice(cmo *deal, const char *code,
                                                       int32_t *index, int add,
                                                       const char *full_name,
                                                       const char *cop_name);
int cm_thread_find_addl_rating_copname(cmo *deal, const char *name, int add);
// The number of agencies in the table, after loading it.
int32_t cm_thread_rating_agency_count(cmo *deal);

// Checks through graded reports that some record of the reference table `base` (".IDL" added)
// has `value` in the field `field`: a missing table at level 20, a missing field or value at 10.
void cmo_qa_with_idl_file(cmo *deal, const char *base, const char *field, const char *value);
