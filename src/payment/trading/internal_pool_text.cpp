// Pool records from internal text (see internal_pool_text.h).
#include "payment/trading/internal_pool_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "clock/origbal_schedule.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/not_supported.h"
#include "deal/input/record_reader.h"
#include "deal/items/pool_lists.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/collateral_lines.h"
#include "parser/collateral/parsed_pool_checks.h"
#include "parser/derivation/cdo_data.h"
#include "parser/lexer/quoted_strings.h"
#include "payment/trading/trading_state.h"

namespace {

constexpr uint32_t kServFlag128 = 128;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
const char *skip_blanks(const char *t) {
  while (blank(*t)) ++t;
  return t;
}
const char *line_end(const char *t) {
  const char *e = std::strchr(t, '\n');
  return e ? e : t + std::strlen(t);
}
const char *next_line(const char *t) {
  const char *e = line_end(t);
  return *e ? e + 1 : e;
}

std::string printed(const char *fmt, int32_t value) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, value);
  return buf;
}

// A collateral-line record begins with one of the line kinds that start a new pool.
bool starts_pool(const char *rec) {
  return *rec && std::strchr("MCRBTUD", *rec) != nullptr;
}

// The parser's reading of the text, put back however the parse is left.
struct text_reading {
  cmop deal;
  cmo_intstr_state *state = nullptr;
  ~text_reading() { cmo_finish_internal_string_parsing(deal, &state); }
};

// A caller's pool record stands alone (off the list it may be on) while its own data are
// derived; the pools a text made are one chain of their own and stay linked.
struct pool_alone {
  pool *pip;
  pool *next = nullptr;
  pool_alone(pool *p, bool chain) : pip(chain ? nullptr : p) {
    if (pip) std::swap(next, pip->pi_next);
  }
  ~pool_alone() {
    if (pip) pip->pi_next = next;
  }
  pool_alone(const pool_alone &) = delete;
  pool_alone &operator=(const pool_alone &) = delete;
};

// The purchase rewriting's reinvestment parse mode and update date, put back however the parse
// is left.
struct purchase_dating {
  cmop deal;
  bool on = false;
  uint8_t saved_reading = 0;
  int32_t saved_cdu = 0;
  void start() {
    on = true;
    saved_reading = deal->coll.reading_reinv;
    deal->coll.reading_reinv = 1;
    saved_cdu = deal->clock.cdu_date;
    deal->clock.cdu_date = deal->clock.latest_cdu_date;
    cm_apply_block_origbal_reduced_to(deal, deal->clock.cdu_date, 1);
  }
  ~purchase_dating() {
    if (!on) return;
    deal->coll.reading_reinv = saved_reading;
    if (saved_cdu == 0) return;
    deal->clock.cdu_date = saved_cdu;
    cm_apply_block_origbal_reduced_to(deal, saved_cdu, 1);
  }
};

// Closes a pool of the chain: its private internal record, then the parsed-pool checks.
void close_pool(cmop deal, pool *pip) {
  cm_pi_private_internal(deal, pip);
  cm_check_parsed_pip(deal, pip, 1, 0);
}

void parse_records(cmop deal, pool *first, bool owned, bool rewritten) {
  pool *cur = first;
  if (cm_rdrec_v3(deal, 1, 3, nullptr) != 0) return;
  cmo_pars_collat_line_to_pip(deal, &cur, 0, 1, *deal->rec_cursor, nullptr, nullptr);
  first->pi_ocmop = deal->ocmop;
  if (rewritten) {
    if (cmpiserv *s = cm_trade_piserv(deal, first)) s->cmpiserv_flags &= ~kServFlag128;
  }
  while (cm_rdrec_v3(deal, 1, 3, nullptr) == 0) {
    const char *rec = deal->rec_cursor;
    if (*rec == '!' || *rec == '\0') continue;
    if (owned && starts_pool(rec)) {
      close_pool(deal, cur);
      pool *next = cm_new_pip(deal);
      if (!next) return;
      cur->pi_next = next;
      cur = next;
    }
    cmo_pars_collat_line_to_pip(deal, &cur, 0, 1, *deal->rec_cursor, nullptr, nullptr);
  }
  close_pool(deal, cur);
}

} // namespace

cmpiserv *cm_trade_piserv(cmop deal, pool *pip) {
  if (!pip->pi_cmpiservp) cm_malloc_piservp(deal, pip);
  return pip->pi_cmpiservp;
}

const std::string *cm_trade_template_text(cmop deal, const pool *tmpl) {
  for (const auto &t : cm_collat_run(deal).template_texts)
    if (t.first == tmpl) return &t.second;
  return nullptr;
}

int is_preset_record(const char *text, int) {
  const char *t = skip_blanks(text);
  if (*t != 'M' || !blank(t[1])) return 0;
  t = skip_blanks(t + 1);
  if (std::strncmp(t, "PRESET", 6) != 0) return 0;
  return t[6] == '\0' || std::isspace(static_cast<unsigned char>(t[6])) ? 1 : 0;
}

std::string cm_trade_purchase_text(const char *text, int32_t collatper) {
  std::string out;
  const char *cur = text;
  if (!is_preset_record(cur, 0)) {
    out = printed("M PRESET XPREFUND %d\n", collatper);
  } else {
    out.append(cur, line_end(cur));
    out += printed(" XPREFUND %d\n", collatper);
    for (cur = next_line(cur); is_preset_record(cur, 0); cur = next_line(cur)) {
      out.append(cur, line_end(cur));
      out += '\n';
    }
  }
  const char *end = line_end(cur);
  out.append(cur, end);
  out += printed(" XEND NEXT_PAYDATE (%d+(IF MOD(LOAN(\"REMTERM\"),12/LOAN(\"FREQ\")) EQ 0 THEN "
                 "(12/LOAN(\"FREQ\")) ELSE MOD(LOAN(\"REMTERM\"),12/LOAN(\"FREQ\")))); NO_CHECK",
                 collatper);
  out += end;
  return out;
}

void cm_pars_internal_string_to_pip(cmop deal, pool **pipp, const char *text, int not_threaded) {
  if (!not_threaded && cm_thread_threads_active(deal)) {
    cm_not_supported(deal, "Parsing pool text on a deal's threads", "cm_thread_pars_internal_string_to_pip");
    return;
  }
  const bool owned = *pipp == nullptr;
  if (owned) *pipp = cm_new_pip(deal);
  if (!*pipp) return;
  const cmo_trading_state &t = cm_trading_state(deal);
  const bool rewrite = t.cmo_buy_per != 0 && !t.cmo_parse_as_is;
  const int32_t cdu_before = deal->clock.cdu_date;
  cm_with_error_frame(
      deal,
      [&] {
        purchase_dating dating{deal};
        std::string rewritten;
        if (rewrite) {
          dating.start();
          rewritten = cm_trade_purchase_text(text, deal->clock.collatper);
        }
        text_reading reading{deal};
        cm_start_internal_string_parsing(deal, &reading.state, rewrite ? rewritten.c_str() : text);
        parse_records(deal, *pipp, owned, rewrite);
      },
      [&] {
        if (owned) cm_free_pool_list(deal, *pipp);
      });
  // Every pool the text made carries the made-by-interface mark; a given record takes it too.
  for (pool *pip = *pipp; pip; pip = owned ? pip->pi_next : nullptr) cm_trading_mark_made(deal, pip);
  // A purchase of a dated deal brings the new pools' CDO loan data into standard form, as the
  // reinvestment pools of its files were.
  if (rewrite && cdu_before != 0 && cm_deal_wants_cdo_data(deal)) {
    pool_alone alone{*pipp, owned};
    cmo_derive_cdo_data(deal, *pipp, 0, nullptr);
  }
}
