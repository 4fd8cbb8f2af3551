// Item names: long-name encoding, the name reader, copies, look-ups by name, the tranche#n block
// notation, the START_GROUP_RULES group check and the class of a tranche (see
// parser/lexer/item_names.h).
#include "parser/lexer/item_names.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>

#include "deal/items/credits.h"
#include "deal/items/credit_support.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/runstate/run_fields.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/deal_age.h"
#include "util/crc32.h"
#include "util/text.h"

namespace {

// Labels and messages.
constexpr const char *kLoanIdLabel = "LOANID";
constexpr const char *kQuoteBeforeMsg = "\" expected before name (%s)";
constexpr const char *kBadQuotedCharMsg = "Invalid character, '%c', in quoted name: %.*s";
constexpr const char *kQuoteAfterMsg = "\" expected after name (%s)";
constexpr const char *kNameMissingMsg = "%s name missing";
constexpr const char *kBadCharMsg = " incorrect character \"%c\" in %s name \"%s\" ";
constexpr const char *kTooLongMsg = "%s name, %s, exceeds max length, %d";
constexpr const char *kBlockNotationText = "Bad block name specification (\"trname#X\")";
// The last argument is the block notation hint when the name had an index, else an empty string.
constexpr const char *kNotDeclaredMsg = "For deal %.200s tranche \"%s\" not yet declared. %s";
constexpr const char *kNoBlocksMsg =
    "For deal %.200s tranche \"%s\" has no dependent blocks - model may need a \"DEFINE TRANCHE "
    "...\" statement";
constexpr const char *kOneBlockMsg =
    "For deal %.200s tranche \"%s\" has only one dependent block. Incorrect block \"%s#%d\" ";
constexpr const char *kNeedIndexMsg =
    "For deal %.200s tranche \"%s\" dependent block #X notation is required for multi-block "
    "tranche. %s";
constexpr const char *kTooFewBlocksMsg =
    "For deal %.200s tranche \"%s\" has only %d dependent blocks. Incorrect block \"%s#%d\" ";
constexpr const char *kTbalIndexMsg = "For deal %.200s  %s is not allowed in TBAL family of functions ";
constexpr const char *kQuotedOnlyInBalMsg =
    "For deal %.200s tranche (%s) Quoted string parameter can only be used within BBAL- or "
    "TBAL-style functions";
constexpr const char *kGroupRulesMsg =
    "For deal %.200s Tranche %s group %s does not belong to the section --- START_GROUP_RULES: %d";
constexpr const char *kGroupRulesNoMsg =
    "For deal %.200s Tranche %s group %d does not belong to the section --- START_GROUP_RULES: %d";

// Characters that the special-character switch turns into "_".
constexpr const char *kSpecialChars = "\\/:,.";

// A grade above every error-check level: the check is never made.
constexpr int32_t kNever = 999;

// "@", seven CRC digits, NUL, "@" and room for a native pointer.
constexpr int32_t kLongFormSize = 1 + 7 + 1 + 1 + static_cast<int32_t>(sizeof(char *));

// The copy is a separate allocation that belongs to the field or record storing it; len excludes
// the NUL added here.
char *copy_text(cmop deal, const char *text, int32_t len) {
  auto *copy = static_cast<char *>(orvexsys_sizemalloc_exact(len + 1, &deal->ctx, nullptr));
  std::memcpy(copy, text, static_cast<size_t>(len));
  copy[len] = '\0';
  return copy;
}

bool allowed_name_char(unsigned char c, int brackets_ok) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating NUL of its list, so NUL has to be ruled out separately.
  if (std::strchr("#$%@_-./&*+", c) && c != '\0') return true;
  return brackets_ok && (c == '[' || c == ']');
}

// Looking ahead without moving: the text after the name reads SYMVAR, perhaps after PSEUDO.
bool symvar_follows(cmop deal) {
  char *const saved = deal->rec_cursor;
  // PSEUDO is stepped over only to see what comes behind it; the saved cursor is put back whether
  // SYMVAR is found or not.
  pars_maybe_len(deal, "PSEUDO");
  const bool found = pars_peek_len(deal, "SYMVAR") > 0;
  deal->rec_cursor = saved;
  return found;
}

void convert_special_chars(char *text) {
  // A null text is accepted because the long name of a short item is null.
  for (char *p = text; p && *p; ++p)
    if (std::strchr(kSpecialChars, *p)) *p = '_';
}

// Names compare as fields when short, as full names when longer than the field.
bool field_matches(const cmo_itemname &field, const char *name, size_t len) {
  // A name that fits the field is compared with the stored text. A longer one is stored there only
  // as its CRC form, so the full name must be compared.
  if (len <= CMO_ITEMNAME_SIZE - 1) return std::strcmp(field.text, name) == 0;
  return std::strcmp(cm_longname(&field), name) == 0;
}

} // namespace

void cm_longname_crc_text(const char *bytes, int32_t len, char out[8]) {
  const uint32_t crc = cryp_getcrc(bytes, static_cast<size_t>(len));
  // Each digit takes five bits, lowest first, written 0-9 then A-V. Seven digits cover 35 bits,
  // enough for the 32-bit CRC; a CRC of 37 (32 + 5) begins with "51".
  for (int i = 0; i < 7; ++i) {
    const uint32_t digit = (crc >> (5 * i)) & 31u;
    out[i] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + (digit - 10));
  }
  out[7] = '\0';
}

int32_t cm_embed_longname_in_shortname(cmop deal, cmo_itemname *field, int32_t size,
                                       const char *name, int32_t len, int32_t keep) {
  // A field too small for the long form is refused before anything is written, so it keeps its old
  // content.
  if (kLongFormSize > size) return 1;
  char crc[8];
  cm_longname_crc_text(name, len, crc);
  // Zeroing leaves a NUL at position 8, so string functions see just "@" and the seven digits; the
  // second "@" at position 9 lies behind that end.
  std::memset(field->text, 0, sizeof field->text);
  field->text[0] = '@';
  std::memcpy(field->text + 1, crc, 7);
  field->text[9] = '@';
  // Only CMO_KEEP_COPY stores the full name. With any other mode the CRC digits are all that
  // remains of it.
  field->longname = keep == CMO_KEEP_COPY ? copy_text(deal, name, len) : nullptr;
  return 0;
}

int32_t cm_glue_itemname(cmop deal, cmo_itemname *field, int32_t size, int32_t keep,
                         const char *prefix, const char *name) {
  const size_t plen = std::strlen(prefix), nlen = std::strlen(name);
  // Two limits hold: the caller's size, and the text array with room for its NUL. A joined name
  // that breaks either one needs the long form.
  if (plen + nlen <= static_cast<size_t>(size) && plen + nlen < sizeof field->text) {
    std::memset(field->text, 0, sizeof field->text);
    std::snprintf(field->text, sizeof field->text, "%s%s", prefix, name);
    field->longname = nullptr;
    return 0;
  }
  // Without a keep mode the field is left as it was and the 1 tells the caller that the name did
  // not fit.
  if (!keep) return 1;
  std::string joined = std::string(prefix) + name;
  return cm_embed_longname_in_shortname(deal, field, size, joined.c_str(),
                                        static_cast<int32_t>(joined.size()), keep);
}

char cm_not_allowed_char_in_item_name(const char *name, int brackets_ok) {
  for (const char *p = name; *p; ++p)
    if (!allowed_name_char(static_cast<unsigned char>(*p), brackets_ok)) return *p;
  return '\0';
}

void cm_pars_item_name(cmop deal, cmo_itemname *field, int32_t max, int32_t keep,
                       const char *label) {
  // The pointers are compared, not the texts: passing the field's own text as label is how a
  // caller asks for loan-id rules. The label is replaced before the field is zeroed, or the
  // messages would print an empty label.
  const bool loanid = label == field->text;
  if (loanid) label = kLoanIdLabel;
  std::memset(field->text, 0, sizeof field->text);
  // The old long name is dropped, not freed, so a caller whose field owns one must release it
  // before or keep another pointer to it.
  field->longname = nullptr;
  pars_skip_blanks(deal);
  const bool quoted = pars_maybe_char(deal, '"') != 0;
  char *const start = deal->rec_cursor;
  char *end = start;
  // Brackets and exclamation marks end an ordinary name but are part of a loan id; a quote, a
  // blank or the end of the text stops both.
  while (*end && *end != '"' && !cm_is_blank(*end) && (loanid || (*end != '(' && *end != '!')))
    ++end;
  const int32_t len = static_cast<int32_t>(end - start);
  char *after = end;
  if (*end == '"') {
    ++after;
    if (!quoted) cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kQuoteBeforeMsg, start);
  } else if (quoted) {
    if (*end)
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kBadQuotedCharMsg, *end, len, start);
    else
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kQuoteAfterMsg, start);
  }
  // The cursor moves past the closing quote before the checks below, because symvar_follows looks
  // at what comes after the name.
  deal->rec_cursor = after;
  if (len == 0) {
    cm_errdief(deal, 0, kNameMissingMsg, label);
    return;
  }
  const int32_t stored = len < max ? len : max;
  // The copy is cut to the field as well as to max, so the zeroed last byte remains as terminator.
  const int32_t room = stored < CMO_ITEMNAME_SIZE - 1 ? stored : CMO_ITEMNAME_SIZE - 1;
  std::memcpy(field->text, start, static_cast<size_t>(room));
  const int32_t level = cm_recent_deal(deal, 20060816) ? CMO_ERRCHK_EXTENDED : kNever;
  if (cm_errchk_applies(deal, level)) {
    // Square brackets are accepted in loan ids and in names followed by SYMVAR. Only the part kept
    // in the field is checked.
    const int brackets = loanid || symvar_follows(deal);
    if (const char bad = cm_not_allowed_char_in_item_name(field->text, brackets))
      cm_graded_errdief(deal, level, kBadCharMsg, bad, label, field->text);
  }
  if (len > max) {
    // The CRC is taken over the whole name in the deal text, not the cut copy, so two long names
    // that share their first max characters still get forms of their own, barring equal CRCs.
    if (keep == CMO_KEEP_NONE ||
        cm_embed_longname_in_shortname(deal, field, max, start, len, keep) != 0) {
      cm_errdief(deal, 0, kTooLongMsg, label, field->text, max);
      return;
    }
  }
  // The conversion comes after the CRC, whose digits therefore depend on the original spelling.
  // With the switch on, A/B.1 is stored as A_B_1.
  if (deal->items.convert_special_char) {
    convert_special_chars(field->text);
    convert_special_chars(field->longname);
  }
}

void cm_pars_trname(cmop deal, cmo_itemname *field) {
  cm_pars_item_name(deal, field, 20, CMO_KEEP_CRC, "Tranche/Block/Class/Group");
}

void cm_pars_tmp_trname(cmop deal) {
  // The long name of the previous read is freed first, since the reader would overwrite the only
  // pointer this field has to it.
  cmo_free_embed_longname(deal, &deal->items.tmp_trname);
  cm_pars_item_name(deal, &deal->items.tmp_trname, 20, CMO_KEEP_COPY, "Tranche");
}

void cm_pars_Xtrname(cmop deal, cmo_itemname *field) {
  cm_pars_tmp_trname(deal);
  // With dup 0 the field shares the long name of tmp_trname, so that pointer holds only until the
  // next cm_pars_tmp_trname frees it.
  cm_trname_cpy(deal, field, &deal->items.tmp_trname, 0);
}

void cm_pars_pra_trname(cmop deal, cmo_pra_name *pra, const char *label) {
  cm_pars_item_name(deal, &pra->pra_name, 20, CMO_KEEP_COPY, label);
  // The previous long name is released through the owner pointer, because the reader has already
  // replaced the one in pra_name. The record then owns the new copy, or null for a short name.
  if (pra->pra_owned_longname) orvexsys_free(pra->pra_owned_longname, 0, &deal->ctx);
  pra->pra_owned_longname = pra->pra_name.longname;
}

void cm_trname_cpy(cmop deal, cmo_itemname *dst, const cmo_itemname *src, int dup) {
  std::memcpy(dst->text, src->text, sizeof dst->text);
  // Only a text beginning with "@" can have a long name behind it; for others the pointer is
  // cleared so that no stale one is carried over.
  if (src->text[0] != '@') {
    dst->longname = nullptr;
    return;
  }
  dst->longname = src->longname;
  // With dup set, the destination gets its own copy and must free it; otherwise both fields point
  // to the same text.
  if (dup && src->longname)
    dst->longname = copy_text(deal, src->longname, static_cast<int32_t>(std::strlen(src->longname)));
}

void cm_pra_trname_cpy(cmop deal, cmo_pra_name *pra, const cmo_itemname *src) {
  cm_trname_cpy(deal, &pra->pra_name, src, 0);
  if (pra->pra_owned_longname) orvexsys_free(pra->pra_owned_longname, 0, &deal->ctx);
  // The long name is borrowed from src, so the record owns none and src's text must outlive it.
  // src must not be this record's own name, whose long text has just been freed.
  pra->pra_owned_longname = nullptr;
}

trp get_tranche_trp_choice(cmop deal, const char *name) {
  const size_t len = std::strlen(name);
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (field_matches(t->t_name, name, len)) return t;
  return nullptr;
}

credp get_credit_credp_choice(cmop deal, const char *name) {
  const size_t len = std::strlen(name);
  // Slots in the credits array may be null and are passed over; the first match wins.
  for (int32_t i = 0; i < deal->items.n_credits; ++i)
    if (credp c = deal->items.credits[i]; c && field_matches(c->cr_name, name, len)) return c;
  return nullptr;
}

classp get_class_classp_choice(cmop deal, const char *name) {
  const size_t len = std::strlen(name);
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next)
    if (field_matches(c->class_name, name, len)) return c;
  return nullptr;
}

int32_t get_group_int_choice(cmop deal, const char *name) {
  const size_t len = std::strlen(name);
  if (!deal->v_groups) return -1;
  // The top group number is included, so v_groups must have top_groupno + 1 entries; unused
  // numbers hold null.
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (const group *gr = deal->v_groups[g]; gr && field_matches(gr->gp_name, name, len))
      return g;
  return -1;
}

int32_t get_sched_int_choice(cmop deal, const char *name) {
  // -1001 means that no name was given (null, blank or "*"); -1002 means that the name is unknown
  // or a parse error is already pending.
  if (!name) return -1001;
  if (deal->cmo_pars_errkind) return -1002;
  while (cm_is_blank(*name)) ++name;
  if (*name == '\0' || std::strcmp(name, "*") == 0) return -1001;
  const size_t len = std::strlen(name);
  for (schedp s = deal->items.schedules; s; s = s->s_next)
    if (field_matches(s->s_name, name, len)) return s->s_no;
  return -1002;
}

// The collateral pseudo tranche of a named group: COLLAT_<number> is looked up again as
// COLLAT_<group name>, built in a buffer of its own so the caller's text keeps its length.
int32_t get_tranche_int_choice(cmop deal, char *name) {
  if (!name) return -1001;
  if (deal->cmo_pars_errkind) return -1002;
  while (cm_is_blank(*name)) ++name;
  if (*name == '\0' || std::strcmp(name, "*") == 0) return -1001;
  // The caller's text is changed in place, upper-cased and trimmed, so it must be writable.
  upcasestr(name);
  truncstr_len(name, 0);
  if (*name == '\0') return -1001;
  if (const trp t = get_tranche_trp_choice(deal, name)) return t->t_trno;
  if (std::strlen(name) <= CMO_ITEMNAME_SIZE - 1 && std::strncmp(name, "COLLAT_", 7) == 0) {
    const char *digits = name + 7;
    // A tail that is not a number ends the search. This also stops the recursion after one step,
    // since the second name carries a group name that is not all digits.
    if (!digitstr(digits)) return -1002;
    const int32_t g = std::atoi(digits);
    const group *gr = cm_group_at(deal, g);
    if (gr && gr->gp_name.text[0] && !digitstr(cm_longname(&gr->gp_name))) {
      // If group 2 is named AUTO, COLLAT_2 is looked up again as COLLAT_AUTO.
      std::string other = std::string("COLLAT_") + cm_longname(&gr->gp_name);
      if (other != name) return get_tranche_int_choice(deal, other.data());
    }
  }
  // A declared tranche called RESID was already found above; without one, the name stands for
  // tranche number 0.
  return std::strcmp(name, "RESID") == 0 ? 0 : -1002;
}

int32_t trblkname_ith_bpct(char *name, int cut) {
  char *hash = std::strchr(name, '#');
  // 0 means that no index was given, and the callers rely on that to tell "A1" from "A1#1".
  if (!hash) return 0;
  int32_t n = 0;
  // The text after "#" is expected to be digits only: "A1#13" gives 1, then 1 * 10 + 3 = 13, and
  // with cut the name becomes "A1".
  for (const char *p = hash + 1; *p; ++p) n = n * 10 + (*p - '0');
  if (cut) *hash = '\0';
  return n;
}

namespace {

// The block of the n-th block link of a tranche (1-based).
trblk *nth_link(trp t, int32_t n) {
  // The result is null when the chain has fewer than n links.
  trblk *link = t->t_blocks;
  for (int32_t i = 1; link && i < n; ++i) link = link->next;
  return link;
}

// Two groups that may not both feed a section; without the child-deal layer's independence
// test only containment makes a block's group fit a section.
bool groups_independent(cmop, int32_t, int32_t) { return true; }

void group_rules_check_block(cmop deal, trp t, blkp b) {
  const int32_t section = deal->items.start_group_rules_group;
  const int32_t g = b->blk_groupno;
  if (g == section) return;
  // Containment in either direction makes the block's group fit the section. Group 0 is never
  // tested for it and is reported unless the section is 0 itself.
  if (g != 0 && (cm_group_is_in_groupX(deal, g, section, 0) ||
                 cm_group_is_in_groupX(deal, section, g, 0) ||
                 !groups_independent(deal, g, section)))
    return;
  const std::string who = std::string("\"") + cm_longname(&t->t_name) + "\"";
  const group *gr = cm_resolve_groupno(deal, g);
  // A named group is reported by name, any other by its number, which is why there are two message
  // formats.
  if (gr && gr->gp_name.text[0])
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kGroupRulesMsg, deal->deal_name.c_str(),
                      who.c_str(), cm_longname(&gr->gp_name), section);
  else
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kGroupRulesNoMsg, deal->deal_name.c_str(),
                      who.c_str(), g, section);
}

// Reports a block-notation error, or in quiet mode only answers -1.
int32_t notation_error(cmop deal, bool quiet, const std::string &message) {
  if (!quiet) cm_errdie(deal, 0, nullptr, message.c_str(), "", "");
  return -1;
}

template <class... A> std::string fmt(const char *format, A... args) {
  char buf[1200];
  // Longer text is cut at the buffer size; the %.200s in the formats keeps a long deal name from
  // crowding out the rest of the message.
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

} // namespace

void cmo_start_group_rules_qa(cmop deal, trp tranche, int32_t position) {
  // A deal with a parent is not checked, nor is one that is not recent for the 20130801 cut-off.
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE) || deal->parent || !cm_recent_deal(deal, 20130801))
    return;
  int32_t k = 0;
  for (trblk *link = tranche->t_blocks; link; link = link->next) {
    ++k;
    // Position 0 checks every block of the tranche; a positive one checks just that link, counted
    // from 1.
    if (position > 0 && k != position) continue;
    blkp b = link->blk;
    // A link may hold only a block number, which is resolved here. A number without a block is
    // reported, and the walk goes on to the next link.
    if (!b) {
      b = cmo_blockno_p(deal, link->blk_no);
      if (!b) {
        cm_block_errdieno(deal, link->blk_no);
        continue;
      }
    }
    group_rules_check_block(deal, tranche, b);
  }
}

int32_t trblkname_trno_blockno(cmop deal, char *name, int32_t kind) {
  // A negative kind asks the same question quietly: errors only give -1 and the group-rules check
  // is skipped.
  const bool quiet = kind < 0;
  if (quiet) kind = -kind;
  // The suffix is cut from the caller's buffer, so the look-up and all messages below use the bare
  // tranche name.
  const int32_t n = trblkname_ith_bpct(name, 1);
  const char *dn = deal->deal_name.c_str();
  const trp t = get_tranche_trp_choice(deal, name);
  if (!t)
    return notation_error(deal, quiet,
                          fmt(kNotDeclaredMsg, dn, name, n >= 1 ? kBlockNotationText : ""));
  const bool in_section = deal->items.start_group_rules_group != 0 && !quiet;
  if (kind == 1 || kind == 74) {
    const int32_t nb = t->t_nblocks;
    if (nb <= 0 || !t->t_blocks) return notation_error(deal, quiet, fmt(kNoBlocksMsg, dn, name));
    // A tranche with one block may be written without an index or with #1; a higher index is an
    // error.
    if (nb == 1 && n > 1) return notation_error(deal, quiet, fmt(kOneBlockMsg, dn, name, name, n));
    // With several blocks a bare name is ambiguous, so the index is required.
    if (nb > 1 && n == 0)
      return notation_error(deal, quiet, fmt(kNeedIndexMsg, dn, name, kBlockNotationText));
    if (n > nb) return notation_error(deal, quiet, fmt(kTooFewBlocksMsg, dn, name, nb, name, n));
    // Index 0 gets this far only for a single-block tranche, where it means the first block.
    const int32_t pos = n >= 1 ? n : 1;
    if (in_section) cmo_start_group_rules_qa(deal, t, pos);
    trblk *link = nth_link(t, pos);
    // The block count and the chain are separate data, so a chain shorter than t_nblocks is caught
    // here before the link is used.
    if (!link) return notation_error(deal, quiet, fmt(kNoBlocksMsg, dn, name));
    return link->blk ? link->blk->blk_no : link->blk_no;
  }
  if (kind == 2) {
    // This kind answers with the tranche number, so a block index makes no sense and is refused;
    // the group check then covers all the blocks.
    if (n != 0) return notation_error(deal, quiet, fmt(kTbalIndexMsg, dn, kBlockNotationText));
    if (in_section) cmo_start_group_rules_qa(deal, t, 0);
    return t->t_trno;
  }
  return notation_error(deal, quiet, fmt(kQuotedOnlyInBalMsg, dn, name));
}

namespace {

// Tranche kinds read by the class of a tranche.
constexpr int8_t kClassTranche = 3;
constexpr int8_t kExchangeTranche = 9;
// The block flag that keeps a block out of credit support.
constexpr uint16_t kCreditSupportExcluded = 1;

classp class_of_class_tranche(cmop deal, trp t) {
  // The class number is checked against the deal's range before the look-up, and a bad one is
  // reported and gives null.
  if (t->t_class_no < 1 || t->t_class_no > deal->items.cmo_nclasses) {
    cm_class_errdieno(deal, t->t_class_no);
    return nullptr;
  }
  return cmo_classno_p(deal, t->t_class_no);
}

// The first guess: the class the tranche stands for, its least-support block's or its first
// block's class.
classp first_guess(cmop deal, trp t) {
  if (t->t_kind == kClassTranche && t->t_class_no != 0) return class_of_class_tranche(deal, t);
  if (t->t_nblocks >= 2) {
    const cmo_credsupp *rec = nullptr;
    int32_t insured = 0;
    // When no least-support block is found the guess is null, and cm_get_class_of_tranche goes on
    // to walk the blocks.
    blkp b = cm_get_credsupp_min_blk(deal, t, 16, 1, &rec, &insured);
    return b ? b->blk_classp : nullptr;
  }
  if (t->t_blocks) {
    blkp b = cm_trblk_block(deal, t->t_blocks);
    return b ? b->blk_classp : nullptr;
  }
  return nullptr;
}

bool counts_for_support(const block &b) {
  // A block counts when it is declared or of the exchange kind, but the exclusion flag overrides
  // both.
  return (b.blk_declared || b.blk_tr_kind == kExchangeTranche) &&
         !(b.blk_flags & kCreditSupportExcluded);
}

} // namespace

classp cm_get_class_of_tranche(cmop deal, trp tranche, int walk_all) {
  classp result = first_guess(deal, tranche);
  // The guess is final unless walk_all is set; then it is only the starting value that the blocks
  // below may replace.
  if (result && !walk_all) return result;
  for (const trblk *link = tranche->t_blocks; link; link = link->next) {
    blkp b = cm_trblk_block(deal, link);
    if (!b || !counts_for_support(*b) || !b->blk_classp) continue;
    if (!result) {
      result = b->blk_classp;
      // Without walk_all the first block that counts and has a class settles the answer.
      if (!walk_all) break;
    } else if (cm_class_support_entry(deal, b->blk_classp, result) == 1) {
      // The candidate's class takes over only when its support entry against the current result is
      // 1, so the argument order in that call matters and the outcome can depend on the block
      // order.
      result = b->blk_classp;
    }
  }
  if (result || !tranche->t_blocks) return result;
  // When no block counted, the first block's class is returned even though that block was passed
  // over, so a null result is still possible if it has no class.
  blkp first = cm_trblk_block(deal, tranche->t_blocks);
  return first ? first->blk_classp : nullptr;
}
