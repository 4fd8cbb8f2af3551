// Classification of the records of deal and update files, the context-sensitive keys and the
// collateral-section tests.
#include "parser/driver/rectype.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/input/record_reader.h"
#include "parser/driver/deal_drive.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/driver/update_frames.h"
#include "parser/sections/symvar_names.h"

const char CMO_MSG_UNKNOWN_RECORD[] =
    "Unknown CDI/CDU record. If a comment, start the record with ! Line %d";
const char CMO_MSG_SKIP_LABEL_NOT_FOUND[] = "SKIP label not found: %s";

// Entries whose first word is also a record of its own come first, so that the longer match
// wins ("TRANCHE CUSIP" before "TRANCHE").
const cmo_rectype_entry cmo_rectype_table[] = {
    {"TRANCHE CUSIP", CMO_RT_TRANCHE_CUSIP, 0},
    {"TRANCHE FACTOR", CMO_RT_TRANCHE_FACTOR, 0},
    {"TRANCHE MISCINFO", CMO_RT_TRANCHE_MISCINFO, 0},
    {"TRANCHE DISTRIBUTION", CMO_RT_TRANCHE_DISTRIBUTION, 0},
    {"TRANCHE", CMO_RT_TRANCHE, 0},
    {"PAYMENT_RULES", CMO_RT_PAYMENT_RULES, 0},
    {"CMO", CMO_RT_PAYMENT_RULES, 0}, // the old name of PAYMENT_RULES
    {"BLOCK", CMO_RT_BLOCK, 0},
    {"GROUP", CMO_RT_GROUP, 0},
    {"CLASS", CMO_RT_CLASS, 0},
    {"EXPENSES", CMO_RT_EXPENSES, 0},
    {"EXPENSE", CMO_RT_EXPENSE, 0},
    {"DEFINE", CMO_RT_DEFINE, 0},
    {"SCHEDULE", CMO_RT_SCHEDULE, 0},
    {"GENERATE_SCHEDULE", CMO_RT_GENERATE_SCHEDULE, 0},
    {"COLLATERAL", CMO_RT_COLLATERAL, 0},
    {"TOLERANCE", CMO_RT_TOLERANCE, 0},
    {"CLEANUP_TOLERANCE", CMO_RT_CLEANUP_TOLERANCE, 0},
    {"RESERVE", CMO_RT_RESERVE, 0},
    {"INITIAL", CMO_RT_INITIAL, 0},
    {"TAX_INDEX", CMO_RT_TAX_INDEX, 0},
    {"MASTER_SERVICE_FEE", CMO_RT_MASTER_SERVICE_FEE, 0},
    {"TRUSTEE_FEE", CMO_RT_TRUSTEE_FEE, 0},
    {"CPR", CMO_RT_CPR, 0},
    {"STATE", CMO_RT_STATE, 0},
    {"RATING_AGENCY", CMO_RT_RATING_AGENCY, 0},
    {"TRANCHE_ADDLPMT_INFO", CMO_RT_TRANCHE_ADDLPMT_INFO, 0},
    {"EXCESS", CMO_RT_EXCESS, 0},
    {"CDU VARIANCE", CMO_RT_CDU_VARIANCE, 0},
    {"HISTORICAL_PREPAYMENT", CMO_RT_HISTORICAL_PREPAYMENT, CMO_RTF_PREPHIST},
    {"HISTORICAL_1MO_PREPAYMENT", CMO_RT_HISTORICAL_1MO_PREPAYMENT, CMO_RTF_PREPHIST},
    {"CROSSOVER", CMO_RT_CROSSOVER, 0},
    {"CREATE_PSEUDO_TRANCHES", CMO_RT_CREATE_PSEUDO_TRANCHES, 0},
    {"GROUP_MISCINFO", CMO_RT_GROUP_MISCINFO, 0},
    {"IRR", CMO_RT_IRR, 0},
    {"TRANCHE_DISTRIBUTIONS", CMO_RT_TRANCHE_DISTRIBUTIONS, 0},
    {"COLLATERAL_DISTRIBUTIONS", CMO_RT_COLLATERAL_DISTRIBUTIONS, 0},
    {"CREDIT_DISTRIBUTIONS", CMO_RT_CREDIT_DISTRIBUTIONS, 0},
    {"EXPENSE_DISTRIBUTIONS", CMO_RT_EXPENSE_DISTRIBUTIONS, 0},
    {"HEDGE_DISTRIBUTIONS", CMO_RT_HEDGE_DISTRIBUTIONS, 0},
    {"CREDIT_SUPPORT_BASIS", CMO_RT_CREDIT_SUPPORT_BASIS, 0},
    {"INTERNAL_IDX_INFO", CMO_RT_INTERNAL_IDX_INFO, 0},
    {"MEGA_IS_WAVG", CMO_RT_MEGA_IS_WAVG, 0},
    {"CHILD_HAS_INDEPENDENT_GROUP", CMO_RT_CHILD_HAS_INDEPENDENT_GROUP, 0},
    {"DEAL", CMO_RT_DEAL, 0},
    {"COLLAT_GROUPS", CMO_RT_COLLAT_GROUPS, 0},
    {"COLLAT_ORIGBAL", CMO_RT_COLLAT_ORIGBAL, 0},
    {"GRP_LOANSTAT", CMO_RT_GRP_LOANSTAT, 0},
    {"ABS_SUMMARY_INFO", CMO_RT_ABS_SUMMARY_INFO, 0},
    {"CDU_SUP_INFO", CMO_RT_CDU_SUP_INFO, 0},
    {"PRICING SPEED", CMO_RT_PRICING_SPEED, 0},
    {"PRICING_DRAW_RATE", CMO_RT_PRICING_DRAW_RATE, 0},
    {"SERVICER_ADVANCE", CMO_RT_SERVICER_ADVANCE, 0},
    {"PORTFOLIO_STRING", CMO_RT_PORTFOLIO_STRING, 0},
    {"TAXINFO", CMO_RT_TAXINFO, 0},
    {"START_COLLAT", CMO_RT_START_COLLAT, 0},
    {"DEAL_USERSTR", CMO_RT_DEAL_USERSTR, 0},
    {"CASHFLOW REINVESTMENT", CMO_RT_CASHFLOW_REINVESTMENT, 0},
    {"CROSSOVER_WHEN", CMO_RT_CROSSOVER_WHEN, 0},
    {"REINV_COLLATERAL", CMO_RT_REINV_COLLATERAL, 0},
    {"RESERVE_FUND", CMO_RT_RESERVE_FUND, 0},
    {"LETTER_OF_CREDIT", CMO_RT_LETTER_OF_CREDIT, 0},
    {"FINANCIAL_GUARANTY", CMO_RT_FINANCIAL_GUARANTY, 0},
    {"HEDGE", CMO_RT_HEDGE, 0},
    {"DEAL_AMENDED_ON", CMO_RT_DEAL_AMENDED_ON, 0},
    {"DEAL_RELATED_TO", CMO_RT_DEAL_RELATED_TO, 0},
    {"PASS_THRU_RATE", CMO_RT_PASS_THRU_RATE, 0},
    {"MBSPOOL", CMO_RT_MBSPOOL, 0},
    {"OPTREDEEM", CMO_RT_OPTREDEEM, 0},
    {"TRIGGER", CMO_RT_TRIGGER, 0},
    {"DEALSTATS", CMO_RT_DEALSTATS, 0},
    {"CURR_EXCHANGE_RATE", CMO_RT_CURR_EXCHANGE_RATE, 0},
    {"MAKE_WHOLE_AMT", CMO_RT_MAKE_WHOLE_AMT, 0},
    {"UPDATE_RULES", CMO_RT_UPDATE_RULES, 0},
    {"MISCVARS", CMO_RT_MISCVARS, CMO_RTF_UPDATE_GATED},
    {"DELINQUENCY_LOSS", CMO_RT_DELINQUENCY_LOSS, CMO_RTF_UPDATE_GATED},
    {"SPECIAL_HAZARD", CMO_RT_SPECIAL_HAZARD, CMO_RTF_UPDATE_GATED},
    {"BANKRUPTCY", CMO_RT_BANKRUPTCY, CMO_RTF_UPDATE_GATED},
    {"FRAUD", CMO_RT_FRAUD, CMO_RTF_UPDATE_GATED},
    {"COLLARS", CMO_RT_COLLARS, CMO_RTF_UPDATE_GATED},
    {"FULL_DEALNAME", CMO_RT_DEAL_TEXT, 0},
    {"TRUSTEE_DEAL", CMO_RT_DEAL_TEXT, 0},
    {"TRUSTEE_INDENTURE", CMO_RT_DEAL_TEXT, 0},
    {"TRUSTEE_OWNER", CMO_RT_DEAL_TEXT, 0},
    {"SERVICER_SUB", CMO_RT_DEAL_TEXT, 0},
    {"SERVICER_MASTER", CMO_RT_DEAL_TEXT, 0},
    {"SERVICER_SPECIAL", CMO_RT_DEAL_TEXT, 0},
    {"COUNTRY", CMO_RT_DEAL_TEXT, 0},
    {"PREVIOUS_SERVICER_MASTER", CMO_RT_DEAL_TEXT, 0},
    {"PREVIOUS_SERVICER_SPECIAL", CMO_RT_DEAL_TEXT, 0},
    {"PREVIOUS_TRUSTEE_DEAL", CMO_RT_DEAL_TEXT, 0},
    {"PREVIOUS_FULL_DEALNAME", CMO_RT_DEAL_TEXT, 0},
    {"MANAGER_COLLATERAL", CMO_RT_DEAL_TEXT, 0},
    {"DELINQ_AVAIL_CODE", CMO_RT_DELINQ_AVAIL_CODE, 0},
    {"INTEREST_SHORTFALL", CMO_RT_INTEREST_SHORTFALL, 0},
    {"BVINFO", CMO_RT_BVINFO, 0},
    {"BV_REINV_RATES", CMO_RT_BV_REINV_RATES, 0},
    {"BENEFIT_PROGRAM", CMO_RT_BENEFIT_PROGRAM, 0},
    {"STL_BENEFIT_PROGRAM", CMO_RT_STL_BENEFIT_PROGRAM, 0},
    {"DEALER_REFI:", CMO_RT_DEALER_REFI, 0},
    {"DEALER_REFI_DATE:", CMO_RT_DEALER_REFI_DATE, 0},
    {"INCLUDE", CMO_RT_INCLUDE, 0},
    {"CTRLNO", CMO_RT_CTRLNO, CMO_RTF_HEADER},
    {"DEAL_CLOCK_INFO", CMO_RT_DEAL_CLOCK_INFO, CMO_RTF_HEADER},
    {"SETTLEMENT DATE", CMO_RT_SETTLEMENT, CMO_RTF_HEADER}, // written "! Settlement date:"
    {nullptr, 0, 0},
};

uint8_t cm_rectype_flags(int32_t rectype) {
  for (const cmo_rectype_entry *e = cmo_rectype_table; e->words; ++e)
    if (e->code == rectype) return e->flags;
  return 0;
}

namespace {

// The length of kw when text begins with it as a whole word (no word character after it).
size_t word_at(const char *text, const char *kw, size_t n) {
  return std::strncmp(text, kw, n) == 0 && !cm_is_word_char(text[n]) ? n : 0;
}

// When the text begins with the entry's words (blanks between them), the position after them.
const char *match_words(const char *text, const char *words) {
  while (*words) {
    const char *end = std::strchr(words, ' ');
    const size_t n = end ? static_cast<size_t>(end - words) : std::strlen(words);
    if (!word_at(text, words, n)) return nullptr;
    text += n;
    words += n;
    if (*words == ' ') {
      ++words;
      if (!cm_is_blank(*text)) return nullptr;
      while (cm_is_blank(*text)) ++text;
    }
  }
  return text;
}

// The table entry that the text begins with, or NULL; *after receives the position past it.
const cmo_rectype_entry *lookup(const char *text, const char **after) {
  for (const cmo_rectype_entry *e = cmo_rectype_table; e->words; ++e)
    if (e->code != CMO_RT_SETTLEMENT && (*after = match_words(text, e->words))) return e;
  return nullptr;
}

const char *skip_blanks(const char *p) {
  while (cm_is_blank(*p)) ++p;
  return p;
}

// Context-sensitive keys, by code.
enum {
  K_IFDEF, K_IFNDEF, K_PRICING, K_CLOSING, K_SKIPTO, K_IFEVAL, K_TAX, K_NOT_TAX, K_ENDSKIP,
  K_CDU_START, K_CDU_END
};
const char *const kContextKeys[] = {
    "IFDEF",   // K_IFDEF name
    "IFNDEF",  // K_IFNDEF name
    "PRICING", // K_PRICING (alone on its record)
    "CLOSING", // K_CLOSING (alone)
    "SKIPTO",  // K_SKIPTO label
    "IFEVAL",  // K_IFEVAL (condition)
    "TAX",     // K_TAX (alone)
    "NOT_TAX", // K_NOT_TAX (alone)
    "ENDSKIP", // K_ENDSKIP label
    "CDU_START:", // K_CDU_START: the second update of a two-in-one update file starts
    "CDU_END:",   // K_CDU_END: it ends
    nullptr,
};

// Reads the name or label after a key into out.
void key_argument(cmop deal, std::string &out) {
  pars_skip_blanks(deal);
  char buf[256];
  const int32_t n = cm_pars_word(deal, buf, 255, 1);
  out.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// Reads the variable name after IFDEF or IFNDEF with the characters of a symbol-variable name,
// so that a version test keeps its dots ("#_CMOVER_3.1d1", which a word would end at "3").
void name_argument(cmop deal, std::string &out) {
  pars_skip_blanks(deal);
  const int32_t n = cm_varname_len(deal, deal->rec_cursor);
  out.assign(deal->rec_cursor, static_cast<size_t>(n));
  deal->rec_cursor += n;
}

// 1 when the name is defined, as the table's symbol slot answers. Without the slot neither a
// symbol variable nor a system variable can be answered: the key is refused rather than the
// name taken as undefined.
int name_defined(cmop deal, const std::string &name, const char *key) {
  const cm_drive_slots &slots = cm_drive_handlers(deal);
  if (!slots.is_defined) return cm_drive_not_supported(deal, "Context key", key);
  return slots.is_defined(deal, name.c_str());
}

// The section marks of a two-in-one update file. "CDU_START: _" continues on the next line,
// which repeats the update file's AS OF line: that one is checked like the first. Outside update
// files the marks apply and change nothing; the rest of the record is passed over.
void two_in_one_mark(cmop deal, bool start) {
  if (deal->rec_file_kind == CMO_PARSE_UPDATE_FILE) {
    deal->hdr.cdu.two_in_one_section = start ? 1 : 0;
    if (start) deal->hdr.two_in_one_cdu = 2;
    const char *p = skip_blanks(deal->rec_cursor);
    if (start && match_words(p, "AS OF")) cm_pars_cdu_asof(deal, deal->clock.cdu_date);
  }
  deal->rec_cursor += std::strlen(deal->rec_cursor);
}

} // namespace

int cm_have_context_sens_key(cmop deal, int *skip) {
  char *const start = deal->rec_cursor;
  pars_skip_blanks(deal);
  int32_t key = -1;
  for (int32_t i = 0; kContextKeys[i] && key < 0; ++i)
    if (word_at(deal->rec_cursor, kContextKeys[i], std::strlen(kContextKeys[i]))) key = i;
  if (key < 0) {
    deal->rec_cursor = start;
    return 0;
  }
  deal->rec_cursor += std::strlen(kContextKeys[key]);
  if (key == K_CDU_START || key == K_CDU_END) {
    two_in_one_mark(deal, key == K_CDU_START);
    *skip = 0;
    return 1;
  }
  const bool alone = !pars_data_remains(deal);
  const bool standalone_key = key == K_PRICING || key == K_CLOSING || key == K_TAX ||
                              key == K_NOT_TAX;
  // "PRICING SPEED" and the like are records, not keys: these keys stand alone.
  if (standalone_key != alone) {
    deal->rec_cursor = start;
    return 0;
  }
  const cm_drive_slots &slots = cm_drive_handlers(deal);
  std::string arg;
  int applies = 1;
  switch (key) {
  case K_IFDEF:
  case K_IFNDEF:
    name_argument(deal, arg);
    applies = name_defined(deal, arg, kContextKeys[key]) == (key == K_IFDEF ? 1 : 0);
    break;
  case K_PRICING:
    applies = deal->no_settlement != 0;
    break;
  case K_CLOSING:
    applies = deal->closing_sched_case != 0;
    break;
  case K_TAX:
  case K_NOT_TAX:
    if (!slots.tax_run) return cm_drive_not_supported(deal, "Context key", kContextKeys[key]);
    applies = (slots.tax_run(deal) != 0) == (key == K_TAX);
    break;
  case K_IFEVAL:
    if (!slots.ifeval) return cm_drive_not_supported(deal, "Context key", kContextKeys[key]);
    applies = slots.ifeval(deal) != 0;
    break;
  case K_SKIPTO:
    key_argument(deal, arg);
    applies = 0;
    break;
  case K_ENDSKIP:
    key_argument(deal, arg);
    break;
  }
  *skip = !applies;
  if (!applies) {
    deal->hdr.skip_pending = 1;
    deal->hdr.skip_label = key == K_SKIPTO ? arg : std::string();
  }
  return 1;
}

int cm_drive_next_record(cmop deal) {
  const int r = cm_rdrec_v3(deal, 1, 1, nullptr);
  deal->hdr.at_end = r != 0;
  return r;
}

namespace {

// 1 when the record at p is the ENDSKIP record of the label (after an optional "!" and an
// optional COLLAT_CONTEXSEN).
bool is_endskip(const char *p, const std::string &label) {
  p = skip_blanks(p);
  if (*p == '!') p = skip_blanks(p + 1);
  if (const char *q = match_words(p, "COLLAT_CONTEXSEN")) p = skip_blanks(q);
  const char *q = match_words(p, "ENDSKIP");
  if (!q) return false;
  q = skip_blanks(q);
  return word_at(q, label.c_str(), label.size()) != 0;
}

} // namespace

int cm_skip_contexsen_section(cmop deal) {
  const std::string label = deal->hdr.skip_label;
  deal->hdr.skip_pending = 0;
  deal->hdr.skip_label.clear();
  // Skipped text is read with macros off: it may use macros that only the other branch defines.
  while (cm_rdrec_v3(deal, 1, 0, nullptr) == 0) {
    if (label.empty() ? *skip_blanks(deal->rec_cursor) == '!' : is_endskip(deal->rec_cursor, label))
      return 1;
  }
  deal->hdr.at_end = 1;
  if (!label.empty()) {
    char msg[400];
    std::snprintf(msg, sizeof msg, CMO_MSG_SKIP_LABEL_NOT_FOUND, label.c_str());
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
  }
  return 0;
}

int32_t cm_rectype_resolve(cmop deal) {
  if (deal->hdr.at_end) return -1;
  pars_skip_blanks(deal);
  const char *p = deal->rec_cursor;
  if (*p == '\0') return -5;
  if (*p == '!') {
    if (deal->hdr.cda_mode && cm_is_cda_header(p)) {
      deal->hdr.at_end = 1;
      return -1;
    }
    // The settlement record belongs to the deal file; elsewhere such a line is a comment.
    const char *after = match_words(skip_blanks(p + 1), "SETTLEMENT DATE");
    if (!after || deal->rec_file_kind != CMO_PARSE_DEAL_FILE) return -1;
    deal->rec_cursor = const_cast<char *>(after);
    return CMO_RT_SETTLEMENT;
  }
  int skip = 0;
  if (cm_have_context_sens_key(deal, &skip)) return skip ? -4 : -3;
  const char *after = nullptr;
  const cmo_rectype_entry *e = lookup(p, &after);
  if (!e) return -2;
  deal->rec_cursor = const_cast<char *>(after);
  return e->code;
}

int32_t cm_rectype(cmop deal, int32_t) {
  for (;;) {
    const int32_t r = cm_rectype_resolve(deal);
    if (r >= 0 || r == -5) return r;
    switch (r) {
    case -1:
      if (deal->hdr.at_end) return -1;
      cm_drive_next_record(deal); // a comment
      break;
    case -3:
      cm_drive_next_record(deal);
      break;
    case -4:
      if (!cm_skip_contexsen_section(deal)) return -1;
      break;
    default: {
      char msg[160];
      std::snprintf(msg, sizeof msg, CMO_MSG_UNKNOWN_RECORD, deal->rec_no);
      cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
      return -1;
    }
    }
  }
}

int32_t cm_test_rectype(cmop deal) {
  const char *p = skip_blanks(deal->rec_cursor);
  const bool bang = *p == '!';
  if (bang) p = skip_blanks(p + 1);
  if (*p == '\0') return -1;
  if (match_words(p, "COLLATERAL")) return CMO_RT_COLLATERAL;
  if (bang) return match_words(p, "COLLAT_CONTEXSEN") ? CMO_RT_COLLAT_CONTEXSEN : -1;
  const char *after = nullptr;
  const cmo_rectype_entry *e = lookup(p, &after);
  return e ? e->code : -2;
}

int cmo_test_end_of_collat(cmop, int32_t rectype) {
  switch (rectype) {
  case -2:
  case -1:
  case CMO_RT_SCHEDULE:
  case CMO_RT_CPR:
  case CMO_RT_STATE:
  case CMO_RT_COLLAT_CONTEXSEN:
    return 0;
  default:
    return 1;
  }
}
