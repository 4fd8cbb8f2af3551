// One pool of a POOLPIPE file written from rows and read into the reader's raw record, with a
// connection set for the deal's collateral request as of 15 March 2005.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pooldata/connection_fixture.h"
#include "pooldata/pipe/poolpipe_files.h"
#include "support/temp_dir.h"
#include "util/calendar.h"

constexpr int32_t kRawPoolAsofDate = 20050315;

struct raw_pool {
  TempDir dir{"ocmo_raw_pool"};
  test_connection c;
  std::string poolnum = "123456";
  std::unique_ptr<PpReader> reader;
  raw_pool(const std::vector<PpField> &fields, const std::vector<std::string> &rows) {
    dir.put("pool.pp", pp_file_text(fields, rows));
    reader = std::make_unique<PpReader>((dir.dir / "pool.pp").string());
    c->mpl_poolnum = poolnum.data();
    c->mpl_asof_date = kRawPoolAsofDate;
    c->mpl_asof_month = yyyymmdd_calc(kRawPoolAsofDate);
    c->mpl_request_kind = 37;
    c->mpl_agency = MPL_RFC;
  }
  bool read() { return reader->pp && reader->next() == 0; }
  rpi *r() const { return reader->r(); }
};
