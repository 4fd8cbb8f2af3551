// Reading one record of a bond data file by its key, and the version header that the slot
// layer checks when it opens a bond data file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pooldata/bonds/bond_data_record.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/pipe/pool_connection.h"
#include "pooldata/search/record_search.h"
#include "util/restore_on_exit.h"

namespace {

constexpr int32_t kHeaderBytes = 30;
constexpr char kVersionMark[] = "000000000000000000";

int32_t digits(const char *text, int32_t n) {
  char buf[8] = {};
  std::memcpy(buf, text, static_cast<size_t>(n));
  return std::atoi(buf);
}

std::string slot_path(const mplfile *slot) {
  if (!slot->mplfile_dir) return slot->mplfile_name;
  return mpl_format("%s%c%s", slot->mplfile_dir, '/', slot->mplfile_name);
}

} // namespace

int32_t bdc_format_record_id(mpl *, const char *poolnum, int32_t kind, int32_t seq, char *buffer) {
  // A pool number shorter than the bond key is padded with blanks, so that the key keeps its
  // width and a text end never falls inside it.
  const size_t given = poolnum ? strnlen(poolnum, kBdcBondKeyWidth) : 0;
  std::memset(buffer, ' ', kBdcBondKeyWidth);
  if (given) std::memcpy(buffer, poolnum, given);
  if (kind < 0 || kind >= BDC_N_KINDS) kind = BDC_B0;
  const int n = std::snprintf(buffer + kBdcBondKeyWidth, kBdcKeyWidth - kBdcBondKeyWidth + 1,
                              "    C%s %02d", bond_rectype_list[kind], seq);
  return n;
}

int32_t bond_get_bdc_record(mpl *m, mplfile *slot, bond_data_record &record, int32_t kind,
                            int32_t seq) {
  char key[kBdcKeyWidth + 1] = {};
  char *text = nullptr;
  {
    // The caller's pool-number text comes back however the search ends: a search that rewrites
    // the key then rewrites only the key formed here.
    const cm_restore_on_exit<char *> keep(m->mpl_poolnum);
    if (kind != BDC_NEXT_RECORD) {
      bdc_format_record_id(m, m->mpl_poolnum, kind, seq, key);
      m->mpl_poolnum = key;
    }
    text = pool_ffsearch_mplfile(m, slot);
  }
  if (!text) return 2;
  const int32_t r = bdc_read_record(m, record, text, kind == BDC_NEXT_RECORD ? BDC_B0 : kind);
  std::free(text);
  return r;
}

int32_t bdc_version_from_file(mpl *m, mplfile *slot) {
  const std::string path = slot_path(slot);
  slot->mplfile_fp = mpl_fopen(m, path.c_str(), slot->mplfile_mode ? slot->mplfile_mode : "rb");
  if (!slot->mplfile_fp) {
    mpl_add_msg(m, mpl_format("ERROR: Can't open file %s.", path.c_str()).c_str());
    return 1;
  }
  char head[kHeaderBytes];
  if (std::fread(head, 1, kHeaderBytes, slot->mplfile_fp) != static_cast<size_t>(kHeaderBytes))
    return 1; // the slot's release closes the file
  if (std::memcmp(head, kVersionMark, kBdcKeyWidth) == 0) {
    slot->mplfile_new_version = static_cast<uint8_t>(digits(head + 21, 1));
    slot->mplfile_version = digits(head + 18, 3);
  } else {
    slot->mplfile_version = 0;
  }
  std::fclose(slot->mplfile_fp);
  slot->mplfile_fp = nullptr;
  return 0;
}

int32_t bdc_format_version(mpl *m, mplfile *slot) {
  if (bdc_version_from_file(m, slot) != 0) return 1;
  if (slot->mplfile_version == 0) return 0;
  mpl_add_msg(m, mpl_format("ERROR: BDC %d not supported in this version.", slot->mplfile_version)
                     .c_str());
  return 1;
}
