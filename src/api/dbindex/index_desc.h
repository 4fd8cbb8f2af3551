// The inside of a deal-database index handle: the descriptor with its set-up and open files, and
// the identifier table handle. The handle's public fields are in api/ocmodb.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/dbindex/index_errors.h"
#include "api/dbindex/performance_data.h"
#include "api/ocmodb.h"
#include "datapipe/datapipe.h"
#include "deal/record/deal.h"
#include "util/c_boundary.h"

// Kinds of an index descriptor.
enum : int32_t {
  CMODB_KIND_INDEX = 0,       // the tranche index
  CMODB_KIND_DATAHIST = 1,    // a data-history file
  CMODB_KIND_IDS = 2,         // extended identifiers (mode 4)
  CMODB_KIND_PERFDATA = 3,    // performance data
  CMODB_KIND_UMBSPOOL = 4,    // UMBS pool identifiers
};

// Which CUSIP table the set-up opens.
enum : int32_t { CMODB_CUSIP_CMOCUSIP = 0, CMODB_CUSIP_CMOMUSIP = 1, CMODB_CUSIP_NONE = 2 };

// One identifier table: its datapipe (NULL when the file could not be opened: searches in it
// find nothing) and the numbers of the fields the searches read (-1 when the file lacks one).
struct csptb {
  dpp dp = nullptr;
  int32_t f_key = -1; // CUSIP, else ALTID
  int32_t f_dealname = -1;
  int32_t f_trname = -1;
  int32_t f_bbgid = -1;
  int32_t f_bbgticker = -1;
  int32_t f_bbgdeal = -1;
  int32_t f_primary = -1;
  int32_t f_idtype = -1;
  // The ISIN table's country prefixes, read on first use.
  bool prefixes_read = false;
  std::vector<std::string> prefixes;

  csptb() = default;
  csptb(const csptb &) = delete;
  csptb &operator=(const csptb &) = delete;
  ~csptb() { dp_close_datapipe(&dp); }
};

// The descriptor's per-file table slots, in this order.
enum : int32_t {
  CMODB_FILE_CUSIP = 0, // CMOCUSIP.INF or CMOMUSIP.INF
  CMODB_FILE_ISIN,
  CMODB_FILE_BBGID,
  CMODB_FILE_MBSCUSIP,
  CMODB_FILE_MGPCUSIP,
  CMODB_FILE_DUSCUSIP,
  CMODB_FILE_BDCCUSIP,
  CMODB_FILE_CSI,
  CMODB_FILE_UMBSPOOL,
  CMODB_FILE_COUNT,
};

// One entry of the identifier-table configuration: its type and the table it searches, borrowed
// from the per-file slots (types 0 to 10) or owned (type 11, a caller's file).
struct cmodb_tbl_entry {
  int32_t type = 0;
  csptb *table = nullptr;
  std::unique_ptr<csptb> owned;
};

// Releases a private deal record made for the index's file resolution.
struct cmodb_deal_release {
  void operator()(cmo *deal) const;
};

struct cmodb_desc {
  int32_t kind = CMODB_KIND_INDEX;
  int32_t mode = 0;
  const char *fname = "cmodbinf.inf";
  std::string dir; // the index directory with its separator, or the file itself
  // The identifier-table configuration, in search order (n_tbls entries).
  int32_t n_tbls = 0;
  std::vector<int32_t> tbl_types;
  std::vector<cmodb_tbl_entry> tbls;
  std::array<std::unique_ptr<csptb>, CMODB_FILE_COUNT> files;
  int32_t trial = 0;
  int32_t n_fldnames = 0;
  const char *const *fldnames = nullptr;
  std::vector<int32_t> fldnos;
  dpp idx_dpp = nullptr; // the index or data-history file while it is searched record by record
  int32_t key_sym = -1;
  double key_val = 0.0;
  int32_t cusip_choice = CMODB_CUSIP_CMOCUSIP;
  const char *bi_cusip = nullptr;
  const char *bi_dealname = nullptr;
  const char *bi_trname = nullptr;
  std::unique_ptr<cmo, cmodb_deal_release> altcmop;
  std::unique_ptr<cmodb_pd> pd; // the performance data (kind 3)

  cmodb_desc() = default;
  cmodb_desc(const cmodb_desc &) = delete;
  cmodb_desc &operator=(const cmodb_desc &) = delete;
  ~cmodb_desc() { dp_close_datapipe(&idx_dpp); }
};

// The allocation context of the index: its failures go to the host's fatal error function.
orvexsysp cmodb_ctx();

// Replaces one of the handle's owned strings with a copy of the text.
void cmodb_set_text(char **slot, const std::string &text);

// Raises a misused handle (wrong tag or no descriptor) with the caller's message: the fatal
// stop without a deal.
void cmodb_check_handle(const OCMODB *db, const char *message);

// The usable path of a file name: through the private deal's file resolution when the index has
// one, else the name as built. Empty when the private deal finds no usable path.
std::string cmodb_resolve(cmodb_desc &desc, const std::string &name);

// The text of a field of the table's current record; "" for a missing field or an empty value.
std::string cmodb_field_text(dpp dp, int32_t fldno);
// The number of a field of the current record: 0 for a missing field or an empty value (then
// *present, when asked, is false).
int32_t cmodb_int_field(dpp dp, int32_t fldno, bool *present = nullptr);
// The same as a double, `missing` for a missing field or an empty value.
double cmodb_double_field(dpp dp, int32_t fldno, double missing = 0.0);
// A field's text into a fixed output of `room` bytes, cut there.
void cmodb_copy_field(dpp dp, int32_t fldno, char *out, size_t room);

// Runs the work of a public index function inside the edge of the C interface: an exception
// that escapes it (an allocation failure) goes to the host's fatal error function.
template <class Body> std::invoke_result_t<Body> cmodb_c_boundary(Body &&body) {
  return ocmo_c_boundary_or(std::forward<Body>(body), []() -> std::invoke_result_t<Body> {
    cmodbinf_errdie(ocmo_current_exception_text());
  });
}

// Opens an identifier table with the format text (NULL: the file's own format) and finds its
// field numbers; the handle has no datapipe when the file cannot be opened.
std::unique_ptr<csptb> csptb_init(const std::string &file, const char *const *format);

// The keyed search of one table (see altid_tables.cpp): 1 found, 0 not.
int32_t csptb_search(csptb *table, const char *id, int32_t type, bool exact, char *dealname_out,
                     char *trname_out);

// Opens the table of a type from the index directory into its per-file slot on first use, and
// stores it in configuration entry `slot` when that is not negative. NULL when the type has no
// file.
csptb *cmodb_load_inf_file(cmodb_desc &desc, int32_t slot, int32_t type);

// Fills the index view of a result record from the current line of the tranche index.
void cmodb_fill_index_record(const cmodb_desc &desc, OCMODBREC *rec);

// Releases the handle's search criteria.
void cmodb_release_criteria(OCMODB *db);

// A search selects a record whose criteria value exceeds this.
constexpr double CMODB_SELECTED = 1e-5;
// Characters of a search set-up message, the terminator not counted.
constexpr int32_t CMODB_MESSAGE_ROOM = 200;
// Writes a set-up message, cut at CMODB_MESSAGE_ROOM characters.
void cmodb_put_message(char *out, const char *text);
// Parses criteria against a symbol and a function list; NULL with the parser's message.
char *cmodb_parse_criteria(const char *text, const char *const *symbols,
                           const char *const *functions, char *errmsg_out);

// The performance-data search (see performance_search.cpp): the set-up, 0 when criteria are in
// force and 1 otherwise, and the next selected record, 1 or 0 at the end.
int32_t cmodb_pd_find_init(OCMODB *db, const char *criteria, char *errmsg_out);
int32_t cmodb_pd_find(OCMODB *db, OCMODBREC *rec);
