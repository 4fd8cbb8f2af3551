// The IDX index-rate file reader (see idx_file_reader.h).
#include "parser/reference/idx_file_reader.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "clock/index_setup.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/file_location.h"
#include "deal/input/input_files.h"
#include "deal/input/parser_state.h"
#include "deal/input/record_reader.h"
#include "deal/input/reference_cache.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/record/missed_init_indexes.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"
#include "parser/driver/file_start.h"
#include "parser/front/name_classes.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/reference/idx_file_name.h"
#include "parser/reference/index_history_marks.h"
#include "parser/reference/index_refs.h"
#include "parser/reference/internal_idx_info.h"
#include "util/calendar.h"
#include "util/file_signature.h"

// Turns a column-aligned text file of monthly index rates into value vectors on the deal's index
// sub-series. The entry function at the end finds the file's lines in the shared cache or loads
// them there, then parses them from memory. The header must be parsed first, because it fills the
// per-column index and offset arrays by which the sub-name and data rows are read. Notes, coverage
// checks and the clock update follow once the rows are in. Loading and parsing both work through
// the deal's own record buffer and cursor, so the parser state is parked around the whole read.
const char CMO_MSG_IDX_NOT_FOUND[] = "Can't find index rates reset file %s. %s";
const char CMO_MSG_IDX_NO_CTRLNO[] = "In IDX file %s line #2 must be a FileCtrlno record ";
const char CMO_MSG_IDX_LONG_LINE[] = "In IDX file %s line %d is longer than header line %d ";
const char CMO_MSG_IDX_UNKNOWN_COL[] = "Unrecognized index name in column %ld in %s file";
const char CMO_MSG_IDX_NOT_ADJACENT[] = "In IDX file %s columns for %s should be adjacent";
const char CMO_MSG_IDX_UNEXPECTED[] = "IDX file %s should not have %s column ";
const char CMO_MSG_IDX_LATE_START[] = "IDX file start date %ld is later than needed %ld";
const char CMO_MSG_IDX_ORDER[] = "IDX file dates out of order";
const char CMO_MSG_IDX_COL_MISSING[] =
    " For index %s, %s column in IDX file is missing. 1st column used";
const char CMO_MSG_IDX_SUBNAME[] = "For deal %.200s subname %s(\"%s\") not found in IDX file %s";
const char CMO_MSG_IDX_REQUIRED[] = "For deal %.200s index %s(\"%s\") required but not filled in "
                                    "IDX file: %s cmip->cmi_referenced_by_flag %d";
const char CMO_MSG_IDX_EMPTY_COL[] = "For IDX file %s: Empty column for %s(\"%s\"). ";
const char CMO_MSG_IDX_NEED_MONTH[] =
    "For IDX file %s: need %s(\"%s\") for %ld in deal %.200s. IDX data is 0.";
const char CMO_MSG_IDX_JUMP[] = "For IDX file %s: inconsistent last value %f vs previous value %f "
                                " of %s(\"%s\") for %ld. ";

namespace {

constexpr int32_t kSerious = CM_IDXH_SERIOUS;
constexpr int32_t kModerate = CM_IDXH_MODERATE;
constexpr int32_t kExtended = CM_IDXH_EXTENDED;
constexpr double kMissing = CM_IDXH_MISSING;
constexpr double kWrittenZero = CM_IDXH_WRITTEN_ZERO;
// A change of exactly this size between the last two months passes; only a larger one is reported.
constexpr double kJumpLimit = 5.0;
constexpr int32_t kInstructIndexFcn = 5; // the caller's index function among the deal's
constexpr int32_t kHeaderWordMax = 20;
constexpr int32_t kFieldMinWidth = 10;
constexpr int32_t kLastStandardIndex = 25;
constexpr uint8_t kRegisterUse = 2;      // the use kind this reader marks indexes with
constexpr int32_t kFirstGrowth = 10;     // months beyond today of a first value vector
constexpr int32_t kLaterGrowth = 50;
constexpr int32_t kLinesStartSize = 64;
constexpr uint8_t kSeasonedSchedMode = 5;
constexpr const char *kNoName = "NONAME";
// The sub-series names the engine itself asks for.
constexpr const char *orvex_index_subnames_list[] = {"0DELAY", "RDELAY", "IAC", "NONAME"};
constexpr const char *kInternalHint = " or by using \"DEFINE IDXFILE  USE_INTERNAL_IDX_INFO \" ";

// Drops the day: 20240315 / 100 is 202403, which gives 20240301. Dates in this form can be
// compared with addmo_yyyymmdd results.
int32_t month_of(int32_t date) { return date / 100 * 100 + 1; }
long as_long(int32_t v) { return static_cast<long>(v); }

// The reader state of the deal parked for the length of the read and put back on every way out.
struct parked_reader {
  cmop deal;
  pfile *slot;
  orvexfile *file = nullptr;
  explicit parked_reader(cmop d) : deal(d) {
    // Kept across the save and written back, so the read runs under the caller's message setting
    // whatever the save does to it.
    const int32_t hide = cm_thread_get_cmoerrp(d)->hide_errmsgs;
    slot = cm_save_pars_status(d, nullptr);
    cm_thread_get_cmoerrp(d)->hide_errmsgs = hide;
    d->rec_in_memory = 0;
  }
  ~parked_reader() {
    // The deal's pointer is cleared before the file is freed, so it is not left dangling. After a
    // cache hit no file was opened and the member is still null.
    if (deal->rec_file == file) deal->rec_file = nullptr;
    cmo_orvexfile_free(deal, &file);
    cm_restore_pars_status(deal, slot, 1);
  }
  // A copy would free the file and restore the parser state a second time.
  parked_reader(const parked_reader &) = delete;
  parked_reader &operator=(const parked_reader &) = delete;
};

// One sub-series of a used index during a read.
struct series {
  int32_t index;
  cmo_vindex_info *rec;
  cmihist *h;
  bool readable;
  // Stays true until a SUBNAME or SUBTYPE row names this sub-series; write_notes reports those
  // still pending.
  bool pending = true;
  // The first month index above 0 that holds a value; 0 means none was found. Month 0 is not
  // counted, since its blank is stored as 0.0 and cannot be told from a value.
  int32_t first_filled = 0;
};

} // namespace

bool cm_index_series_readable(const cmihist *h) {
  const uint8_t k = h->cmihist_referenced_by_flag;
  // A flag with none of these bits set is readable. Child use alone is not, but child use together
  // with deal use is.
  return (k & (CMI_USE_COUPON | CMI_USE_DEAL | CMI_USE_COLLAT)) ||
         !(k & (CMI_USE_CHILD | CMI_USE_CHILD_COLLAT | CMI_USE_CHILD_PREPAY));
}

namespace {

struct reader {
  reader(cmop d, int32_t m, std::string p) : deal(d), mode(m), path(std::move(p)) {}
  cmop deal;
  int32_t mode;
  std::string path;
  // Points into the environment's file cache; the reader does not own it.
  cmo_idxfile *file = nullptr;
  std::vector<int32_t> index;  // per header column: the index it feeds, -1 none
  std::vector<int32_t> offset; // per header column: its position in every row
  std::vector<series> all;
  std::vector<uint8_t> seen;   // registration: the indexes whose columns ended
  int32_t needed = 0;          // the month the history must start by
  int32_t first = 0, last = 0; // months of the first and last data row
  int32_t last_handled = 0;    // the last month the checks handled
  int32_t rows = -1;           // the last data row's month index
  // The last header word resolved and its index number.
  std::string cached_word;
  int32_t cached_index = -1;

  bool applies(int32_t grade) const { return cm_errchk_applies(deal, grade); }
  const char *p() const { return path.c_str(); }
};

// ---- Loading the file into the cache ----

char *stored_line(cmop owner, const char *text, int32_t maxlen) {
  // Room for maxlen characters and the terminator; longer text is cut.
  char *line = cmo_alloc_vector<char>(owner, maxlen + 2);
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(maxlen));
  std::memcpy(line, text, n);
  line[n] = '\0';
  return line;
}

bool comment_line(const char *text) { return text && text[0] == '!'; }

// The file-control line (the second of two comment lines), then the comments before the header.
void read_control_line(reader &r) {
  cmop deal = r.deal;
  // The first record is already in the buffer. Without a leading "!" it is the header and is left
  // there for store_lines. With only one comment line, the second read brings in the header and
  // the function returns with no control number.
  if (!comment_line(deal->rec_buf)) return;
  if (cm_rdrec_v3(deal, 0, 1, nullptr) != 0 || !comment_line(deal->rec_buf)) return;
  // Works on a copy without the "!", so the record buffer stays as read.
  std::string text(deal->rec_buf + 1);
  orvex_file_ctrlno ctrl{};
  r.file->ctrlno = parse_orvex_file_ctrlno_record(text.data(), &ctrl);
  // The sequence number is taken only when the control line was recognized.
  r.file->seqno = r.file->ctrlno ? ctrl.seqno : 0;
  if (r.file->ctrlno == 0) cm_graded_errdief(deal, kExtended, CMO_MSG_IDX_NO_CTRLNO, r.p());
  skip_comment_recs(deal);
}

void store_lines(reader &r, cmop owner) {
  cmop deal = r.deal;
  cmo_idxfile *f = r.file;
  // The header becomes names[0] and the following records come in order after it, so entry i is
  // taken as line first_lineno + i. point_at relies on this.
  f->first_lineno = deal->rec_no;
  deal->rec_cursor = deal->rec_buf;
  pars_exact(deal, "DATE");
  // Rows may run a little past the header. With a header of 50 characters the limit is 60: a row
  // of 60 or more is reported, and what is stored is cut at 60.
  f->maxlen = static_cast<int32_t>(std::strlen(deal->rec_buf)) + 10;
  char *line = stored_line(owner, deal->rec_buf, f->maxlen);
  cmo_append_vect(owner, f->names, f->n_names, line, kLinesStartSize);
  while (cm_rdrec_v3(deal, 0, 1, nullptr) == 0) {
    if (static_cast<int32_t>(std::strlen(deal->rec_buf)) >= f->maxlen)
      cm_graded_errdief(deal, kExtended, CMO_MSG_IDX_LONG_LINE, r.p(),
                        f->first_lineno + f->n_names, f->first_lineno);
    line = stored_line(owner, deal->rec_buf, f->maxlen);
    cmo_append_vect(owner, f->names, f->n_names, line, kLinesStartSize);
  }
}

// Takes the free slot offered by the cache look-up, or a new last one.
cmo_idxfile *new_entry(cmop deal, xenv *x, int32_t free_slot, int32_t &slot) {
  // Entry and lines are allocated from the cache owner, not from the reading deal, because later
  // deals parse them too. release_entry must free them with the same owner.
  cmop owner = cm_file_cache_owner(deal);
  if (free_slot < 0) {
    cmo_idxfile *none = nullptr;
    cmo_append_vect(owner, x->v_idx_files, x->n_idx_files, none, CM_IDX_FILES_START_SIZE);
    free_slot = x->n_idx_files - 1;
  }
  // The slot number goes back to cm_pars_idx_file through the reference, so its error handler can
  // drop an entry that was only partly filled.
  slot = free_slot;
  x->v_idx_files[slot] = cmo_alloc_record<cmo_idxfile>(owner);
  return x->v_idx_files[slot];
}

// False when the file cannot be opened and the deal accepts that (vindex0).
bool load(reader &r, parked_reader &parked, xenv *x, int32_t free_slot, int32_t &slot) {
  cmop deal = r.deal;
  // Handed to parked_reader at once, which closes it however the load ends.
  parked.file = cmo_orvexfile_fopen(deal, r.p(), "rb");
  if (!parked.file) {
    if (deal->use_vindex0) return false;
    const std::string missed = cm_missed_init_indexes_msg(deal);
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_IDX_NOT_FOUND, r.p(), missed.c_str());
    return false;
  }
  // Taken only after the file has opened, so a missing file leaves no entry in the cache.
  r.file = new_entry(deal, x, free_slot, slot);
  cmop owner = cm_file_cache_owner(deal);
  cmo_pars_file_start(deal, r.p(), parked.file, CMO_PARSE_INDEX_FILE, nullptr);
  // read_control_line expects the first record to be in the buffer.
  cm_rdrec_v3(deal, 0, 1, nullptr);
  read_control_line(r);
  store_lines(r, owner);
  r.file->fname = cmo_copy_text(owner, r.p());
  r.file->fn = cmo_copy_text(owner, cm_get_idx_fn(deal).c_str());
  return true;
}

// ---- Parsing the stored lines ----

// Puts stored line i under the cursor as the current record.
void point_at(reader &r, int32_t i) {
  cmop deal = r.deal;
  const char *line = r.file->names[i];
  const size_t cap = static_cast<size_t>(deal->rec_maxlen);
  const size_t n = std::min(std::strlen(line), cap > 0 ? cap - 1 : 0);
  // The line is copied, not pointed at, because field_value writes terminators into the buffer and
  // the cached line must stay intact for other deals. It is cut to leave room for the terminator.
  std::memcpy(deal->rec_buf, line, n);
  deal->rec_buf[n] = '\0';
  deal->rec_cursor = deal->rec_buf;
  deal->rec_no = r.file->first_lineno + i;
}

void collect_series(reader &r) {
  // The bound is inclusive: cmo_nindex_info is the last index number, not a count. Empty rows and
  // unused indexes are skipped.
  for (int32_t k = 0; k <= r.deal->cmo_nindex_info && r.deal->vindex_info; ++k) {
    cmo_vindex_info *rec = r.deal->vindex_info[k];
    if (!rec || !rec->use.cmi_used) continue;
    for (cmihist *h = rec->use.cmi_histp; h; h = h->cmihist_next)
      r.all.push_back(series{k, rec, h, cm_index_series_readable(h)});
  }
}

// A registration pass marks new indexes and sub-series used as it goes: the list follows.
void recollect_series(reader &r) {
  // Rebuilding also resets pending and first_filled. That does no harm, since a registration pass
  // ends before anything reads them.
  r.all.clear();
  collect_series(r);
}

// Every sub-series of the index starts on its first column. One that no SUBNAME or SUBTYPE row
// names stays there, which is the fallback the write_notes message describes.
void set_first_column(reader &r, int32_t k, int32_t c) {
  for (series &s : r.all)
    if (s.index == k) s.h->cmihist_idxfile_col = c;
}

// A header word's index number by the names the environment knows, then the alternative names;
// -1 when unresolved or an extended index the deal does not read.
int32_t resolve_word(reader &r, const char *word) {
  // Adjacent columns of one index repeat the same word, so the last success is reused. Failures
  // are not cached.
  if (r.cached_index >= 0 && r.cached_word == word) return r.cached_index;
  int32_t k = cm_env_index_number(cm_thread_get_cmoenvp(r.deal), word);
  for (int32_t i = 0; k < 0 && i < CMO_N_INDEX2; ++i)
    if (std::strcmp(index2_list[i], word) == 0) k = i;
  if (k < 0 || (k > kLastStandardIndex && !r.deal->cmo_accept_extended_index_list)) return -1;
  r.cached_word = word;
  r.cached_index = k;
  return k;
}

int32_t register_word(reader &r, int32_t c) {
  char subname[CMO_INDEX_SUBNAME_SIZE] = "";
  // Without force an unknown name returns -1 and puts the cursor back. The word must then be
  // skipped here, or the header loop would meet it again and never end.
  const int32_t k = cm_pars_index_force(r.deal, subname, 0, nullptr);
  if (k < 0) {
    cm_graded_errdief(r.deal, kSerious, CMO_MSG_IDX_UNKNOWN_COL, static_cast<long>(c + 1), r.p());
    skip_next_name_tkn(r.deal);
    return -1;
  }
  // Registers the plain sub-series, so the index counts as used even when no sub-name row follows.
  cm_set_index_used2(r.deal, k, kNoName, nullptr, kRegisterUse, nullptr);
  return k;
}

void register_checks(reader &r, int32_t k) {
  const cmo_vindex_info *rec = cm_get_cmip(r.deal, k);
  const char *name = cm_env_index_name(r.deal, k);
  // An index is marked seen only when a different one follows it. For columns A, A, B, A the
  // second A passes and the last one is reported.
  if (r.seen[static_cast<size_t>(k)])
    cm_graded_errdief(r.deal, kSerious, CMO_MSG_IDX_NOT_ADJACENT, r.p(), name);
  if (rec && !rec->cmi_hist_expected && k < kLastStandardIndex)
    cm_graded_errdief(r.deal, kSerious, CMO_MSG_IDX_UNEXPECTED, r.p(), name);
}

void parse_header(reader &r) {
  cmop deal = r.deal;
  point_at(r, 0);
  pars_exact(deal, "DATE");
  int32_t prev = -1;
  r.seen.assign(static_cast<size_t>(CMO_ABS_MAX_INDEX), 0);
  for (int32_t c = 0; pars_data_remains(deal); ++c) {
    // Measured from the start of the buffer before the word is read. Rows are copied into the same
    // buffer, so the offset holds for them as well.
    r.offset.push_back(static_cast<int32_t>(deal->rec_cursor - deal->rec_buf));
    // An unresolved or unused column still takes an entry, so that c stays the column number and
    // its offset still ends the column before it.
    r.index.push_back(-1);
    int32_t k = -1;
    if (r.mode == CMO_IDX_READ_REGISTER) {
      k = register_word(r, c);
    } else {
      char word[kHeaderWordMax + 1];
      cm_pars_word(deal, word, kHeaderWordMax, 1);
      k = resolve_word(r, word);
    }
    const cmo_vindex_info *rec = k >= 0 ? cm_get_cmip(deal, k) : nullptr;
    // Leaves prev alone, so a skipped column between two columns of one index does not break their
    // adjacency.
    if (!rec || !rec->use.cmi_used) continue;
    r.index.back() = k;
    if (k != prev) {
      if (r.mode == CMO_IDX_READ_REGISTER) {
        recollect_series(r);
        if (prev >= 0) r.seen[static_cast<size_t>(prev)] = 1;
      }
      // Must follow recollect_series, so that sub-series added by this column also get their
      // starting column.
      set_first_column(r, k, c);
    }
    if (r.mode == CMO_IDX_READ_REGISTER) register_checks(r, k);
    prev = k;
  }
  // A closing 0 lets field_value read offset[c + 1] for the last column and see that no column
  // follows.
  r.offset.push_back(0);
}

void parse_subnames(reader &r) {
  cmop deal = r.deal;
  const int32_t len = static_cast<int32_t>(std::strlen(deal->rec_buf));
  for (size_t c = 0; c < r.index.size(); ++c) {
    const int32_t k = r.index[c];
    if (k < 0) continue;
    // On a row shorter than the column's offset the cursor lands on the terminator, not on old
    // text beyond it.
    deal->rec_cursor = deal->rec_buf + std::min(r.offset[c], len);
    char word[OCMO_MAX_INDEXSUBNAME_CHARS + 1];
    pars_name_expand(deal, word, ' ', 1, OCMO_MAX_INDEXSUBNAME_CHARS,
                     "Incorrect SUBNAME in IDX file");
    // A sub-name starting with "*" registers nothing.
    if (r.mode == CMO_IDX_READ_REGISTER && word[0] != '*') {
      cm_set_index_used2(deal, k, word, nullptr, kRegisterUse, nullptr);
      recollect_series(r);
    }
    // Only pending sub-series are matched, so the first column with a given name wins and a repeat
    // further right changes nothing. The SUBTYPE row likewise reaches only those the SUBNAME row
    // left open.
    for (series &s : r.all)
      if (s.index == k && s.pending && std::strcmp(s.h->cmihist_name, word) == 0) {
        s.h->cmihist_idxfile_col = static_cast<int32_t>(c);
        s.pending = false;
      }
  }
}

// Room for month index s in the sub-series' values, zero-filled.
void make_room(reader &r, series &s, int32_t month) {
  cmihist *h = s.h;
  if (h->cmihist_nvals > month && h->cmihist_vvals) {
    h->cmihist_first_date = r.first;
    return;
  }
  // With a first row 53 months before today, the first vector has 63 entries. Month index 63 no
  // longer fits, so it grows by 50 to 113. A start date in the future can make the first size too
  // small, which the loop below corrects.
  int32_t n = h->cmihist_vvals ? h->cmihist_nvals + kLaterGrowth
                               : modiff_yyyymmdd(today_yyyymmdd(), r.first) + kFirstGrowth;
  while (n <= month) n += kLaterGrowth;
  double *grown = cmo_alloc_vector<double>(r.deal, n);
  std::memset(grown, 0, sizeof(double) * static_cast<size_t>(n));
  if (h->cmihist_vvals)
    std::memcpy(grown, h->cmihist_vvals, sizeof(double) * static_cast<size_t>(h->cmihist_nvals));
  // The old values are released only after they have been copied over.
  cmo_release(r.deal, h->cmihist_vvals);
  h->cmihist_vvals = grown;
  h->cmihist_nvals = n;
  h->cmihist_first_date = r.first;
}

// The value of column c in the current row: a number, 1e-20 for a written 0, or no value.
double field_value(reader &r, size_t c, int32_t month) {
  cmop deal = r.deal;
  char *buf = deal->rec_buf;
  const int32_t len = static_cast<int32_t>(std::strlen(buf));
  const int32_t start = r.offset[c];
  // The last column has no right neighbour, so its width is the longer of 10 characters and the
  // index name.
  const int32_t width = std::max<int32_t>(
      kFieldMinWidth, static_cast<int32_t>(std::strlen(cm_env_index_name(deal, r.index[c]))));
  const int32_t end = std::min(r.offset[c + 1] ? r.offset[c + 1] : start + width, len);
  // The 0.0 for the first month also means the backward scans for missing values do not count it
  // as missing.
  const double none = month == 0 ? 0.0 : kMissing;
  if (start >= end) return none;
  const char kept = buf[end];
  // Ends the text at the column's edge, so that a number cannot run on into the next field. The
  // character is put back afterwards, because it may be the next column's first.
  buf[end] = '\0';
  deal->rec_cursor = buf + start;
  pars_skip_blanks(deal);
  double v = none;
  if (*deal->rec_cursor && !pars_maybe_word(deal, "NA")) {
    v = pars_dbl(deal);
    // A real zero rate becomes 1e-20, so it stays distinct from the 0.0 that stands for no value.
    if (v == 0.0) v = kWrittenZero;
  }
  buf[end] = kept;
  return v;
}

void parse_data_row(reader &r, int32_t month) {
  cmop deal = r.deal;
  const int32_t date = month_of(pars_date_chk_errlevel(deal, 0));
  if (month == 0) {
    r.first = r.last = date;
    // A whole-file read, or a deal without update dates, needs nothing before the first row, so
    // the late-start check below cannot fire.
    if (r.mode == CMO_IDX_READ_WHOLE || r.needed == 0) r.needed = date;
    if (!deal->use_vindex0 && r.needed < date)
      cm_graded_errdief(deal, kSerious, CMO_MSG_IDX_LATE_START, as_long(date), as_long(r.needed));
  } else {
    // A repeated or skipped month is reported. Values are stored by row position, so month index m
    // stands for the first month plus m only when the rows run month after month.
    if (date != addmo_yyyymmdd(r.last, 1)) cm_graded_errdief(deal, kSerious, "%s", CMO_MSG_IDX_ORDER);
    r.last = date;
  }
  r.last_handled = date;
  for (size_t c = 0; c < r.index.size(); ++c) {
    if (r.index[c] < 0) continue;
    bool parsed = false;
    double v = 0.0;
    for (series &s : r.all) {
      if (s.index != r.index[c] || !s.readable) continue;
      make_room(r, s, month);
      if (s.h->cmihist_idxfile_col != static_cast<int32_t>(c)) continue;
      // Several sub-series may share a column, so its text is parsed once and the value reused.
      if (!parsed) v = field_value(r, c, month), parsed = true;
      s.h->cmihist_vvals[month] = v;
      if (v != kMissing && month > 0 && s.first_filled == 0) s.first_filled = month;
    }
  }
}

// The rows after the header; false when a registration pass stops at the first data row.
bool parse_rows(reader &r) {
  // -2 means a SUBNAME row may come, -1 that SUBTYPE must come, and 0 upward is the month index.
  // With both name rows the rows after the header get -2, -1, 0, 1; without them the first data
  // row is moved from -2 to 0.
  int32_t state = -2;
  for (int32_t i = 1; i < r.file->n_names; ++i, ++state) {
    point_at(r, i);
    if (state == -2 && pars_maybe_word(r.deal, "SUBNAME")) {
      parse_subnames(r);
      continue;
    }
    if (state == -2) state = 0;
    if (state == -1) {
      pars_exact(r.deal, "SUBTYPE");
      parse_subnames(r);
      continue;
    }
    if (r.mode == CMO_IDX_READ_REGISTER) return false;
    parse_data_row(r, state);
    r.rows = state;
  }
  // A registration file without data rows also gives false, so parse stops before the checks and
  // the clock.
  return r.mode != CMO_IDX_READ_REGISTER;
}

bool plain_subname(const char *name) {
  for (const char *s : orvex_index_subnames_list)
    if (std::strcmp(s, name) == 0) return true;
  // "LOOKBK" counts only with at least one character after it.
  return std::strncmp(name, "LOOKBK", 6) == 0 && name[6] != '\0';
}

void write_notes(reader &r) {
  cmop deal = r.deal;
  for (series &s : r.all) {
    // Picks sub-series whose index has a column in the file but whose own name was not found.
    if (!s.readable || s.h->cmihist_idxfile_col == CMO_NO_IDXFILE_COL || !s.pending) continue;
    const char *index_name = cm_env_index_name(deal, s.index);
    char note[200];
    std::snprintf(note, sizeof note, CMO_MSG_IDX_COL_MISSING, index_name, s.h->cmihist_name);
    // An index holds a single note, so when several of its sub-series lack a column the last one's
    // text remains.
    cmo_release(deal, s.rec->cmi_note);
    s.rec->cmi_note = cmo_copy_text(deal, note);
    // The engine's own names still get the note, but no message.
    if (!plain_subname(s.h->cmihist_name) && deal->open_mode != kSeasonedSchedMode)
      cm_graded_errdief(deal, kModerate, CMO_MSG_IDX_SUBNAME, deal->deal_name.c_str(), index_name,
                        s.h->cmihist_name, r.p());
  }
}

bool required_report_applies(const cmop deal, const cmo_vindex_info *rec) {
  // The whole flag value is compared, not single bits: 20 is 4 with 16 and 96 is 32 with 64. A mix
  // such as 36 is not in the list and does not count as child use here.
  const uint8_t f = rec->use.cmi_referenced_by_flag;
  const bool from_children = f == 4 || f == 16 || f == 20 || f == 32 || f == 64 || f == 96;
  return !rec->use.cmi_used_after_parse && !from_children && deal->open_mode != 0 &&
         deal->open_mode != kSeasonedSchedMode;
}

void report_required(reader &r, const series &s) {
  cmop deal = r.deal;
  if (!r.applies(kExtended) || s.h->cmihist_idxfile_col != CMO_NO_IDXFILE_COL ||
      !s.rec->cmi_hist_expected || !required_report_applies(deal, s.rec))
    return;
  const std::string where = r.path + (s.index > kLastStandardIndex ? kInternalHint : "");
  cm_graded_errdief(deal, kExtended, CMO_MSG_IDX_REQUIRED, deal->deal_name.c_str(),
                    cm_env_index_name(deal, s.index), s.h->cmihist_name, where.c_str(),
                    s.rec->use.cmi_referenced_by_flag);
}

void check_months(reader &r, const series &s, int32_t k) {
  cmop deal = r.deal;
  const double *v = s.h->cmihist_vvals;
  const int32_t n = s.h->cmihist_nvals;
  const char *index_name = cm_env_index_name(deal, s.index);
  // With data from 20200101 and a need from 20200401 the check starts at index 3. A need earlier
  // than the data gives a negative difference, raised to 0.
  const int32_t from = std::max(0, modiff_yyyymmdd(r.needed, r.first));
  for (int32_t m = k; m >= from; --m) {
    // In a whole-file read, blanks before the sub-series' first value are accepted as a late
    // start.
    if (r.mode == CMO_IDX_READ_WHOLE && m < s.first_filled) break;
    if (m >= n || v[m] != kMissing) continue;
    r.last_handled = addmo_yyyymmdd(r.first, m);
    cm_graded_errdief(deal, kSerious, CMO_MSG_IDX_NEED_MONTH, r.p(), index_name, s.h->cmihist_name,
                      as_long(r.last_handled), deal->deal_name.c_str());
  }
  // Requiring first_filled below k keeps k - 1 at or after the first value. A step from 3.00 to
  // 8.50 is reported; one from 3.00 to 8.00 is not.
  if (s.first_filled < k && k < n && std::fabs(v[k] - v[k - 1]) > kJumpLimit)
    cm_graded_errdief(deal, kSerious, CMO_MSG_IDX_JUMP, r.p(), v[k], v[k - 1], index_name,
                      s.h->cmihist_name, as_long(r.last_handled));
}

// The coverage of every readable sub-series; returns the months to cut from the last month.
int32_t check_coverage(reader &r) {
  cmop deal = r.deal;
  int32_t cut = 0;
  for (series &s : r.all) {
    if (!s.readable) continue;
    report_required(r, s);
    const double *v = s.h->cmihist_vvals;
    int32_t gap = 0;
    // Counts the blank months at the end. If the last row is index 59 and rows 58 and 59 are
    // blank, gap is 2 and k, the last filled month, is 57.
    for (int32_t m = r.rows; m > 0 && v && m < s.h->cmihist_nvals && v[m] == kMissing; --m) ++gap;
    const int32_t k = r.rows - gap;
    // Nothing is filled after month 0, which is also the case for a file with a single data row.
    // Such a column does not add to the cut.
    if (k < 1) {
      cm_graded_errdief(deal, kSerious, CMO_MSG_IDX_EMPTY_COL, r.p(),
                        cm_env_index_name(deal, s.index), s.h->cmihist_name);
      s.h->cmihist_last_date = r.last;
      continue;
    }
    // The largest gap wins, so the resulting end month is one that the non-empty sub-series all
    // reach.
    cut = std::max(cut, gap);
    s.h->cmihist_last_date = addmo_yyyymmdd(r.last, -gap);
    const uint8_t f = s.rec->use.cmi_referenced_by_flag;
    if (r.applies(kSerious) && f != 32 && f != 64 && f != 96 && !deal->use_vindex0)
      check_months(r, s, k);
  }
  return cut;
}

// The month the history must start by: the earlier of the latest and the base update months.
int32_t needed_month(cmop deal) {
  const int32_t a = deal->clock.latest_cdu_date, b = deal->clock.base_cdu_date;
  // With both dates set the earlier counts. With one set, max picks it over the unset one; with
  // neither the result is 0, and parse_data_row then uses the first row's month.
  const int32_t m = a > 0 && b > 0 ? std::min(a, b) : std::max(a, b);
  return m > 0 ? month_of(m) : 0;
}

void parse(reader &r) {
  cmop deal = r.deal;
  cmo_pars_file_start(deal, r.p(), nullptr, CMO_PARSE_INDEX_FILE, nullptr);
  r.needed = needed_month(deal);
  collect_series(r);
  // Clears columns left by an earlier pass, such as registration; the later checks take this
  // marker to mean that the file has no column for the index.
  for (series &s : r.all) s.h->cmihist_idxfile_col = CMO_NO_IDXFILE_COL;
  parse_header(r);
  // A registration pass ends here with the clock untouched, so a later call can still read the
  // values.
  if (!parse_rows(r)) return;
  write_notes(r);
  const int32_t cut = check_coverage(r);
  cmo_clock &c = deal->clock;
  c.idx_hist_start_date = r.first;
  // With a last row of 20241201 and a cut of 2, the history counts as filled to 20241001.
  c.idx_filled_to_date = cut > 0 ? addmo_yyyymmdd(r.last, -cut) : r.last;
  // State 2 makes later calls of cm_pars_idx_file return at once.
  c.idx_hist_state = 2;
  c.idx_hist_loaded = 1;
}

// The internal-history hand-over: true when the deal takes its history from its update files.
bool internal_history(cmop deal) {
  uint8_t &use = deal->define.use_internal_idx_info;
  if (use != 0 && use != 2 && deal->clock.has_cdu_files == 1) {
    const int32_t since = deal->define.internal_idx_since;
    // Settles the request on the deal itself: no start date, or a latest update date on or after
    // it, gives 2; an earlier update date gives 0 and the IDX file is read instead.
    use = since == 0 || deal->clock.latest_cdu_date >= since ? 2 : 0;
  }
  if (use == 0) return false;
  // A later call of an already completed history (3: from initial values) has nothing to do.
  if (use == 1 || use == 2) cm_process_internal_idx_info(deal);
  return true;
}

void release_entry(cmop deal, xenv *x, int32_t slot) {
  // A negative slot means that no cache entry was found or made before the error.
  if (slot < 0 || !x || slot >= x->n_idx_files) return;
  cmo_free_idxfile(cm_file_cache_owner(deal), &x->v_idx_files[slot]);
}

} // namespace

void cm_pars_idx_file(cmop deal, int32_t mode) {
  if (deal->instruct_fcns[kInstructIndexFcn] || deal->clock.idx_hist_state == 2) return;
  // Tried before the path is built, so a deal with internal history does not touch the IDX file.
  if (internal_history(deal)) return;
  reader r(deal, mode, cm_idx_file_path(deal));
  xenv *x = cm_file_cache_of(deal);
  // Declared outside the frame because both the body and its error handler use it.
  int32_t slot = -1;
  cm_with_error_frame(
      deal,
      [&] {
        // Must come before the look-up and load, which replace the deal's current record and file.
        parked_reader parked(deal);
        int32_t free_slot = -1;
        slot = cm_get_xenv_v_file_cache(deal, x, CM_FILE_CACHE_IDX, r.p(), &free_slot);
        // On a cache hit no file is opened, and parse works on the stored lines alone.
        if (slot >= 0) r.file = x->v_idx_files[slot];
        else if (!load(r, parked, x, free_slot, slot)) return;
        parse(r);
      },
      [&] { release_entry(deal, x, slot); });
}
