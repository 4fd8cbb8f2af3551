// Loading of the map-legend table (see deal/items/map_legend.h).
#include "deal/items/map_legend.h"

#include <string>

#include "datapipe/datapipe.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/file_location.h"
#include "deal/input/reference_cache.h"
#include "deal/threads/shared_env.h"
#include "deal/threads/thread_access.h"

// Reads the map-legend table from its file and keeps the rows in an environment for later callers.
// A load returns at once when rows are present. For a worker's copy it goes through the guarded
// path, which calls the same load on the shared environment, where the file is read.
const char CMO_MSG_MAPLEGND_FILE[] = "Missing or bad file: \"%s\"";
const char CMO_MSG_MAPLEGND_FIELD[] = "Missing field \"%s\" in file \"%s\"";

namespace {

constexpr const char *kTableFile = "MAPLEGND.IDL";
constexpr const char *kColumns[] = {"COMM_OP", "RAW_CODE", "MAP_LEGEND", "DESCRIPTION"};
constexpr size_t kInitialRows = 300;

// A field's value as text; a value of another kind, or none, counts as empty.
std::string text_of(dpp dp, int32_t fldno) {
  // The kind is tested before the pointer, since only a string value may be read through v.v.s.
  const dataval &v = dp->vals[fldno];
  return v.kind == DPV_STRING && v.v.s ? v.v.s : "";
}

} // namespace

void cm_thread_load_maplegnd_idl(cmoenv *copy, cmop deal) {
  cm_thread_guarded(deal, copy, CMOTH_MUTEX_MAPLEGND, CMOTH_PART_MAPLEGND, [&](cmoenv *shared) {
    cm_load_maplegnd_idl(shared, deal);
    return 0;
  });
}

void cm_load_maplegnd_idl(cmoenv *env, cmop deal) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  // Having rows is the only mark of a loaded table, so a file without data rows is read again on
  // the next call.
  if (!env || !env->maplegnd_rows.empty()) return;
  if (cm_thread_is_env_copy(deal, env)) {
    cm_thread_load_maplegnd_idl(env, deal);
    return;
  }
  const std::string path = deal->conv.idl_dir + kTableFile;
  dpp table = setup_idl_dpp(deal, path.c_str());
  if (!table) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_MAPLEGND_FILE, path.c_str());
    return;
  }
  int32_t fields[4];
  for (int i = 0; i < 4; ++i) {
    // All four positions are resolved before any row is read, so a missing column leaves the
    // environment unchanged.
    fields[i] = dp_fldname_to_fldno(table, kColumns[i]);
    if (fields[i] < 0) {
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_MAPLEGND_FIELD, kColumns[i],
                        path.c_str());
      return;
    }
  }
  std::vector<cmo_maplegnd_row> rows;
  rows.reserve(kInitialRows);
  while (dp_read_datapipe(table) == 0)
    rows.push_back({text_of(table, fields[0]), text_of(table, fields[1]),
                    text_of(table, fields[2]), text_of(table, fields[3])});
  env->maplegnd_rows = std::move(rows);
}
