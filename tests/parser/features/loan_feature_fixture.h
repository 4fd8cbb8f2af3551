// Test support for the loan feature parsers: a deal issued 20240115 whose current record is the
// text given, and one loan "L1" with the unset terms the line parser leaves before its fields.
#pragma once

#include <cstdio>
#include <string>

#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/tolerances.h"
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
    pip = cm_new_pip(&deal);
    std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "L1");
    pip->pi_origterm = pip->pi_remterm = pip->pi_bv_remterm = pip->pi_pars_wala = CMO_PI_UNSET_INT;
    pip->pi_wala = pip->pi_bv_wala = pip->pi_balloon = pip->pi_prefund_mos = CMO_PI_UNSET_INT;
    pip->pi_wac = pip->pi_origbal = pip->pi_factor = pip->pi_servfee = CMO_PI_UNSET_DBL;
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
