// The database link of a datapipe: reading a database spec from the data file name, the =DB_*
// keywords of a format, the check that a driver serves the link's type, the statements through
// which a driver reads a table (select), replaces it (drop, create, insert) and describes its
// columns for a format, and the release of the link.
//
// Statements are text handed to the host's driver, so nothing from outside may change what they
// do: values go in as string literals quoted for the dialect of the driver's type, and table and
// column names must be plain identifiers. A selection clause is the format author's own SQL and
// is appended as written.
//
// The password of a link is kept in memory only: messages name the data file through
// `dp_masked_datafn`, which shows a spec with its password replaced by asterisks.
#include "datapipe/database.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "datapipe/dp_internal.h"

const char *const dbconn_dbtype_list[] = {
    "NULL",    // 0
    "MYSQL",   // 1
    "ACCESS",  // 2
    "MYSQL51", // 3
    nullptr,
};

dbconn_fcn dbconn_fcn_list[DBCONN_N_SLOTS] = {nullptr, nullptr, nullptr, nullptr, nullptr};

dbconn_fcn dp_dbconn_fcn(int32_t type_code) {
  if (type_code < 0 || type_code >= DBCONN_N_SLOTS) return nullptr;
  return std::atomic_ref<dbconn_fcn>(dbconn_fcn_list[type_code]).load();
}

void dp_set_dbconn_fcn(int32_t type_code, dbconn_fcn fcn) {
  if (type_code < 0 || type_code >= DBCONN_N_SLOTS) return;
  std::atomic_ref<dbconn_fcn>(dbconn_fcn_list[type_code]).store(fcn);
}

namespace {

constexpr const char *kMaskedPassword = "****";

void upcase(char *text) {
  for (; text && *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

// The delimiter of a spec, or 0 when the name is an ordinary file name.
char spec_delimiter(const char *name) {
  if (!name || name[0] != '*' || std::strlen(name) < 3) return 0;
  if (name[3] == '\0' || name[3] == '\\') return '\\';
  if (name[3] == '/') return '/';
  return 0;
}

// Splits the database connection text at the delimiter and fills the link; the masked text is
// built at the same time, so the password never has to be put back into a text meant for a
// message.
void fill_link_from_spec(dpp dp, dbconn *db, const char *spec, char delim) {
  char **full[] = {&db->server, &db->user, &db->password, &db->database, &db->table, &db->select};
  char **access[] = {&db->database, &db->table, &db->select};
  const auto room = static_cast<int32_t>(std::strlen(spec) + std::strlen(kMaskedPassword) + 2);
  char *masked = static_cast<char *>(dp_malloc(dp, room));
  char *out = masked;
  const char *p = spec;
  try {
    for (int piece = 0;; ++piece) {
      const char *end = std::strchr(p, delim);
      const auto n = static_cast<int32_t>(end ? end - p : static_cast<ptrdiff_t>(std::strlen(p)));
      char **slot = nullptr;
      if (piece == 1) {
        slot = &db->type_name;
      } else if (piece > 1) {
        const bool is_access = db->type_code == DBCONN_ACCESS;
        const int k = piece - 2;
        if (k < (is_access ? 3 : 6)) slot = is_access ? access[k] : full[k];
      }
      if (slot == &db->password) {
        std::memcpy(out, kMaskedPassword, std::strlen(kMaskedPassword));
        out += std::strlen(kMaskedPassword);
      } else {
        std::memcpy(out, p, static_cast<size_t>(n));
        out += n;
      }
      if (slot) {
        *slot = dp_strndup(dp, p, n);
        if (slot == &db->type_name) {
          upcase(db->type_name);
          db->type_code = dp_list_index(dbconn_dbtype_list, db->type_name);
        }
      }
      if (!end) break;
      *out++ = delim;
      p = end + 1;
    }
    *out = '\0';
    // The masked text is kept at its own length, so that it is released like every other text.
    db->masked_spec = dp_strdup(dp, masked);
  } catch (const dp_jump &) {
    dp_free(dp, masked, room);
    throw;
  }
  dp_free(dp, masked, room);
}

void free_link(dpp dp, dbconn **slot) {
  dbconn *db = *slot;
  if (!db) return;
  // The statement is never owned by the link: it points at a buffer of the request in progress.
  db->statement = nullptr;
  char **texts[] = {&db->type_name, &db->server, &db->user, &db->password, &db->database,
                    &db->table, &db->select, &db->masked_spec};
  for (char **t : texts) {
    if (*t == db->password && *t) std::memset(*t, 0, std::strlen(*t)); // leave no copy behind
    dp_strfree(dp, t);
  }
  dp_free(dp, db, sizeof(dbconn));
  *slot = nullptr;
}

dbconn *new_link(dpp dp) {
  auto *db = static_cast<dbconn *>(dp_malloc(dp, sizeof(dbconn)));
  db->type_code = -1;
  return db;
}

} // namespace

// Returns 0 when the name is no database connection text or the link was made, 1 when it could
// not be read.
int32_t dp_init_dbconn(dpp dp) {
  const char delim = spec_delimiter(dp->datafn);
  if (!delim) return 0;
  return dp_protect<int32_t>(1, [&]() -> int32_t {
    const char *end = std::strchr(dp->datafn, delim);
    const size_t n = end ? static_cast<size_t>(end - dp->datafn) : std::strlen(dp->datafn);
    if (n != 3 || (dp->datafn[1] != 'D' && dp->datafn[1] != 'd') ||
        (dp->datafn[2] != 'B' && dp->datafn[2] != 'b'))
      return 0;
    dp->db = new_link(dp);
    fill_link_from_spec(dp, dp->db, dp->datafn, delim);
    return 0;
  });
}

void dp_handle_dbconn_fmtkey(dpp dp, int32_t code, const char *value, int32_t *fmt_at_head) {
  if (!dp->db) {
    if (*fmt_at_head) {
      dp_strfree(dp, &dp->datafn);
      *fmt_at_head = 0;
    }
    if (dp->datafn) dp_errdie_fmt(dp, "ERROR: format(%s) is for DBconn only", fmt_keyword_list[code]);
    dp->db = new_link(dp);
  }
  dbconn *db = dp->db;
  char **slots[] = {&db->type_name, &db->server, &db->user, &db->password,
                    &db->database, &db->table, &db->select};
  char **slot = slots[code - 9];
  dp_strfree(dp, slot);
  *slot = dp_strdup(dp, value);
  if (code == 9) db->type_code = dp_list_index(dbconn_dbtype_list, value);
}

dbconn_fcn dp_dbconn_driver(dpp dp, const dbconn *db) {
  const dbconn_fcn fcn = dp_dbconn_fcn(db->type_code);
  if (!fcn)
    dp_errdie_fmt(dp, "ERROR: database type \"%s\" not supported",
                  db->type_name ? db->type_name : "NULL");
  return fcn;
}

namespace {

dbconn_fcn driver_of(dpp dp) { return dp_dbconn_driver(dp, dp->db); }

const char *const kBadName = "ERROR: bad SQL name for %s - \"%s\"";
const char *const kBadType = "ERROR: data type not supported in DBCONN - %s";

bool name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '$'; }

// Table and column names go into statements as they are, so each must be a plain identifier
// (letters, digits, '_' and '$', not starting with a digit), optionally qualified by a database
// name ("db.table"): anything else could change what the statement does.
void check_sql_name(dpp dp, const char *what, const char *name) {
  const char *p = name ? name : "";
  bool ok = *p != '\0';
  while (ok && *p) {
    if (!name_start(*p)) ok = false;
    while (ok && name_char(*p)) ++p;
    if (ok && *p == '.') ok = *++p != '\0';
  }
  if (!ok) dp_errdie_fmt(dp, kBadName, what, name ? name : "");
}

// A statement being built: a buffer of a capacity of 1000 characters (1101 bytes), replaced by
// one of twice the capacity plus 101 bytes whenever the next piece would pass the capacity. The
// buffer is released when the statement has been executed, also when a failure ends the request.
class statement {
public:
  explicit statement(dpp dp) : dp_(dp) {
    bytes_ = capacity_ + 101;
    buf_ = static_cast<char *>(dp_malloc(dp, bytes_));
  }
  ~statement() {
    if (dp_->db && dp_->db->statement == buf_) dp_->db->statement = nullptr;
    dp_free(dp_, buf_, bytes_);
  }
  statement(const statement &) = delete;
  statement &operator=(const statement &) = delete;

  void add(const char *text, int32_t n) {
    while (len_ + n > capacity_) {
      const int32_t bytes = 2 * capacity_ + 101;
      char *bigger = static_cast<char *>(dp_malloc(dp_, bytes));
      std::memcpy(bigger, buf_, static_cast<size_t>(len_) + 1);
      dp_free(dp_, buf_, bytes_);
      buf_ = bigger;
      bytes_ = bytes;
      capacity_ *= 2;
    }
    std::memcpy(buf_ + len_, text, static_cast<size_t>(n));
    len_ += n;
    buf_[len_] = '\0';
  }
  void add(const char *text) { add(text, static_cast<int32_t>(std::strlen(text))); }
  // Replaces the last character (a comma) by a text.
  void replace_last(const char *text) {
    if (len_ > 0) buf_[--len_] = '\0';
    add(text);
  }
  // A value as an SQL string literal: single quotes doubled; for the MySQL types backslashes
  // doubled too, since MySQL reads a backslash in a literal as an escape.
  void add_literal(const char *text, int32_t type_code) {
    const bool mysql = type_code == DBCONN_MYSQL || type_code == DBCONN_MYSQL51;
    add("'", 1);
    for (const char *p = text; *p; ++p) {
      if (*p == '\'') add("''", 2);
      else if (*p == '\\' && mysql) add("\\\\", 2);
      else add(p, 1);
    }
    add("'", 1);
  }
  // Hands the statement to the driver (request 3).
  void execute(int32_t flag) {
    dp_->db->statement = buf_;
    driver_of(dp_)(dp_, DBCONN_EXECUTE, flag);
    dp_->db->statement = nullptr;
  }

private:
  dpp dp_;
  char *buf_ = nullptr;
  int32_t capacity_ = 1000;
  int32_t bytes_ = 0;
  int32_t len_ = 0;
};

const char *column_name(const datafldfmt &f) { return f.dbfldname ? f.dbfldname : f.name; }

void open_for_reading(dpp dp) {
  dbconn *db = dp->db;
  statement st(dp);
  st.add("select ");
  for (int32_t i = 0; i < dp->nflds; ++i) {
    const char *col = column_name(dp->fmts[i]);
    check_sql_name(dp, "field", col);
    st.add(col);
    st.add(",");
  }
  check_sql_name(dp, "table", db->table);
  st.replace_last(" from ");
  st.add(db->table);
  // The selection clause is the format author's own SQL and goes in as written.
  if (db->select && *db->select) {
    st.add(" ");
    st.add(db->select);
  }
  st.execute(0);
  dp->data_start = 0;
  dp->next_rec_pos = 0;
  dp->data_size = db->result < 1 ? 2000000000 : static_cast<int64_t>(db->result) * dp->max_reclen;
}

void open_for_writing(dpp dp) {
  dbconn *db = dp->db;
  check_sql_name(dp, "table", db->table);
  {
    statement drop(dp);
    drop.add("drop table ");
    drop.add(db->table);
    drop.execute(1); // a missing table is no failure
  }
  statement st(dp);
  st.add("create table ");
  st.add(db->table);
  st.add("(");
  char piece[64];
  for (int32_t i = 0; i < dp->nflds; ++i) {
    const datafldfmt &f = dp->fmts[i];
    const char *col = column_name(f);
    check_sql_name(dp, "field", col);
    st.add(col);
    switch (f.reptype) {
    case DP_REP_CHAR: std::snprintf(piece, sizeof piece, " char(%d),", f.length); break;
    case DP_REP_INT:
    case DP_REP_YYYYMMDD: std::snprintf(piece, sizeof piece, " int,"); break;
    case DP_REP_FLOAT: std::snprintf(piece, sizeof piece, " decimal(%d,%d),", f.length, f.decimals); break;
    default: dp_errdie_fmt(dp, kBadType, datapipe_reptype_list[f.reptype]);
    }
    st.add(piece);
  }
  st.replace_last(")");
  st.execute(0);
}

} // namespace

void dp_open_dbconn_data(dpp dp, int32_t write_flag) {
  driver_of(dp)(dp, DBCONN_CONNECT, 0);
  if (write_flag) open_for_writing(dp);
  else open_for_reading(dp);
}

int32_t dp_read_dbconn_one_record(dpp dp) {
  dbconn *db = dp->db;
  if (dp->max_reclen < 1 || dp->next_rec_pos >= dp->data_size) return 1;
  const int64_t row = (dp->next_rec_pos - dp->data_start) / dp->max_reclen;
  db->number = static_cast<int32_t>(row);
  driver_of(dp)(dp, DBCONN_FETCH, 0);
  if (db->result == 0) dp->next_rec_pos = static_cast<int64_t>(dp->max_reclen) * (row + 1);
  return db->result;
}

void dp_read_dbconn_field(dpp dp, int32_t fldno) {
  dp->db->number = fldno;
  driver_of(dp)(dp, DBCONN_READ_FIELD, 0);
}

void dp_write_to_dbconn(dpp dp) {
  dbconn *db = dp->db;
  check_sql_name(dp, "table", db->table);
  statement st(dp);
  st.add("insert into ");
  st.add(db->table);
  st.add(" values(");
  for (int32_t i = 0; i < dp->nflds; ++i) {
    if (dp_put_fldval_buff(dp, &dp->fmts[i], &dp->vals[i], dp->scratch, dp->soft_fldpos))
      st.add_literal(dp->scratch, db->type_code);
    else
      st.add("null");
    st.add(",");
  }
  st.replace_last(")");
  st.execute(0);
}

void dp_close_dbconn(dpp dp) {
  if (!dp->db) return;
  dbconn *db = dp->db;
  if (const dbconn_fcn fcn = dp_dbconn_fcn(db->type_code)) fcn(dp, DBCONN_CLOSE, 0);
  free_link(dp, &dp->db);
}

void dp_setup_fmt_from_dbconn(dpp dp, dpp fmtdpp) {
  dbconn *db = fmtdpp->db;
  dp_dbconn_driver(dp, db)(fmtdpp, DBCONN_CONNECT, 0);
  check_sql_name(dp, "table", db->table);
  std::snprintf(fmtdpp->msgbuf, sizeof fmtdpp->msgbuf, "select * from %s where 0", db->table);
  db->statement = fmtdpp->msgbuf;
  try {
    dp_dbconn_driver(dp, db)(fmtdpp, DBCONN_EXECUTE, 0);
    dp_dbconn_driver(dp, db)(fmtdpp, DBCONN_DESCRIBE, 0);
  } catch (const dp_jump &) {
    db->statement = nullptr;
    throw;
  }
  db->statement = nullptr;
  const int32_t n = fmtdpp->nflds;
  dp_free_datafmts(dp, &dp->fmts);
  dp->nflds = 0;
  dp->fmts = static_cast<datafldfmt *>(dp_malloc(dp, (n > 0 ? n : 1) * static_cast<int32_t>(sizeof(datafldfmt))));
  dp->fmts_cap = n > 0 ? n : 1;
  dp->line_records = 1;
  dp->soft_fldpos = 1;
  dp->max_reclen = 9;
  int32_t name_width = 8;
  for (int32_t i = 0; i < n; ++i) {
    const datafldfmt &src = fmtdpp->fmts[i];
    datafldfmt &f = dp->fmts[i];
    f.name = dp_strdup(dp, src.name);
    dp->nflds = i + 1;
    f.reptype = src.reptype;
    f.length = src.length < 1 ? 16 : src.length;
    f.decimals = src.decimals;
    f.start = i == 0 ? 0 : dp->fmts[i - 1].start + dp->fmts[i - 1].length;
    f.sposmark = dp_strdup(dp, ":\"<TAB>\"");
    f.eposmark = dp_strdup(dp, ":\"<TAB>\"");
    f.cl_bucket = 1;
    f.cl_grid_hi = DP_NA_DBL;
    f.cl_wtby_fldno = -1;
    dp->max_reclen += f.length + 1;
    const auto len = static_cast<int32_t>(f.name ? std::strlen(f.name) : 0);
    if (len > name_width) name_width = len;
  }
  dp->attr_widths[DP_ATTR_SNAME] = name_width;
  for (int32_t code : {DP_ATTR_REPTYPE, DP_ATTR_LENGTH, DP_ATTR_DECIMALS, DP_ATTR_SPOSMARK, DP_ATTR_EPOSMARK})
    if (dp->attr_widths[code] < 8) dp->attr_widths[code] = 8;
}
