/*
 * Checks a block's goto target against the labels and gotos of the deal's main rule sections.
 * validate_goto_rules sends RETURN to check_return and other names to check_label; both go through
 * for_each_block, so earlier and later mean the order of sections and of blocks within them.
 */
#include "parser/validation/rule_goto_checks.h"

#include <cctype>
#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "parser/validation/rule_check_gates.h"

const char CMO_MSG_GOTO_NOT_UNIQUE[] = "For \"goto:\" rule label: %s not unique ";
const char CMO_MSG_GOTO_LABEL_MISSING[] = "For \"goto:\" rule label: %s not found ";
const char CMO_MSG_GOTO_BACKWARD[] =
    "\"goto: %s\" rule label not allowed to be earlier than goto rule when waterfall report is "
    "enabled";
const char CMO_MSG_RETURN_NO_LABEL[] =
    "For \"goto: RETURN\" one of the above payrule segments should be labeled and referred by "
    "\"calling goto\" ";
const char CMO_MSG_RETURN_NO_CALLER[] =
    "For \"goto: RETURN\" for payrule segment(s) labeled: %s \"calling goto\" not found ";
const char CMO_MSG_RETURN_WATERFALL[] =
    "\"goto: RETURN\" not allowed when waterfall report is enabled";

namespace {

// A missing label and an empty one both give null, so callers need a single test.
const char *label_of(const payrule *b) {
  return b->pb_label && b->pb_label->lb_text && b->pb_label->lb_text[0] ? b->pb_label->lb_text
                                                                        : nullptr;
}

// The label's first word, up to its first blank (a RETURN reads up to any white space).
std::string first_word(const char *label, bool any_space) {
  // The label "PAY A" gives PAY in both modes; with a tab in place of the blank, only any_space
  // stops there. The cast keeps negative char values out of isspace, where they are undefined.
  std::string w;
  for (const char *p = label; *p; ++p) {
    if (any_space ? std::isspace(static_cast<unsigned char>(*p)) != 0 : *p == ' ') break;
    w += *p;
  }
  return w;
}

// When fn returns false the whole walk ends, not just the current section.
template <typename Fn> void for_each_block(cmop deal, Fn fn) {
  for (const paysect *s = deal->items.rules.main; s; s = s->ps_next)
    for (const payrule *b = s->ps_blocks; b; b = b->pb_next)
      if (!fn(b)) return;
}

void check_label(cmop deal, const payrule *self, const char *target, bool waterfall_report) {
  int32_t matches = 0;
  bool forward = false;
  for_each_block(deal, [&](const payrule *b) {
    const char *label = label_of(b);
    if (label && first_word(label, false) == target) {
      if (++matches == 2) {
        cm_errdief(deal, 0, CMO_MSG_GOTO_NOT_UNIQUE, target);
        return false;
      }
    }
    // No match by the time self is reached means the label can only come later. A label on self
    // has already been counted above, so a jump to the own block is not forward.
    if (b == self && matches == 0) forward = true;
    return true;
  });
  if (matches == 0) {
    cm_errdief(deal, 0, CMO_MSG_GOTO_LABEL_MISSING, target);
    return;
  }
  if (waterfall_report && !forward)
    cm_graded_errdief(deal, CMO_CHECK_EXTENDED, CMO_MSG_GOTO_BACKWARD, target);
}

void check_return(cmop deal, const payrule *self, bool waterfall_report) {
  std::string segment;
  // Each label up to and including self replaces the one before, so the nearest wins: after blocks
  // labelled A and B, an unlabelled RETURN block belongs to B.
  for_each_block(deal, [&](const payrule *b) {
    if (const char *label = label_of(b)) segment = first_word(label, true);
    return b != self;
  });
  if (segment.empty()) {
    cm_errdief(deal, 0, "%s", CMO_MSG_RETURN_NO_LABEL);
    return;
  }
  bool called = false;
  for_each_block(deal, [&](const payrule *b) {
    // The calling goto may stand anywhere in the main rules, also after the RETURN.
    called = b->pb_goto && segment == b->pb_goto;
    return !called;
  });
  if (!called) {
    cm_errdief(deal, 0, CMO_MSG_RETURN_NO_CALLER, segment.c_str());
    return;
  }
  if (waterfall_report) cm_graded_errdief(deal, CMO_CHECK_EXTENDED, "%s", CMO_MSG_RETURN_WATERFALL);
}

} // namespace

void validate_goto_rules(cmop deal, const payrule *block, bool waterfall_report) {
  const char *target = block->pb_goto;
  // END_OF_RULES needs no label, so it is accepted without a search, as is a block without a goto.
  if (!target || !target[0] || std::strcmp(target, "END_OF_RULES") == 0) return;
  if (std::strcmp(target, "RETURN") == 0) check_return(deal, block, waterfall_report);
  else check_label(deal, block, target, waterfall_report);
}
