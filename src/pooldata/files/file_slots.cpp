// The open-file slots of a connection.
#include "pooldata/files/file_slots.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datapipe/datapipe.h"
#include "pooldata/bonds/bond_data_record.h"
#include "pooldata/files/file_names.h"
#include "pooldata/files/search_tree.h"
#include "pooldata/history/history_files.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/pipe/pool_connection.h"
#include "pooldata/pipe/poolpipe_keywords.h"
#include "pooldata/pipe/poolpipe_reader.h"
#include "util/case_files.h"
#include "util/paths.h"

namespace {

// Month numbers of the fixed months of the record-length rules.
constexpr int32_t kAug1994 = 1994 * 12 + 7;
// A month number is year * 12 plus the month counted from zero, so February 1995 is 23940 + 1 =
// 23941 and a later month always compares greater.
constexpr int32_t kFeb1995 = 1995 * 12 + 1;
constexpr int32_t kJun1996 = 1996 * 12 + 5;
constexpr int32_t kDec1996 = 1996 * 12 + 11;
// Records asked for by each read of a whole-file load; the load also keeps one spare chunk of this
// many records in its buffer.
constexpr int32_t kMemChunkRecords = 10000;
// Bytes that must be obtainable beyond the file size before a load without a memory budget goes
// ahead.
constexpr int64_t kHeapProbeRoom = 3000000;
// A slot with this open stamp or a higher one is passed over when a slot to replace is chosen.
constexpr int32_t kNoStamp = 99999999;

// Two null directories are equal, but null differs from any text, the empty one included.
bool same_dir(const char *a, const char *b) {
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

std::string slot_path(const mplfile *slot) {
  if (!slot->mplfile_dir) return slot->mplfile_name;
  return std::string(slot->mplfile_dir) + '/' + slot->mplfile_name;
}

void add_note(mpl *m, const std::string &line) { mpl_add_msg(m, line.c_str()); }

// Keeps the pointer to `mode` without copying the text, so callers pass string literals.
void key_type(mplfile *slot, const char *mode) {
  slot->mplfile_mode = mode;
  slot->mplfile_poolnum_type = 1;
}

// Record length and key offset of the PHM and NMB files by the as-of month.
void phm_layout(const mpl *m, mplfile *slot) {
  // July 1996 is the first month with the key at offset 4: it gives length 617, and January 1997
  // gives 619.
  if (m->mpl_asof_month <= kJun1996) {
    slot->mplfile_lrecl = 501;
    slot->mplfile_key_offset = 0;
  } else {
    slot->mplfile_lrecl = m->mpl_asof_month <= kDec1996 ? 617 : 619;
    slot->mplfile_key_offset = 4;
  }
}

// Parameters of an ONX file (request kind 3).
int32_t onx_parameters(mpl *m, mplfile *slot) {
  const int32_t agency = m->mpl_agency;
  // A starting value that the blocks below may overwrite, so their order decides. An agency of 10
  // or more, for instance, ends with 420 or 500 even if the block for arm state 2 has just set
  // 160.
  slot->mplfile_lrecl = agency == MPL_FNMA && m->mpl_asof_month >= kAug1994 ? 74 : 72;
  slot->mplfile_key_offset = 0;
  key_type(slot, "rb");
  if (m->mpl_arm_state == 2) {
    slot->mplfile_lrecl = 160;
    // Only version 0 is accepted here; a failed check and any other version both end with 23.
    if (telhist_header_format_version(m, slot) != 0 || slot->mplfile_version != 0) return 23;
  }
  if (m->mpl_geo_state == 2) {
    if (agency == MPL_GNMA || agency == MPL_GNM2) slot->mplfile_is_poolpipe = 1;
    if (agency == MPL_FNMA) {
      slot->mplfile_lrecl = 60;
      slot->mplfile_key_offset = 3;
    }
    if (agency == MPL_FHLMC) {
      slot->mplfile_lrecl = 30;
      slot->mplfile_key_offset = 1;
    }
  }
  if (agency >= 10) {
    slot->mplfile_lrecl = m->mpl_asof_month <= kFeb1995 ? 420 : 500;
    // Flag 1 asks for a whole-file load. Clearing it on the connection makes open_fixed_record
    // take the search-tree path instead.
    if (m->mpl_access_flag == 1) m->mpl_access_flag = 0;
  }
  if (agency == MPL_BDC) {
    // The length and mode are in place before bdc_format_version receives the slot, and they
    // replace what the agency block above has set.
    slot->mplfile_lrecl = kBdcRecordLength;
    slot->mplfile_key_offset = 0;
    key_type(slot, "rb");
    if (bdc_format_version(m, slot) != 0) return 23;
  }
  if (agency == MPL_PHM || agency == MPL_NMB) phm_layout(m, slot);
  return 0;
}

// Most agencies here read POOLPIPE files, PHM and NMB keep fixed records by month, and MPL_FHLWL
// needs a second reader for its ".col" file before the data file is opened.
int32_t loan_file_parameters(mpl *m, mplfile *slot) {
  if (m->mpl_access_flag == 1) m->mpl_access_flag = 0;
  switch (m->mpl_agency) {
  case MPL_GNMA: case MPL_FNMA: case MPL_FHLMC: case MPL_GNM2: case MPL_FNMWL: case MPL_WF:
    slot->mplfile_is_poolpipe = 1;
    return 0;
  case MPL_FHLWL: {
    slot->mplfile_is_poolpipe = 1;
    // The deal name goes into the path formed below, so a name that is not plain ends with 23
    // before anything is opened.
    if (!pool_check_deal_file_part(m)) return 23;
    const std::string col = mpl_format("%s%s.col", m->mpl_col_path ? m->mpl_col_path : "",
                                       m->mpl_deal_name ? m->mpl_deal_name : "");
    // This reader becomes the head of the slot's chain; open_poolpipe later appends the data
    // file's reader behind it.
    slot->mplfile_pp = mpl_pp_init_poolpipe(m, col.c_str());
    return slot->mplfile_pp ? 0 : 23;
  }
  case MPL_PHM: case MPL_NMB:
    phm_layout(m, slot);
    key_type(slot, "r");
    return 0;
  default:
    mpl_set_msg(m, mpl_format("ERROR: Wrong agency name, %d\n", m->mpl_agency));
    return 22;
  }
}

int32_t history_parameters(mpl *m, mplfile *slot) {
  if (m->mpl_access_flag == 1) m->mpl_access_flag = 0;
  // The entries of version 0 serve while the format is being checked. The slot's version is read
  // again after the check and picks the final length and key offset.
  slot->mplfile_lrecl = TELHIST__LRECL[0];
  slot->mplfile_key_offset = TELHIST__OFFSET[0];
  key_type(slot, "r");
  if (telhist_format_version(m, slot) != 0) return 23;
  slot->mplfile_lrecl = TELHIST__LRECL[slot->mplfile_version];
  slot->mplfile_key_offset = TELHIST__OFFSET[slot->mplfile_version];
  return 0;
}

int32_t header_parameters(mpl *m, mplfile *slot) {
  constexpr int32_t kHeaderLrecl = 50;
  slot->mplfile_lrecl = kHeaderLrecl;
  slot->mplfile_key_offset = 0;
  key_type(slot, "r");
  return telhist_header_format_version(m, slot) != 0 ? 23 : 0;
}

int32_t cusip_parameters(mpl *m, mplfile *slot) {
  const int32_t code = m->mpl_agency;
  if (code != 1 && code != 2 && code != 9) {
    mpl_set_msg(m, mpl_format("ERROR: Bad agency type, %d\n", code));
    return 22;
  }
  slot->mplfile_lrecl = code == 1 ? 25 : code == 2 ? 19 : 8;
  slot->mplfile_key_offset = 0;
  key_type(slot, "r");
  return 0;
}

// Chooses the record layout or marks the slot as POOLPIPE, without opening the data file itself.
// Kind 35 needs no case because pool_init_mplfile has already turned it into kind 3.
int32_t kind_parameters(mpl *m, mplfile *slot) {
  const int32_t kind = m->mpl_request_kind;
  if (kind == 3) return onx_parameters(m, slot);
  if (kind == 4 || kind == 31) return history_parameters(m, slot);
  if (kind == 5) return loan_file_parameters(m, slot);
  if (kind == 8 || kind == 9 || kind == 37) {
    slot->mplfile_is_poolpipe = 1;
    return 0;
  }
  if (kind == 32) return header_parameters(m, slot);
  if (kind == 34) return cusip_parameters(m, slot);
  if (kind == 36 || (kind >= 38 && kind <= 47)) {
    key_type(slot, "r");
    slot->mplfile_is_poolpipe = 1;
    return 0;
  }
  mpl_set_msg(m, mpl_format("ERROR: Wrong source name, %d", kind));
  return 21;
}

int32_t open_fixed_record(mpl *m, mplfile *slot, const std::string &path) {
  slot->mplfile_fp = mpl_fopen(m, path.c_str(), slot->mplfile_mode ? slot->mplfile_mode : "rb");
  if (!slot->mplfile_fp) return 23;
  // The size is needed before the load, which allocates by it, and before pool_init_ffsearch,
  // which derives the record count from it.
  slot->mplfile_size = file_length(slot->mplfile_fp);
  if (slot->mplfile_size < 0) {
    mpl_set_msg(m, mpl_format("ERROR: Can not get file size of %s", slot->mplfile_name));
    return 23;
  }
  // A failed load is not an error: the file is still open, so clearing the flag lets the next test
  // set up searching on disk.
  if (m->mpl_access_flag == 1 && pool_read_file_into_mem(m, slot, m->mpl_msg) != 0)
    m->mpl_access_flag = 0;
  if (m->mpl_access_flag == 0) {
    slot->mplfile_in_mem = 0;
    pool_init_ffsearch(m, slot);
  } else if (m->mpl_access_flag == 3 || m->mpl_access_flag == 4) {
    slot->mplfile_in_mem = 0;
    // A sequential slot is matched only by sequential requests and is never picked for
    // replacement.
    slot->mplfile_seq = 1;
    pool_init_ffsearch(m, slot);
  }
  return 0;
}

// Appends at the end, so a reader placed earlier, such as the ".col" one, stays first.
void chain_reader(mplfile *slot, poolpipe *reader) {
  if (!slot->mplfile_pp) {
    slot->mplfile_pp = reader;
    return;
  }
  poolpipe *last = slot->mplfile_pp;
  while (last->next) last = last->next;
  last->next = reader;
}

int32_t open_poolpipe(mpl *m, mplfile *slot, const std::string &path) {
  poolpipe *reader = mpl_pp_init_poolpipe(m, path.c_str());
  if (!reader) return 23;
  // From here the slot holds the reader, so a later error return leaves its release to
  // pool_fini_mplfile.
  chain_reader(slot, reader);
  slot->mplfile_size = reader->dpp ? reader->dpp->data_size : 0;
  slot->mplfile_in_mem = 0;
  // POOLPIPE files are not loaded whole by this module, so the request for it is dropped.
  if (m->mpl_access_flag == 1) m->mpl_access_flag = 0;
  if (m->mpl_access_flag == 3 || m->mpl_access_flag == 4) slot->mplfile_seq = 1;
  // A version found earlier is kept. Otherwise the leading digits of the file's format version
  // count: "3.2" would give 3, and text without a leading number gives 0.
  if (slot->mplfile_version == 0 && reader->dpp && reader->dpp->fmt_version)
    slot->mplfile_version = std::atoi(reader->dpp->fmt_version);
  // The file's modification time is recorded only for preliminary collateral of these requests;
  // elsewhere the slot's timestamp stays as it was.
  if ((m->mpl_request_kind == 8 || m->mpl_agency == MPL_DEAL_FILE) && reader->dpp &&
      dp_get_envval(reader->dpp, "PRELIMINARY_COLLAT")) {
    struct stat st {};
    if (locase_stat(path.c_str(), &st) != 0) {
      mpl_set_msg(m, mpl_format("ERROR: Cannot get timestamp of %s", path.c_str()));
      return 23;
    }
    slot->mplfile_timestamp = static_cast<int32_t>(st.st_mtime);
  }
  return 0;
}

// A slot can be shared only if agency, directory and sequential state agree and its name is one of
// the candidates, whichever of them was opened.
bool slot_matches(const mpl *m, const mplfile &slot, const std::vector<std::string> &cands) {
  if (!slot.mplfile_name || slot.mplfile_agency != m->mpl_agency) return false;
  if (!same_dir(m->mpl_data_path, slot.mplfile_dir)) return false;
  const bool seq = m->mpl_access_flag == 3 || m->mpl_access_flag == 4;
  if (slot.mplfile_seq != (seq ? 1 : 0)) return false;
  for (const std::string &c : cands)
    if (c == slot.mplfile_name) return true;
  return false;
}

} // namespace

// Takes the address of the link so that it can clear it; a null address or an empty tree is
// accepted. Nodes go back through std::free, so they must come from malloc or calloc.
void free_search_tree(search_node **root) {
  if (!root || !*root) return;
  free_search_tree(&(*root)->higher);
  free_search_tree(&(*root)->lower);
  std::free(*root);
  *root = nullptr;
}

// Looks for a matching open slot first, then takes the first free one, and only when all are in
// use releases an old one. The candidates are then tried in order in that single slot.
mplfile *pool_get_mplfile(mpl *m, int32_t report) {
  const char *name = pool_get_file_fn(m);
  if (!name) return nullptr;
  // The list is copied first: releasing a slot clears the connection's list.
  std::vector<std::string> cands;
  // Without a candidate list the formed name is the only candidate.
  if (m->mpl_file_cands)
    for (int32_t i = 0; i < m->mpl_n_file_cands; ++i) cands.emplace_back(m->mpl_file_cands[i]);
  else
    cands.emplace_back(name);
  mplfile *free_slot = nullptr;
  for (int32_t i = 0; i < kMplFileSlots; ++i) {
    mplfile &slot = m->mpl_files[i];
    // A null name marks a free slot. The scan goes on past it because a match may still follow.
    if (!slot.mplfile_name) {
      if (!free_slot) free_slot = &slot;
      continue;
    }
    if (slot_matches(m, slot, cands)) return &slot;
  }
  if (!free_slot) {
    // A result of -1 means every slot is held sequentially; releasing one would lose the reading
    // position of its user.
    const int32_t at = pool_find_replace_mplfile(m, kMplFileSlots);
    if (at < 0) {
      add_note(m, "ERROR: too many files opened in sequential mode in DATACON\n");
      return nullptr;
    }
    free_slot = &m->mpl_files[at];
    pool_fini_mplfile(m, free_slot);
  }
  for (const std::string &cand : cands) {
    if (pool_init_mplfile(m, free_slot, cand.c_str()) == 0) return free_slot;
    // pool_init_mplfile overwrites the slot's directory and name pointers, so a failed attempt
    // must be released before the next candidate uses the slot.
    pool_fini_mplfile(m, free_slot);
    if (report)
      add_note(m, mpl_format("ERROR: data file (%s%c%s) not found\n",
                             m->mpl_data_path ? m->mpl_data_path : "", '/', cand.c_str()));
  }
  return nullptr;
}

int32_t pool_init_mplfile(mpl *m, mplfile *slot, const char *name) {
  // Kind 35 is kind 3 with arm state 2. The change is made on the connection, so it also holds for
  // what follows this open.
  if (m->mpl_request_kind == 35) {
    m->mpl_arm_state = 2;
    m->mpl_request_kind = 3;
  }
  slot->mplfile_mpl = m;
  slot->mplfile_kind = m->mpl_request_kind;
  slot->mplfile_agency = m->mpl_agency;
  slot->mplfile_is_poolpipe = 0;
  // The slot owns these two copies until pool_fini_mplfile frees them.
  slot->mplfile_dir = mpl_copy_text(m->mpl_data_path);
  slot->mplfile_name = mpl_copy_text(name);
  // A lower stamp means an earlier opening. A later match does not renew it, so replacement goes
  // by age of opening and not by last use.
  slot->mplfile_open_stamp = m->mpl_open_count++;
  slot->mplfile_version = 0;
  slot->mplfile_new_version = 0;
  slot->mplfile_asof_mm = 0;
  if (const int32_t r = kind_parameters(m, slot)) return r;
  const std::string path = slot_path(slot);
  // A layout with fixed records may still meet a POOLPIPE file, so the file's first bytes have the
  // last word on which way it is opened.
  if (!slot->mplfile_is_poolpipe) pool_detect_poolpipe_format(m, slot, path.c_str());
  const int32_t r = slot->mplfile_is_poolpipe ? open_poolpipe(m, slot, path)
                                              : open_fixed_record(m, slot, path);
  if (r) return r;
  add_note(m, mpl_format("NOTE: data file (%s) opened for access\n", path.c_str()));
  const int32_t kind = m->mpl_request_kind;
  if ((kind == 3 || kind == 5 || kind == 8 || kind == 9) && m->mpl_agency <= 99)
    pool_init_override_pps(m, slot);
  return 0;
}

// Brings the slot back to its free state, whether it was fully opened or failed halfway. The
// connection's candidate list is cleared too, so callers must not rely on it afterwards.
int32_t pool_fini_mplfile(mpl *m, mplfile *slot) {
  slot->mplfile_kind = 0;
  slot->mplfile_agency = 0;
  m->mpl_n_file_cands = 0;
  m->mpl_file_cands = nullptr;
  std::free(slot->mplfile_dir);
  std::free(slot->mplfile_name);
  slot->mplfile_dir = nullptr;
  slot->mplfile_name = nullptr;
  if (slot->mplfile_in_mem) {
    // Returns the size + 10 bytes that the load charged, so this must run before the size is
    // cleared below. A budget of 0 means that no account is kept.
    if (m->mpl_mem_budget != 0) m->mpl_mem_budget += static_cast<double>(slot->mplfile_size + 10);
    std::free(slot->mplfile_mem);
    slot->mplfile_mem = nullptr;
    slot->mplfile_mem_pos = nullptr;
  } else {
    // Only this branch has a file to close, because a successful load has already closed its own.
    if (slot->mplfile_fp) std::fclose(slot->mplfile_fp);
    pool_fini_ffsearch(m, slot);
  }
  slot->mplfile_fp = nullptr;
  slot->mplfile_size = 0;
  slot->mplfile_timestamp = 0;
  slot->mplfile_max_nodes = 0;
  slot->mplfile_in_mem = 0;
  slot->mplfile_seq = 0;
  // The loop variable is a reference to the array entry, so the entry's own address is passed and
  // not that of a copy.
  for (poolpipe *&pp : slot->mplfile_ovr_pp) pp_free_poolpipe(&pp);
  pp_free_poolpipe(&slot->mplfile_pp);
  return 0;
}

// Each pass accepts more and takes the earliest opened slot it finds. The first leaves out loaded
// files and those with 20 or more tree nodes allowed (39 records give 40 / 2 = 20), the second
// only loaded files, and the third just the sequential ones.
int32_t pool_find_replace_mplfile(mpl *m, int32_t n) {
  for (int32_t pass = 1; pass <= 3; ++pass) {
    int32_t best = -1;
    for (int32_t i = 0; i < n; ++i) {
      const mplfile &s = m->mpl_files[i];
      if (s.mplfile_seq || s.mplfile_open_stamp >= kNoStamp) continue;
      if (pass < 3 && s.mplfile_in_mem) continue;
      if (pass == 1 && s.mplfile_max_nodes >= 20) continue;
      if (best < 0 || s.mplfile_open_stamp < m->mpl_files[best].mplfile_open_stamp) best = i;
    }
    if (best >= 0) return best;
  }
  return -1;
}

int32_t pool_read_file_into_mem(mpl *m, mplfile *slot, char *msg) {
  slot->mplfile_in_mem = 0;
  const int64_t size = slot->mplfile_size;
  if (m->mpl_mem_budget == 0) {
    // Without a budget, a trial allocation shows whether the heap can hold the file and still have
    // room to spare; it is given back at once.
    void *probe = std::malloc(static_cast<size_t>(size + kHeapProbeRoom));
    if (!probe) return 24;
    std::free(probe);
  } else if (m->mpl_mem_budget < static_cast<double>(size + 10)) {
    return 24;
  }
  const int64_t chunk = static_cast<int64_t>(slot->mplfile_lrecl) * kMemChunkRecords;
  // The spare chunk leaves room for a full read starting anywhere up to the recorded size, and
  // calloc makes the bytes behind the data zero. With records of 72 bytes the chunk is 720000
  // bytes.
  char *copy = static_cast<char *>(std::calloc(static_cast<size_t>(chunk + size + 10), 1));
  if (!copy) return 24;
  if (m->mpl_mem_budget != 0) {
    m->mpl_mem_budget -= static_cast<double>(size + 10);
    if (m->mpl_mem_budget == 0) m->mpl_mem_budget = -1; // used up, not "no budget"
  }
  std::rewind(slot->mplfile_fp);
  char *at = copy;
  for (;;) {
    // Counts whole records, so 25000 records come as 10000, 10000 and 5000, and the short count
    // ends the loop. An exact multiple ends with a read of 0.
    const size_t got = std::fread(at, static_cast<size_t>(slot->mplfile_lrecl), kMemChunkRecords,
                                  slot->mplfile_fp);
    // Tested before the count, since a read error also gives a short count and would pass for the
    // end of the file.
    if (std::ferror(slot->mplfile_fp)) {
      if (msg) std::snprintf(msg, kMplMsgLimit, "Error reading file %s", slot->mplfile_name);
      std::free(copy);
      return 23;
    }
    at += got * static_cast<size_t>(slot->mplfile_lrecl);
    if (got < static_cast<size_t>(kMemChunkRecords)) break;
  }
  std::fclose(slot->mplfile_fp);
  slot->mplfile_fp = nullptr;
  slot->mplfile_mem = copy;
  slot->mplfile_mem_pos = copy;
  slot->mplfile_in_mem = 1;
  return 0;
}

int32_t pool_init_ffsearch(mpl *, mplfile *slot) {
  // 72000 bytes in records of 72 give n = 1000 and m = 1001; log2 is 9.97, cut to 9, so the depth
  // limit is 7 and the node limit 500. A length of 0 counts as no records, and the added 1 keeps
  // the logarithm defined.
  const int64_t n = slot->mplfile_lrecl > 0 ? slot->mplfile_size / slot->mplfile_lrecl : 0;
  const int64_t m = n + 1;
  slot->mplfile_max_depth = static_cast<int32_t>(std::log(static_cast<double>(m)) / std::log(2.0)) - 2;
  slot->mplfile_max_nodes = static_cast<int32_t>(m / 2);
  free_search_tree(&slot->mplfile_tree);
  slot->mplfile_n_nodes = 0;
  return 0;
}

int32_t pool_fini_ffsearch(mpl *, mplfile *slot) {
  free_search_tree(&slot->mplfile_tree);
  slot->mplfile_n_nodes = 0;
  return 0;
}

poolpipe *mpl_pp_init_poolpipe(mpl *m, const char *name) {
  if (m->mpl_altpath_fcn) {
    // The hook may put another path in place of the name, or return null to refuse it.
    name = m->mpl_altpath_fcn(m->mpl_altpath_arg, name, "rb");
    if (!name) return nullptr;
  }
  if (locase_access(name, 0) != 0) return nullptr; // a missing file gives none, silently
  // The connection goes along as the message argument, which poolpipe_msg_fcn reads back.
  return pp_init_poolpipe(name, nullptr, poolpipe_msg_fcn, m);
}

// Each directory is handled on its own: a missing file or one with an unsupported field leaves
// that entry null and the others go on.
void pool_init_override_pps(mpl *m, mplfile *slot) {
  for (int32_t i = 0; i < kMplOverrideSlots; ++i) {
    pp_free_poolpipe(&slot->mplfile_ovr_pp[i]);
    if (!m->mpl_ovr_path[i]) continue;
    const std::string name = pool_form_override_fn(m, i, m->mpl_ovr_path[i]);
    if (name.empty()) continue;
    slot->mplfile_ovr_pp[i] = mpl_pp_init_poolpipe(m, name.c_str());
    if (!slot->mplfile_ovr_pp[i]) continue;
    if (pool_validate_ovr_fmt(m, slot->mplfile_ovr_pp[i]) == 0)
      add_note(m, mpl_format("NOTE: override file (%s) opened for access\n", name.c_str()));
    else
      pp_free_poolpipe(&slot->mplfile_ovr_pp[i]);
  }
}

// Names starting with '_', "@LD" or "@LV" are exempt; all others must equal a keyword exactly,
// including case. The first unknown name is reported through the reader's hook and ends the check.
int32_t pool_validate_ovr_fmt(mpl *, poolpipe *pp) {
  datapipe *dp = pp->dpp;
  if (!dp) return 0;
  for (int32_t f = 0; f < dp->nflds; ++f) {
    const char *name = dp->fmts[f].name ? dp->fmts[f].name : "";
    if (name[0] == '_' || std::strncmp(name, "@LD", 3) == 0 || std::strncmp(name, "@LV", 3) == 0)
      continue;
    bool known = false;
    for (const char *const *k = poolpipe_keyword_list; *k && !known; ++k)
      known = std::strcmp(*k, name) == 0;
    if (known) continue;
    const std::string text = mpl_format(
        "ERROR: data field name \"%s\" is not a supported POOLPIPE field name", name);
    std::snprintf(dp->msgbuf, sizeof dp->msgbuf, "%s", text.c_str());
    if (pp->msg_fcn) pp->msg_fcn(pp, dp->msgbuf);
    return 1;
  }
  return 0;
}

void poolpipe_msg_fcn(poolpipe *pp, const char *message) {
  mpl *m = static_cast<mpl *>(pp->msg_arg);
  if (!m) return;
  // An error first replaces the message text with a warning naming the file, then follows it as a
  // second line. Other messages are only appended.
  if (std::strncmp(message, "ERROR:", 6) == 0)
    mpl_set_msg(m, mpl_format("WARNING: error in file \"%s\"\n", pp->fname ? pp->fname : ""));
  mpl_add_msg(m, message);
  mpl_add_msg(m, "\n");
}
