// The format reader: turns a format text (a separate file, the head of the data, or a caller's
// array of lines) into the handle's settings and its table of field formats.
//
// The text is read through a second datapipe, the format handle, whose records are the format's
// lines and whose fields are the attribute columns named by the header line, so a field line is
// split by the ordinary record reader. Keyword lines set the handle's options; field lines append
// field formats; the finished format is validated before the open goes on.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "datapipe/dp_internal.h"
#include "util/text.h"

// A keyword's place in this list is its code: classify() looks a word up here and do_keyword()
// switches on the index. The order must therefore match the KW_ enum below, entry for entry, so a
// new keyword needs the same place in both. For example "=FORMAT" stands at 16, which is
// KW_FORMAT.
const char *const fmt_keyword_list[] = {
    "=DATAPIPE_VERSION",        // 0
    "=N_DATA_FIELDS",           // 1
    "=MAX_RECORD_LENGTH",       // 2
    "=MIN_RECORD_LENGTH",       // 3
    "=END_WITH_NEWLINE",        // 4
    "=SOFT_FLDPOS",             // 5
    "=HNAME_DELIM",             // 6
    "=NUM_WITH_CHAR_IS_NA",     // 7
    "=CLASSIC_CALCEXPR_FLDVAL", // 8
    "=DB_TYPE",                 // 9
    "=DB_SERVER",               // 10
    "=DB_USER",                 // 11
    "=DB_PASSW",                // 12
    "=DB_DATA",                 // 13
    "=DB_TABLE",                // 14
    "=DB_SELECT",               // 15
    "=FORMAT",                  // 16
    "=SORT_FIELD",              // 17
    "=SKIPIF",                  // 18
    "=SKIPLABEL",               // 19
    "=MAX_INSTNO",              // 20
    "=VAR_RECLEN_FIELD",        // 21
    "=SUBSETNO_FIELD",          // 22
    "=ENCRYKEY",                // 23
    "=ENV",                     // 24
    "=LOAD_LOOKUP_FILE",        // 25
    "=INDEX_FIELD",             // 26
    "=FMT_ENCRYKEY",            // 27
    "=END",                     // 28
    nullptr,
};

// The index found here is stored in a field's cl_accum and compared with the DP_ACC_ constants,
// and update_widths() turns it back into text through the same list. Reordering the entries would
// change the meaning of both.
const char *const datapipe_cluster_accum_list[] = {
    "MIX", "SUM", "WAVG", "DDWAVG", "STRCAT", "MAX", "MIN", "SAME", nullptr,
};

// Indexed by cl_by in the same way, so the order has to agree with the DP_CLBY_ constants.
const char *const datapipe_cluster_by_list[] = {
    "NONE", "BUCKET", "SPREAD", "GRID", nullptr,
};

namespace {

// Codes of the keyword lines, equal to the positions in fmt_keyword_list.
enum : int32_t {
  KW_VERSION = 0, KW_N_DATA_FIELDS, KW_MAX_RECLEN, KW_MIN_RECLEN, KW_END_WITH_NEWLINE,
  KW_SOFT_FLDPOS, KW_HNAME_DELIM, KW_CHAR_IS_NA, KW_CLASSIC, KW_DB_TYPE, KW_DB_SERVER,
  KW_DB_USER, KW_DB_PASSW, KW_DB_DATA, KW_DB_TABLE, KW_DB_SELECT, KW_FORMAT, KW_SORT_FIELD,
  KW_SKIPIF, KW_SKIPLABEL, KW_MAX_INSTNO, KW_VAR_RECLEN_FIELD, KW_SUBSETNO_FIELD, KW_ENCRYKEY,
  KW_ENV, KW_LOAD_LOOKUP, KW_INDEX_FIELD, KW_FMT_ENCRYKEY, KW_END,
  // Stands for a line that is no keyword. It lies outside the range of list positions, so it
  // cannot be mistaken for one.
  KW_FIELD_LINE = 99,
};

constexpr int32_t kLineBuf = 2000;    // the format line buffer
// 1998 characters, a newline and the closing NUL fill the 2000 bytes of kLineBuf exactly. A text
// of 1999 characters without a newline therefore shows that the line did not fit.
constexpr int32_t kMaxLineText = 1998; // the longest format line before its newline
// The room made for fields when =N_DATA_FIELDS is absent or 0; a format with more fields than this
// has to announce its number.
constexpr int32_t kDefaultFields = 500;
// The longest record a format may give: the record buffers hold it with their extra bytes in an
// int32 size.
constexpr int64_t kLongestRecord = INT32_MAX - 64;
constexpr const char *kBadRecordLength = "ERROR: bad record length - %lld";
constexpr const char *kBadFieldPlace = "ERROR: bad position or length of field %s";
constexpr const char *kBadFieldCount = "ERROR: bad =N_DATA_FIELDS value - %d";
constexpr const char *kMinOverMax = "ERROR: min record length (%d) exceeds max record length (%d)";

// State of one pass over a format text.
struct fmt_reader {
  dpp dp;
  dpp fmtdpp;
  char ***lines;      // the caller's lines, or NULL
  const char *fname;  // the file name in messages
  // Cleared by the first line that is not a "!" comment; comments after that are skipped without
  // being kept.
  int32_t in_head;    // leading comments are still kept
  int32_t started;    // the field list has begun
  // Taken from dp->nflds when =FORMAT is met, because from then on nflds counts the fields really
  // appended.
  int32_t capacity;   // most fields the list may hold
  // Begins as the caller's at_head and may be changed by the database keywords, which receive its
  // address. After the parse it decides whether the reading position is handed on to the data.
  int32_t fmt_at_head;
  // While this is set, lines are dropped until the =SKIPLABEL line with the same label. The text
  // belongs to the handle and is freed when the label is met or when the parse ends, by error or
  // not.
  char *label;        // pending skip label
};

// Copies the next line of the caller's array (at most size-2 characters) and appends a newline;
// NULL at the end. A longer line is cut and has no newline, which the reader reports.
char *dp_buffv_gets(dpp dp, char ***cursor, char *buffer, int32_t size) {
  if (!*cursor || !**cursor) return nullptr;
  const char *line = **cursor;
  // The advance is made in the caller's own pointer, so the place in the array is kept between
  // calls, and a second pass over the same cursor would start where this one stopped.
  ++*cursor;
  const auto n = static_cast<int32_t>(std::strlen(line));
  // With a size of 2000, a line of 1998 characters still fits with its newline and NUL. One of
  // 1999 is copied without a newline, which is the sign of an overlong line that pars_loop() looks
  // for.
  if (n > size - 2) {
    std::memcpy(buffer, line, static_cast<size_t>(size - 1));
    buffer[size - 1] = '\0';
    return buffer;
  }
  std::memcpy(buffer, line, static_cast<size_t>(n));
  buffer[n] = '\n';
  buffer[n + 1] = '\0';
  return buffer;
}

// Takes the next piece of format text into `out` (room for `room` bytes); false at the end.
bool next_piece(fmt_reader &r, char *out, int32_t room) {
  // The source is chosen anew on each call: an open stream first, then the caller's lines, and
  // otherwise the record reader of the format handle, which serves a format without a stream, such
  // as one held in memory.
  dpp f = r.fmtdpp;
  // One character and the NUL need two bytes. With less room the joining of lines in
  // dp_rdrec_fmtfile() stops as if the text had ended.
  if (room < 2) return false;
  if (f->fp) return dp_fgets_data(f, out, room) != nullptr;
  if (r.lines) return dp_buffv_gets(f, r.lines, out, room) != nullptr;
  if (dp_read_one_record(f) != 0) return false;
  std::snprintf(out, static_cast<size_t>(room), "%s", f->recbuf);
  return true;
}

// Removes trailing blanks (a newline with them) and returns the length left.
int32_t trim_right(char *text) {
  auto n = static_cast<int32_t>(std::strlen(text));
  while (n > 0 && orvex_is_blank(text[n - 1])) text[--n] = '\0';
  return n;
}

} // namespace

// Reads one format line into `buf` (kLineBuf bytes), joining lines that end in a backslash.
// Returns 1 when a line was read, 0 at the end of the text.
int32_t dp_rdrec_fmtfile(fmt_reader &r, char *buf) {
  // Length of the text joined so far, and so the offset at which the next piece is written. It is
  // above 0 only after a line that ended in a backslash.
  int32_t used = 0;
  buf[0] = '\0';
  while (true) {
    // When the text ends right after a continued line, the part already joined still counts as a
    // line; the end is reported only when nothing is held.
    if (!next_piece(r, buf + used, kLineBuf - used)) return used > 0 ? 1 : 0;
    // Measured from the start of the buffer, not of the new piece, so the length limit applies to
    // the whole joined line.
    const auto len = static_cast<int32_t>(std::strlen(buf));
    // Without a newline this is either the last line of the text or one too long for the buffer.
    // It is returned untrimmed so that pars_loop() can tell the two apart by length.
    if (len == 0 || buf[len - 1] != '\n') return 1;
    const int32_t left = trim_right(buf);
    if (left == 0 || buf[left - 1] != '\\') {
      // The trimmed text gets its newline back, since its absence would mark the line as cut.
      // There is room for it, because the old newline stood at this place or further right.
      buf[left] = '\n';
      buf[left + 1] = '\0';
      return 1;
    }
    // The backslash goes, and then the blanks before it. "AA \" followed by "BB" thus gives
    // "AABB", while " BB" on the next line gives "AA BB": a separating blank has to lead the
    // following line.
    buf[left - 1] = '\0';
    used = trim_right(buf);
  }
}

// Callers take a negative result to mean that the text is not in the list.
int32_t dp_list_index(const char *const *list, const char *text) { return cmpclist(text, list); }

// The returned index is the new attribute's code. It picks the column in the format handle and,
// less DP_ATTR_CORE_COUNT, the slot in a field's comments array, so the names must stay in the
// order they were added.
int32_t dp_add_one_comment_datafmt(dpp dp, dpp fmtdpp, const char *name) {
  if (dp->n_attr_names >= DP_MAX_ATTRS)
    dp_errdie_fmt(dp, "ERROR: too many #comment fmtnames - %d", DP_MAX_COMMENT_ATTRS);
  dp->attr_names[dp->n_attr_names] = dp_strdup(dp, name);
  return dp->n_attr_names++;
}

namespace {

// The attribute columns that are read as numbers; all others are texts.
int32_t attr_reptype(int32_t code) {
  switch (code) {
  case DP_ATTR_SPOS: case DP_ATTR_LENGTH: case DP_ATTR_DECIMALS: case DP_ATTR_VECTOR:
  case DP_ATTR_CL_BUCKET:
    return DP_REP_INT;
  case DP_ATTR_CL_SPREAD: case DP_ATTR_CL_GRID_LO: case DP_ATTR_CL_GRID_HI:
  case DP_ATTR_CL_GRID_STEP:
    return DP_REP_FLOAT;
  default: return DP_REP_CHAR;
  }
}

// Turns the header line into the format handle's columns and allocates the field-format array.
void dp_pars_format_record(dpp dp, dpp fmtdpp, const char *header) {
  // A second header would find the columns and values of the first one here, so both are released
  // before the new ones are built.
  dp_free_datavals(fmtdpp, &fmtdpp->vals);
  dp_free_datafmts(fmtdpp, &fmtdpp->fmts);
  fmtdpp->fmts = static_cast<datafldfmt *>(
      dp_malloc(fmtdpp, DP_MAX_ATTRS * static_cast<int32_t>(sizeof(datafldfmt))));
  // One column is kept for each possible attribute code, whether the header names it or not, so
  // the code itself serves as the index.
  fmtdpp->fmts_cap = DP_MAX_ATTRS;
  fmtdpp->nflds = DP_MAX_ATTRS;
  char name[kLineBuf + 1];
  for (int32_t i = 0; header[i];) {
    if (header[i] == ' ') {
      ++i;
      continue;
    }
    const int32_t start = i;
    while (header[i] && header[i] != ' ') ++i;
    const int32_t width = i - start;
    // The format handle's records must reach the end of the last column, or its text would lie
    // outside the record.
    if (i > fmtdpp->max_reclen) fmtdpp->max_reclen = i;
    std::memcpy(name, header + start, static_cast<size_t>(width));
    // Trailing underscores widen a column without being part of its name. In the header "SNAME___
    // REPTYPE" the first column is SNAME with start 0 and length 8, the second REPTYPE with start
    // 9 and length 7. A word made of underscores alone keeps them all.
    int32_t n = width;
    while (n > 0 && name[n - 1] == '_') --n;
    if (n == 0) n = width;
    name[n] = '\0';
    int32_t code = -1;
    for (int32_t k = 0; k < dp->n_attr_names; ++k)
      if (std::strcmp(dp->attr_names[k], name) == 0) code = k;
    // An unknown column is ignored unless its name begins with "#", in which case it becomes a
    // comment attribute of the handle.
    if (code < 0) {
      if (name[0] != '#') continue;
      code = dp_add_one_comment_datafmt(dp, fmtdpp, name);
    }
    datafldfmt &col = fmtdpp->fmts[code];
    // A name already set means that an earlier word of this header claimed the same attribute.
    if (col.name) dp_errdie_fmt(dp, "ERROR: duplicated fmt name - %s", name);
    col.name = dp_strdup(fmtdpp, name);
    col.start = start;
    col.length = width;
  }
  int32_t required[3] = {DP_ATTR_SNAME, DP_ATTR_REPTYPE, -1};
  int32_t more[2] = {-1, -1};
  // The delimiter is tested first because =HNAME_DELIM switches soft_fldpos on as well; the other
  // way round such a format would be asked for both position marks. These settings are read here,
  // so their keywords have to precede =FORMAT to affect the check.
  if (dp->hname_delim) {
    more[0] = DP_ATTR_HNAME;
  } else if (dp->soft_fldpos) {
    more[0] = DP_ATTR_SPOSMARK;
    more[1] = DP_ATTR_EPOSMARK;
  } else {
    more[0] = DP_ATTR_LENGTH;
  }
  for (int32_t code : {required[0], required[1], more[0], more[1]}) {
    if (code >= 0 && !fmtdpp->fmts[code].name)
      dp_errdie_fmt(dp, "ERROR: fmt info missing - %s", dp->attr_names[code]);
  }
  // Types are given to absent columns too, so that attr_int() and attr_dbl() can be asked about a
  // code the header did not name.
  for (int32_t code = 0; code < DP_MAX_ATTRS; ++code) fmtdpp->fmts[code].reptype = attr_reptype(code);
  dp_init_datavals(fmtdpp);
  // Text columns are texts whatever their width, a one-character column included.
  for (int32_t code = 0; code < DP_MAX_ATTRS; ++code)
    if (fmtdpp->vals[code].kind == DPV_CHAR) fmtdpp->vals[code].kind = DPV_STRING;
  if (dp->nflds == 0) dp->nflds = kDefaultFields;
  // The field list is one block whose size is an int32.
  if (dp->nflds < 0 || dp->nflds > INT32_MAX / static_cast<int32_t>(sizeof(datafldfmt)))
    dp_errdie_fmt(dp, kBadFieldCount, dp->nflds);
  dp_free_datafmts(dp, &dp->fmts);
  dp->fmts = static_cast<datafldfmt *>(
      dp_malloc(dp, dp->nflds * static_cast<int32_t>(sizeof(datafldfmt))));
  // At this point nflds still means the room in the array; kw_format() moves it to the reader's
  // capacity and sets the count back to 0.
  dp->fmts_cap = dp->nflds;
}

// ---- Values of the field line just read ----

const char *attr_text(dpp fmtdpp, int32_t code) {
  const dataval &v = fmtdpp->vals[code];
  // NULL stands for a blank attribute. The text belongs to the format handle and lasts until its
  // values are cleared for the next line, so whatever a field format keeps is copied.
  return v.kind == DPV_STRING ? v.v.s : nullptr;
}

// Meant for codes that attr_reptype() lists as DP_REP_INT, as the union member is read without
// looking at the kind. A blank column shows up as DP_NA_INT, which the callers replace by a
// default.
int32_t attr_int(dpp fmtdpp, int32_t code) { return fmtdpp->vals[code].v.i; }
double attr_dbl(dpp fmtdpp, int32_t code) { return fmtdpp->vals[code].v.d; }

char *dup_upcased(dpp dp, const char *text) {
  char *copy = dp_strdup(dp, text);
  // A blank attribute comes in as NULL, so the copy is tested before it is changed.
  if (copy) upcasestr(copy);
  return copy;
}

// The widths of the format writer's columns: at least the attribute name, at least the text.
void widen(dpp dp, int32_t code, size_t text_len) {
  const auto name_len = static_cast<int32_t>(std::strlen(dp->attr_names[code]));
  int32_t &w = dp->attr_widths[code];
  // Widths grow and do not shrink: under a six-letter attribute name a text of 3 characters gives
  // 6, one of 9 gives 9. A width still at 0 after the last field means that no field had anything
  // to show in that column.
  if (w < name_len) w = name_len;
  if (w < static_cast<int32_t>(text_len)) w = static_cast<int32_t>(text_len);
}

void widen_int(dpp dp, int32_t code, int32_t value) {
  // Room for the longest int32, "-2147483648", which takes 11 characters and the NUL.
  char buf[16];
  widen(dp, code, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%d", value)));
}

void widen_dbl(dpp dp, int32_t code, double value) {
  // Zero and NA are what blank columns leave behind, so they do not make a column appear.
  if (value == 0 || value == DP_NA_DBL) return;
  char buf[64];
  widen(dp, code, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%g", value)));
}

void widen_text(dpp dp, int32_t code, const char *text) {
  if (text) widen(dp, code, std::strlen(text));
}

void update_widths(dpp dp, const datafldfmt &f) {
  widen_text(dp, DP_ATTR_SNAME, f.name);
  widen_text(dp, DP_ATTR_LNAME, f.lname);
  widen_text(dp, DP_ATTR_REPTYPE, datapipe_reptype_list[f.reptype]);
  // Start is kept from 0 but written from 1, so the width is taken from start + 1: a field
  // starting at 9 needs two digits.
  widen_int(dp, DP_ATTR_SPOS, f.start + 1);
  widen_int(dp, DP_ATTR_LENGTH, f.length);
  // Here and below, a value equal to its default is passed over, so an attribute that no field
  // uses keeps width 0.
  if (f.decimals != 0) widen_int(dp, DP_ATTR_DECIMALS, f.decimals);
  widen_text(dp, DP_ATTR_SPOSMARK, f.sposmark);
  widen_text(dp, DP_ATTR_EPOSMARK, f.eposmark);
  widen_text(dp, DP_ATTR_CALCEXPR, f.calcexpr);
  if (f.cl_accum != DP_ACC_MIX) widen_text(dp, DP_ATTR_CL_ACCUM, datapipe_cluster_accum_list[f.cl_accum]);
  if (f.cl_by != DP_CLBY_NONE) widen_text(dp, DP_ATTR_CL_BY, datapipe_cluster_by_list[f.cl_by]);
  if (f.cl_bucket != 1) widen_int(dp, DP_ATTR_CL_BUCKET, f.cl_bucket);
  widen_dbl(dp, DP_ATTR_CL_SPREAD, f.cl_spread);
  widen_dbl(dp, DP_ATTR_CL_GRID_LO, f.cl_grid_lo);
  widen_dbl(dp, DP_ATTR_CL_GRID_HI, f.cl_grid_hi);
  widen_dbl(dp, DP_ATTR_CL_GRID_STEP, f.cl_grid_step);
  widen_text(dp, DP_ATTR_CL_WTBY, f.cl_wtby);
  widen_text(dp, DP_ATTR_CL_NAVAL, f.cl_naval);
  widen_text(dp, DP_ATTR_SUBSETNO, f.subsetno);
  widen_text(dp, DP_ATTR_DBFLDNAME, f.dbfldname);
  widen_text(dp, DP_ATTR_HNAME, f.hname);
  widen_text(dp, DP_ATTR_QAEXPR, f.qaexpr);
  for (int32_t c = DP_ATTR_CORE_COUNT; c < dp->n_attr_names; ++c)
    widen_text(dp, c, f.comments[c - DP_ATTR_CORE_COUNT]);
}

// The code of a list attribute; blank gives the default, an unknown text is an error.
int32_t list_code(dpp dp, dpp fmtdpp, int32_t attr, const char *const *list, int32_t dflt) {
  const char *text = attr_text(fmtdpp, attr);
  // A blank column and one missing from the header look the same here, and both give the default.
  if (!text) return dflt;
  const int32_t code = dp_list_index(list, text);
  if (code < 0) dp_errdie_fmt(dp, "ERROR: bad %s field - %s", dp->attr_names[attr], text);
  return code;
}

// The expression returned belongs to the caller, which stores it in the field format. Letter case
// in the format text does not matter, since an upcased copy is parsed.
dp_expr_t parse_attr_expr(dpp dp, dpp fmtdpp, int32_t attr) {
  const char *text = attr_text(fmtdpp, attr);
  if (!text) return nullptr;
  char *up = dup_upcased(dp, text);
  char msg[300];
  dp_expr_t e = dp_pars_expr(dp, up, msg, sizeof msg);
  if (!e) {
    // The message is composed in the handle's own buffer first, because it quotes the copy that
    // must be freed before the error exit leaves this function.
    std::snprintf(dp->msgbuf, sizeof dp->msgbuf, "ERROR: bad expr (%s) - %s", up, msg);
    dp_strfree(dp, &up);
    dp_errdie(dp, dp->msgbuf);
  }
  dp_strfree(dp, &up);
  return e;
}

void check_mark(dpp dp, const char *mark, const char *fldname) {
  // A missing mark passes, and so does a lone ":", whose next character is the NUL.
  if (mark && mark[0] == ':' && mark[1] == ' ')
    dp_errdie_fmt(dp, "ERROR: bad delimiter for (%s) (space after ':')", fldname);
}

} // namespace

// Appends one field format from the format handle's current values.
void dp_fmtdpp_to_dpp_1(dpp dp, dpp fmtdpp, int32_t capacity) {
  // Tested before the append, because the array has exactly this many entries and does not grow.
  if (dp->nflds >= capacity) dp_errdie_fmt(dp, "ERROR: max_datafield exceeded - %d", capacity);
  // The first field starts the column widths afresh, clearing what an earlier format left in them.
  if (dp->nflds == 0)
    for (int32_t &w : dp->attr_widths) w = 0;
  // From here on nflds includes the new field, while fldno stays its own index.
  const int32_t fldno = dp->nflds++;
  datafldfmt &f = dp->fmts[fldno];
  const char *sname = attr_text(fmtdpp, DP_ATTR_SNAME);
  if (!sname) dp_errdie(dp, "ERROR: bad format - blank fldname");
  f.name = dup_upcased(dp, sname);
  f.lname = dp_strdup(dp, attr_text(fmtdpp, DP_ATTR_LNAME));
  f.subsetno = dp_strdup(dp, attr_text(fmtdpp, DP_ATTR_SUBSETNO));
  for (int32_t c = DP_ATTR_CORE_COUNT; c < dp->n_attr_names; ++c)
    f.comments[c - DP_ATTR_CORE_COUNT] = dp_strdup(dp, attr_text(fmtdpp, c));
  if (const char *h = attr_text(fmtdpp, DP_ATTR_HNAME)) {
    // Compressing may shorten the text, so the kept name is a second copy of just the right size.
    // The working copy is then freed with the size it was allocated with, taken from the original
    // text, as dp_free() has to be told the size.
    char *tmp = dup_upcased(dp, h);
    str_compress(tmp);
    f.hname = dp_strdup(dp, tmp);
    dp_free(dp, tmp, static_cast<int32_t>(std::strlen(h) + 1));
  }
  f.dbfldname = dup_upcased(dp, attr_text(fmtdpp, DP_ATTR_DBFLDNAME));
  f.sposmark = dup_upcased(dp, attr_text(fmtdpp, DP_ATTR_SPOSMARK));
  f.eposmark = dup_upcased(dp, attr_text(fmtdpp, DP_ATTR_EPOSMARK));
  f.cl_wtby = dup_upcased(dp, attr_text(fmtdpp, DP_ATTR_CL_WTBY));
  f.cl_naval = dup_upcased(dp, attr_text(fmtdpp, DP_ATTR_CL_NAVAL));
  check_mark(dp, f.sposmark, f.name);
  check_mark(dp, f.eposmark, f.name);
  f.reptype = list_code(dp, fmtdpp, DP_ATTR_REPTYPE, datapipe_reptype_list, DP_REP_CHAR);
  f.cl_accum = list_code(dp, fmtdpp, DP_ATTR_CL_ACCUM, datapipe_cluster_accum_list, DP_ACC_MIX);
  f.cl_by = list_code(dp, fmtdpp, DP_ATTR_CL_BY, datapipe_cluster_by_list, DP_CLBY_NONE);
  // One BIN field is enough to mark the records of the whole handle as binary.
  if (f.reptype == DP_REP_BIN) dp->binary_records = 1;
  const int32_t spos = attr_int(fmtdpp, DP_ATTR_SPOS);
  const int32_t length = attr_int(fmtdpp, DP_ATTR_LENGTH);
  const int32_t decimals = attr_int(fmtdpp, DP_ATTR_DECIMALS);
  const int32_t bucket = attr_int(fmtdpp, DP_ATTR_CL_BUCKET);
  // NA is replaced by plain defaults here and below, so later arithmetic on start and length does
  // not meet the NA code.
  f.length = length == DP_NA_INT ? 0 : length;
  f.decimals = decimals == DP_NA_INT ? 0 : decimals;
  f.cl_bucket = bucket == DP_NA_INT ? 1 : bucket;
  const double spread = attr_dbl(fmtdpp, DP_ATTR_CL_SPREAD);
  const double lo = attr_dbl(fmtdpp, DP_ATTR_CL_GRID_LO);
  const double step = attr_dbl(fmtdpp, DP_ATTR_CL_GRID_STEP);
  f.cl_spread = spread == DP_NA_DBL ? 0 : spread;
  f.cl_grid_lo = lo == DP_NA_DBL ? 0 : lo;
  f.cl_grid_step = step == DP_NA_DBL ? 0 : step;
  // Unlike the lower limit and the step, a blank upper limit stays DP_NA_DBL and so remains
  // distinct from a limit of 0.
  f.cl_grid_hi = attr_dbl(fmtdpp, DP_ATTR_CL_GRID_HI);
  // No text gives 0 and "NA" gives the NA number; anything else goes through atof(), which yields
  // 0 for a text that is not a number.
  f.cl_naval_num = !f.cl_naval ? 0 : std::strcmp(f.cl_naval, "NA") == 0 ? DP_NA_DBL
                                                                       : std::atof(f.cl_naval);
  // The weight field may be defined further down, so its number is looked up in
  // dp_validate_datafmt(), once the list is complete.
  f.cl_wtby_fldno = -1;
  f.calcexpr = parse_attr_expr(dp, fmtdpp, DP_ATTR_CALCEXPR);
  f.qaexpr = parse_attr_expr(dp, fmtdpp, DP_ATTR_QAEXPR);
  // Fields found by marks need no length in the format, but they still take up room in the record
  // layout, so one without a length is given 16 bytes.
  if (dp->soft_fldpos && f.length < 1) f.length = 16;
  // Positions in the format count from 1: 11 gives start 10. Without a usable position the field
  // follows the one before it, so after a field with start 10 and length 5 it starts at 15.
  if (spos != DP_NA_INT && spos >= 1) {
    f.start = spos - 1;
  } else {
    f.start = fldno == 0 ? 0 : dp->fmts[fldno - 1].start + dp->fmts[fldno - 1].length;
  }
  // Added up in 64 bits, as two large int32 values would overflow before the limit check below.
  // Line records take one extra byte and so does any handle not opened for writing: start 10 and
  // length 5 in a line file being read reach 17.
  int64_t end = static_cast<int64_t>(f.start) + f.length;
  if (dp->line_records) ++end;
  if (!dp->write_flag) ++end;
  // A field before the record's start would be copied from outside the record buffer, and one
  // beyond the longest record would carry its overflowing end into the next field.
  if (f.start < 0 || f.length < 0 || end > kLongestRecord)
    dp_errdie_fmt(dp, kBadFieldPlace, f.name);
  update_widths(dp, f);
  // The record length is raised to hold this field and is not lowered, so a larger
  // =MAX_RECORD_LENGTH given earlier stands.
  if (end > dp->max_reclen) dp->max_reclen = static_cast<int32_t>(end);
  // Names were upcased above, so two that differ in letter case alone count as equal. With a
  // header-name delimiter the later field is marked as a duplicate; in other formats a repeated
  // name is an error.
  for (int32_t i = 0; i < fldno; ++i) {
    if (std::strcmp(dp->fmts[i].name, f.name) != 0) continue;
    if (!dp->hname_delim) dp_errdie_fmt(dp, "ERROR: fldname duplicated - %s", f.name);
    f.duplicate = 1;
    break;
  }
}

// Turns the field line just read into one field format, or into the elements of a vector.
void dp_fmtdpp_to_dpp(dpp dp, dpp fmtdpp, int32_t capacity) {
  // A vector of 3 named RATE becomes the fields RATE[1], RATE[2] and RATE[3]. With position 21 and
  // length 8 their starts are 20, 28 and 36. A blank, zero or negative count gives one plain
  // field.
  const int32_t vec = attr_int(fmtdpp, DP_ATTR_VECTOR);
  if (vec == DP_NA_INT || vec <= 0) {
    dp_fmtdpp_to_dpp_1(dp, fmtdpp, capacity);
    return;
  }
  const char *sname = attr_text(fmtdpp, DP_ATTR_SNAME);
  if (!sname) dp_errdie(dp, "ERROR: bad format - blank fldname");
  // The name is copied because the loop overwrites the very value it comes from.
  char *base = dp_strdup(dp, sname);
  dataval &nameval = fmtdpp->vals[DP_ATTR_SNAME];
  // The loop forces the value to be a string; its earlier kind is put back on both ways out, so
  // the next field line finds the column as it was.
  const uint8_t kind = nameval.kind;
  try {
    for (int32_t i = 1; i <= vec; ++i) {
      char name[kLineBuf + 32];
      std::snprintf(name, sizeof name, "%s[%d]", base, i);
      dp_clear_dataval_fld(fmtdpp, &nameval);
      nameval.kind = DPV_STRING;
      dp_set_string_dataval(fmtdpp, &nameval, name);
      // Position 0 counts as no position, which makes each later element follow the one before it
      // instead of landing on the first.
      if (i > 1) fmtdpp->vals[DP_ATTR_SPOS].v.i = 0;
      dp_fmtdpp_to_dpp_1(dp, fmtdpp, capacity);
    }
  } catch (const dp_jump &) {
    dp_strfree(dp, &base);
    dp_clear_dataval_fld(fmtdpp, &nameval);
    nameval.kind = kind;
    throw;
  }
  dp_strfree(dp, &base);
  dp_clear_dataval_fld(fmtdpp, &nameval);
  nameval.kind = kind;
}

void dp_setup_datafldfmt_vdepflds(dpp dp, int32_t fldno) {
  datafldfmt &f = dp->fmts[fldno];
  // The block holds one int32 for each entry of the field array, so the size comes from fmts_cap
  // and not from the number of fields in use. Clearing the pointer lets the setup be run again.
  if (f.depflds) dp_free(dp, f.depflds, dp->fmts_cap * static_cast<int32_t>(sizeof(int32_t)));
  f.depflds = nullptr;
  if (f.calcexpr) dp_setup_expr_dependencies(dp, fldno);
}

namespace {

// Fixed records are read one byte longer than their fields reach, for the newline that ends
// each record of a fixed-record text file. A writer gives its records the same length and puts
// that newline there (dp_put_in_record), so a file written with a format reads back
// with the same format.
void match_fixed_read_length(dpp dp) {
  if (!dp->write_flag || dp->line_records || dp->reclen_fldno >= 0) return;
  // Fields may stand in any order in the record, so the furthest end is sought rather than the end
  // of the last field. If it is 80, the length becomes at least 81, the same as a reader of that
  // format gets in dp_fmtdpp_to_dpp_1().
  int32_t end = 0;
  for (int32_t i = 0; i < dp->nflds; ++i)
    if (dp->fmts[i].start + dp->fmts[i].length > end) end = dp->fmts[i].start + dp->fmts[i].length;
  if (dp->max_reclen < end + 1) dp->max_reclen = end + 1;
}

} // namespace

void dp_validate_datafmt(dpp dp) {
  // Without its =FORMAT line a format has no fields, whatever =N_DATA_FIELDS announced.
  if (!dp->fmts) dp->nflds = 0;
  // Done before the length check, so that the raised length is checked too.
  match_fixed_read_length(dp);
  // =MAX_RECORD_LENGTH is stored as it comes from atoi(), so a negative or too large value is
  // caught here at the latest.
  if (dp->max_reclen < 0 || dp->max_reclen > kLongestRecord)
    dp_errdie_fmt(dp, kBadRecordLength, static_cast<long long>(dp->max_reclen));
  if (dp->reclen_fldno >= 0) {
    const datafldfmt &r = dp->fmts[dp->reclen_fldno];
    if (dp->line_records)
      dp_errdie(dp, "ERROR: \"=END_WITH_NEWLINE\" and \"=VAR_RECLEN_FIELD\" not compatible");
    if (dp->soft_fldpos)
      dp_errdie(dp, "ERROR: \"=SOFT_FLDPOS\" and \"=VAR_RECLEN_FIELD\" not compatible");
    if (r.reptype != DP_REP_INT) dp_errdie(dp, "ERROR: \"=VAR_RECLEN_FIELD\" field must be INT type");
    // The head that is read first must contain the length field whole: with start 4 and length 4,
    // at least 8 bytes.
    if (dp->min_reclen < r.start + r.length) dp->min_reclen = r.start + r.length;
    // The head of each record, min_reclen bytes, is read into the record buffer.
    if (dp->min_reclen > dp->max_reclen)
      dp_errdie_fmt(dp, kMinOverMax, dp->min_reclen, dp->max_reclen);
  }
  for (int32_t i = 0; i < dp->nflds; ++i) {
    datafldfmt &f = dp->fmts[i];
    // Dependencies are worked out once all fields are in the list, so an expression may refer to a
    // field defined after its own.
    dp_setup_datafldfmt_vdepflds(dp, i);
    if (f.subsetno) {
      if (dp->subsetno_fldno < 0) dp_errdie(dp, "ERROR: \"=SUBSETNO_FIELD\" missing");
      // The field with the subset number must not come later in the list than a field that uses
      // it.
      if (dp->subsetno_fldno > i)
        dp_errdie_fmt(dp, "ERROR: subsetno field %s must be defined before field %s",
                      dp->fmts[dp->subsetno_fldno].name, f.name);
    }
    if (f.dbfldname && !dp->db) dp_errdie(dp, "ERROR: format(DBFLDNAME) is for DBconn only");
    if (f.cl_accum == DP_ACC_WAVG || f.cl_accum == DP_ACC_DDWAVG) {
      if (!f.cl_wtby) dp_errdie_fmt(dp, "ERROR: field \"%s\" missing CL_WTBY", f.name);
      // The weight field can stand anywhere in the list. It must itself be accumulated as SUM,
      // which is checked below once its number is known.
      const int32_t w = dp_fldname_to_fldno(dp, f.cl_wtby);
      if (w < 0) dp_errdie_fmt(dp, "ERROR: field \"%s\" with bad CL_WTBY info", f.name);
      f.cl_wtby_fldno = w;
      if (dp->fmts[w].cl_accum != DP_ACC_SUM)
        dp_errdie_fmt(dp, "ERROR: field \"%s\" must have CL_ACCUM type SUM", dp->fmts[w].name);
    }
  }
}

namespace {

// ---- Keyword lines ----

// The rest of a keyword line after its keyword, without blanks at either end (in place).
char *rest_of(char *line) {
  // Keeps the blanks inside the value, which taking one word would lose; a delimiter or a database
  // select may contain them. The result points into the line buffer and is good until the next
  // line is read.
  char *p = line;
  while (*p && *p != ' ') ++p;
  p = ltrncstr(p);
  trim_right(p);
  return p;
}

// Keywords that name fields must stand below the field lines that define them, since the search
// covers just the fields appended so far.
int32_t defined_field(fmt_reader &r, const char *name) {
  const int32_t n = dp_fldname_to_fldno(r.dp, name);
  if (n < 0) dp_errdie_fmt(r.dp, "ERROR: \"%s\" is not defined as a field name yet", name);
  return n;
}

void replace_text(dpp dp, char **slot, const char *text) {
  // The old text is freed first, so the new one must not point into it.
  dp_strfree(dp, slot);
  *slot = dp_strdup(dp, text);
}

void kw_sort_field(fmt_reader &r, const char *args) {
  char word[kLineBuf + 1];
  // Several fields may be named and each gets its flag, but sort_fldno ends up as the last one on
  // the line.
  while (dp_pars_word_upcase(r.dp, &args, word) > 0) {
    const int32_t n = defined_field(r, word);
    r.dp->fmts[n].sort_flag = 1;
    r.dp->sort_fldno = n;
  }
}

void kw_index_field(fmt_reader &r, const char *args) {
  dpp dp = r.dp;
  if (dp->index_flds) dp_errdie(dp, "ERROR: INDEX_FIELD already defined");
  char word[kLineBuf + 1];
  while (dp_pars_word_upcase(dp, &args, word) > 0) {
    const int32_t n = defined_field(r, word);
    // Positions count from 1, so 0 means that the field is not in the index. Refusing repeats also
    // keeps the number of entries within the array, which has one slot per field defined so far.
    if (dp->fmts[n].index_position > 0)
      dp_errdie_fmt(dp, "ERROR: \"%s\" is already declared in INDEX_FIELD", word);
    if (!dp->index_flds) {
      dp->index_flds_cap = dp->nflds;
      dp->index_flds = static_cast<int32_t *>(
          dp_malloc(dp, dp->index_flds_cap * static_cast<int32_t>(sizeof(int32_t))));
    }
    dp->index_flds[dp->n_index_flds++] = n;
    dp->fmts[n].index_position = dp->n_index_flds;
  }
  if (dp->n_index_flds == 0) dp_errdie(dp, "ERROR: INDEX_FIELD require at least one field");
  // The first field named leads the index, and the type rule is applied to that one alone.
  if (dp->fmts[dp->index_flds[0]].reptype != DP_REP_CHAR)
    dp_errdie(dp, "ERROR: INDEX_FIELD indexdata field must be CHAR type");
}

void kw_skipif(fmt_reader &r, const char *args) {
  dpp dp = r.dp;
  char label[kLineBuf + 1];
  // This takes the label and moves args past it; all that remains is the condition. The label is
  // upcased, as is the word on the =SKIPLABEL line it is compared with.
  dp_pars_word_upcase(dp, &args, label);
  char msg[300];
  dp_expr_t e = dp_pars_expr(dp, args, msg, sizeof msg);
  if (!e) dp_errdie_fmt(dp, "ERROR: bad SKIPIF expr (%s) in %s: %s", ltrncstr(args), r.fname, msg);
  double v = 0;
  try {
    v = dp_eval_expr(dp, e);
  } catch (const dp_jump &) {
    dp_free_expr(dp, &e);
    throw;
  }
  dp_free_expr(dp, &e);
  // The value is cut to a whole number before the test: 1 starts skipping, while 0.5 becomes 0 and
  // does not.
  if (static_cast<int64_t>(v) != 0) replace_text(dp, &r.label, label);
}

void kw_env(fmt_reader &r, const char *args) {
  dpp dp = r.dp;
  char name[kLineBuf + 1];
  dp_pars_word_upcase(dp, &args, name);
  const char *rest = ltrncstr(args);
  char msg[300];
  dp_expr_t e = dp_pars_expr(dp, rest, msg, sizeof msg);
  // The text kept by the parser must equal the text given; a value that parses but is kept in
  // another form is refused as well. The message quotes the line and not the expression, which has
  // just been freed.
  if (!e || std::strcmp(e, rest) != 0) {
    dp_free_expr(dp, &e);
    dp_errdie_fmt(dp, "ERROR: bad =ENV variable value - %s", rest);
  }
  try {
    dp_access_envvals(dp, e, 2, name, dp_eval_expr(dp, e));
  } catch (const dp_jump &) {
    dp_free_expr(dp, &e);
    throw;
  }
  dp_free_expr(dp, &e);
}

void kw_reclen_or_subset(fmt_reader &r, int32_t code, const char *args) {
  dpp dp = r.dp;
  char word[kLineBuf + 1];
  dp_pars_word_upcase(dp, &args, word);
  const int32_t n = defined_field(r, word);
  // The type of the length field is not tested here but in dp_validate_datafmt(), together with
  // the settings that cannot go with it.
  if (code == KW_VAR_RECLEN_FIELD) {
    dp->reclen_fldno = n;
    return;
  }
  const datafldfmt &f = dp->fmts[n];
  if (!(f.reptype == DP_REP_INT || (f.reptype == DP_REP_CHAR && f.length >= 2)))
    dp_errdie_fmt(dp, "ERROR: subsetno field \"%s\" must be INT type, or CHAR type with length >= 2",
                  word);
  dp->subsetno_fldno = n;
}

void kw_format(fmt_reader &r, char *buf) {
  dpp dp = r.dp;
  // The header is the line after =FORMAT and is read into the same buffer, so pointers into the
  // keyword line are of no use after this call.
  if (!dp_rdrec_fmtfile(r, buf))
    dp_errdie_fmt(dp, "ERROR: format record missing, bad fmt file - %s", r.fname);
  trim_right(buf);
  dp_pars_format_record(dp, r.fmtdpp, buf);
  // The announced number becomes the limit, and nflds starts over as the count of fields appended.
  // Without the reset the first field would already be over the capacity.
  r.capacity = dp->nflds;
  dp->nflds = 0;
  r.started = 1;
}

// Acts on one keyword line; returns false for =END.
bool do_keyword(fmt_reader &r, int32_t code, char *buf) {
  dpp dp = r.dp;
  const char *after = buf;
  char word[kLineBuf + 1];
  dp_pars_word(dp, &after, word); // the keyword itself
  // Here args still covers everything after the keyword, for handlers that take several words,
  // while first holds just the next word with its letter case kept.
  const char *args = after;
  char first[kLineBuf + 1];
  {
    const char *c = args;
    dp_pars_word(dp, &c, first);
  }
  switch (code) {
  case KW_VERSION: replace_text(dp, &dp->fmt_version, first); break;
  case KW_N_DATA_FIELDS:
    // Once the list has begun, nflds is a running count that this keyword must not overwrite.
    if (!r.started) dp->nflds = std::atoi(first);
    break;
  case KW_MAX_RECLEN: dp->max_reclen = std::atoi(first); break;
  case KW_MIN_RECLEN: dp->min_reclen = std::atoi(first); break;
  case KW_MAX_INSTNO: dp->max_instno = std::atoi(first); break;
  case KW_END_WITH_NEWLINE: dp->line_records = 1; break;
  case KW_SOFT_FLDPOS: dp->soft_fldpos = 1; break;
  case KW_CHAR_IS_NA: dp->char_is_na = 1; break;
  case KW_LOAD_LOOKUP: dp->load_lookup = 1; break;
  // The value 2 records an explicit request. dp_setup_datafmt() chooses by version just when this
  // is still 0.
  case KW_CLASSIC: dp->classic_calc = 2; break;
  case KW_HNAME_DELIM: {
    const char *rest = rest_of(buf);
    if (!*rest) dp_errdie_fmt(dp, "ERROR: delimiter string expected after %s", "=HNAME_DELIM");
    replace_text(dp, &dp->hname_delim, rest);
    // Fields found by their header names have no fixed place in the record, so the soft layout is
    // switched on with the delimiter.
    dp->soft_fldpos = 1;
    break;
  }
  case KW_DB_TYPE: case KW_DB_SERVER: case KW_DB_USER: case KW_DB_PASSW: case KW_DB_DATA:
  case KW_DB_TABLE: case KW_DB_SELECT:
    dp_handle_dbconn_fmtkey(dp, code, rest_of(buf), &r.fmt_at_head);
    break;
  case KW_FORMAT: kw_format(r, buf); break;
  case KW_SORT_FIELD: kw_sort_field(r, args); break;
  case KW_SKIPIF: kw_skipif(r, args); break;
  // Reached when nothing is being skipped, or the label belongs to a block that was not skipped;
  // the line then has no effect.
  case KW_SKIPLABEL: break;
  case KW_VAR_RECLEN_FIELD:
  case KW_SUBSETNO_FIELD: kw_reclen_or_subset(r, code, args); break;
  case KW_ENCRYKEY:
    replace_text(dp, &dp->data_key, first);
    dp_build_subst(dp, &dp->subst, first);
    break;
  case KW_FMT_ENCRYKEY:
    replace_text(dp, &dp->fmt_key, first);
    // The key is also set on the format handle, as the remaining format lines are read through
    // that one.
    replace_text(r.fmtdpp, &r.fmtdpp->data_key, first);
    dp_build_subst(r.fmtdpp, &r.fmtdpp->subst, first);
    break;
  case KW_ENV: kw_env(r, args); break;
  case KW_INDEX_FIELD: kw_index_field(r, args); break;
  case KW_END: return false;
  default: dp_errdie_fmt(dp, "ERROR: bad format file record - %s", word);
  }
  return true;
}

void keep_comment(dpp dp, const char *line) {
  if (!dp->fmt_comments) dp->fmt_comments = orvexsys_strv_init(10, &dp->ctx);
  // The line is const, so trailing blanks are left out of the copy instead of being cut from the
  // buffer. The leading "!" is kept.
  auto n = static_cast<int32_t>(std::strlen(line));
  while (n > 0 && orvex_is_blank(line[n - 1])) --n;
  orvexsys_strv_add(dp->fmt_comments, dp_strndup(dp, line, n), &dp->ctx);
}

// The code of a line: a keyword's index, KW_FIELD_LINE, or -1 with the word in `word`.
int32_t classify(fmt_reader &r, const char *line, char *word) {
  // A keyword needs its "=" in the first column and is matched after upcasing. Other lines are
  // field lines once =FORMAT has been read; before that they give -1, which pars_loop() turns into
  // an error.
  if (line[0] == '=') {
    const char *c = line;
    dp_pars_word_upcase(r.dp, &c, word);
    return dp_list_index(fmt_keyword_list, word);
  }
  if (r.started) return KW_FIELD_LINE;
  const char *c = ltrncstr(line);
  dp_pars_word(r.dp, &c, word);
  return -1;
}

void read_field_line(fmt_reader &r, const char *line) {
  // The texts of the previous field line are dropped before the new line is split into the
  // columns.
  dp_clear_datavals(r.fmtdpp);
  dp_read_rec_buff(r.fmtdpp, line);
  dp_fmtdpp_to_dpp(r.dp, r.fmtdpp, r.capacity);
}

void pars_loop(fmt_reader &r) {
  dpp dp = r.dp;
  char buf[kLineBuf + 2];
  char word[kLineBuf + 2];
  // Each line passes the same stages: comments are taken out, overlong lines refused, lines under
  // a pending skip label dropped, and the rest goes to the field list or to do_keyword().
  while (dp_rdrec_fmtfile(r, buf)) {
    auto len = static_cast<int32_t>(std::strlen(buf));
    const bool has_nl = len > 0 && buf[len - 1] == '\n';
    if (buf[0] == '!') {
      if (r.in_head) keep_comment(dp, buf);
      // A long comment comes from a file in pieces. The rest is read up to its newline, as it
      // would otherwise be taken for a format line.
      if (!has_nl) {
        char rest[kLineBuf + 2];
        while (next_piece(r, rest, kLineBuf)) {
          const size_t n = std::strlen(rest);
          if (n > 0 && rest[n - 1] == '\n') break;
        }
      }
      continue;
    }
    // A last line without a newline is accepted as long as it fits; 1999 characters without one
    // mean that the line was cut.
    if (!has_nl && len > kMaxLineText)
      dp_errdie_fmt(dp, "ERROR: max record length (%d) exceeded for format file %s", kMaxLineText,
                    r.fname);
    r.in_head = 0;
    trim_right(buf);
    const int32_t code = classify(r, buf, word);
    if (r.label) {
      if (code == KW_SKIPLABEL) {
        const char *c = buf;
        char kw[kLineBuf + 2];
        dp_pars_word(dp, &c, kw);
        // The first call takes the keyword, this one the label, which replaces it in kw. Another
        // label does not end the skipping.
        dp_pars_word_upcase(dp, &c, kw);
        if (std::strcmp(kw, r.label) == 0) dp_strfree(dp, &r.label);
      } else if (code == KW_END) {
        dp_errdie_fmt(dp, "ERROR: format label \"%s\" not found before =END - %s", r.label, r.fname);
      }
      continue;
    }
    if (code == KW_FIELD_LINE) {
      read_field_line(r, buf);
      continue;
    }
    if (code < 0) dp_errdie_fmt(dp, "ERROR: bad format file record - %s", word);
    // Reading stops right after the =END line, so what follows it is left in place; that is where
    // the data begin when the format heads the data file.
    if (!do_keyword(r, code, buf)) break;
  }
}

// Reads the format text through the format handle into the handle.
void dp_pars_datafmt_file(dpp dp, dpp fmtdpp, const char *fmtfn, char ***lines, int32_t at_head) {
  if (fmtfn) {
    dp_open_datafile(fmtdpp);
  } else if (!lines) {
    dp_errdie(dp, "ERROR: dp_pars_datafmt_file() passed empty (NULL) format file and buffer.");
  }
  fmt_reader r{dp, fmtdpp, fmtfn ? nullptr : lines,
               fmtfn && fmtdpp->data_mode != DP_READ_MEMSTR ? fmtfn : "FMTMEM",
               1, 0, 0, at_head, nullptr};
  try {
    pars_loop(r);
    // Runs inside the same try as the parse, so an error found here releases the label as well.
    dp_validate_datafmt(dp);
  } catch (const dp_jump &) {
    dp_strfree(dp, &r.label);
    throw;
  }
  if (r.fmt_at_head) {
    if (fmtdpp->fp) {
      if (dp->read_flag) {
        dp->fp = fmtdpp->fp;
        // The stream now belongs to the data handle. Without clearing the pointer, closing the
        // format handle would still find the stream that the data are to be read from.
        fmtdpp->fp = nullptr;
        dp->data_start = ftello(dp->fp);
        dp->stream_pos = dp->data_start;
        dp->fmt_at_head = 1;
      }
    } else {
      // Without a stream there is nothing to hand over, and the data begin at the record after the
      // last one read.
      dp->data_start = fmtdpp->next_rec_pos;
    }
  }
  dp_strfree(dp, &r.label);
}

} // namespace

void dp_setup_datafmt(dpp dp) {
  const char *name = nullptr;
  char ***lines = nullptr;
  int32_t mode = DP_READ;
  switch (dp->fmt_kind) {
  case DP_FMT_FILE: name = dp->fmtfn; break;
  case DP_FMT_IN_DATA:
    name = dp->datafn;
    if (dp->data_mode == DP_READ_MEMSTR) mode = DP_READ_MEMSTR;
    break;
  default: lines = dp->fmtlines; break;
  }
  // A separate handle reads the format, so its columns and values do not mix with those of the
  // data. For a caller's array the name stays NULL.
  dpp fmtdpp = dp_init_datapipe(name, mode, nullptr, DP_FMT_IN_DATA, dp->msgfcn, dp->msgarg, &dp->ctx);
  if (!fmtdpp) dp_errdie(dp, "ERROR: can't init datapipe format file");
  // These settings make each line of the format one record, with a buffer as long as the reader's
  // own.
  fmtdpp->line_records = 1;
  fmtdpp->max_reclen = kLineBuf;
  fmtdpp->scratch_size = kLineBuf + 11;
  try {
    fmtdpp->scratch = static_cast<char *>(dp_malloc(fmtdpp, fmtdpp->scratch_size));
    if (fmtdpp->db) {
      dp_setup_fmt_from_dbconn(dp, fmtdpp);
    } else {
      dp_pars_datafmt_file(dp, fmtdpp, name, name ? nullptr : lines,
                           dp->fmt_kind == DP_FMT_IN_DATA);
    }
  } catch (...) {
    // The format reader's handle goes with any exception: a datapipe error, or one the
    // caller's message function threw.
    dp_close_datapipe(&fmtdpp);
    throw;
  }
  if (dp->classic_calc == 0) {
    const double v = dp->fmt_version ? std::atof(dp->fmt_version) : 0;
    // Applies when no explicit choice was made: a missing version or one up to 1.1 turns the
    // classic behaviour on, while "1.2" leaves it off.
    if (!dp->fmt_version || v <= 1.1) dp->classic_calc = 1;
  }
  dp_close_datapipe(&fmtdpp);
}
