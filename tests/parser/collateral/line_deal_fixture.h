// A deal reading collateral lines as a deal file, with collateral group 0 and one new pool for
// the line parser to fill.
#pragma once

#include <cstdio>
#include <string>

#include "deal/items/group_setup.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/pool_record.h"
#include "deal/items/tolerances.h"
#include "parser/collateral/collateral_lines.h"
#include "parser/lexer/cursor_fixture.h"
#include "util/hash_table.h"

// A deal reading the given records as a deal file, with collateral group 0, and one new pool.
struct LineDeal : Cursor {
  pool *pip = nullptr;

  explicit LineDeal(const std::string &records, int32_t level = 0) : Cursor("", level) {
    deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
    cm_set_tolerance_defaults(&deal);
    cm_setup_group(&deal, 0);
    load(records);
    read();
    pip = cm_new_pip(&deal);
  }
  ~LineDeal() {
    cm_free_pip(&deal, pip);
    cmo_free_loandata_table(&deal); // what a first line registered
    Orvexsys_free_hash_table(&deal.loandata_names, &deal.ctx);
  }

  // The deal reads an update file: the pool is the deal file's record named `name`.
  void as_update_file(const char *name) {
    deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
    std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "%s", name);
  }

  int parse(int is_new = 1) {
    const int kind = deal.rec_buf ? deal.rec_buf[0] : 0;
    return land([&] { cmo_pars_collat_line_to_pip(&deal, &pip, 0, is_new, kind, nullptr, nullptr); });
  }
};
