// The tranche identifier sections (see parser/tranches/tranche_identifiers.h).
#include "parser/tranches/tranche_identifiers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "clock/deal_clock.h"
#include "clock/reported_history.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/lookups.h"
#include "deal/items/dealrefs.h"
#include "deal/items/tranche_id_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/driver/drive_slots.h"
#include "parser/driver/rectype.h"
#include "parser/driver/update_frames.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/records/rating_agency_record.h"
#include "parser/tranches/tranche_addl_payments.h"
#include "parser/tranches/tranche_ratings.h"
#include "util/check_digits.h"
#include "util/security_ids.h"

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
const char CMO_MSG_CINS_BAD_CHECK_DIGIT[] =
    "Bad check digit in CINS \"%s\" for deal %.200s tranche \"%s\" ";
const char CMO_MSG_CINS_BAD_CHARACTER[] =
    "Incorrect character in CINS \"%s\"  for deal %.200s tranche \"%s\" ";
const char CMO_MSG_MUSIP_FORM[] =
    "MUSIP \"%s\" should start from letter and should have 'M' at the end for deal %.200s.";
const char CMO_MSG_USED_NOT_FAKE[] = "USED cusip can only be ORVEX fake cusip for deal %.200s tr %s";
const char CMO_MSG_COMMENT_TWICE[] = "Duplicated TRANCHE COMMENT for deal %.200s tranche %s";
const char CMO_MSG_CS_UNKNOWN_OPTION[] = "Unknown option following CREDIT_SUPPORT";
const char CMO_MSG_CS_ORIG_NO_CREATION[] =
    "CREDIT_SUPPORT ORIG only allowed for tranches with CREATION date - %s";
const char CMO_MSG_CSI_TWICE[] =
    "Duplicated CORRESPONDING_SERIES_ISSUANCE_TRANCHE entry for tranche %s";
const char CMO_MSG_CSI_NOT_MASTER_TRUST[] =
    "CORRESPONDING_SERIES_ISSUANCE_TRANCHE requires deal to be tagged as MASTER_TRUST";
const char CMO_MSG_CSI_EMPTY_NAME[] =
    "Improper dealname tranchename specification for CORRESPONDING_SERIES_ISSUANCE_TRANCHE";
const char CMO_MSG_MUSIP_CONVERSION[] = "Error converting cusip  \"%s\" to musip for deal %.200s";
const char CMO_MSG_RECORD_DATE_NO_BLOCK[] = "Tranche \"%s\" has no block, so can't have record date";
const char CMO_MSG_RECORD_DATE_EARLY[] = "RECORD_DATE can't be earlier than paydate";

namespace {

// The record keywords' codes (their index in cusips_etc_list).
enum : int32_t {
  K_POSITIONAL = 0,
  K_ISSUE_PRICE = 1,
  K_ISSUE_YIELD = 2,
  K_DOLLAR = 3,
  K_PERCENT = 4,
  K_INTPMT = 5,
  K_PRINPMT = 6,
  K_RATING_WATCH = 7,
  K_RECORD_DATE = 8,
  K_LEGAL_MATURITY = 9,
  K_ALT_CUSIP = 10,
  K_ISIN = 11,
  K_CINS = 12,
  K_MUSIP = 13,
  K_USED = 14,
  K_CREDIT_SUPPORT = 15,
  K_COMMENT = 16,
  K_RATING = 17,
  K_RATINGS = 18,
  K_CS_FROM_CHILD = 19,
  K_WRITEDOWN = 20,
  K_INTSHORT = 21,
  K_COUPONCAPSHORT = 22,
  K_PAYMENT_DATE = 23,
  K_CSI_TRANCHE = 24,
  K_CSI = 25,
  K_FULL_NAME = 26,
};

// The forms of RECORD_DATE (index = code).
const char *const record_date_forms[] = {"PAYDATE", "PREV_PAYDATE", "PREV_MONTH", "CUR_MONTH",
                                         nullptr};

// Tranche kinds whose modelling mark an identifier of their own clears.
constexpr int8_t kModelledKinds[] = {1, 2, 15};

// What one record has read so far.
struct record_state {
  bool id_read = false;
  bool numbers_read = false;
  bool date_read = false;
  bool other_ids = false; // ISIN, CINS or CSI given
  bool musip_given = false;
  char musip[10] = {};
  bool scratch = false; // the tranche stands in for another (two-in-one additional payments)
};

bool in_deal_file(cmop deal) { return deal->rec_file_kind == CMO_PARSE_DEAL_FILE; }

const char *deal_name(cmop deal) { return deal->deal_name.c_str(); }

const char *tranche_name(trp t) { return cm_longname(&t->t_name); }

// The keyword code at the cursor; 0 for a word that is none. "$" and "%" are no word
// characters, so they are taken before the whole-word match.
int32_t next_code(cmop deal) {
  pars_skip_blanks(deal);
  if (pars_maybe_char(deal, '$')) return K_DOLLAR;
  if (pars_maybe_char(deal, '%')) return K_PERCENT;
  const int32_t code = pars_ith_name_from_list2(deal, cusips_etc_list, 0, 0, 2, -1);
  return code < 0 ? K_POSITIONAL : code;
}

// A blank-delimited identifier word of min to max characters.
void pars_id_word(cmop deal, char *buf, int32_t min, int32_t max, const char *label) {
  pars_skip_blanks(deal);
  pars_name_expand(deal, buf, ' ', min, max, label);
}

// The check digit of a CUSIP or CINS: a wrong digit at level 12, a bad character at level 1.
void check_digit(cmop deal, trp t, const char *id, const char *bad_digit, const char *bad_char) {
  const int32_t r = cusip_chk_digit_validate(id);
  if (r == 1)
    cm_graded_errdief(deal, 12, bad_digit, id, deal_name(deal), tranche_name(t));
  else if (r == 2)
    cm_graded_errdief(deal, 1, bad_char, id, deal_name(deal), tranche_name(t));
}

// The identifier: checked, then stored unless the tranche has one. Into a scratch record for
// another tranche (two-in-one additional payments) it is only read.
void pars_identifier(cmop deal, trp t, trp target) {
  char id[10] = {};
  pars_name_expand(deal, id, ' ', 9, 9, "CUSIP expected here");
  if (target && target != t) return;
  if (in_deal_file(deal) && std::isdigit(static_cast<unsigned char>(id[0])))
    check_digit(deal, t, id, CMO_MSG_CUSIP_BAD_CHECK_DIGIT, CMO_MSG_CUSIP_BAD_CHARACTER);
  const char *name = tranche_name(t);
  if (std::strcmp(id, "XXXXXXXXX") == 0)
    cm_graded_errdief(deal, 20, CMO_MSG_CUSIP_XXXXXXXXX, deal_name(deal), name);
  if (std::strlen(t->t_cusip) < 9) {
    // Agency-pool deals take their identifiers from update files.
    if (!in_deal_file(deal) && !deal->hdr.agency_pool_deal)
      cm_graded_errdief(deal, 1, CMO_MSG_CUSIP_ONLY_IN_CDU, name, deal_name(deal));
    std::memcpy(t->t_cusip, id, sizeof id);
    t->t_musip_done = 0;
    return;
  }
  // An update file that repeats the identifier keeps the deal file's.
  if (in_deal_file(deal)) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CUSIP_TWICE, name);
}

// The numbers of a factor record: coupon, then the factor, or "$"/AMT and a balance.
void pars_factor_numbers(cmop deal, trp t) {
  t->t_rep_coupon = pars_dbl(deal);
  pars_skip_blanks(deal);
  if (pars_maybe_char(deal, '$') || pars_maybe_word(deal, "AMT"))
    t->t_rep_balance = pars_dbl(deal);
  else
    t->t_alt_factor = pars_dbl(deal);
}

// The positional item: the identifier, the numbers of a factor record, then a date; anything
// more is refused.
void pars_positional(cmop deal, trp t, int32_t mode, trp target, record_state &st) {
  if (!st.id_read) {
    st.id_read = true;
    pars_identifier(deal, t, target);
    return;
  }
  if (mode >= CMO_TR_IDS_FACTOR && !st.numbers_read) {
    st.numbers_read = true;
    pars_factor_numbers(deal, t);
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

// ALT_CUSIP, ISIN, CINS, CSI: the word, checked, into its list.
void pars_other_id(cmop deal, trp t, int32_t code, record_state &st) {
  char id[13] = {};
  switch (code) {
  case K_ALT_CUSIP:
    pars_id_word(deal, id, 9, 9, "ALT_CUSIP expected here");
    cm_add_unique_string_to_vector(deal, &t->t_alt_cusips, &t->t_nalt_cusips, id, 2);
    return;
  case K_ISIN:
    pars_id_word(deal, id, 12, 12, "ISIN requires 12 digits");
    cm_add_unique_string_to_vector(deal, &t->t_isins, &t->t_nisins, id, 2);
    break;
  case K_CINS:
    pars_id_word(deal, id, 9, 9, "CINS requires 9 digits");
    check_digit(deal, t, id, CMO_MSG_CINS_BAD_CHECK_DIGIT, CMO_MSG_CINS_BAD_CHARACTER);
    cm_add_unique_string_to_vector(deal, &t->t_cinss, &t->t_ncinss, id, 2);
    break;
  default:
    pars_id_word(deal, id, 6, 9, "CSI requires 6 to 9 digits");
    cm_add_unique_string_to_vector(deal, &t->t_csis, &t->t_ncsis, id, 2);
    break;
  }
  st.other_ids = true;
}

// MUSIP: kept for the end of the record.
void pars_musip(cmop deal, record_state &st) {
  pars_id_word(deal, st.musip, 9, 9, "MUSIP expected here");
  st.musip_given = true;
  if (!std::isalpha(static_cast<unsigned char>(st.musip[0])) || st.musip[8] != 'M')
    cm_graded_errdief(deal, 1, CMO_MSG_MUSIP_FORM, st.musip, deal_name(deal));
}

// USED: only a fake (letter-first) identifier is kept.
void pars_used(cmop deal, trp t) {
  pars_id_word(deal, t->t_used_cusip, 9, 9, "used CUSIP expected here");
  if (!std::isdigit(static_cast<unsigned char>(t->t_used_cusip[0]))) return;
  cm_graded_errdief(deal, 12, CMO_MSG_USED_NOT_FAKE, deal_name(deal), tranche_name(t));
  t->t_used_cusip[0] = '\0';
}

// A quoted text (letter case as written) replacing an owned field.
void pars_text(cmop deal, char **field, const char *label1, const char *label2) {
  pars_skip_blanks(deal);
  cm_pars_quoted_string(deal, field, 1, 1, label1, label2);
}

void pars_comment(cmop deal, trp t) {
  if (t->t_comment)
    cm_graded_errdief(deal, 12, CMO_MSG_COMMENT_TWICE, deal_name(deal), tranche_name(t));
  pars_text(deal, &t->t_comment, "parsing TRANCHE COMMENT", "");
}

// Whether CREDIT_SUPPORT applies: not to collateral tranches (kind 4 and 14), kinds of 100 and
// more, expense and IRR tranches.
bool credit_support_applies(trp t) {
  return t->t_kind != CMO_TK_COLLATERAL && t->t_kind != 14 && t->t_kind < 100 && !t->t_expp &&
         t->t_kind != CMO_TK_IRR;
}

// CREDIT_SUPPORT NA: the tranche and its blocks leave credit support.
void exclude_from_credit_support(cmop deal, trp t) {
  t->t_cs_flags |= 0x3;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    blkp b = l->blk;
    if (!b && l->blk_no >= 1 && l->blk_no <= deal->items.cmo_nblocks)
      b = cmo_blockno_p(deal, l->blk_no);
    if (!b) {
      cm_block_errdieno(deal, l->blk_no);
      continue; // the error came back: the link is passed over
    }
    b->blk_flags |= 0x3;
  }
}

// CREDIT_SUPPORT ORIG x BASIS y into the third credit-support record.
void pars_credit_support_orig(cmop deal, trp t) {
  const double orig = pars_dbl(deal);
  pars_skip_blanks(deal);
  pars_exact_word(deal, "BASIS");
  const double basis = pars_dbl(deal);
  cmo_cs_record *&r = t->t_cs_records[2];
  if (!r) r = cmo_alloc_record<cmo_cs_record>(deal);
  if (r) {
    r->cs_orig = orig;
    r->cs_basis = basis;
    r->cs_flags |= 0x8;
  }
  if (!(t->t_cs_flags & 0x80))
    cm_graded_errdief(deal, 999, CMO_MSG_CS_ORIG_NO_CREATION, tranche_name(t));
  t->t_cs_flags &= static_cast<uint16_t>(~0x80u);
}

// A scratch tranche shares the real tranche's block link: its blocks are left alone.
void pars_credit_support(cmop deal, trp t, const record_state &st) {
  if (!credit_support_applies(t)) return; // the words after it are the record's next items
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "NA")) {
    if (cm_tr_ids_current_file(deal) && !st.scratch) exclude_from_credit_support(deal, t);
  } else if (pars_maybe_word(deal, "ORIG")) {
    pars_credit_support_orig(deal, t);
  } else {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CS_UNKNOWN_OPTION);
  }
}

// CREDIT_SUPPORT_FROM_CHILD_DEAL [NO_CHECK] deal tranche: the tranche takes its credit support
// from the child deal's tranche, through the child-deal reference of that deal and tranche.
void pars_cs_from_child(cmop deal, trp t) {
  t->t_cs_flags |= 0x100;
  deal->blocks.cmo_has_cs_from_child = 1;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "NO_CHECK")) t->t_cs_child_no_check = 1;
  pars_skip_blanks(deal);
  char child[201];
  if (cm_pars_word(deal, child, 200, 1) < 0) return;
  pars_skip_blanks(deal);
  cm_pars_tmp_trname(deal);
  const cmo_itemname &name = deal->items.tmp_trname;
  const char *trname = name.longname ? name.longname : name.text;
  cmo_release(deal, t->t_cs_childref_trname);
  t->t_cs_childref_trname = cmo_copy_text(deal, trname);
  t->t_cs_childref = cm_addto_dealref(deal, child, trname, nullptr, CMO_DEALREF_KIND_CS_FROM_CHILD);
}

// CORRESPONDING_SERIES_ISSUANCE_TRANCHE deal tranche.
void pars_series_tranche(cmop deal, trp t) {
  if (t->t_csi_dealname) {
    cm_graded_errdief(deal, 12, CMO_MSG_CSI_TWICE, tranche_name(t));
    cmo_release(deal, t->t_csi_dealname);
  }
  pars_skip_blanks(deal);
  t->t_csi_dealname = cm_pars_word_malloc(deal);
  pars_skip_blanks(deal);
  cmo_free_embed_longname(deal, &t->t_csi_trname);
  t->t_csi_trname = cmo_itemname{};
  if (!pars_at_record_end(deal)) cm_pars_Xtrname(deal, &t->t_csi_trname);
  if (!deal->hdr.master_trust) cm_graded_errdief(deal, 1, "%s", CMO_MSG_CSI_NOT_MASTER_TRUST);
  if (!t->t_csi_dealname || !t->t_csi_dealname[0] || !*cm_longname(&t->t_csi_trname))
    cm_graded_errdief(deal, 1, "%s", CMO_MSG_CSI_EMPTY_NAME);
}

double *reported_slot(trp t, int32_t code) {
  switch (code) {
  case K_INTPMT: return &t->t_reported[0];
  case K_PRINPMT: return &t->t_reported[1];
  case K_WRITEDOWN: return &t->t_reported[2];
  case K_INTSHORT: return &t->t_reported[3];
  case K_COUPONCAPSHORT: return &t->t_reported[4];
  case K_ISSUE_PRICE:
  case K_DOLLAR: return &t->t_stat_a;
  case K_ISSUE_YIELD:
  case K_PERCENT: return &t->t_stat_b;
  default: return nullptr;
  }
}

// A keyword of the record.
void pars_keyword(cmop deal, trp t, int32_t code, record_state &st) {
  if (double *slot = reported_slot(t, code)) {
    *slot = pars_dbl(deal);
    return;
  }
  switch (code) {
  case K_PAYMENT_DATE:
    pars_skip_blanks(deal);
    t->t_pmt_date = pars_date_chk_errlevel(deal, 0);
    t->t_has_pmt_date = 1;
    return;
  case K_RECORD_DATE: cm_pars_tr_record_date(deal, t); return;
  case K_LEGAL_MATURITY:
    pars_skip_blanks(deal);
    t->t_legal_maturity = pars_date_chk_errlevel(deal, 0);
    return;
  case K_ALT_CUSIP:
  case K_ISIN:
  case K_CINS:
  case K_CSI: pars_other_id(deal, t, code, st); return;
  case K_MUSIP: pars_musip(deal, st); return;
  case K_USED: pars_used(deal, t); return;
  case K_CREDIT_SUPPORT: pars_credit_support(deal, t, st); return;
  case K_COMMENT: pars_comment(deal, t); return;
  case K_RATING:
  case K_RATINGS: cm_pars_tr_ratings(deal, t); return;
  case K_RATING_WATCH: cm_pars_tr_rating_watch(deal, t); return;
  case K_CS_FROM_CHILD: pars_cs_from_child(deal, t); return;
  case K_CSI_TRANCHE: pars_series_tranche(deal, t); return;
  default: {
    const std::string label = std::string("parsing TRANCHE FULL NAME for ") + tranche_name(t);
    pars_text(deal, &t->t_full_name, label.c_str(), "");
    return;
  }
  }
}

// The reported values of a factor record into the reported history at the update file's
// period: the regular entry, or in the two-in-one pass an additional one. A deal file has no
// update date to file them under.
void record_reported(cmop deal, trp t, trp dest, int32_t mode) {
  if (in_deal_file(deal)) return;
  const double values[6] = {t->t_reported[0], t->t_reported[1], t->t_reported[2],
                            t->t_reported[3], t->t_reported[4], t->t_pmt_date};
  cm_alloc_hist_pmts(deal, dest);
  cm_fill_t_hist_vreported(deal, dest, cm_cdu_date_to_curper(deal, deal->clock.cdu_date), values,
                           mode == CMO_TR_IDS_ADDL_FACTOR);
}

// The end of a record: the tranche's modelling mark and its M-suffixed identifier.
void finish_record(cmop deal, trp t, const record_state &st) {
  if (std::find(std::begin(kModelledKinds), std::end(kModelledKinds), t->t_kind) !=
          std::end(kModelledKinds) &&
      ((st.id_read && std::isdigit(static_cast<unsigned char>(t->t_cusip[0]))) || st.other_ids))
    t->t_modeling = 0;
  // The settings the deal was opened with (the record's other `altu` is the error-message switch).
  const cmo_altu_settings *altu = deal->cmo_lasting::altu;
  if (!altu || altu->altu_use_musip != 1) return;
  if (st.musip_given) {
    std::memcpy(t->t_cusip, st.musip, sizeof st.musip);
  } else if (st.id_read && !t->t_musip_done) {
    char converted[10];
    if (cmo_cusip_to_musip(t->t_cusip, converted) == 0)
      std::memcpy(t->t_cusip, converted, sizeof converted);
    else if (in_deal_file(deal))
      cm_graded_errdief(deal, 1, CMO_MSG_MUSIP_CONVERSION, t->t_cusip, deal_name(deal));
  }
  t->t_musip_done = 1;
}

// The name at the start of a record; NULL (after a deal file's error) when it is no tranche.
// ALL_TRANCHES is reported through `all`.
trp pars_record_tranche(cmop deal, bool *all) {
  cm_pars_tmp_trname(deal);
  std::string name = cm_longname(&deal->items.tmp_trname);
  *all = name == "ALL_TRANCHES";
  if (*all) return nullptr;
  trp t = get_tranche_trp_choice(deal, name.c_str());
  if (!t && in_deal_file(deal))
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CUSIP_NOT_TRANCHE, name.c_str());
  return t;
}

// One record of the section. In the two-in-one pass a named tranche's record becomes its
// additional payment; ALL_TRANCHES records write the tranches directly.
void pars_section_record(cmop deal, int32_t mode) {
  bool all = false;
  trp t = pars_record_tranche(deal, &all);
  if (!all) {
    if (t) pars_1tr_cusips_etc_addlpmt_cdu(deal, t, mode);
    return;
  }
  char *rest = deal->rec_cursor;
  for (trp each = deal->items.cmo_trp_list; each; each = each->t_next) {
    if (!each->t_blocks || !*tranche_name(each)) continue;
    deal->rec_cursor = rest;
    pars_1tr_cusips_etc(deal, each, mode, nullptr);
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
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RECORD_DATE_NO_BLOCK, tranche_name(t));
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

void pars_1tr_cusips_etc(cmop deal, trp t, int32_t mode, trp target) {
  if (mode == CMO_TR_IDS_CUSIP && in_deal_file(deal) && t->t_cusip[0]) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CUSIP_TWICE, tranche_name(t));
    return;
  }
  record_state st;
  st.scratch = target && target != t;
  while (!pars_at_record_end(deal)) {
    const char *before = deal->rec_cursor;
    const int32_t code = next_code(deal);
    if (code == K_POSITIONAL && mode == CMO_TR_IDS_MISCINFO) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CUSIP_TOKEN_NOT_PARSED, deal->rec_cursor);
      return;
    }
    if (code == K_POSITIONAL)
      pars_positional(deal, t, mode, target, st);
    else
      pars_keyword(deal, t, code, st);
    if (deal->rec_cursor == before) return; // nothing read: a returned error left the word
  }
  if (mode >= CMO_TR_IDS_FACTOR) {
    record_reported(deal, t, target ? target : t, mode);
    if (target) return;
  }
  finish_record(deal, t, st);
}

int32_t pars_tranche_cusips_etc(cmop deal, int32_t mode) {
  for (;;) {
    if (cm_drive_next_record(deal)) return 1;
    // A two-in-one update file reads its second section's factor records again at its end: the
    // section's records are kept with its header, its closing "!" record too.
    if (mode == CMO_TR_IDS_FACTOR) cm_keep_two_in_one_factor(deal);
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
