// The database link of a datapipe in database mode and the driver table through which the host
// program reaches its databases. A handle is in database mode when its data file name is a
// database spec ("*DB/type/server/user/password/database/table/select") or when its format
// names the database with the =DB_* keywords.
#pragma once

#include <cstdint>

#include "datapipe/datapipe.h"

// Type codes: index in dbconn_dbtype_list.
enum : int32_t { DBCONN_NULL = 0, DBCONN_MYSQL = 1, DBCONN_ACCESS = 2, DBCONN_MYSQL51 = 3 };

// Requests a driver serves.
enum : int32_t { DBCONN_CONNECT = 1, DBCONN_CLOSE = 2, DBCONN_EXECUTE = 3, DBCONN_DESCRIBE = 4,
                 DBCONN_FETCH = 5, DBCONN_READ_FIELD = 6 };

struct dbconn {
  int32_t type_code;   // index in dbconn_dbtype_list; -1 for an unknown name
  char *type_name;
  char *server;
  char *user;
  char *password;      // kept in memory only; never part of a message
  char *database;
  char *table;
  char *select;
  char *statement;     // the statement handed to the driver
  int32_t number;      // row (fetch) or field (read field), counted from 0
  int32_t result;      // set by the driver
  char *masked_spec;   // the data file name with the password masked, for messages
};

using dbconn_fcn = void (*)(dpp dp, int32_t request, int32_t flag);
// One slot per type code (the fifth is never used); the host program fills them, before it
// opens database datapipes (a plain C table, so the host may fill it from C).
constexpr int32_t DBCONN_N_SLOTS = 5;
extern "C" dbconn_fcn dbconn_fcn_list[DBCONN_N_SLOTS];

// The driver in the slot of a type code (NULL for a code out of range or an empty slot), and the
// filling of a slot. Both go through atomic accesses of the slot, so that a slot filled while
// other threads call their drivers is read whole and never stale; the engine reads the table
// only through dp_dbconn_fcn.
dbconn_fcn dp_dbconn_fcn(int32_t type_code);
void dp_set_dbconn_fcn(int32_t type_code, dbconn_fcn fcn);

// The driver of the link's type; "ERROR: database type \"%s\" not supported" without one.
dbconn_fcn dp_dbconn_driver(dpp dp, const dbconn *db);
