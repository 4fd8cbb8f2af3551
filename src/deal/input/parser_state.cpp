// Parking and installing the reader state.
#include "deal/input/parser_state.h"

#include <cstring>

#include "deal/items/blocks.h"
#include "deal/errors/errdie.h"
#include "deal/input/file_location.h"
#include "deal/input/input_files.h"
#include "deal/input/record_reader.h"
#include "deal/threads/thread_access.h"

namespace {

// Moves the deal's reader state into and out of a table of ten slots, so that a nested input can
// be read and the interrupted one continued. A save moves the owned buffers by pointer and leaves
// null behind; a restore releases what the deal held and moves them back, so a buffer has one
// owner at a time. An input opened here starts with buffers of its own, in a state the same
// restore can install. The slot's kind decides at closing whether its file and name are released
// too.
constexpr char kTooManyPfiles[] = "CMO_MAX_PFILE_NUMBER exceeded";

void free_text(cmop deal, char **slot) {
  orvexsys_free(*slot, 0, &deal->ctx);
  *slot = nullptr;
}

// Moves a pointer out and nulls its source, so that a later release through the source cannot free
// a block that now belongs elsewhere.
template <class T>
T take(T &from) {
  T value = from;
  from = nullptr;
  return value;
}

} // namespace

// Finds a slot without reserving it: until the caller sets its kind, a second call returns the
// same index. The scan of a new table relies on its zero fill, since CMO_PFILE_FREE is 0.
int32_t cm_get_open_pfile(cmop deal) {
  if (!deal->pfiles)
    deal->pfiles = static_cast<pfile *>(orvexsys_sizemalloc_exact(
        CMO_MAX_PFILE_NUMBER * static_cast<int32_t>(sizeof(pfile)), &deal->ctx, nullptr));
  for (int32_t i = 0; i < CMO_MAX_PFILE_NUMBER; ++i)
    if (deal->pfiles[i].kind == CMO_PFILE_FREE) return i;
  return -1;
}

pfile *cm_save_pars_status(cmop deal, pfile *slot) {
  if (!slot) {
    const int32_t i = cm_get_open_pfile(deal);
    if (i < 0) {
      cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kTooManyPfiles, "", "");
      // Reached when an error trap takes the fatal error; nothing has been moved yet, so the
      // deal's reader state is still whole.
      return nullptr;
    }
    slot = &deal->pfiles[i];
    slot->kind = CMO_PFILE_PARKED;
    // Name and file are recorded only for a newly taken slot; one passed in by the caller keeps
    // its own. The owned pointers are nulled here because the releases further down would
    // otherwise act on leftovers.
    slot->rec_fname = deal->rec_fname;
    slot->rec_file = deal->rec_file;
    slot->errfcn = nullptr;
    slot->rec_buf = nullptr;
    slot->rec_qbuff = nullptr;
    slot->rec_merge_text = nullptr;
    slot->rec_data = nullptr;
    slot->rec_saved = nullptr;
  }
  slot->rec_upcase = deal->rec_upcase;
  slot->rec_in_memory = deal->rec_in_memory;
  slot->rec_source = deal->rec_source;
  slot->hide_errmsgs = cm_thread_get_cmoerrp(deal)->hide_errmsgs;
  slot->rec_file_kind = deal->rec_file_kind;
  slot->rec_no = deal->rec_no;
  slot->rec_maxlen = deal->rec_maxlen;
  free_text(deal, &slot->rec_buf);
  slot->rec_buf = take(deal->rec_buf);
  cm_free_qbuff(deal, &slot->rec_qbuff);
  free_text(deal, &slot->rec_merge_text);
  slot->rec_qbuff = take(deal->rec_qbuff);
  slot->rec_merge_text = take(deal->rec_merge_text);
  // Moved without a release: it points into the read-ahead data or the merge text, which own the
  // memory.
  slot->rec_data = take(deal->rec_data);
  free_text(deal, &slot->rec_saved);
  slot->rec_saved = take(deal->rec_saved);
  slot->rec_saved_no = deal->rec_saved_no;
  slot->rec_saved_maxlen = deal->rec_saved_maxlen;
  slot->rec_resume_pos = deal->rec_resume_pos;
  slot->rec_resume_end = deal->rec_resume_end;
  slot->rec_merge_pos = deal->rec_merge_pos;
  slot->rec_merge_end = deal->rec_merge_end;
  slot->rec_pos = deal->rec_pos;
  slot->rec_end = deal->rec_end;
  // A cursor into the record buffer stays valid while parked, because the buffer is moved and not
  // copied.
  slot->rec_cursor = deal->rec_cursor;
  return slot;
}

void cm_restore_pars_status(cmop deal, pfile *slot, int free_flag) {
  deal->rec_upcase = static_cast<uint8_t>(slot->rec_upcase);
  deal->rec_no = slot->rec_no;
  deal->rec_maxlen = slot->rec_maxlen;
  free_text(deal, &deal->rec_buf);
  deal->rec_buf = take(slot->rec_buf);
  deal->rec_fname = slot->rec_fname;
  deal->rec_file = slot->rec_file;
  // With both names equal, a first read that takes rec_no from 0 to 1 does not call
  // cm_initialize_rdrec_from_body, which would overwrite the positions installed here.
  deal->rec_init_fname = deal->rec_fname;
  deal->pars_errfcn = slot->errfcn;
  deal->rec_pos = slot->rec_pos;
  cm_free_qbuff(deal, &deal->rec_qbuff);
  deal->rec_qbuff = take(slot->rec_qbuff);
  free_text(deal, &deal->rec_merge_text);
  deal->rec_merge_text = take(slot->rec_merge_text);
  deal->rec_data = take(slot->rec_data);
  free_text(deal, &deal->rec_saved);
  deal->rec_saved = take(slot->rec_saved);
  deal->rec_saved_no = slot->rec_saved_no;
  deal->rec_saved_maxlen = slot->rec_saved_maxlen;
  deal->rec_resume_pos = slot->rec_resume_pos;
  deal->rec_resume_end = slot->rec_resume_end;
  deal->rec_merge_pos = slot->rec_merge_pos;
  deal->rec_merge_end = slot->rec_merge_end;
  deal->rec_end = slot->rec_end;
  deal->rec_in_memory = static_cast<uint8_t>(slot->rec_in_memory);
  deal->rec_source = static_cast<int8_t>(slot->rec_source);
  deal->rec_cursor = slot->rec_cursor;
  cm_thread_get_cmoerrp(deal)->hide_errmsgs = slot->hide_errmsgs;
  deal->rec_file_kind = static_cast<uint8_t>(slot->rec_file_kind);
  // The buffers have already moved out, so freeing the slot only forgets the name and file, which
  // the deal now uses.
  if (free_flag) {
    slot->rec_fname = nullptr;
    slot->rec_file = nullptr;
    slot->kind = CMO_PFILE_FREE;
  }
}

int32_t cm_pfile_open_input(cmop deal, const char *path, int32_t recsize) {
  const int32_t i = cm_get_open_pfile(deal);
  // Looking for the slot before opening means that no file has to be closed when the table is
  // full.
  if (i < 0) return CMO_PFILE_NO_SLOT;
  orvexfile *file = nullptr;
  if (path) {
    file = cmo_orvexfile_fopen(deal, path, "r");
    if (!file) return CMO_PFILE_NOT_OPENED;
  }
  pfile &slot = deal->pfiles[i];
  std::memset(&slot, 0, sizeof slot);
  slot.kind = CMO_PFILE_OPEN;
  slot.rec_fname = path ? orvexsys_cpymalloc(path, &deal->ctx) : nullptr;
  slot.rec_file = file;
  slot.rec_maxlen = recsize;
  slot.rec_buf = static_cast<char *>(orvexsys_sizemalloc_exact(recsize + 1, &deal->ctx, nullptr));
  // An empty read-ahead buffer: its position at its end, so that the first read fills it.
  slot.rec_qbuff = cm_alloc_qbuff(deal);
  slot.rec_data = slot.rec_qbuff->data;
  slot.rec_pos = slot.rec_end = CMO_QBUFF_READ_SIZE;
  slot.rec_upcase = 1;
  return i;
}

namespace {

// Releases what the slot holds and frees it. An input the slot opened is closed with its name;
// a parked state's name and file belong to the reader that was interrupted, and are only
// forgotten. The deal's reader is left pointing at neither.
void close_slot(cmop deal, pfile &slot) {
  // Pointers are compared, not texts, and before the release below: a deal reading another input
  // keeps its name even if the spelling is the same.
  if (deal->rec_file == slot.rec_file) deal->rec_file = nullptr;
  if (deal->rec_fname == slot.rec_fname) deal->rec_fname = nullptr;
  if (deal->rec_init_fname == slot.rec_fname) deal->rec_init_fname = nullptr;
  if (slot.kind == CMO_PFILE_OPEN) {
    cmo_orvexfile_free(deal, &slot.rec_file);
    char *name = const_cast<char *>(slot.rec_fname);
    free_text(deal, &name);
  }
  slot.rec_file = nullptr;
  slot.rec_fname = nullptr;
  free_text(deal, &slot.rec_buf);
  free_text(deal, &slot.rec_merge_text);
  free_text(deal, &slot.rec_saved);
  cm_free_qbuff(deal, &slot.rec_qbuff);
  slot.rec_data = nullptr;
  slot.rec_cursor = nullptr;
  slot.errfcn = nullptr;
  slot.kind = CMO_PFILE_FREE;
}

} // namespace

void cm_pfile_close_input(cmop deal, int32_t number) {
  if (!deal->pfiles) return;
  if (number >= 0) {
    if (number < CMO_MAX_PFILE_NUMBER && deal->pfiles[number].kind != CMO_PFILE_FREE)
      close_slot(deal, deal->pfiles[number]);
    return;
  }
  for (int32_t i = 0; i < CMO_MAX_PFILE_NUMBER; ++i)
    if (deal->pfiles[i].kind != CMO_PFILE_FREE) close_slot(deal, deal->pfiles[i]);
  orvexsys_free(deal->pfiles, 0, &deal->ctx);
  deal->pfiles = nullptr;
}

int cm_name_is_real_tranche(cmop deal, const char *name) {
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_declared && std::strcmp(t->t_name.text, name) == 0) return 1;
  return 0;
}
