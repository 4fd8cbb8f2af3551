// Test support for the loan feature parsers: a deal issued 20240115 whose current record is the
// text given, and one loan "L1" with the unset terms the line parser leaves before its fields.
#pragma once

#include <cstdio>
#include <string>

#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/tolerances.h"
#include "parser/collateral/line_pool.h"
#include "parser/lexer/cursor_fixture.h"

// The message without the position or file the error routine adds after it.
inline std::string message_head(const std::string &msg) {
  const size_t at = msg.find(", (at line ");
  return msg.substr(0, at != std::string::npos ? at : msg.find(", (during parsing"));
}

struct LoanLine : Cursor {
  pool *pip = nullptr;
  explicit LoanLine(const char *text = "", int32_t level = 0,
                    uint8_t file_kind = CMO_PARSE_DEAL_FILE)
      : Cursor(text, level) {
    deal.rec_file_kind = file_kind;
    deal.deal_name = "D";
    deal.hdr.deal_file_settle_date = 20240115;
    deal.clock.coll_payday = 25;
    deal.deal_payday = 25;
    cm_set_tolerance_defaults(&deal);
    pip = new_line_pool(&deal, "L1");
  }
  ~LoanLine() { cm_free_pip(&deal, pip); }
  LoanLine(const LoanLine &) = delete;
  LoanLine &operator=(const LoanLine &) = delete;

  cmpiserv &serv() {
    cm_malloc_piservp(&deal, pip);
    return *pip->pi_cmpiservp;
  }
  std::string head() { return message_head(msg()); }
};
