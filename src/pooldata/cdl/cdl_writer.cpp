// Writing a loan-data (CDL) file from a `cdl` record: the header of environment values, the
// datapipe format of the three fields, then one "pool=item=values=" record per pool and item.
#include <cstdio>
#include <string>

#include "pooldata/cdl/cdl_file.h"
#include "util/alloc.h"

namespace {

// The format block: three fields, each ended by "=" (the pool number starts the record).
constexpr const char *kFormatLines[] = {
    "=N_DATA_FIELDS 3",
    "=MAX_RECORD_LENGTH 5200",
    "=MIN_RECORD_LENGTH 6",
    "=END_WITH_NEWLINE",
    "=SOFT_FLDPOS",
    "=FORMAT",
    " SNAME___ SPOSMARK EPOSMARK LENGTH REPTYPE LNAME_________________________________________________",
    " POOLNUM  \"\"       \"=\"          16 CHAR    \"matches pi_pnum\"",
    " INFOINDX :\"=\"     \"=\"          16 INT     \"enumerated index for INFONAME\"",
    " DATAVAL  :\"=\"     \"=\"        5000 CHAR    \"hist data values separated by | (except for PAYSTATUS)\"",
    "=END",
};

// Closes the output file on every way out.
struct file_closer {
  // On the early return after a failed open the destructor runs as well, with a null pointer.
  FILE *fp;
  ~file_closer() { chkfclose(&fp); }
};

// `words` gives only the number of entries; the text comes from `name_of`, so one loop serves both
// the item names and the item types.
std::string joined(const std::vector<std::string> &words, const char *(*name_of)(size_t, const cdl &),
                   const cdl &rec) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i) out.push_back('|');
    out.append(name_of(i, rec));
  }
  return out;
}

const char *item_name(size_t i, const cdl &rec) { return rec.item_names[i].c_str(); }
// Item types count from 1 and the name list from 0, so type 1 reads entry 0. The header walks the
// item names, so each item needs a type.
const char *type_name(size_t i, const cdl &rec) {
  return cdl_infotype_namelist[rec.item_types[i] - 1];
}

void write_header(FILE *fp, const cmo *deal, const cdl &rec) {
  std::fprintf(fp, "! %s.CDL\n", deal->deal_name.c_str());
  std::fprintf(fp, "=ENV %s %ld\n", "FIRST_DATE", static_cast<long>(rec.first_date));
  std::fprintf(fp, "=ENV %s %d\n", "MAX_N_HIST", rec.max_n_hist);
  std::fprintf(fp, "=ENV %s \"%s\"\n", "INFONAME_LIST", joined(rec.item_names, item_name, rec).c_str());
  std::fprintf(fp, "=ENV %s \"%s\"\n", "INFOTYPE_LIST", joined(rec.item_names, type_name, rec).c_str());
  for (const char *line : kFormatLines) std::fprintf(fp, "%s\n", line);
}

} // namespace

// `pack_mode` goes to the encoder: 0 writes plain numbers, 1 adds repeats and differences, 2 also
// packs the DBL texts.
void cm_cdl_write_file(cmop deal, cdl *rec, const char *path, int32_t pack_mode) {
  file_closer out{orvexsys_chkfopen(path, "wb", "can't open ouput CDL file", &deal->ctx, nullptr)};
  if (!out.fp) return;
  write_header(out.fp, deal, *rec);
  // The loop below reads only the slots, so data still waiting in the datapipe has to be loaded
  // first.
  if (!rec->slots_loaded && rec->datapipe.dp) cm_cdl_load_all_data(deal, rec);
  // The list built from the deal's pools stays in the record; the flag keeps a second write from
  // appending the same pools again.
  if (!rec->has_file_pool_list) {
    for (const pool *p = deal->run.pools; p; p = p->pi_next) rec->file_pool_list.emplace_back(p->pi_pnum);
    rec->has_file_pool_list = true;
  }
  const cdl_poolnum_table *table = deal->poolnum_hash_table;
  if (!table) return;
  for (const std::string &pnum : rec->file_pool_list) {
    const int32_t pool_index = table->find(pnum.c_str());
    if (pool_index < 0) continue;
    for (int32_t item = 0; item < rec->nitems; ++item) {
      // The slots lie pool by pool: with 3 items, item 1 of pool 2 is slot 2 * 3 + 1 = 7. The
      // product is taken in 64 bits so that it cannot overflow.
      const int64_t k = static_cast<int64_t>(pool_index) * rec->nitems + item;
      if (k >= rec->nslots) break;
      cdl_slot &slot = rec->slots[static_cast<size_t>(k)];
      // The encoder reads only decoded values, so decoding comes first; it returns at once for a
      // slot that has no text left.
      cm_cdl_decode_data(deal, rec, slot, item);
      const std::string text = cm_cdl_encode_data(deal, rec, slot, item, pack_mode);
      std::fprintf(out.fp, "%s=%d=%s=\n", pnum.c_str(), item + 1, text.c_str());
    }
  }
}
