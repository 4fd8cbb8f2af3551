// The database link of a datapipe: reading a database spec from the data file name, the =DB_*
// keywords of a format, the check that a driver serves the link's type, and the release of the
// link. The statements that read and write tables through a driver belong here as they grow.
//
// The password of a link is kept in memory only: messages name the data file through
// `dp_masked_datafn`, which shows a spec with its password replaced by asterisks.
#include "datapipe/database.h"

#include <cstddef>
#include <cstring>

#include "datapipe/dp_internal.h"

const char *const dbconn_dbtype_list[] = {
    "NULL",    // 0
    "MYSQL",   // 1
    "ACCESS",  // 2
    "MYSQL51", // 3
    nullptr,
};

dbconn_fcn dbconn_fcn_list[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};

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

// Splits the spec at the delimiter and fills the link; the masked spec is built at the same
// time, so the password never has to be put back into a text meant for a message.
void fill_link_from_spec(dpp dp, dbconn *db, const char *spec, char delim) {
  char **full[] = {&db->server, &db->user, &db->password, &db->database, &db->table, &db->select};
  char **access[] = {&db->database, &db->table, &db->select};
  db->masked_spec = static_cast<char *>(
      dp_malloc(dp, static_cast<int32_t>(std::strlen(spec) + 2 * std::strlen(kMaskedPassword) + 2)));
  char *out = db->masked_spec;
  const char *p = spec;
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
}

void free_link(dpp dp, dbconn **slot) {
  dbconn *db = *slot;
  if (!db) return;
  char **texts[] = {&db->type_name, &db->server, &db->user, &db->password, &db->database,
                    &db->table, &db->select, &db->statement, &db->masked_spec};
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

// Returns 0 when the name is no spec or the link was made, 1 when the spec could not be read.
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
  if (db->type_code < 0 || db->type_code > 4 || !dbconn_fcn_list[db->type_code])
    dp_errdie_fmt(dp, "ERROR: database type \"%s\" not supported",
                  db->type_name ? db->type_name : "NULL");
  return dbconn_fcn_list[db->type_code];
}

namespace {

dbconn_fcn driver_of(dpp dp) { return dp_dbconn_driver(dp, dp->db); }

} // namespace

void dp_open_dbconn_data(dpp dp, int32_t write_flag) {
  driver_of(dp)(dp, DBCONN_CONNECT, 0);
  dp_errdie(dp, "ERROR: database tables are not served by this build");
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
  driver_of(dp);
  dp_errdie(dp, "ERROR: database tables are not served by this build");
}

void dp_close_dbconn(dpp dp) {
  if (!dp->db) return;
  dbconn *db = dp->db;
  if (db->type_code >= 0 && db->type_code <= 4 && dbconn_fcn_list[db->type_code])
    dbconn_fcn_list[db->type_code](dp, DBCONN_CLOSE, 0);
  free_link(dp, &dp->db);
}
