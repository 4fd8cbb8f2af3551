// Loan-data (CDL) files: a datapipe file beside a deal's update files that holds, for each pool
// or loan of the deal, named history series (information items), each a run of values from a
// first date on. This header holds the deal's `cdl` record, its slots and result records, and
// the operations that open, load, decode, hand out, write and close it.
//
// The record and the pool-number hash table that goes with it hang on the deal (`cdl`,
// `poolnum_hash_table`), both made through the deal's allocation context; `cm_cdl_close`
// releases them, at the latest when the deal is torn down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "datapipe/datapipe.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The item types of a CDL file: `cdl_infotype_namelist`[k] names the type
// `cdl_infotype_vallist`[k].
enum : int32_t { CDL_CHR = 1, CDL_INT = 2, CDL_DBL = 3, CDL_STR = 4 };
extern const char *const cdl_infotype_namelist[]; // "CHR", "INT", "DBL", "STR", NULL
extern const int32_t cdl_infotype_vallist[];      // 1, 2, 3, 4

// Most item names a file's "INFONAME_LIST" gives; later names are dropped.
constexpr int32_t CDL_MAX_ITEMS = 20;

// The decoded values of one slot, by item type: CHR the value text itself, INT and DBL history
// length numbers (missing DP_NA_INT, DP_NA_DBL), STR history length + 1 pointers into the
// slot's kept text (missing entries and the last NULL). monostate: not decoded.
using cdl_values = std::variant<std::monostate, std::unique_ptr<char[]>, std::unique_ptr<int32_t[]>,
                                std::unique_ptr<double[]>, std::unique_ptr<char *[]>>;

// One pool's series of one item: the value text as read (NULL when absent or decoded) and the
// decoded values.
struct cdl_slot {
  std::unique_ptr<char[]> text;
  cdl_values values;
};

// What a request hands the caller for one item of one pool; owned by the `cdl` record and
// rewritten by each request for a pool. Plain C layout: the caller reads it through a pointer.
struct cdl_result {
  const char *name;   // the item name (the record's own text)
  int32_t type;       // CDL_CHR ... CDL_STR
  int32_t first_date; // yyyymmdd of the first value
  int32_t nvalues;    // the history length, or 0 when the pool has no data for the item
  void *values;       // char *, int32_t *, double * or char ** by type; NULL without data
};

// The deal's open CDL file.
struct cdl {
  std::string errmsg;             // empty while the record is good, else why it cannot be used
  std::string filename;           // the path built for the file
  dp_closer datapipe{nullptr};    // the open file; NULL once all data is loaded
  int32_t nitems = 0;             // number of information items
  std::vector<std::string> item_names; // in file order
  std::vector<int32_t> item_types;     // CDL_CHR ... CDL_STR per item
  int32_t poolnum_fldno = -1;
  int32_t infoindx_fldno = -1;
  int32_t dataval_fldno = -1;
  int32_t first_date = 0;  // "FIRST_DATE"
  int32_t max_n_hist = 0;  // "MAX_N_HIST": the number of values of every series
  int32_t nslots = 0;      // nitems times the pools of the pool-number table
  bool slots_loaded = false;
  std::vector<cdl_slot> slots; // slot (pool index * nitems + item index)
  std::vector<std::unique_ptr<cdl_result>> results; // one per item, made on first request
  bool has_file_pool_list = false;
  std::vector<std::string> file_pool_list; // pool numbers in file order
};

// Pool number text to pool index 0, 1, 2 ... in order of first insertion.
struct cdl_poolnum_table {
  std::unordered_map<std::string, int32_t> index;
  // Adds the pool number when absent, under the next index.
  bool add(const std::string &pnum);
  int32_t find(const char *pnum) const; // -1 when absent
  int32_t size() const { return static_cast<int32_t>(index.size()); }
};

// Gives the deal a new, empty pool-number table in place of the one it has.
cdl_poolnum_table &cm_cdl_new_poolnum_table(cmop deal);

// The deal's record, opening the file when the deal has none (an existing record comes back
// unchanged, whatever the flag). With `use_file_pools` the pool-number table is rebuilt from
// the file's own pool numbers and all data is loaded; otherwise only the header is read. A file
// that cannot be used gives a record with its message, not an error.
cdl *cm_cdl_open(cmop deal, int32_t use_file_pools);

// The deal's record (opened without the file's pool list when needed). With an item name,
// *result is set to that item's result record for the pool; without one the result records of
// every item are refreshed. *result stays NULL when the record carries a message or the name is
// not an item name.
cdl *cm_cdl_getdata(cmop deal, pool *pip, const char *name, cdl_result **result);

// Releases the deal's record and pool-number table; a deal without a record is not touched.
void cm_cdl_close(cmop deal);

// Writes the record to the file at `path`: pack mode 0 plain values, 1 with repeat prefixes and
// differences, 2 and more also packs every DBL text. "can't open ouput CDL file" when the file
// cannot be made.
void cm_cdl_write_file(cmop deal, cdl *rec, const char *path, int32_t pack_mode);

// The pool-number table from the deal's pools (pools with a child-deal link skipped; with
// `include_cluster_members` the members of each cluster too).
void cm_create_poolnum_hash_table(cmop deal, int32_t include_cluster_members);

// Reads every record of the open file into the slots, then closes the file.
void cm_cdl_load_all_data(cmop deal, cdl *rec);

// Decodes a slot that still holds its text, by the item's type.
void cm_cdl_decode_data(cmop deal, cdl *rec, cdl_slot &slot, int32_t item);

// The value text of a decoded slot: DBL (and INT) series with repeat prefixes and differences
// from pack mode 1 on, DBL packed from mode 2 on; STR items joined again; CHR the text.
std::string cm_cdl_encode_data(cmop deal, const cdl *rec, const cdl_slot &slot, int32_t item,
                               int32_t pack_mode);

// Packs (direction 1) a plain DBL text into its "!" form, or unpacks (direction 0) a "!" text
// into the plain one, in `out`. A text the packing cannot carry is left plain; a packed text
// that cannot be read unpacks to the empty text (every value missing).
void cm_cdl_compress_dbldata(cmop deal, const char *text, std::string &out, int32_t direction);
