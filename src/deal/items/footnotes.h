// Footnotes of ABS summary and DEALSTAT items: the table FOOTNOTE.IDL of named footnotes (loaded
// once per shared environment, `cmoenv::footnotes`, released with it), and the footnote list an
// item keeps, in the order written, whose entries are table footnotes (text and name shared with
// the table) or comments (the entry owns its text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deal/record/deal.h"

extern const char CMO_MSG_FOOTNOTE_FILE[];      // "Missing or bad file: \"%s\""
extern const char CMO_MSG_FOOTNOTE_FIELD[];     // "Missing field \"%s\" in file \"%s\""
extern const char CMO_MSG_FOOTNOTE_NOT_FOUND[]; // "FOOTNOTE \"%s\" not found in FOOTNOTE.IDL"

// One row of FOOTNOTE.IDL.
struct footnote_idl_entry {
  std::string footnote_name;        // FT_NAME
  std::string footnote_description; // FT_DESCRIPTION
};

// The environment's table. Its existence records that the file was opened; a missing column
// leaves it empty, and it is not read again.
struct cmo_footnote_table {
  std::vector<footnote_idl_entry> v_footnote_idl;
  int16_t n_footnote_idl = 0;
};

// One footnote of an item's list.
struct footnote {
  footnote *footnote_next;
  const char *footnote_text;  // the table's description, or the comment's own text
  const char *footnote_id;    // the table's name; NULL for a comment
  uint8_t footnote_owns_text; // 1: a comment, whose text the entry owns
};

// Loads FOOTNOTE.IDL into the environment (NULL: the calling thread's) unless it was opened
// there. A missing file is reported at EXTENDED and leaves no table (tried again next time); a
// missing column at SERIOUS leaves an empty one. `arg` is handed to the worker's load.
void cm_load_footnote_idl(cmoenv *env, cmop deal, int32_t arg);
// The load for a worker's copy: into the shared environment under the footnote mutex; then the
// copy points at the shared table.
void cm_thread_load_footnote_idl(cmoenv *copy, cmop deal, int32_t arg);
// Releases the environment's table and clears the slot.
void cmo_free_footnote_idl(cmop deal, cmoenv *env);

// Appends the table footnote of that name (in the table's case) to the end of the list, loading
// the table first when it holds no rows. A name not in the table at EXTENDED frees the list and
// raises "FOOTNOTE \"%s\" not found in FOOTNOTE.IDL"; below EXTENDED the list is unchanged.
void cm_add_footnote_from_idl_to_list(cmop deal, const char *name, footnote *&list);
// Appends a comment, whose text the new entry owns.
void cm_add_footnote_comment(cmop deal, const std::string &text, footnote *&list);
// Releases the list (the texts of comments with their entries) and empties it.
void cmo_free_footnote_list(cmop deal, footnote *&list);
