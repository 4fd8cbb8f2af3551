// The payment-rule section parser (see parser/rules/rule_sections.h): the record loop, the
// separator records with their SECTION, START_GROUP_RULES, END_GROUP_RULES and label texts, the
// block-layout rules, the graded checks at the ends of blocks and records, and the index
// dependencies that the section's formulas give the deal's tranches.
#include "parser/rules/rule_sections.h"

#include <cctype>
#include <cstring>
#include <string>

#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/tranche_index_deps.h"
#include "deal/items/zone_indrefs.h"
#include "parser/driver/rectype.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/rules/rule_records.h"
#include "parser/sections/group_refs.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_GROUP_BEFORE_SECTION[] = "END_GROUP_RULES: %d required before SECTION: ";
const char CMO_MSG_SECTION_MUST_BE[] = "SECTION name must be \"%s\"";
const char CMO_MSG_SECTION_IN_SCRIPT[] = "SECTION name not allowed inside a payrule script";
const char CMO_MSG_GROUP_BEFORE_START[] =
    "END_GROUP_RULES: %d required before new START_GROUP_RULES: ";
const char CMO_MSG_START_GROUP_TRAILING[] =
    "Unrecognized character(s) - \"%.200s\" - at the end of START_GROUP_RULES:";
const char CMO_MSG_END_GROUP_TRAILING[] =
    "Unrecognized character(s) - \"%.200s\" - at the end of END_GROUP_RULES:";
const char CMO_MSG_END_GROUP_MISMATCH[] =
    "END_GROUP_RULES: %d does not match previous START_GROUP_RULES: %d";
const char CMO_MSG_GLUED_KEYWORD[] = "unknown info after keyword: %s";
const char CMO_MSG_AFTER_PAY_AS_HOLD[] =
    "Payrule segment must terminate immediately after a pay-as-hold statement";
const char CMO_MSG_RULE_TRAILING[] =
    "Unrecognized character(s) - \"%.200s\" - at the end of payment rule";
const char CMO_MSG_BEFORE_SCRIPT_BLOCK[] =
    "---------- record needed before starting a script style payrule section";
const char CMO_MSG_BEFORE_ACTION[] = "---------- record needed before starting an ACTION rule";
const char CMO_MSG_BEFORE_LABEL[] = "---------- record needed before starting a LABEL rule";
const char CMO_MSG_AFTER_SCRIPT_BLOCK[] =
    "---------- record needed after ending a script style payrule section";
const char CMO_MSG_AFTER_ACTION[] = "---------- record needed after ending an ACTION rule";
const char CMO_MSG_FROM_WITHOUT_PAY[] = "FROM rule without PAY rule";
const char CMO_MSG_LABEL_ON_EMPTY[] = "Label on empty rule block";
const char CMO_MSG_EMPTY_SECTION[] = "empty CLASSIC payrule section not allowed";
const char CMO_MSG_MISSING_END_GROUP[] = "Missing END_GROUP_RULES: %d in payment rules ";

// Matched as a prefix of the record's first text, first match wins: "!----" before "----".
const char *const rule_start_list[] = {
    "!----",     // 0 separator
    "----",      // 1 separator
    "WHEN",      // 2
    "CALCULATE", // 3
    "FROM",      // 4
    "SUBJECT",   // 5
    "PAY",       // 6
    "GOTO",      // 7
    "RECEIVE",   // 8 refused by the rule-record parser
    "PRINT",     // 9
    "ALLOCATE",  // 10 as PAY
    "SET",       // 11
    "{",         // 12 script-style block
    "}",         // 13 end of the section
    "ACTION",    // 14
    "LABEL",     // 15
    nullptr,
};

namespace {

constexpr int32_t kModerate = CMO_ERRCHK_MODERATE;
constexpr const char kIndexTag[] = "IAC";
// Tranche kinds that take no index dependencies: distribution tranches, the collateral pseudo
// tranche, and the special kinds from 100 on.
constexpr int32_t kDistributionTranche = 4;
constexpr int32_t kCollateralPseudoTranche = 14;
constexpr int32_t kFirstSpecialKind = 100;

// What one call keeps while it reads its section.
struct section_state {
  paysect *holder;
  int in_script;
  const char *required;
  std::string section; // the SECTION name in force; empty: none
  bool named = false;
  int32_t group = 0;   // the open START_GROUP_RULES group
  int32_t block_state = CMO_BS_START;
  payrule *current = nullptr;
  char sep_text[CMO_MAX_LABEL + 1] = {};
  uint8_t carry = 0;
  bool skip = false;
  int32_t previous = -1; // keyword code of the record before
};

bool moderate(cmop deal) { return cm_errchk_applies(deal, kModerate); }

bool ends_keyword(char c) {
  return c == '\0' || cm_is_blank(c) || std::strchr("+,:;()", c) != nullptr;
}

void recompute_skip(cmop deal, section_state &st) {
  st.skip = false;
  if (!st.named) return;
  for (const std::string &name : deal->items.rules.obsolete_payrule_sections)
    if (name == st.section) st.skip = true;
}

// The code of the record-start keyword at the cursor (cursor past it), or -1.
int32_t match_start(cmop deal) {
  for (int32_t i = 0; rule_start_list[i]; ++i) {
    const size_t n = std::strlen(rule_start_list[i]);
    if (std::strncmp(deal->rec_cursor, rule_start_list[i], n) == 0) {
      deal->rec_cursor += n;
      return i;
    }
  }
  return -1;
}

void end_of_block_checks(cmop deal, section_state &st) {
  payrule *b = st.current;
  st.current = nullptr;
  if (!b || !moderate(deal)) return;
  if (b->pb_from && !b->pb_pay) cm_graded_errdief(deal, kModerate, "%s", CMO_MSG_FROM_WITHOUT_PAY);
  if (b->pb_label && !b->pb_pay && !b->pb_calc && !b->pb_goto && !b->pb_script)
    cm_graded_errdief(deal, kModerate, "%s", CMO_MSG_LABEL_ON_EMPTY);
}

// Fatal unless nothing but blanks is left; the rest of the record is named in the message.
void require_end(cmop deal, const char *format) {
  if (pars_data_remains(deal)) cm_errdief(deal, CMO_ERRCHK_FATAL, format, deal->rec_cursor);
}

void section_keyword(cmop deal, section_state &st) {
  if (st.group) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_BEFORE_SECTION, st.group);
  char *name = nullptr;
  pars_skip_blanks(deal);
  cm_pars_quoted_string(deal, &name, 1, 0, "SECTION:", "name");
  std::string upper = name ? name : "";
  orvexsys_free(name, 0, &deal->ctx);
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  st.section = upper;
  st.named = true;
  if (st.required && upper != st.required)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SECTION_MUST_BE, st.required);
  if (!st.in_script) return;
  st.section.clear();
  st.named = false;
  cm_graded_errdief(deal, kModerate, "%s", CMO_MSG_SECTION_IN_SCRIPT);
}

void start_group(cmop deal, section_state &st) {
  deal->items.rules.group_rules = 1;
  if (st.group) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_BEFORE_START, st.group);
  pars_skip_blanks(deal);
  const int32_t g = cm_pars_group(deal);
  st.group = g < 0 ? 0 : g;
  deal->items.start_group_rules_group = st.group;
  require_end(deal, CMO_MSG_START_GROUP_TRAILING);
}

void end_group(cmop deal, section_state &st) {
  pars_skip_blanks(deal);
  const int32_t g = cm_pars_group(deal);
  require_end(deal, CMO_MSG_END_GROUP_TRAILING);
  if (g != st.group) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_END_GROUP_MISMATCH, g, st.group);
    return;
  }
  st.group = 0;
  deal->items.start_group_rules_group = 0;
}

// The label text: the first word (1 to 79 characters), then one blank and as much of the rest
// as fits into 79 characters in all.
void label_text(cmop deal, section_state &st, char *text) {
  deal->rec_cursor = text;
  char word[CMO_MAX_LABEL + 1];
  pars_name_expand(deal, word, ' ', 1, CMO_MAX_LABEL, " LABEL: ");
  std::string label = word;
  if (pars_data_remains(deal)) {
    label += ' ';
    label += deal->rec_cursor;
    if (label.size() > static_cast<size_t>(CMO_MAX_LABEL)) label.resize(CMO_MAX_LABEL);
  }
  std::memcpy(st.sep_text, label.c_str(), label.size() + 1);
  deal->rec_cursor += std::strlen(deal->rec_cursor);
}

void separator(cmop deal, section_state &st) {
  skip_past_end_of_tkn(deal);
  if (moderate(deal)) end_of_block_checks(deal, st);
  st.block_state = CMO_BS_START;
  if (pars_data_remains(deal)) {
    char *text = deal->rec_cursor;
    if (pars_maybe_len(deal, "SECTION:")) {
      section_keyword(deal, st);
    } else {
      if (pars_maybe_len(deal, "START_GROUP_RULES:")) start_group(deal, st);
      else if (pars_maybe_len(deal, "END_GROUP_RULES:")) end_group(deal, st);
      label_text(deal, st, text);
    }
  }
  recompute_skip(deal, st);
}

// The keyword must end at a blank, tab, the end or one of + , : ; ( ); glued text is skipped and
// reported at MODERATE level.
void glued_text_check(cmop deal, int32_t code) {
  if (ends_keyword(*deal->rec_cursor)) return;
  while (!ends_keyword(*deal->rec_cursor)) ++deal->rec_cursor;
  if (moderate(deal)) cm_graded_errdief(deal, kModerate, CMO_MSG_GLUED_KEYWORD, rule_start_list[code]);
}

// Block states 101 and 102 admit no rule record before the next separator; false after the
// error (when it comes back, the record is passed over).
bool layout_allows(cmop deal, const section_state &st) {
  if (st.block_state == CMO_BS_AFTER_SCRIPT) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_AFTER_SCRIPT_BLOCK);
    return false;
  }
  if (st.block_state == CMO_BS_AFTER_ACTION) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_AFTER_ACTION);
    return false;
  }
  return true;
}

// A record that must open its block (state 0 is refused).
bool opens_block(cmop deal, const section_state &st, const char *message) {
  if (st.block_state != CMO_BS_IN_BLOCK) return true;
  cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", message);
  return false;
}

payrule *call_pars_rule(cmop deal, section_state &st, int32_t code) {
  payrule *b = pars_rule(deal, st.holder, code, st.named ? st.section.c_str() : nullptr,
                         st.group, st.block_state, st.sep_text, &st.carry);
  st.sep_text[0] = '\0';
  return b;
}

// At MODERATE level: an optional ";", an optional XEND, and nothing else.
void trailing_check(cmop deal) {
  if (!moderate(deal)) return;
  pars_maybe_char(deal, ';');
  pars_skip_blanks(deal);
  pars_maybe_len(deal, "XEND");
  if (pars_data_remains(deal))
    cm_graded_errdief(deal, kModerate, CMO_MSG_RULE_TRAILING, deal->rec_cursor);
}

void rule_record(cmop deal, section_state &st, int32_t code) {
  const bool ordinary = code != CMO_RS_GOTO && code != CMO_RS_PRINT && code < CMO_RS_SCRIPT;
  if (ordinary && moderate(deal) && st.current && st.current->pb_hold)
    cm_graded_errdief(deal, kModerate, "%s", CMO_MSG_AFTER_PAY_AS_HOLD);
  glued_text_check(deal, code);
  if (!layout_allows(deal, st)) return;
  switch (code) {
  case CMO_RS_PRINT:
    deal->items.rules.print_rules = 1;
    st.current = call_pars_rule(deal, st, code);
    st.block_state = CMO_BS_IN_BLOCK;
    return;
  case CMO_RS_SCRIPT:
    if (!opens_block(deal, st, CMO_MSG_BEFORE_SCRIPT_BLOCK)) return;
    call_pars_rule(deal, st, code);
    st.current = nullptr;
    st.block_state = CMO_BS_AFTER_SCRIPT;
    return;
  case CMO_RS_ACTION:
    if (st.previous != CMO_RS_LABEL && !opens_block(deal, st, CMO_MSG_BEFORE_ACTION)) return;
    call_pars_rule(deal, st, code);
    st.current = nullptr;
    st.block_state = CMO_BS_AFTER_ACTION;
    return;
  case CMO_RS_LABEL:
    if (!opens_block(deal, st, CMO_MSG_BEFORE_LABEL)) return;
    st.current = call_pars_rule(deal, st, code);
    st.block_state = CMO_BS_IN_BLOCK;
    return;
  default:
    st.current = call_pars_rule(deal, st, code == CMO_RS_ALLOCATE ? CMO_RS_PAY : code);
    st.block_state = CMO_BS_IN_BLOCK;
    trailing_check(deal);
  }
}

// Handles the current record; false when it ends the section (cursor back at its start).
bool section_record(cmop deal, section_state &st) {
  pars_skip_blanks(deal);
  char *start = deal->rec_cursor;
  const int32_t code = match_start(deal);
  if (code < 0) {
    deal->rec_cursor = start;
    const int32_t t = cm_rectype_resolve(deal);
    if (t == -1 || t == -5) return true;
    deal->rec_cursor = start;
    if (t == -2) {
      cm_rectype(deal); // raises the resolver's unknown-record error
      return false;
    }
    end_of_block_checks(deal, st);
    return false;
  }
  if (code == CMO_RS_BANG_SEPARATOR || code == CMO_RS_SEPARATOR) {
    separator(deal, st);
  } else if (code == CMO_RS_END) {
    glued_text_check(deal, code);
    deal->rec_cursor = start;
    end_of_block_checks(deal, st);
    return false;
  } else if (!st.skip) {
    rule_record(deal, st, code);
  }
  st.previous = code;
  return true;
}

// Reads the next record past context-sensitive keys; false at the end of the input.
bool next_record(cmop deal) {
  if (cm_drive_next_record(deal)) return false;
  for (;;) {
    int skip = 0;
    pars_skip_blanks(deal);
    char *start = deal->rec_cursor;
    if (!cm_have_context_sens_key(deal, &skip)) {
      deal->rec_cursor = start;
      return true;
    }
    if (skip ? !cm_skip_contexsen_section(deal) : cm_drive_next_record(deal) != 0) return false;
  }
}

void add_index_dependencies(cmop deal) {
  for (const indref &r : deal->cmo_indrefs)
    for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
      if (t->t_kind == kDistributionTranche || t->t_kind == kCollateralPseudoTranche ||
          t->t_kind >= kFirstSpecialKind)
        continue;
      cmo_push_index_dependency(deal, t, r.index, kIndexTag);
    }
}

void section_end(cmop deal, section_state &st) {
  if (!st.holder->ps_blocks && cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS))
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_EMPTY_SECTION);
  if (st.group) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MISSING_END_GROUP, st.group);
  add_index_dependencies(deal);
}

void read_section(cmop deal, section_state &st) {
  const cm_restore_on_exit<const char *> tag(deal->blocks.cmo_idx_subseries, kIndexTag);
  cmo_zone_indref_frame zone(deal);
  deal->items.start_group_rules_group = 0;
  recompute_skip(deal, st);
  bool more = next_record(deal);
  while (more && section_record(deal, st)) more = next_record(deal);
  section_end(deal, st);
  zone.close();
}

} // namespace

void cm_pars_rules(cmop deal, paysect *holder, int in_script, const char *required) {
  section_state st;
  st.holder = holder;
  st.in_script = in_script;
  st.required = required;
  if (required) {
    st.section = required;
    st.named = true;
  }
  cm_with_error_frame(
      deal, [&] { read_section(deal, st); },
      [&] { deal->items.start_group_rules_group = 0; });
}
