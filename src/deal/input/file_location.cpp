// File location, the file-name cache and the openers.
#include "deal/input/file_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "api/recorder/call_recorder.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/user_callback.h"
#include "deal/input/input_files.h"
#include "deal/input/parser_state.h"
#include "deal/input/record_reader.h"
#include "deal/threads/thread_access.h"
#include "util/case_files.h"

namespace {

constexpr char kLz4InitFailedFmt[] = "Failed to initialize LZ4 compressed file %s";
constexpr char kOpenFileKeyword[] = "OPEN FILE";
constexpr char kTorpedo[] = "TORPEDO";
constexpr char kInfoOnlyText[] = "PORTFOLIO_STRING \"INFO_ONLY\"";
constexpr char kNotInfoOnlyText[] = "NOT_INFO_ONLY";
// Chains of the file-name cache (2^10) and the first size of its path vector.
constexpr int32_t kCacheHashBits = 10;
constexpr int32_t kCacheStartSize = 64;
// The withdrawn-file test reads this much of the first line.
constexpr int32_t kTorpedoLineChars = 79;
constexpr int32_t kInfoOnlyRecordSize = 16384;

// Copies the path into the deal's resolved-path buffer; NULL stays NULL.
const char *to_resolved_buffer(cmop deal, const char *path) {
  if (!path) return nullptr;
  const int32_t need = static_cast<int32_t>(std::strlen(path)) + 1;
  // The buffer only grows, and the old block is freed before the copy, so path must not point into
  // altfile_buff itself.
  if (deal->altfile_buffsize < need) {
    orvexsys_free(deal->altfile_buff, 0, &deal->ctx);
    deal->altfile_buff = static_cast<char *>(orvexsys_sizemalloc_raw(need, &deal->ctx, nullptr));
    deal->altfile_buffsize = need;
  }
  std::memcpy(deal->altfile_buff, path, static_cast<size_t>(need));
  return deal->altfile_buff;
}

// The caller's alternate-file callback, as a user callback.
const char *call_altfile_fcn(cmop deal, const char *candidate, const char *mode) {
  const char *result = nullptr;
  cm_call_user_callback(deal, [&] {
    result = deal->altu_altfile_fcn(deal->altu_altfile_userp, candidate, mode, 0, 0, 0);
  });
  return result;
}

void record_open(cmop deal, const char *path) {
  // The recording belongs to the matriarch deal, so an open made for another deal of the family is
  // written there too.
  cmop top = cm_thread_get_matriarch_cmop(deal);
  if (top->ocmop && isr_recording_active(top->ocmop))
    isr_record_one_line(top->ocmop, ISR_KIND_NONE, kOpenFileKeyword, path);
}

bool is_accessible(const char *path) { return locase_access(path, F_OK) == 0; }

} // namespace

int get_filename_from_cache(cmop deal, const char *name, char **path) {
  cmo_reader_env &env = cm_reader_env(deal);
  if (!env.fcache_hash) {
    orvexsys ctx = cm_env_ctx(deal);
    orvexsys_make_hash_table(nullptr, -1, kCacheHashBits, &ctx, &env.fcache_hash);
    env.fcache_hash->owns_keys = 1;
  }
  const int32_t idx =
      orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)), env.fcache_hash);
  // A hit may still give a NULL path, so callers must keep return 0 with NULL apart from return 1.
  if (idx < 0) return 1;
  *path = env.fcache_paths[idx];
  return 0;
}

void add_filename_to_cache(cmop deal, const char *name, const char *path, int replace) {
  cmo_reader_env &env = cm_reader_env(deal);
  if (!name || !env.fcache_hash) return;
  orvexsys ctx = cm_env_ctx(deal);
  const int32_t idx =
      orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)), env.fcache_hash);
  // Copied before the old entry is freed, so path may be the very text that is being replaced.
  char *copy = path ? orvexsys_cpymalloc(path, &ctx) : nullptr;
  if (replace && idx >= 0) {
    orvexsys_free(env.fcache_paths[idx], 0, &ctx);
    env.fcache_paths[idx] = copy;
    return;
  }
  env.fcache_paths = static_cast<char **>(
      orvexsys_extend_vect(env.fcache_paths, env.fcache_n, env.fcache_n + 1,
                           static_cast<int32_t>(sizeof(char *)), kCacheStartSize, &ctx, nullptr));
  // The hash value of a name is its index in fcache_paths, so both must use the same fcache_n
  // before it is raised. With three entries, the new path goes to slot 3, the name maps to 3 and
  // the count becomes 4.
  env.fcache_paths[env.fcache_n] = copy;
  orvexsys_add_to_hash_table(env.fcache_hash, name, env.fcache_n, &ctx);
  ++env.fcache_n;
}

const char *cmo_maybe_altfile(cmop deal, const char *name_in, int reject_withdrawn,
                              const char *mode) {
  if (!name_in) return nullptr;
  const std::string name = name_in; // the name may lie in the resolved-path buffer
  char *cached = nullptr;
  const bool in_cache = get_filename_from_cache(deal, name.c_str(), &cached) == 0;
  // An access test takes the cached answer as it stands, a cached NULL included, without looking
  // at the disk. A call with an open mode always searches again and uses the cached path only for
  // comparison.
  if (!mode && in_cache) return to_resolved_buffer(deal, cached);
  cmoth_global_lock_hold lock(deal);

  std::string asked = name; // the alternate-path set upper-cases its argument in place
  const char *first = deal->alt_paths ? orvexsys_alt_path_fcn2(deal->alt_paths, asked.data(),
                                                               nullptr, nullptr, &deal->ctx,
                                                               nullptr)
                                      : nullptr;
  std::string candidate = first ? first : name;
  std::string result;
  bool found = false;
  for (;;) {
    const char *r = deal->altu_altfile_fcn ? call_altfile_fcn(deal, candidate.c_str(), mode)
                                           : candidate.c_str();
    // NULL from the callback turns the candidate down. A path equal to the cached one is accepted
    // without an access test.
    if (r && ((cached && std::strcmp(r, cached) == 0) || is_accessible(r))) {
      result = r;
      found = true;
      break;
    }
    // Without an alternate path there is just the one candidate, the name itself.
    if (!first) break;
    std::string previous = candidate;
    const char *next = orvexsys_alt_path_fcn2(deal->alt_paths, previous.data(), nullptr, nullptr,
                                              &deal->ctx, nullptr);
    // The search ends when the set has no further path or hands back the one just tried. Both
    // spellings are compared because the call may have upper-cased previous, while candidate keeps
    // the original case.
    if (!next || previous == next || candidate == next) break;
    candidate = next;
  }
  // An unchanged answer needs no new cache entry and skips the withdrawn-file test.
  if (found && cached && result == cached) return to_resolved_buffer(deal, cached);
  if (found && reject_withdrawn && cm_is_torpedo_file(result.c_str())) found = false;
  // Failures are stored as NULL, so later access tests for the name fail at once until a search
  // with an open mode finds a file and replaces the entry.
  add_filename_to_cache(deal, name.c_str(), found ? result.c_str() : nullptr, 1);
  return found ? to_resolved_buffer(deal, result.c_str()) : nullptr;
}

FILE *cmo_fopen(cmop deal, const char *name, const char *mode) {
  const char *path = cmo_maybe_altfile(deal, name, 0, mode);
  if (!path) return nullptr;
  FILE *fp = locase_fopen(path, mode);
  if (fp) record_open(deal, path);
  return fp;
}

orvexfile *cmo_orvexfile_fopen(cmop deal, const char *name, const char *mode) {
  FILE *fp = cmo_fopen(deal, name, mode);
  if (!fp) return nullptr;
  auto *file =
      static_cast<orvexfile *>(orvexsys_sizemalloc_exact(sizeof(orvexfile), &deal->ctx, nullptr));
  file->fp = fp;
  orvexsys_lz4_state *state = nullptr;
  // A return of 1 marks an LZ4 frame, and only then does a missing state mean failure. With other
  // results the handle serves as a plain stream.
  if (orvexsys_lz4_init(fp, &state, &deal->ctx) == 1) {
    if (!state) {
      // Freed before the error is raised, since a fatal error may jump away and never come back
      // here.
      cmo_orvexfile_free(deal, &file);
      cm_errdief(deal, CMO_ERRCHK_FATAL, kLz4InitFailedFmt, name);
      return nullptr;
    }
    file->lz4 = 1;
    file->lz4_state = state;
  }
  return file;
}

dpp cmo_open_datapipe(cmop deal, const char *name, orvexsysp ctx) {
  const char *path = cmo_maybe_altfile(deal, name, 0, "rb");
  if (!path) return nullptr;
  // Copied because the resolved-path buffer is overwritten by the next lookup for the deal, while
  // the text is still needed for the recording after the open.
  const std::string resolved = path;
  dpp dp = dp_open_datapipe_orvexsysp(resolved.c_str(), 0, resolved.c_str(), 1, nullptr, nullptr,
                                      ctx ? ctx : &deal->ctx);
  if (dp) record_open(deal, resolved.c_str());
  return dp;
}

const char *cm_mbspool_altpath_fcn(void *deal_arg, const char *path, const char *mode) {
  cmop deal = static_cast<cmop>(deal_arg);
  const char *resolved = cmo_maybe_altfile(deal, path, 0, mode);
  // Recorded once resolved, not once opened, because the connector does the opening itself.
  if (resolved) record_open(deal, resolved);
  return resolved;
}

int cmo_access(cmop deal, const char *name) {
  return cmo_maybe_altfile(deal, name, 1, nullptr) ? 0 : 1;
}

int cm_verify_torpedo_file(void *, const char *path) {
  FILE *fp = locase_fopen(path, "r");
  if (!fp) return 0;
  char line[kTorpedoLineChars + 1];
  // An empty file yields no line and so counts as not withdrawn.
  const bool read = std::fgets(line, sizeof line, fp) != nullptr;
  std::fclose(fp);
  return read && std::strstr(line, kTorpedo) ? 1 : 0;
}

int cm_is_torpedo_file(const char *path) {
  struct stat st {};
  if (locase_stat(path, &st) != 0) return 0;
  // The cheap size test comes first, so that files of other sizes are never opened: 100 and 199
  // bytes go on to the text test, 99 and 200 do not.
  if (st.st_size < 100 || st.st_size > 199) return 0;
  return cm_verify_torpedo_file(nullptr, path);
}

int cm_is_info_only_cdu(cmop deal, const char *path) {
  if (!cmo_maybe_altfile(deal, path, 1, nullptr)) return 0;
  const std::string file = path;
  cmop top = cm_thread_get_matriarch_cmop(deal);
  // The scan borrows the top deal's reader, so the state of a read in progress is parked first.
  pfile *saved = cm_save_pars_status(top, nullptr);
  const int32_t slot = cm_pfile_open_input(top, file.c_str(), kInfoOnlyRecordSize);
  // Finish does not exist yet and there is no slot to close, so the parked state is put back by
  // hand.
  if (slot < 0) {
    cm_restore_pars_status(top, saved, 1);
    return 0;
  }
  // The scan's input is closed and the parked state installed again on every way out.
  struct Finish {
    cmop top;
    pfile *saved;
    int32_t slot;
    ~Finish() {
      cm_pfile_close_input(top, slot);
      cm_restore_pars_status(top, saved, 1);
    }
  } finish{top, saved, slot};
  // Both fields are set in the slot before it is installed as the current state below, so that
  // they hold from the first record read.
  top->pfiles[slot].hide_errmsgs = 1;
  top->pfiles[slot].rec_file_kind = CMO_PARSE_UPDATE_FILE;
  cm_restore_pars_status(top, &top->pfiles[slot], 0);
  while (cm_rdrec_v3(top, 1, 0, nullptr) == 0) {
    const char *rec = top->rec_cursor;
    // Records starting with two exclamation marks are passed over, so a marker text inside them
    // decides nothing.
    if (rec[0] == '!' && rec[1] == '!') continue;
    // The first record with either text decides. A record reading PORTFOLIO_STRING "NOT_INFO_ONLY"
    // fails this test, because the quote must stand directly before INFO_ONLY, and is caught by
    // the next one.
    if (std::strstr(rec, kInfoOnlyText)) return 1;
    if (std::strstr(rec, kNotInfoOnlyText)) return 0;
  }
  return 0;
}
