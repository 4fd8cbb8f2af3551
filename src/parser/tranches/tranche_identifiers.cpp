// The tranche identifier sections (see parser/tranches/tranche_identifiers.h).
#include "parser/tranches/tranche_identifiers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/lookups.h"
#include "parser/driver/drive_slots.h"
#include "parser/driver/rectype.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "util/check_digits.h"

const char CMO_MSG_CUSIP_NOT_TRANCHE[] = "Not a tranche name: %s";
const char CMO_MSG_CUSIP_TWICE[] = "Cusip for tranche \"%s\" appears twice in CDI";
const char CMO_MSG_CUSIP_TOKEN_NOT_PARSED[] = "Unexpected CDI/CDU info - token not parsed is %s";
const char CMO_MSG_CUSIP_UNEXPECTED[] = "Unexpected CDI/CDU info";
const char CMO_MSG_CUSIP_BAD_CHECK_DIGIT[] =
    "Bad check digit in cusip \"%s\" for deal %.200s tranche \"%s\" ";
const char CMO_MSG_CUSIP_BAD_CHARACTER[] =
    "Incorrect character in cusip \"%s\"  for deal %.200s tranche \"%s\" ";
const char CMO_MSG_CUSIP_XXXXXXXXX[] = "XXXXXXXXX not allowed as cusip for deal %.200s tr %s";
const char CMO_MSG_CUSIP_ONLY_IN_CDU[] =
    "Cusip for tranche \"%s\" in CDU, but not in CDI for deal %.200s";
const char CMO_MSG_RECORD_DATE_NO_BLOCK[] = "Tranche \"%s\" has no block, so can't have record date";
const char CMO_MSG_RECORD_DATE_EARLY[] = "RECORD_DATE can't be earlier than paydate";

namespace {

// The record keywords (index = code), matched as whole words; entry 0 matches no word.
const char *const cusips_etc_list[] = {
    "???????????", "ISSUE_PRICE", "ISSUE_YIELD", "$", "%", "INTPMT", "PRINPMT",
    "RATING_WATCH", "RECORD_DATE", "LEGAL_MATURITY", "ALT_CUSIP", "ISIN", "CINS", "MUSIP",
    "USED", "CREDIT_SUPPORT", "COMMENT", "RATING", "RATINGS", "CREDIT_SUPPORT_FROM_CHILD_DEAL",
    "WRITEDOWN", "INTSHORT", "COUPONCAPSHORT", "PAYMENT_DATE",
    "CORRESPONDING_SERIES_ISSUANCE_TRANCHE", "CSI", "FULL_NAME", nullptr};

// The forms of RECORD_DATE (index = code).
const char *const record_date_forms[] = {"PAYDATE", "PREV_PAYDATE", "PREV_MONTH", "CUR_MONTH",
                                         nullptr};

// What one record has read so far.
struct record_state {
  bool id_read = false;
  bool date_read = false;
};

bool at_record_end(cmop deal) {
  pars_skip_blanks(deal);
  return *deal->rec_cursor == '\0';
}

const char *deal_name(cmop deal) { return deal->deal_name.c_str(); }

// The keyword code at the cursor; 0 for a word that is none. "$" and "%" are no word
// characters, so they are taken before the whole-word match.
int32_t next_code(cmop deal) {
  pars_skip_blanks(deal);
  if (pars_maybe_char(deal, '$')) return 3;
  if (pars_maybe_char(deal, '%')) return 4;
  const int32_t code = pars_ith_name_from_list2(deal, cusips_etc_list, 0, 0, 2, -1);
  return code < 0 ? 0 : code;
}

// The check digit of an identifier that begins with a digit, in a deal file.
void check_identifier(cmop deal, trp t, const char *id) {
  if (deal->rec_file_kind != CMO_PARSE_DEAL_FILE || !std::isdigit(static_cast<unsigned char>(id[0])))
    return;
  const int32_t r = cusip_chk_digit_validate(id);
  const char *name = cm_longname(&t->t_name);
  if (r == 1)
    cm_graded_errdief(deal, 12, CMO_MSG_CUSIP_BAD_CHECK_DIGIT, id, deal_name(deal), name);
  else if (r == 2)
    cm_graded_errdief(deal, 1, CMO_MSG_CUSIP_BAD_CHARACTER, id, deal_name(deal), name);
}

// The identifier: checked, then stored unless the tranche has one.
void pars_identifier(cmop deal, trp t) {
  char id[10] = {};
  pars_name_expand(deal, id, ' ', 9, 9, "CUSIP expected here");
  check_identifier(deal, t, id);
  const char *name = cm_longname(&t->t_name);
  if (std::strcmp(id, "XXXXXXXXX") == 0)
    cm_graded_errdief(deal, 20, CMO_MSG_CUSIP_XXXXXXXXX, deal_name(deal), name);
  if (std::strlen(t->t_cusip) < 9) {
    if (deal->rec_file_kind != CMO_PARSE_DEAL_FILE)
      cm_graded_errdief(deal, 1, CMO_MSG_CUSIP_ONLY_IN_CDU, name, deal_name(deal));
    std::memcpy(t->t_cusip, id, sizeof id);
    t->t_musip_done = 0;
    return;
  }
  // An update file that repeats the identifier keeps the deal file's.
  if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CUSIP_TWICE, name);
}

// The positional item: the identifier, then a date; anything more is refused.
void pars_positional(cmop deal, trp t, record_state &st) {
  if (!st.id_read) {
    st.id_read = true;
    pars_identifier(deal, t);
    return;
  }
  pars_skip_blanks(deal);
  if (!st.date_read && std::isdigit(static_cast<unsigned char>(*deal->rec_cursor))) {
    st.date_read = true;
    t->t_factor_date = pars_date_chk_errlevel(deal, 999);
    return;
  }
  cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CUSIP_UNEXPECTED);
  skip_next_name_tkn(deal); // the error came back: the word is passed over
}

// The day of month of the first pay date of the tranche's first block; -1 without blocks.
int32_t first_block_pay_day(cmop deal, trp t) {
  if (!t->t_blocks) return -1;
  const trblk *l = t->t_blocks;
  blkp b = l->blk ? l->blk : cmo_blockno_p(deal, l->blk_no);
  return b ? b->blk_base_stage.stage_nextpay % 100 : -1;
}

// The n of "- n".
int32_t pars_minus_days(cmop deal) {
  pars_skip_blanks(deal);
  pars_exact_char(deal, '-');
  pars_skip_blanks(deal);
  return pars_longint(deal);
}

// The d of a month form: an integer or LASTDAY (31), at most 30.
int32_t pars_month_day(cmop deal) {
  pars_skip_blanks(deal);
  const int32_t d = pars_maybe_word(deal, "LASTDAY") ? 31 : pars_longint(deal);
  return std::min(d, 30);
}

// A keyword of the record; false when the record cannot go on.
bool pars_keyword(cmop deal, trp t, int32_t code) {
  switch (code) {
  case 1:
  case 3: t->t_stat_a = pars_dbl(deal); return true;
  case 2:
  case 4: t->t_stat_b = pars_dbl(deal); return true;
  case 5: t->t_reported[0] = pars_dbl(deal); return true;
  case 6: t->t_reported[1] = pars_dbl(deal); return true;
  case 20: t->t_reported[2] = pars_dbl(deal); return true;
  case 21: t->t_reported[3] = pars_dbl(deal); return true;
  case 22: t->t_reported[4] = pars_dbl(deal); return true;
  case 23:
    pars_skip_blanks(deal);
    t->t_pmt_date = pars_date_chk_errlevel(deal, 0);
    t->t_has_pmt_date = 1;
    return true;
  case 8: cm_pars_tr_record_date(deal, t); return true;
  case 9:
    pars_skip_blanks(deal);
    t->t_legal_maturity = pars_date_chk_errlevel(deal, 0);
    return true;
  default:
    cm_not_supported(deal, "TRANCHE record keyword", cusips_etc_list[code]);
    return false;
  }
}

// The name at the start of a record; NULL (after a deal file's error) when it is no tranche.
// ALL_TRANCHES is reported through `all`.
trp pars_record_tranche(cmop deal, bool *all) {
  cm_pars_tmp_trname(deal);
  std::string name = cm_longname(&deal->items.tmp_trname);
  *all = name == "ALL_TRANCHES";
  if (*all) return nullptr;
  trp t = get_tranche_trp_choice(deal, name.c_str());
  if (!t && deal->rec_file_kind == CMO_PARSE_DEAL_FILE)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CUSIP_NOT_TRANCHE, name.c_str());
  return t;
}

// One record of the section.
void pars_section_record(cmop deal, int32_t mode) {
  bool all = false;
  trp t = pars_record_tranche(deal, &all);
  if (!all) {
    if (t) pars_1tr_cusips_etc(deal, t, mode);
    return;
  }
  char *rest = deal->rec_cursor;
  for (trp each = deal->items.cmo_trp_list; each; each = each->t_next) {
    if (!each->t_blocks || !*cm_longname(&each->t_name)) continue;
    deal->rec_cursor = rest;
    pars_1tr_cusips_etc(deal, each, mode);
  }
}

} // namespace

void cm_pars_tr_record_date(cmop deal, trp t) {
  const int32_t form = pars_ith_name_from_list2(deal, record_date_forms, 0, 1, 2, -1);
  int32_t delay = 0;
  if (form == 0 || form == 1) {
    const int32_t n = pars_minus_days(deal);
    delay = form == 0 ? n - 1 : n + 29;
  } else if (form == 2 || form == 3) {
    const int32_t p = first_block_pay_day(deal, t);
    if (p < 0) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RECORD_DATE_NO_BLOCK, cm_longname(&t->t_name));
      skip_next_name_tkn(deal); // the error came back: t_delay stays
      return;
    }
    const int32_t d = pars_month_day(deal);
    delay = form == 2 ? p - 1 + 30 - d : p - 1 - d;
  } else {
    return; // the matcher's error came back
  }
  t->t_delay = delay;
  if (delay < 0) cm_graded_errdief(deal, 1, "%s", CMO_MSG_RECORD_DATE_EARLY);
}

void pars_1tr_cusips_etc(cmop deal, trp t, int32_t mode) {
  if (mode >= CMO_TR_IDS_FACTOR) {
    cm_not_supported(deal, "Record", "TRANCHE FACTOR");
    return;
  }
  if (mode == CMO_TR_IDS_CUSIP && deal->rec_file_kind == CMO_PARSE_DEAL_FILE && t->t_cusip[0]) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CUSIP_TWICE, cm_longname(&t->t_name));
    return;
  }
  record_state st;
  while (!at_record_end(deal)) {
    const char *before = deal->rec_cursor;
    const int32_t code = next_code(deal);
    if (code == 0 && mode == CMO_TR_IDS_MISCINFO) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CUSIP_TOKEN_NOT_PARSED, deal->rec_cursor);
      return;
    }
    if (code == 0)
      pars_positional(deal, t, st);
    else if (!pars_keyword(deal, t, code))
      return;
    if (deal->rec_cursor == before) return; // nothing read: a returned error left the word
  }
}

int32_t pars_tranche_cusips_etc(cmop deal, int32_t mode) {
  for (;;) {
    if (cm_drive_next_record(deal)) return 1;
    if (*deal->rec_cursor == '!') return 0;
    pars_section_record(deal, mode);
  }
}

int cm_pars_tranche_ids_record(cmop deal, int32_t rectype) {
  int32_t mode = CMO_TR_IDS_MISCINFO;
  if (rectype == CMO_RT_TRANCHE_CUSIP) mode = CMO_TR_IDS_CUSIP;
  if (rectype == CMO_RT_TRANCHE_FACTOR)
    mode = deal->hdr.two_in_one_pass ? CMO_TR_IDS_ADDL_FACTOR : CMO_TR_IDS_FACTOR;
  return pars_tranche_cusips_etc(deal, mode);
}
