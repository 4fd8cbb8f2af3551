// Loading of the asset-information table (see deal/items/asset_info_table.h).
#include "deal/items/asset_info_table.h"

#include <cstring>
#include <string>

#include "datapipe/datapipe.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/idl_fields.h"
#include "deal/errors/not_supported.h"
#include "deal/input/reference_cache.h"
#include "deal/items/loandata_requests.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/shared_env.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "util/error_record.h"

// Reads the rows of a reference file into an array with a name hash beside it, then uses them to
// set how the deal's required loan-data items are clustered. A load request on an environment copy
// is passed to the shared environment and comes back through the same entry point, where the table
// is built under the asset-information lock. The hash serves to reject repeated names during the
// load and to show that a load was tried. Setting the flags loads the table first, then walks its
// rows and looks each name up among the deal's items.
const char CMO_MSG_IDL_MISSING_FILE[] = "Missing or bad file: \"%s\"";
const char CMO_MSG_IDL_MISSING_FIELD[] = "Missing field \"%s\" in file \"%s\"";
const char CMO_MSG_IDL_TOO_MANY_ROWS[] =
    "Reference table \"%s\" has more than %d rows: the table is not loaded";

namespace {

constexpr const char *kTableFile = "ASSETINF.IDL";
constexpr int32_t kNameHashBits = 9; // 512 chains
enum { F_ASSET_INFO, F_LEVEL, F_DATATYPE, F_GRP_CALC, N_FIELDS };
constexpr const char *kColumns[N_FIELDS] = {"ASSET_INFO", "LEVEL", "DATATYPE", "GRP_CALC"};

// The match is exact and case-sensitive, so "wavg", an empty text or an absent field gives 0, the
// same code as a row that asks for no group calculation.
int32_t grp_calc_code(const std::string &text) {
  if (text == "WAVG") return 2;
  return text == "SUM" ? 1 : 0;
}

// The texts of each entry are released before the array that holds their pointers.
void release_entries(cmop deal, cmo_assetinf_table *t, int32_t count) {
  if (!t->v_assetinf_idl) return;
  for (int32_t i = 0; i < count; ++i) {
    cmo_release(deal, t->v_assetinf_idl[i].assetinf_name);
    cmo_release(deal, t->v_assetinf_idl[i].assetinf_datatype);
  }
  cmo_release(deal, t->v_assetinf_idl);
  t->n_assetinf_idl = 0;
}

struct row_reader {
  cmop deal;
  cmo_assetinf_table *t;
  dpp dp;
  int32_t fields[N_FIELDS];
  int32_t count = 0;
};

// One record of the table: false when the row would take the table past its 16-bit count.
bool take_row(row_reader &r) {
  std::string level, grp_calc, name, datatype;
  cm_idl_field_text(r.dp, r.fields[F_LEVEL], level);
  const bool has_grp_calc = cm_idl_field_text(r.dp, r.fields[F_GRP_CALC], grp_calc);
  // Below the EXTENDED level a row without a code is dropped here. At EXTENDED it is kept with
  // code 0, so that cm_set_req_loandata_clustering_flags can find it and report it.
  if (!cm_errchk_applies(r.deal, CMO_ERRCHK_EXTENDED) && (!has_grp_calc || grp_calc.empty()))
    return true;
  if (level != "ASSET") return true;
  // A kept row without a name would be an entry no look-up can find.
  if (!cm_idl_field_text(r.dp, r.fields[F_ASSET_INFO], name) || name.empty()) return true;
  const bool has_datatype = cm_idl_field_text(r.dp, r.fields[F_DATATYPE], datatype);
  // A negative index means the name is new. A repeated name is skipped before anything is copied,
  // so the first row stands.
  if (orvexsys_hash_lookup(name.c_str(), static_cast<int32_t>(name.size()),
                           r.t->assetinf_names_hash) >= 0)
    return true;
  // Tested only after the filters, so skipped rows do not count: 32767 kept rows still load, and
  // the next row to be kept ends the load.
  if (r.count >= CMO_MAX_IDL_ROWS) return false;
  // The entry needs its own copies, because the local strings end with this call.
  cmo_assetinf_entry entry{cmo_copy_text(r.deal, name.c_str()),
                           has_datatype ? cmo_copy_text(r.deal, datatype.c_str()) : nullptr,
                           grp_calc_code(grp_calc)};
  // When the append fails the entry is not in the array, so its copies are released here; the row
  // is lost but reading goes on.
  if (!cmo_append_vect(r.deal, r.t->v_assetinf_idl, r.count, entry, CMO_ASSETINF_START_ROWS)) {
    cmo_release(r.deal, entry.assetinf_name);
    cmo_release(r.deal, entry.assetinf_datatype);
    return true;
  }
  r.t->n_assetinf_idl = static_cast<int16_t>(r.count); // within 16 bits by the test above
  // The append has already advanced the count, so the new row's index is one less: the first row
  // is hashed as 0.
  orvexsys_add_to_hash_table(r.t->assetinf_names_hash, entry.assetinf_name, r.count - 1,
                             &r.deal->ctx);
  return true;
}

void load(cmop deal, cmo_assetinf_table *t, int quiet) {
  const std::string path = deal->conv.idl_dir + kTableFile;
  // An existing hash means that a load was tried, so the file is not opened again; an empty table
  // is only reported.
  if (t->assetinf_names_hash) {
    if (t->n_assetinf_idl == 0 && !quiet)
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_IDL_MISSING_FILE, path.c_str());
    return;
  }
  // Made before the file is opened, so that a failed attempt also leaves its mark.
  orvexsys_make_hash_table(nullptr, -1, kNameHashBits, &deal->ctx, &t->assetinf_names_hash);
  if (t->v_assetinf_idl) return;
  dpp table = setup_idl_dpp(deal, path.c_str());
  if (!table) {
    if (!quiet) cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_IDL_MISSING_FILE, path.c_str());
    return;
  }
  row_reader r{deal, t, table, {}};
  for (int i = 0; i < N_FIELDS; ++i) {
    // All columns are resolved before the first record is read, so a missing one leaves the table
    // without rows.
    r.fields[i] = dp_fldname_to_fldno(table, kColumns[i]);
    if (r.fields[i] < 0) {
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_IDL_MISSING_FIELD, kColumns[i],
                        table->datafn);
      return;
    }
  }
  while (dp_read_datapipe(table) == 0) {
    if (take_row(r)) continue;
    // The count is 16-bit: a larger table is refused whole rather than wrapped.
    release_entries(deal, t, r.count);
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_IDL_TOO_MANY_ROWS, table->datafn,
                      CMO_MAX_IDL_ROWS);
    return;
  }
}

} // namespace

// The table is loaded once, into the shared environment; a worker's copy points at it. A copy
// that has it is read without a lock.
void cm_load_assetinf_idl(cmoenv *env, cmop deal, int quiet) {
  if (deal->hdr.predefined.ignore_assetinf_idl) return;
  if (!env) env = cm_thread_get_cmoenvp(deal);
  if (cm_thread_is_env_copy(deal, env)) {
    if (env->assetinf && env->assetinf->n_assetinf_idl > 0) return;
    cm_thread_load_assetinf_idl(env, deal, quiet);
    return;
  }
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_ASSETINF);
  // Tested under the lock, since another thread may have filled the table while this one waited.
  if (env->assetinf && env->assetinf->n_assetinf_idl > 0) return;
  if (!env->assetinf) env->assetinf = cmo_alloc_record<cmo_assetinf_table>(deal);
  if (env->assetinf) load(deal, env->assetinf, quiet);
}

void cm_thread_load_assetinf_idl(cmoenv *copy, cmop deal, int quiet) {
  cm_thread_guarded(deal, copy, CMOTH_MUTEX_ASSETINF, CMOTH_PART_ASSETINF, [&](cmoenv *shared) {
    cm_load_assetinf_idl(shared, deal, quiet);
    return 0;
  });
}

// A copy made before another thread loaded the table catches up with the shared environment.
const cmo_assetinf_table *cm_assetinf_table(cmop deal) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  if (cm_thread_is_env_copy(deal, env) && !env->assetinf)
    cm_thread_update_cmoth_env_cmoenv(deal, env, deal->envp, CMOTH_PART_ASSETINF, 0);
  return env->assetinf;
}

// The reference is to the environment's own slot, and the record goes last because the entries and
// the hash are reached through it.
void cmo_free_assetinf_idl(cmop deal, cmoenv *env) {
  cmo_assetinf_table *&t = env->assetinf;
  if (!t) return;
  release_entries(deal, t, t->n_assetinf_idl);
  Orvexsys_free_hash_table(&t->assetinf_names_hash, &deal->ctx);
  cmo_free_record(deal, t);
}

namespace {

constexpr const char *kNoGrpCalc =
    "For deal %.200s ASSET_INFO \"%s\" type %s clustering type is not provided in GRP_CALC column "
    "of ASSETINF.IDL and used outside of DEFINE CLUSTER SEPARATE";

// INTEGER must be the whole text, while DECIMAL may stand anywhere in it: "DECIMAL(9,2)" counts,
// "INTEGER(4)" does not, nor does a null type.
bool numeric_type(const char *type) {
  return type && (std::strcmp(type, "INTEGER") == 0 || std::strstr(type, "DECIMAL"));
}

// A required item of level 2 or more, not kept apart, that the table does not name: the check of
// such items against the deal's dates and pools is not built yet.
bool unnamed_required_item(cmop deal, const cmo_assetinf_table &t) {
  for (int32_t k = 0; k < deal->loandata.n; ++k) {
    const cmo_loandata_entry *e = cmo_loandata_entry_of(deal, k);
    if (!e || e->ld_req_level < 2 || (e->ld_cluster_flag & CMO_LD_IN_CLUSTER_SEPARATE)) continue;
    bool named = false;
    for (int32_t i = 0; i < t.n_assetinf_idl && !named; ++i)
      named = std::strcmp(t.v_assetinf_idl[i].assetinf_name, e->ld_name) == 0;
    if (!named) return true;
  }
  return false;
}

} // namespace

void cm_set_req_loandata_clustering_flags(cmop deal) {
  cm_load_assetinf_idl(nullptr, deal, 0);
  const cmo_assetinf_table *t = cm_assetinf_table(deal);
  // There may be no table at all, for instance when the deal ignores the file; the flags then stay
  // as they were.
  if (!t) return;
  int32_t remaining = deal->loandata.n_req_loandata;
  for (int32_t i = 0; i < t->n_assetinf_idl && remaining > 0; ++i) {
    const cmo_assetinf_entry &row = t->v_assetinf_idl[i];
    cmo_loandata_entry *e = nullptr;
    if (cmo_is_req_loandata(deal, row.assetinf_name, &e) < 0 || !e) continue;
    // Only the CLUSTER SEPARATE bit survives from the old flag; the row's code replaces any
    // earlier one instead of being combined with it.
    e->ld_cluster_flag = static_cast<uint8_t>((e->ld_cluster_flag & CMO_LD_IN_CLUSTER_SEPARATE) |
                                              (row.assetinf_grp_calc & CMO_LD_GRP_CALC_MASK));
    // Counts down the required items still to be matched, so the walk stops once each has its row.
    --remaining;
    if (row.assetinf_grp_calc == 0 && !(e->ld_cluster_flag & CMO_LD_IN_CLUSTER_SEPARATE) &&
        numeric_type(row.assetinf_datatype))
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kNoGrpCalc, deal->deal_name.c_str(),
                        row.assetinf_name, row.assetinf_datatype);
  }
  if (cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED) && unnamed_required_item(deal, *t))
    cm_not_supported(deal, "Check of required ASSET_INFO items missing from ASSETINF.IDL",
                     "cm_set_req_loandata_clustering_flags");
}
