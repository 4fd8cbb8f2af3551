// Footnote table and lists (see deal/items/footnotes.h).
#include "deal/items/footnotes.h"

#include <cstring>

#include "datapipe/datapipe.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/reference_cache.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/shared_env.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_access.h"

// Loads a table of named footnotes into an environment and builds footnote lists from its rows or
// from free text. A load aimed at a worker's copy is redirected to the shared environment, where
// the same loader runs again under a guard. Entries made from the table borrow pointers into its
// rows, so the table must outlive those lists. Comment entries own their text, and a flag in each
// entry tells the release which case it has.
const char CMO_MSG_FOOTNOTE_FILE[] = "Missing or bad file: \"%s\"";
const char CMO_MSG_FOOTNOTE_FIELD[] = "Missing field \"%s\" in file \"%s\"";
const char CMO_MSG_FOOTNOTE_NOT_FOUND[] = "FOOTNOTE \"%s\" not found in FOOTNOTE.IDL";

namespace {

constexpr const char *kTableFile = "FOOTNOTE.IDL";
constexpr const char *kColumns[] = {"FT_NAME", "FT_DESCRIPTION"};
constexpr size_t kMaxRows = 32767; // the count is a 16-bit number

std::string text_of(dpp dp, int32_t fldno) {
  // A value that is not a string, or is a NULL string, reads as empty text.
  const dataval &v = dp->vals[fldno];
  return v.kind == DPV_STRING && v.v.s ? v.v.s : "";
}

void append(footnote *&list, footnote *entry) {
  footnote **slot = &list;
  while (*slot) slot = &(*slot)->footnote_next;
  *slot = entry;
}

// The table the deal reads: its worker's copy under worker threads, else the shared one.
cmo_footnote_table *table_of(cmop deal) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  return env ? env->footnotes : nullptr;
}

} // namespace

void cm_thread_load_footnote_idl(cmoenv *copy, cmop deal, int32_t arg) {
  cm_thread_guarded(deal, copy, CMOTH_MUTEX_FOOTNOTE, CMOTH_PART_FOOTNOTE, [&](cmoenv *shared) {
    // Called with the shared environment this time, so the loader goes on to read the file instead
    // of redirecting again.
    cm_load_footnote_idl(shared, deal, arg);
    return 0;
  });
}

void cm_load_footnote_idl(cmoenv *env, cmop deal, int32_t arg) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  // An existing table ends the load even when it has no rows.
  if (!env || env->footnotes) return;
  if (cm_thread_is_env_copy(deal, env)) {
    cm_thread_load_footnote_idl(env, deal, arg);
    return;
  }
  const std::string path = deal->conv.idl_dir + kTableFile;
  dpp dp = setup_idl_dpp(deal, path.c_str());
  if (!dp) {
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_FOOTNOTE_FILE, path.c_str());
    return;
  }
  cmo_footnote_table *table = cmo_alloc_record<cmo_footnote_table>(deal);
  if (!table) return;
  // Attached before the columns are checked: after a missing column the empty table stays and
  // stops later loads from opening the file again.
  env->footnotes = table;
  int32_t fields[2];
  for (int i = 0; i < 2; ++i) {
    fields[i] = dp_fldname_to_fldno(dp, kColumns[i]);
    if (fields[i] < 0) {
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_FOOTNOTE_FIELD, kColumns[i], path.c_str());
      return;
    }
  }
  // The size is tested before the read, so at 32767 rows reading stops and the cast to int16_t
  // below cannot overflow.
  while (table->v_footnote_idl.size() < kMaxRows && dp_read_datapipe(dp) == 0) {
    table->v_footnote_idl.push_back({text_of(dp, fields[0]), text_of(dp, fields[1])});
    table->n_footnote_idl = static_cast<int16_t>(table->v_footnote_idl.size());
  }
}

void cmo_free_footnote_idl(cmop deal, cmoenv *env) { cmo_free_record(deal, env->footnotes); }

void cm_add_footnote_from_idl_to_list(cmop deal, const char *name, footnote *&list) {
  const cmo_footnote_table *table = table_of(deal);
  // An empty table also leads to the load call, which then returns at once because the table
  // exists.
  if (!table || table->n_footnote_idl == 0) {
    cm_load_footnote_idl(cm_thread_get_cmoenvp(deal), deal, 0);
    // Fetched again, since the load may just have created it.
    table = table_of(deal);
  }
  if (table)
    for (const footnote_idl_entry &row : table->v_footnote_idl) {
      if (row.footnote_name != name) continue;
      footnote *entry = cmo_alloc_record<footnote>(deal);
      if (!entry) return;
      // Borrowed pointers: adding rows to the vector later could move the strings and leave them
      // dangling.
      entry->footnote_text = row.footnote_description.c_str();
      entry->footnote_id = row.footnote_name.c_str();
      append(list, entry);
      return;
    }
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  // Entries the caller had already collected go too, and this happens before the error is raised
  // because that call may not return.
  cmo_free_footnote_list(deal, list);
  cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_FOOTNOTE_NOT_FOUND, name);
}

void cm_add_footnote_comment(cmop deal, const std::string &text, footnote *&list) {
  footnote *entry = cmo_alloc_record<footnote>(deal);
  if (!entry) return;
  entry->footnote_text = cmo_copy_text(deal, text.c_str());
  // Without this mark the release would leave the copied text behind.
  entry->footnote_owns_text = 1;
  append(list, entry);
}

void cmo_free_footnote_list(cmop deal, footnote *&list) {
  while (list) {
    footnote *next = list->footnote_next;
    if (list->footnote_owns_text) {
      // Dropping const is right only for owned text, which was copied for this entry; table text
      // is never released here.
      char *text = const_cast<char *>(list->footnote_text);
      cmo_release(deal, text);
    }
    cmo_free_record(deal, list);
    list = next;
  }
}
