// A database driver of our own for the datapipe's database mode, serving the six driver
// requests over SQLite, and a recording driver that only keeps the statements it is handed.
//
// The SQLite library is loaded at run time (dlopen of libsqlite3.so.0), so the test program needs
// nothing beyond the engine's library to link; a machine without SQLite skips the tests that use
// it. The driver keeps one connection per datapipe handle. A select is run to its end at once
// and its rows kept as texts (NULL for SQL null); a fetch makes one of them current and a field
// read converts one column into the handle's value of that field, by the value's kind.
#pragma once

#include <dlfcn.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "datapipe/database.h"
#include "datapipe/dp_internal.h"

namespace sqlite_driver {

// The few SQLite calls the driver makes, found in the shared library.
struct api {
  void *lib = nullptr;
  decltype(&sqlite3_open) open = nullptr;
  decltype(&sqlite3_close) close = nullptr;
  decltype(&sqlite3_prepare_v2) prepare = nullptr;
  decltype(&sqlite3_step) step = nullptr;
  decltype(&sqlite3_finalize) finalize = nullptr;
  decltype(&sqlite3_column_count) column_count = nullptr;
  decltype(&sqlite3_column_name) column_name = nullptr;
  decltype(&sqlite3_column_decltype) column_decltype = nullptr;
  decltype(&sqlite3_column_text) column_text = nullptr;
  decltype(&sqlite3_column_type) column_type = nullptr;
  decltype(&sqlite3_errmsg) errmsg = nullptr;

  bool load() {
    if (lib) return true;
    lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    auto get = [this](auto &slot, const char *name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(lib, name));
      return slot != nullptr;
    };
    return get(open, "sqlite3_open") && get(close, "sqlite3_close") &&
           get(prepare, "sqlite3_prepare_v2") && get(step, "sqlite3_step") &&
           get(finalize, "sqlite3_finalize") && get(column_count, "sqlite3_column_count") &&
           get(column_name, "sqlite3_column_name") &&
           get(column_decltype, "sqlite3_column_decltype") &&
           get(column_text, "sqlite3_column_text") && get(column_type, "sqlite3_column_type") &&
           get(errmsg, "sqlite3_errmsg");
  }
};

inline api &sql() {
  static api a;
  return a;
}

struct column {
  std::string name, decltype_text;
};

struct connection {
  sqlite3 *db = nullptr;
  std::vector<column> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
  int32_t current = -1;
};

inline std::map<dpp, connection> &connections() {
  static std::map<dpp, connection> c;
  return c;
}

// Every statement any driver here was handed, in order.
inline std::vector<std::string> &statements() {
  static std::vector<std::string> s;
  return s;
}

[[noreturn]] inline void fail(dpp dp, const std::string &what) {
  dp_errdie_fmt(dp, "ERROR: SQLITE: %s", what.c_str());
}

inline void execute(dpp dp, connection &c, int32_t flag) {
  const char *text = dp->db->statement;
  statements().emplace_back(text ? text : "");
  // Several statements in one text would mean a value escaped its literal: only the first runs,
  // and the rest is refused.
  sqlite3_stmt *st = nullptr;
  const char *tail = nullptr;
  if (sql().prepare(c.db, text, -1, &st, &tail) != SQLITE_OK) {
    if (flag) return;
    fail(dp, sql().errmsg(c.db));
  }
  while (tail && *tail == ' ') ++tail;
  if (tail && *tail) {
    sql().finalize(st);
    fail(dp, "more than one statement");
  }
  c.columns.clear();
  c.rows.clear();
  c.current = -1;
  const int n = sql().column_count(st);
  for (int i = 0; i < n; ++i) {
    const char *d = sql().column_decltype(st, i);
    c.columns.push_back({sql().column_name(st, i), d ? d : ""});
  }
  int rc = 0;
  while ((rc = sql().step(st)) == SQLITE_ROW) {
    std::vector<std::optional<std::string>> row;
    for (int i = 0; i < n; ++i) {
      if (sql().column_type(st, i) == SQLITE_NULL) row.emplace_back(std::nullopt);
      else row.emplace_back(reinterpret_cast<const char *>(sql().column_text(st, i)));
    }
    c.rows.push_back(std::move(row));
  }
  sql().finalize(st);
  if (rc != SQLITE_DONE && !flag) fail(dp, sql().errmsg(c.db));
  dp->db->result = static_cast<int32_t>(c.rows.size());
}

// Column types back to reptypes (in any case): char(n), int, decimal(p,s); anything else a text
// of no length.
inline void describe(dpp dp, connection &c) {
  dp_free_datafmts(dp, &dp->fmts);
  const auto n = static_cast<int32_t>(c.columns.size());
  dp->fmts = static_cast<datafldfmt *>(dp_malloc(dp, (n ? n : 1) * static_cast<int32_t>(sizeof(datafldfmt))));
  dp->fmts_cap = n ? n : 1;
  dp->nflds = n;
  for (int32_t i = 0; i < n; ++i) {
    datafldfmt &f = dp->fmts[i];
    f.name = dp_strdup(dp, c.columns[i].name.c_str());
    std::string t = c.columns[i].decltype_text;
    for (char &ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    int a = 0, b = 0;
    if (std::sscanf(t.c_str(), "char(%d)", &a) == 1) {
      f.reptype = DP_REP_CHAR;
      f.length = a;
    } else if (t == "int") {
      f.reptype = DP_REP_INT;
      f.length = 0;
    } else if (std::sscanf(t.c_str(), "decimal(%d,%d)", &a, &b) == 2) {
      f.reptype = DP_REP_FLOAT;
      f.length = a;
      f.decimals = b;
    } else {
      f.reptype = DP_REP_CHAR;
      f.length = 0;
    }
  }
}

inline void read_field(dpp dp, connection &c) {
  const int32_t k = dp->db->number;
  if (c.current < 0 || k < 0 || k >= static_cast<int32_t>(c.columns.size())) fail(dp, "no such field");
  dataval &v = dp->vals[k];
  dp_clear_dataval_fld(dp, &v);
  const auto &cell = c.rows[static_cast<size_t>(c.current)][static_cast<size_t>(k)];
  if (!cell) return;
  const char *text = cell->c_str();
  switch (v.kind) {
  case DPV_CHAR: v.v.c = text[0]; break;
  case DPV_INT: v.v.i = static_cast<int32_t>(std::strtol(text, nullptr, 10)); break;
  case DPV_DATE: v.v.date = static_cast<int32_t>(std::strtol(text, nullptr, 10)); break;
  case DPV_DOUBLE: v.v.d = std::strtod(text, nullptr); break;
  case DPV_STRING: dp_set_string_dataval(dp, &v, text); break;
  default: fail(dp, "unsupported value kind");
  }
}

// The driver: driver(handle, request, flag), as the datapipe calls it.
inline void driver(dpp dp, int32_t request, int32_t flag) {
  if (request == DBCONN_CONNECT) {
    connection &c = connections()[dp];
    if (!c.db && sql().open(dp->db->database ? dp->db->database : "", &c.db) != SQLITE_OK)
      fail(dp, "can't open database");
    return;
  }
  auto it = connections().find(dp);
  if (it == connections().end()) fail(dp, "not connected");
  connection &c = it->second;
  switch (request) {
  case DBCONN_CLOSE:
    sql().close(c.db);
    connections().erase(it);
    break;
  case DBCONN_EXECUTE: execute(dp, c, flag); break;
  case DBCONN_DESCRIBE: describe(dp, c); break;
  case DBCONN_FETCH: {
    const int32_t row = dp->db->number;
    const bool have = row >= 0 && row < static_cast<int32_t>(c.rows.size());
    c.current = have ? row : -1;
    dp->db->result = have ? 0 : 1;
    break;
  }
  case DBCONN_READ_FIELD: read_field(dp, c); break;
  default: fail(dp, "unknown request");
  }
}

// A driver that only records statements and answers a select with no rows.
inline void recorder(dpp dp, int32_t request, int32_t) {
  if (request == DBCONN_EXECUTE) {
    statements().emplace_back(dp->db->statement ? dp->db->statement : "");
    dp->db->result = 0;
  }
  if (request == DBCONN_FETCH) dp->db->result = 1;
}

} // namespace sqlite_driver
