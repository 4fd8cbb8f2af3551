// The environment's file cache of reference tables and index-rate files: the shared look-up, the
// open of a reference table through it, and the base name of a path that both compare.
#include "deal/input/reference_cache.h"

#include <cctype>
#include <cstring>
#include <string>

#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/file_location.h"
#include "deal/input/input_files.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "util/error_record.h"
#include "util/file_signature.h"

namespace {

constexpr const char *kOpenTwiceFmt = "For deal %.200s IDL file %s open twice - internal error ";

// The path an occupied slot stands for (the requested name of a table, the path of an index
// file), or NULL for an empty slot.
const char *slot_path(const xenv *x, int32_t mode, int32_t i) {
  if (mode == CM_FILE_CACHE_IDX) return x->v_idx_files[i] ? x->v_idx_files[i]->fname : nullptr;
  return x->v_idl_dpps[i] ? x->v_idl_dpps[i]->fn : nullptr;
}

bool slot_used(const xenv *x, int32_t mode, int32_t i) {
  return mode == CM_FILE_CACHE_IDX ? x->v_idx_files[i] != nullptr : x->v_idl_dpps[i] != nullptr;
}

int32_t slot_count(const xenv *x, int32_t mode) {
  return mode == CM_FILE_CACHE_IDX ? x->n_idx_files : x->n_idl_dpps;
}

// A re-checked entry is stale when the file's control number (when it has one) or its sequence
// number differs from what was read when the entry was made. A file without a control line reads
// as all zeros, so it is never judged changed unless the entry remembered a sequence number.
bool control_line_changed(const char *path, uint8_t &recheck, int32_t seqno, int32_t ctrlno) {
  if (!recheck) return false;
  recheck = 0;
  orvex_file_ctrlno now{};
  orvex_file_ctrlno2(path, &now, nullptr);
  return (now.ctrlno > 0 && now.ctrlno != ctrlno) || now.seqno != seqno;
}

bool stale(cmo_idxfile *f, const char *path) {
  if (std::strcmp(f->fname, path) != 0) return true;
  return control_line_changed(f->fname, f->recheck, f->seqno, f->ctrlno);
}

bool stale(cmo_idldpp *e, const char *path) {
  if (std::strcmp(e->fn, path) != 0 || !e->dp) return true;
  return control_line_changed(e->dp->datafn, e->recheck, e->seqno, e->ctrlno);
}

// The slot the new entry goes into: the free one offered by the look-up, else a new last slot.
int32_t take_slot(cmop deal, xenv *x, int32_t free_slot) {
  if (free_slot >= 0) return free_slot;
  cmo_idldpp *none = nullptr;
  if (!cmo_append_vect(cm_file_cache_owner(deal), x->v_idl_dpps, x->n_idl_dpps, none,
                       CM_IDL_DPPS_START_SIZE))
    return -1;
  return x->n_idl_dpps - 1;
}

// Another occupied slot whose datapipe opened the same path (two names the
// opener resolves to one file) is an internal error at the EXTENDED level.
void check_open_twice(cmop deal, const xenv *x, int32_t slot) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  const char *opened = x->v_idl_dpps[slot]->dp->datafn;
  for (int32_t i = 0; i < x->n_idl_dpps; ++i) {
    const cmo_idldpp *other = x->v_idl_dpps[i];
    if (i == slot || !other || !other->dp || !other->dp->datafn) continue;
    if (std::strcmp(other->dp->datafn, opened) == 0)
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kOpenTwiceFmt, deal->deal_name.c_str(), opened);
  }
}

// Opens the caller's name (not the upper-cased key) into the entry of the slot and completes the
// entry; false, with the entry freed, when the file cannot be opened.
bool fill_entry(cmop deal, xenv *x, int32_t slot, const char *fn, const std::string &key) {
  cmop owner = cm_file_cache_owner(deal);
  cmo_idldpp *e = x->v_idl_dpps[slot] = cmo_alloc_record<cmo_idldpp>(owner);
  if (!e) return false;
  orvexsys plain = cm_env_ctx(deal);
  e->dp = cmo_open_datapipe(deal, fn, owner ? nullptr : &plain);
  if (!e->dp) {
    cmo_free_idldpp(owner, &x->v_idl_dpps[slot]);
    return false;
  }
  check_open_twice(deal, x, slot);
  if (cm_thread_get_cmoenvp(deal)->uses_cross_deals_cache) {
    orvex_file_ctrlno rec{};
    orvex_file_ctrlno2(e->dp->datafn, &rec, nullptr);
    e->ctrlno = rec.ctrlno;
    e->seqno = rec.seqno;
  }
  e->fn = cmo_copy_text(owner, key.c_str());
  // A table whose records cannot all be held in memory is still read from its file.
  dp_load_all_data_in_cache(e->dp);
  return true;
}

} // namespace

cmop cm_file_cache_owner(cmop deal) {
  return cm_thread_get_cmoenvp(deal)->uses_cross_deals_cache ? nullptr : deal;
}

xenv *cm_file_cache_of(cmop deal) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  if (!env->xenvp) env->xenvp = cmo_alloc_record<xenv>(deal);
  return env->xenvp;
}

const char *full_fn_to_filename(const char *path) {
  if (const char *slash = std::strrchr(path, '/')) return slash + 1;
  if (const char *colon = std::strrchr(path, ':')) return colon + 1;
  return path;
}

int32_t cm_get_xenv_v_file_cache(cmop deal, xenv *x, int32_t mode, const char *path,
                                 int32_t *free_slot) {
  const char *base = full_fn_to_filename(path);
  *free_slot = -1;
  const int32_t n = slot_count(x, mode);
  for (int32_t i = 0; i < n; ++i) {
    if (!slot_used(x, mode, i)) {
      *free_slot = i;
      continue;
    }
    const char *cached = slot_path(x, mode, i);
    if (!cached || std::strcmp(full_fn_to_filename(cached), base) != 0) continue;
    if (mode == CM_FILE_CACHE_IDX ? stale(x->v_idx_files[i], path)
                                  : stale(x->v_idl_dpps[i], path)) {
      if (mode == CM_FILE_CACHE_IDX)
        cmo_free_idxfile(cm_file_cache_owner(deal), &x->v_idx_files[i]);
      else
        cmo_free_idldpp(cm_file_cache_owner(deal), &x->v_idl_dpps[i]);
      *free_slot = i;
      return -1;
    }
    if (mode == CM_FILE_CACHE_IDL) dp_seek_datapipe(x->v_idl_dpps[i]->dp, 0, 0);
    return i;
  }
  return -1;
}

dpp setup_idl_dpp(cmop deal, const char *fn) {
  std::string key = fn;
  for (char &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  xenv *x = cm_file_cache_of(deal);
  if (!x) return nullptr;
  int32_t free_slot = -1;
  const int32_t hit = cm_get_xenv_v_file_cache(deal, x, CM_FILE_CACHE_IDL, key.c_str(), &free_slot);
  if (hit >= 0) return x->v_idl_dpps[hit]->dp;
  const int32_t slot = take_slot(deal, x, free_slot);
  if (slot < 0) return nullptr;
  bool opened = false;
  cm_with_error_frame(
      deal, [&] { opened = fill_entry(deal, x, slot, fn, key); },
      [&] { cmo_free_idldpp(cm_file_cache_owner(deal), &x->v_idl_dpps[slot]); });
  return opened ? x->v_idl_dpps[slot]->dp : nullptr;
}
