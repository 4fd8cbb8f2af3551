// A connection for the pool data tests, released at the end of the test, and the directory of
// the ONX fixture files.
#pragma once

#include <string>

#include "pooldata/masterlist/connection_life.h"

struct test_connection {
  mpl *m = pool_init_conn(nullptr);
  test_connection() = default;
  test_connection(const test_connection &) = delete;
  test_connection &operator=(const test_connection &) = delete;
  ~test_connection() { pool_fini_conn(&m); }
  mpl *operator->() const { return m; }
  std::string msg() const { return m->mpl_msg; }
};

inline std::string onx_data_dir() { return std::string(OCMO_TEST_DATA) + "/pooldata/onx"; }
