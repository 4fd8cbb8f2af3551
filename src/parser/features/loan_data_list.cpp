// The loan-data list (see parser/features/loan_data_list.h).
#include "parser/features/loan_data_list.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_setup.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/rating_agencies.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "expr/parseval.h"
#include "parser/collateral/pool_liveness.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/reference/index_refs.h"

const char CMO_MSG_LD_NEED_SPACE[] = "Need a space before %.20s ";
const char CMO_MSG_LD_UNMATCHED_QUOTE[] = "Unmatched quote in loandata name %s ";
const char CMO_MSG_LD_EMPTY_NAME[] = "Empty loandata name not allowed";
const char CMO_MSG_LD_UNDERSCORE[] = "loandata name %s may not start with an underscore";
const char CMO_MSG_LD_REREMIC_ID[] =
    "For deal %.200s asset %s-%s \"%s\" is not allowed for re-remic collateral line";
const char CMO_MSG_LD_NO_CLOSING[] =
    "For deal %.200s loan %s for commercial op info \"%s\" string has no closing '\"' ";
const char CMO_MSG_LD_MAPLEGND[] = "Internal error in check MAPLEGND_IDL: loandata_hash_index < 0 ";
const char CMO_MSG_LD_DUP_VALUE[] =
    "For deal %.200s loan %s COMMERCIAL_OP: \"%s\" duplicated with different value";
const char CMO_MSG_LD_COMMON_ASSET[] =
    "For deal %.200s with REAL_COLLAT COMMERCIAL_OP: \"%s\" defined in COMMON_ASSET_VALUES "
    "cannot be used on individual asset %s in CDI ";

const char *const loandata_special_namelist[] = {"_HPI_LTV", "_ZHPI_LTV", nullptr};

const char *const unique_pip_id_ordered_list[] = {
    "EXPLICIT_UNIQUE_ID", "CUSIP", "ISIN", "LOANX", "LIN", "OTHERID", "SECURITYID",
    "SPLIT_LOAN_ID", nullptr};
const char *const unique_pip_id_prefix_list[] = {
    "", "CU", "IS", "LX", "LN", "OTH", "SD", "SPLIT_LOAN_", nullptr};

namespace {

constexpr int32_t kNameMax = 400;
constexpr int32_t kRepLines = 2;
constexpr size_t kRepNameMax = 20;       // rep-line names are kept when shorter than 21
constexpr int32_t kExplicitIdMax = 20;
constexpr uint8_t kRequiredOnlyBit = 2;  // of alto_ignore_descriptive_info

const char *deal_name(cmop deal) { return deal->deal_name.c_str(); }
const char *loan_name(const pool *pip) { return pip ? pip->pi_pnum : ""; }

int32_t unique_id_rank(const std::string &name) {
  for (int32_t i = 0; unique_pip_id_ordered_list[i]; ++i)
    if (name == unique_pip_id_ordered_list[i]) return i;
  return -1;
}

bool equals_nocase(const char *text, const char *word) {
  for (; *text && *word; ++text, ++word)
    if (std::toupper(static_cast<unsigned char>(*text)) != *word) return false;
  return *text == '\0' && *word == '\0';
}

bool in_list(const char *const *list, const std::string &name) {
  for (; *list; ++list)
    if (name == *list) return true;
  return false;
}

// The list ends at the record's end, at ";" or at "XEND" (consumed).
bool list_ends(cmop deal) {
  if (pars_at_record_end(deal)) return true;
  return pars_maybe_char(deal, ';') || pars_maybe_word(deal, "XEND");
}

// One item's name. Returns false when the item is to be given up (an error taken).
bool read_name(cmop deal, std::string &name) {
  char buf[kNameMax + 1];
  if (pars_maybe_char(deal, '"')) {
    pars_name_expand(deal, buf, '"', 0, kNameMax, "loandata name");
    name = buf;
    if (!pars_maybe_char(deal, '"')) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LD_UNMATCHED_QUOTE, name.c_str());
      return false;
    }
    if (!cm_is_blank(*deal->rec_cursor)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LD_NEED_SPACE, deal->rec_cursor);
      return false;
    }
    return true;
  }
  pars_name_expand(deal, buf, ' ', 0, kNameMax, "loandata name");
  name = buf;
  if (!name.empty() && name.back() == '"')
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_LD_UNMATCHED_QUOTE, name.c_str());
  return true;
}

// The closing quote of the text that starts at the cursor (a double quote), or NULL.
const char *closing_quote(cmop deal) { return std::strchr(deal->rec_cursor + 1, '"'); }

// Skips a value that is not kept: a quoted text, a parenthesised number or one token.
void skip_value(cmop deal) {
  pars_skip_blanks(deal);
  if (*deal->rec_cursor == '"') {
    const char *end = closing_quote(deal);
    deal->rec_cursor = const_cast<char *>(end ? end + 1 : deal->rec_cursor + std::strlen(deal->rec_cursor));
  } else if (*deal->rec_cursor == '(') {
    pars_dbl(deal);
  } else {
    skip_next_name_tkn(deal);
  }
}

// The state of one list.
struct list_reader {
  cmop deal;
  pool *pip;
  int is_new;
  int line_kind;
  int required_only;
  cmo_loandata_item **head;
  int32_t nslots = 0;
  bool repline_mode = false;
  int32_t replines_left = 0;
  char *rep_deal = nullptr;
  char *rep_tranche = nullptr;
  int32_t id_rank[2] = {INT_MAX, INT_MAX}; // best rank of the first and second identifiers
  std::string id_text[2];

  ~list_reader() {
    cmo_release(deal, rep_deal);
    cmo_release(deal, rep_tranche);
  }

  // The destination of a name: the list entry or the buffer slot; NULL when it is not kept.
  cmo_loandata *destination(const std::string &name, bool always) {
    const int req = always ? 0 : required_only;
    int32_t number = cmo_find_loandata_no(deal, name.c_str());
    if (number < 0 && !req) number = cmo_add_loandata_to_hash(deal, name.c_str());
    if (!pip) {
      cmo_loandata_item *e = cm_set_to_linked_list_loandatap(deal, req, name.c_str(), head);
      return e ? &e->ld : nullptr;
    }
    if (number < 0) return nullptr;
    return cmo_set_to_tmpbuff_loandatap(deal, pip, req, name.c_str(),
                                        static_cast<int32_t>(name.size()), number, &nslots);
  }

  void start() {
    cmo_init_tmpbuff_loandatap(deal);
    if (deal->items.uses_loan_noi_dscr) destination("NOI", false);
    const cmop top = cm_thread_get_matriarch_cmop(deal);
    repline_mode = top->altu && top->altu->altu_override_asset_parse_fcn && pip && line_kind == 'M';
    replines_left = repline_mode ? kRepLines : 0;
    if (!deal->loandata.has_rating_agency_ld)
      cm_load_rating_agency_idl_info_TS(cm_thread_get_cmoenvp(deal), deal);
  }

  // An item must be separated from what stands before it.
  void check_space() {
    const char *c = deal->rec_cursor;
    const bool blank_before = c > deal->rec_buf && cm_is_blank(c[-1]);
    if (cm_is_blank(*c) || blank_before || *c == ';') return;
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_LD_NEED_SPACE, c);
  }

  void check_name(const std::string &name) {
    if (name.empty()) cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_LD_EMPTY_NAME);
    if (!name.empty() && name[0] == '_' && !in_list(loandata_special_namelist, name))
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_LD_UNDERSCORE, name.c_str());
    if (line_kind == 'C' && name == "EXPLICIT_UNIQUE_ID")
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_LD_REREMIC_ID, deal_name(deal),
                        loan_name(pip), pip ? pip->pi_pooltype : "", name.c_str());
  }

  // An identifier candidate takes the text when it ranks strictly better.
  void offer_identifier(int32_t rank, const std::string &text) {
    if (rank < 0) return;
    if (rank != CMO_UNIQUE_ID_CUSIP && rank < id_rank[0]) {
      id_rank[0] = rank;
      id_text[0] = text;
    }
    if (rank < id_rank[1]) {
      id_rank[1] = rank;
      id_text[1] = text;
    }
  }

  void mark_equity(const std::string &name, const char *text) {
    if (pip && name == "ASSET_TYPE" && equals_nocase(text, "EQUITY"))
      pip->pi_category = CMO_POOL_CAT_EQUITY;
  }

  // A quoted value whose name is not kept.
  void text_without_destination(const std::string &name, int32_t rank) {
    const bool special = rank >= 0 || name == "ASSET_TYPE";
    if (!special && !repline_mode) {
      skip_value(deal);
      return;
    }
    std::string text;
    if (!read_text(name, text)) return;
    if (special) {
      mark_equity(name, text.c_str());
      offer_identifier(rank, text);
      return;
    }
    cm_get_orvex_repline_id(deal, pip, name.c_str(), text.c_str(), &replines_left, &rep_deal,
                            &rep_tranche);
  }

  // The quoted text at the cursor, in its letter case as read; an EXPLICIT_UNIQUE_ID disguised.
  bool read_text(const std::string &name, std::string &text) {
    const char *end = closing_quote(deal);
    if (!end) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LD_NO_CLOSING, deal_name(deal), loan_name(pip),
                 name.c_str());
      deal->rec_cursor += std::strlen(deal->rec_cursor);
      return false;
    }
    const char *start = deal->rec_cursor + 1;
    text.assign(cm_as_read_at(deal, start), static_cast<size_t>(end - start));
    deal->rec_cursor = const_cast<char *>(end + 1);
    if (name == "EXPLICIT_UNIQUE_ID")
      cm_conv_explicit_unique_id(deal, text.data(), static_cast<int32_t>(text.size()));
    return true;
  }

  // The name's rows in the map legend, looked up once per name.
  void map_legend(int32_t number, cmo_loandata *v) {
    const std::string &legend = deal->loandata.map_legend;
    const std::vector<cmo_maplegnd_row> &rows = cm_thread_get_cmoenvp(deal)->maplegnd_rows;
    if (legend.empty() || rows.empty()) return;
    if (number < 0) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_LD_MAPLEGND);
      return;
    }
    cmo_loandata_entry *r = cmo_loandata_entry_of(deal, number);
    if (!r) return;
    if (r->ld_legend_first == 0) {
      r->ld_legend_first = -1;
      const int32_t n = static_cast<int32_t>(rows.size());
      for (int32_t i = 0; i < n; ++i) {
        const bool match = rows[i].comm_op == r->ld_name && rows[i].map_legend == legend;
        if (r->ld_legend_first < 0 && match) {
          r->ld_legend_first = i + 1;
          r->ld_legend_end = n;
        } else if (r->ld_legend_first > 0 && !match) {
          r->ld_legend_end = i;
          break;
        }
      }
    }
    if (r->ld_legend_first > 0) v->ld_flags |= CMO_LD_IN_MAP_LEGEND;
  }

  // The deal-wide marks of rating-agency, tenant and industry data.
  void deal_marks(const std::string &name) {
    if (required_only) return;
    cmo_loandata_table &t = deal->loandata;
    if (!t.has_rating_agency_ld) {
      const int32_t longest =
          cm_thread_shared_cmoenvp(nullptr, deal)->ratings.env_max_agency_code_len;
      int32_t index = -1;
      if (static_cast<int32_t>(name.size()) <= longest &&
          cm_get_rating_agencyp_choice_TS(cm_thread_get_cmoenvp(deal), deal, name.c_str(), &index,
                                          0, nullptr, nullptr))
        t.has_rating_agency_ld = 1;
    }
    if (name.size() >= 6 && name.compare(0, 6, "TENANT") == 0) t.has_tenant_ld = 1;
    if (name == "INDUSTRY_MOODY" || name == "INDUSTRY_FITCH" || name == "INDUSTRY_S&P")
      t.has_industry_ld = 1;
  }

  // A defaulted loan ("F") is locked out of prepayment and default in every period.
  void default_lockout() {
    if (ymp *y = cm_pars_make_ymp(deal, pip)) {
      free_expr_slot(y->lockout_when);
      y->lockout_when = cm_pars_expr_str(deal, "1");
      if (y->lockout_when) expr_set_origexpr(y->lockout_when, y->lockout_when);
    }
    cmpiserv *s = cm_get_piserv(deal, pip); // clears the SEASONED mark of flags2
    if (!s) return;
    s->cmpiserv_flags |= CMO_SERV_INFO;
    free_expr_slot(s->cmpiserv_expr_default_lockout);
    s->cmpiserv_expr_default_lockout = cm_pars_expr_str(deal, "1");
    s->cmpiserv_flags |= CMO_SERV_LOAN_EXEMPT;
    deal->items.coll_need_flags |= CMO_COLL_SYM_DEFEASED;
  }

  // The index of a pre-modification ARM is registered for the deal.
  void register_index(char *text_at) {
    char *saved = deal->rec_cursor;
    deal->rec_cursor = text_at;
    cm_pars_index_force(deal, nullptr, 0, nullptr);
    deal->rec_cursor = saved;
  }

  void value_with_destination(const std::string &name, int32_t rank, cmo_loandata *v,
                              int32_t asof) {
    map_legend(cmo_find_loandata_no(deal, name.c_str()), v);
    pars_skip_blanks(deal);
    if (pars_maybe_word(deal, "NA")) return;
    if (*deal->rec_cursor != '"') {
      const double number = pars_dbl(deal);
      v->ld_strval = nullptr;
      v->ld_numeric = 1;
      v->ld_value = number;
      v->ld_asof = asof;
      deal_marks(name);
      return;
    }
    char *text_at = deal->rec_cursor + 1;
    std::string text;
    if (!read_text(name, text)) return;
    v->ld_strval = cm_intern_loandata_text(deal, text);
    v->ld_numeric = 0;
    v->ld_value = 0.0;
    v->ld_asof = asof;
    offer_identifier(rank, text);
    if (repline_mode)
      cm_get_orvex_repline_id(deal, pip, name.c_str(), v->ld_strval, &replines_left, &rep_deal,
                              &rep_tranche);
    mark_equity(name, text.c_str());
    deal_marks(name);
    if (pip && name == "DEF_STAT" && text == "F") default_lockout();
    if (name == "PREMOD_ARMINDEX") register_index(text_at);
  }

  void item() {
    check_space();
    std::string name;
    if (!read_name(deal, name)) {
      skip_value(deal);
      return;
    }
    check_name(name);
    const int32_t rank = unique_id_rank(name);
    const bool always = name == "DEF_STAT" || name == "PREMOD_ARMINDEX";
    cmo_loandata *v = destination(name, always);
    int32_t asof = 0;
    if (pars_maybe_asof(deal)) {
      if (v)
        asof = pars_date_chk_errlevel(deal, 0);
      else
        skip_next_name_tkn(deal);
    }
    if (v) {
      value_with_destination(name, rank, v, asof);
      return;
    }
    pars_skip_blanks(deal);
    if (*deal->rec_cursor == '"')
      text_without_destination(name, rank);
    else
      skip_value(deal);
  }

  // Rep-line names: the tranche name from the pool's name when only the deal name was given.
  void finish_replines() {
    if (!repline_mode || !rep_deal) return;
    if (!rep_tranche && pip->pi_pooltype[0]) {
      const std::string pnum = pip->pi_pnum;
      const std::string tail = std::string("-") + pip->pi_pooltype;
      if (pnum.size() > tail.size() && pnum.compare(pnum.size() - tail.size(), tail.size(), tail) == 0)
        rep_tranche = cmo_copy_text(deal, pip->pi_pooltype);
    }
    if (!rep_tranche || std::strlen(rep_deal) > kRepNameMax ||
        std::strlen(rep_tranche) > kRepNameMax)
      return;
    pi_internal *b = cm_pi_private_internal(deal, pip);
    if (!b) return;
    if (!b->pint_asset_info) {
      b->pint_asset_info = cmo_alloc_record<pi_asset_info>(deal);
      if (!b->pint_asset_info) return;
      b->pint_asset_info->ai_ref_value = CMO_AI_REF_VALUE_UNSET;
    }
    deal->coll.replines = 1;
    pi_asset_info *ai = b->pint_asset_info;
    cmo_release(deal, ai->ai_saved_pnum);
    cmo_release(deal, ai->ai_saved_tranche);
    ai->ai_saved_pnum = cmo_copy_text(deal, rep_deal);
    ai->ai_saved_tranche = cmo_copy_text(deal, rep_tranche);
  }

  void finish() {
    if (pip && nslots > 0) cm_make_pi_loandata_vects(deal, pip, nslots);
    if (pip && is_new)
      for (int which = 0; which < 2; ++which)
        if (id_rank[which] != INT_MAX)
          cm_update_unique_pip_id(deal, pip, which + 1, unique_pip_id_prefix_list[id_rank[which]],
                                  id_text[which].c_str());
    finish_replines();
  }
};

// Whether the value about to be read differs from the one the slot holds.
bool value_differs(cmop deal, const cmo_loandata &held) {
  char *saved = deal->rec_cursor;
  bool differs = false;
  if (pars_maybe_asof(deal)) skip_next_name_tkn(deal);
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "NA")) {
    differs = false;
  } else if (*deal->rec_cursor == '"') {
    const char *end = closing_quote(deal);
    if (end) {
      const char *start = deal->rec_cursor + 1;
      const std::string text(cm_as_read_at(deal, start), static_cast<size_t>(end - start));
      differs = held.ld_numeric || !held.ld_strval || text != held.ld_strval;
    }
  } else {
    const double number = pars_dbl(deal);
    differs = !held.ld_numeric || number != held.ld_value;
  }
  deal->rec_cursor = saved;
  return differs;
}

void seed_buffer(cmop deal, pool *pip, int32_t *nslots) {
  if (pip && cm_pi_internal_is_private(pip))
    cm_copy_pi_loandata_to_tmpbuff(deal, pip, const_cast<pi_internal *>(pip->pi_internalp), 1,
                                   nslots, nullptr);
  pool *common = deal->coll.common_asset_pip;
  if (common && common != pip && cm_pi_internal_is_private(common))
    cm_copy_pi_loandata_to_tmpbuff(deal, common, const_cast<pi_internal *>(common->pi_internalp),
                                   0, nslots, nullptr);
}

} // namespace

cmo_loandata *cmo_set_to_tmpbuff_loandatap(cmop deal, pool *pip, int required_only,
                                           const char *name, int32_t namelen, int32_t number,
                                           int32_t *nslots) {
  if (number < 0) {
    number = cmo_find_loandata_no(deal, std::string(name, static_cast<size_t>(namelen)).c_str());
    if (number < 0) {
      if (required_only) return nullptr;
      number = cmo_add_loandata_to_hash(deal, std::string(name, static_cast<size_t>(namelen)).c_str());
    }
  }
  const cmo_loandata_entry *r = cmo_loandata_entry_of(deal, number);
  if (required_only && (!r || r->ld_req_level == 0)) return nullptr;
  cmo_extend_tmpbuff_loandata_vects(deal, *nslots, 2);
  if (*nslots == 0) seed_buffer(deal, pip, nslots);
  cm_extend_cmoenv_tmpbuff_v_hash_to_loandata_offset(deal);
  cmo_loandata_tmpbuff &b = cm_loandata_envp(deal)->ldbuf;
  const bool extended = cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED);
  if (extended && b.v_given_on_line.size() < static_cast<size_t>(b.vsize))
    b.v_given_on_line.resize(static_cast<size_t>(b.vsize), 0);
  const int32_t at = b.v_hash_to_offset[static_cast<size_t>(number)];
  if (at < 0) {
    cmo_loandata *slot = cm_new_tmpbuff_slot(deal, number, nslots);
    if (extended) b.v_given_on_line[static_cast<size_t>(number)] = 1;
    return slot;
  }
  cmo_loandata *slot = &b.tmpbuff_vals[static_cast<size_t>(at)];
  if (extended && pip && !required_only) {
    if (value_differs(deal, *slot) && b.v_given_on_line[static_cast<size_t>(number)])
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_LD_DUP_VALUE, deal_name(deal),
                        pip->pi_pnum, name);
    b.v_given_on_line[static_cast<size_t>(number)] = 1;
    pool *common = deal->coll.common_asset_pip;
    if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE && deal->hdr.real_collat && common &&
        common != pip)
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_LD_COMMON_ASSET, deal_name(deal), name,
                        pip->pi_pnum);
  }
  return slot;
}

int32_t pars_maybe_asof(cmop deal) {
  pars_skip_blanks(deal);
  if (std::strncmp(deal->rec_cursor, "ASOF", 4) != 0) return 0;
  deal->rec_cursor += 4;
  return 4;
}

int cm_get_orvex_repline_id(cmop deal, pool *pip, const char *name, const char *value,
                            int32_t *left, char **deal_slot, char **tranche_slot) {
  char **slot = nullptr;
  const char *which = nullptr;
  if (std::strcmp(name, "ORVEX_DEALNAME") == 0) {
    slot = deal_slot;
    which = "For deal %.200s loan %s duplicated \"ORVEX_DEALNAME\" ";
  } else if (pip && std::strcmp(name, "ORVEX_TRNAME") == 0) {
    slot = tranche_slot;
    which = "For deal %.200s loan %s duplicated \"ORVEX_TRNAME\" ";
  }
  if (!slot) return 0;
  if (*slot) {
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, which, deal_name(deal), loan_name(pip));
    cmo_release(deal, *slot);
  }
  if (value)
    *slot = cmo_copy_text(deal, value);
  else
    cm_pars_quoted_string(deal, slot, 1, 1, "parsing commercial operating info", "");
  --*left;
  return 1;
}

void cm_conv_explicit_unique_id(cmop, char *text, int32_t length) {
  if (length < 2 || length > kExplicitIdMax || text[0] != 'C' || text[1] != 'U') return;
  // The characters after the first two are reversed in order, then digits are replaced by
  // (7d + 3) mod 10 and letters moved 13 places on: neither has a fixed point, so every
  // character is replaced by another one.
  std::string rest(text + 2, static_cast<size_t>(length - 2));
  text[1] = 'X';
  for (int32_t i = 0; i < length - 2; ++i) {
    const char c = rest[static_cast<size_t>(length - 3 - i)];
    char out = c;
    if (c >= '0' && c <= '9') out = static_cast<char>('0' + ((c - '0') * 7 + 3) % 10);
    else if (c >= 'A' && c <= 'Z') out = static_cast<char>('A' + (c - 'A' + 13) % 26);
    else if (c >= 'a' && c <= 'z') out = static_cast<char>('a' + (c - 'a' + 13) % 26);
    text[2 + i] = out;
  }
}

void cm_update_unique_pip_id(cmop deal, pool *pip, int which, const char *prefix,
                             const char *text) {
  pi_internal *b = cm_pi_private_internal(deal, pip);
  if (!b) return;
  char *&slot = which == 1 ? b->pint_unique_id1 : b->pint_unique_id2;
  cmo_release(deal, slot);
  slot = cmo_copy_text(deal, (std::string(prefix) + text).c_str());
}

void cm_pars_loandata_list(cmop deal, pool *pip, int is_new, int line_kind, int required_only,
                           cmo_loandata_item **head) {
  list_reader r{deal, pip, is_new, line_kind, required_only, head, 0, false, 0, nullptr, nullptr,
                {INT_MAX, INT_MAX}, {}};
  r.start();
  while (!list_ends(deal)) {
    const char *at = deal->rec_cursor;
    r.item();
    if (deal->rec_cursor == at) skip_next_name_tkn(deal); // a taken error: go on after it
    if (deal->rec_cursor == at) break;
  }
  r.finish();
}
