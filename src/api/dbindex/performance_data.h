// The performance data of the deal-database index: the descriptions of the file types
// (PD_FILE.INF, and the shared data format of PD_FIELD.INF), the scopes a search sets, and each
// deal's loaded histories, one history-view OCMODBREC per entity and item with its dated values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/ocmodb.h"
#include "datapipe/datapipe.h"

struct cmodb_desc;

// The file types of the performance data and the shared format of the data files.
struct cmodb_pd_spec {
  std::vector<std::string> spec_types;   // file type names
  std::vector<std::string> spec_aliases; // one alias per type; empty for none
  int32_t spec_n = 0;
  std::string spec_field_fn; // resolved path of PD_FIELD.INF; empty when that file is missing
  // Format lines of PD_FIELD.INF, read on the first data file that needs them.
  std::vector<std::string> spec_fmt_lines;
  int32_t spec_n_fmt = 0;
  bool fmt_read = false;
  // The lines as the datapipe takes a format text: pointers into spec_fmt_lines, NULL-ended.
  std::vector<const char *> fmt_line_ptrs;
};

// The performance-data record of an index handle (kind 3). The history records of pd_lists are
// allocated through the index's allocation context and freed by cmodb_pd_free_deal_data.
struct cmodb_pd {
  std::unique_ptr<cmodb_pd_spec> pd_spec;
  int32_t pd_all_deals = 0; // every deal's files lie in data/0000/all_deals_path
  std::string pd_msg;       // last message of loading or set-up
  std::vector<std::string> pd_deals; // deal scope; an empty entry is a duplicate
  int32_t pd_n_deals = 0;
  std::vector<std::string> pd_types; // entity-type scope: file type names; may be empty
  int32_t pd_n_types = 0;            // -1: no argument of the scope named a known type
  std::vector<int32_t> pd_type_idx;  // per scope entry, its file type's position, or -1
  // Kept as a string: a scope may name a deal longer than the index's 20 characters.
  std::string pd_loaded_deal;
  int32_t pd_deal_no = 0;
  int32_t pd_type_no = 0;
  OCMODBREC *pd_cur = nullptr; // next history record to test
  std::vector<OCMODBREC *> pd_lists; // per file type, the head of its history list
  std::vector<int32_t> pd_nrecs;     // per file type, records made; -1 before loading
  std::vector<int32_t> pd_loaded;    // per file type, -1 not loaded, else items made

  cmodb_pd() = default;
  cmodb_pd(const cmodb_pd &) = delete;
  cmodb_pd &operator=(const cmodb_pd &) = delete;
  ~cmodb_pd();
};

// History types of a record (dataval_type).
enum : int32_t {
  CMODB_HIST_NONE = 0,
  CMODB_HIST_CHAR = 1,
  CMODB_HIST_INT = 2,
  CMODB_HIST_DOUBLE = 3,
  CMODB_HIST_STRING = 4,
  CMODB_HIST_DATE = 5,
};

// An integer history stores an empty value as this (the datapipe's empty integer is -32761).
constexpr int32_t CMODB_PD_EMPTY_INT = -33332761;

// Loads the file descriptions of the index's directory into the descriptor's performance-data
// record: true when loaded; the message (failure or warning) is in pd_msg.
bool cmodb_pd_load_spec(cmodb_desc &desc);

// Loads the histories of the deal at pd_deal_no for every entity type of the scope: 1, or 0
// when the position is past the scope or on an empty entry. Problems of single files go to
// pd_msg or ocmodb_errmsg and skip the file.
int32_t cmodb_pd_load_deal_data(OCMODB *db);

// Appends a value with its date to a history; false for a value of a kind the history cannot
// take. stdvars: a double may go into an integer or date history.
bool cmodb_pd_update_datahist_record(OCMODBREC *rec, int32_t date, const dataval &value,
                                     bool stdvars);

// A new history record (capacity 100) of a deal, item, file type and entity.
OCMODBREC *cmodb_pd_new_record(const char *deal, const char *item, const char *type,
                               const char *entity, int32_t hist_type);

// Makes the caller's record a deep copy of a history record (its previous arrays released).
void cmodb_pd_copy_ocmodbrecp(const OCMODBREC *from, OCMODBREC *to);

// The releases: the scopes, the loaded histories, the file descriptions, everything.
void cmodb_pd_free_scope(cmodb_pd &pd);
void cmodb_pd_free_deal_data(cmodb_pd &pd);
void cmodb_pd_free_spec(cmodb_pd &pd);
void cmodb_pd_free(std::unique_ptr<cmodb_pd> &pd);

// The USER function of the data files' format expressions: maps the files' null sentinels.
double cmodb_pd_dpp_user_fcn(void *arg, dp_expr_t expr, double *args, int32_t nargs);
