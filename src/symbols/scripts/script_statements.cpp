// The statement grammar of scripts: statement lists and blocks, assignments, calls, IF, SWITCH,
// RETURN, FOR, WHILE, PRINT and BREAK, parsed into statement nodes; and the all-paths-return
// rule.
#include <cctype>
#include <cstring>
#include <string>

#include "deal/items/symvar_table.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/symvar_names.h"
#include "symbols/scripts/script_parse.h"

namespace {

// Turns script text at the record cursor into linked lists of statement nodes by recursive
// descent. cm_pars_script_node loops over one_statement, which looks at the first character and
// then tries an assignment, a function call, a keyword and lastly the hook. Nested bodies call
// cm_pars_script_node again, with a mode that decides where their list stops. The cursor and the
// script handle are shared by all steps, while the ended flag tells the loop that a statement has
// finished its record. The return check walks finished nodes and reads no text.
constexpr int kModeOne = 0, kModeBlock = 1, kModeCase = 2;
constexpr int32_t kWordMax = 64;

// The list being built: its head and its last node.
struct node_list {
  // Points at the slot holding the first node, often a parent's child field, so the first append
  // fills that field directly.
  scriptnodep *head;
  scriptnodep last;
};

// The node is linked before its expression or body is parsed, so a statement abandoned midway
// still leaves it reachable from the head.
scriptnodep append(cmop deal, node_list &list, int32_t kind) {
  auto *node = new scriptnode;
  node->kind = kind;
  node->line = deal->rec_no;
  if (list.last)
    list.last->next = node;
  else
    *list.head = node;
  list.last = node;
  return node;
}

// Walks to the end, so a list that already has nodes is extended and not overwritten.
node_list list_of(scriptnodep *head) {
  scriptnodep last = *head;
  while (last && last->next) last = last->next;
  return {head, last};
}

void move_on(cmop deal, scrhdlp h) { cm_script_maybe_rdrec(deal, h); }

// The word at the cursor (after blanks) without moving; empty when it is too long.
std::string peek_word(cmop deal) {
  // The blanks stay skipped, so callers that save the cursor afterwards save the start of the
  // word.
  pars_skip_blanks(deal);
  const int32_t n = cm_scan_word(deal);
  if (n <= 0 || n > kWordMax || !cm_is_word_char(*deal->rec_cursor)) return {};
  return std::string(deal->rec_cursor, static_cast<size_t>(n));
}

// The first script variable of that name (at or after the deal's and the caller's names).
int32_t script_var_index(const scrhdl *h, const std::string &word) {
  // symnames holds the deal's names, then the caller's, then the script's own. With 10 and 2 names
  // in front, a match at position 13 gives index 1.
  const size_t first = static_cast<size_t>(h->deal_nsyms + h->script_nsymlist);
  for (size_t i = first; i < h->symnames.size(); ++i)
    if (h->symnames[i] == word) return static_cast<int32_t>(i - first);
  return -1;
}

// Accepts V0 to V9 only; V10 has three characters and fails.
bool is_builtin_symvar(const std::string &word) {
  return word.size() == 2 && word[0] == 'V' && std::isdigit(static_cast<unsigned char>(word[1]));
}

// An "=" that is not the start of "==".
bool assignment_sign_follows(cmop deal) {
  pars_skip_blanks(deal);
  return deal->rec_cursor[0] == '=' && deal->rec_cursor[1] != '=';
}

// In loose syntax a missing ";" sets ended, so the statement must be the last thing on its record;
// with ";" another may follow. Otherwise the ";" is required and ended keeps the caller's value.
void semicolon_rule(cmop deal, scrhdlp h, int *ended) {
  if (h->loose_syntax)
    *ended = pars_maybe_char(deal, ';') ? 0 : 1;
  else
    pars_exact_script(deal, h, ";");
}

// An assignment onto the list: its target, "=", and its value; with the semicolon rule when it
// is a statement of its own. No node for an unknown target.
void cm_pars_assigment_statement(cmop deal, scrhdlp h, node_list &list, int *ended,
                                 bool semicolon) {
  pars_skip_blanks(deal);
  const std::string word = peek_word(deal);
  // A kind still negative after the three tests means that no target was recognised.
  int32_t kind = -1, number = 0;
  if (*deal->rec_cursor == '#') {
    kind = CM_SNODE_SYMVAR_ASSIGN;
    const int32_t mode =
        h->script_type == OCMO_SCRIPT_PAYRULE ? CMO_VARNAME_DEFINE : CMO_VARNAME_DEFINE_RECORD;
    number = cm_pars_varname2(deal, 1, mode, 0, 0, 0);
    if (symvar *v = cm_symvar_entry(deal, number)) v->sv_payrule_mark = 2;
  } else if (is_builtin_symvar(word)) {
    kind = CM_SNODE_SYMVAR_ASSIGN;
    number = cm_pars_varname2(deal, 1, CMO_VARNAME_DEFINE, 1, 0, 0);
  } else if ((number = script_var_index(h, word)) >= 0) {
    kind = CM_SNODE_VAR_ASSIGN;
    // The lookup by name does not move the cursor, so the word is stepped over here.
    deal->rec_cursor += word.size();
  }
  if (kind < 0) {
    cm_script_parserr(deal, h, "unknown variable");
    cm_script_skip_record(deal);
    return;
  }
  scriptnodep node = append(deal, list, kind);
  node->number = number;
  // Only symbol variables take an index; a "[" after a script variable runs into the check for
  // "=".
  if (kind == CM_SNODE_SYMVAR_ASSIGN && pars_maybe_char(deal, '[')) {
    node->index_expr = cm_pars_script_expr(deal, h);
    pars_exact_char(deal, ']');
  }
  pars_exact_script(deal, h, "=");
  // Script variables pass this test, so an ASSET_QUERY script can still assign its own.
  if (h->script_type == OCMO_SCRIPT_ASSET_QUERY && kind == CM_SNODE_SYMVAR_ASSIGN)
    cm_script_parserr(deal, h, "ASSET_QUERY script are not allowed to change global #var");
  *ended = 0;
  pars_skip_blanks(deal);
  // SERIES is a keyword in prepayment scripts only. This path returns before the semicolon rule
  // and leaves ended at 0.
  if (h->script_type == OCMO_SCRIPT_PREPAYMENT && pars_maybe_len(deal, "SERIES")) {
    cm_pars_script_series(deal, h, node);
    return;
  }
  node->expr = cm_pars_script_expr(deal, h);
  if (semicolon) semicolon_rule(deal, h, ended);
}

// V0 to V9 commit to an assignment at once, without looking for "=". A script variable needs a
// single "=" after it: "x == 1" returns false with the cursor back on x, so the later statement
// forms can be tried.
bool cm_pars_possible_assigment_statement(cmop deal, scrhdlp h, node_list &list, int *ended) {
  const std::string word = peek_word(deal);
  if (word.empty()) return false;
  if (!is_builtin_symvar(word)) {
    if (script_var_index(h, word) < 0) return false;
    char *const start = deal->rec_cursor;
    deal->rec_cursor += word.size();
    const bool assignment = assignment_sign_follows(deal);
    deal->rec_cursor = start;
    if (!assignment) return false;
  }
  cm_pars_assigment_statement(deal, h, list, ended, true);
  return true;
}

// A known function name followed by "(" is parsed as a full expression, then kept only if the
// result is itself a call. Otherwise the expression is freed and the cursor put back for the other
// statement forms.
bool cm_pars_possible_fcncall_statement(cmop deal, scrhdlp h, node_list &list) {
  const std::string word = peek_word(deal);
  if (word.empty()) return false;
  bool known = false;
  for (const std::string &name : h->fcnnames) known = known || name == word;
  if (!known) return false;
  char *const start = deal->rec_cursor;
  deal->rec_cursor += word.size();
  const bool call = pars_peek_char(deal, '(');
  deal->rec_cursor = start;
  if (!call) return false;
  // Taken before the expression is parsed, so the node keeps the record where the call starts, not
  // the one append sees afterwards.
  const int32_t line = deal->rec_no;
  exprp e = cm_pars_script_expr(deal, h);
  if (!e) return true; // the error is recorded and the record skipped
  if (!expr_is_fcn(e)) {
    free_expr_unlink(e);
    deal->rec_cursor = start;
    return false;
  }
  scriptnodep node = append(deal, list, CM_SNODE_CALL);
  node->line = line;
  node->expr = e;
  pars_exact_script(deal, h, ";");
  return true;
}

// ---- keyword statements ----

using keyword_parser = void (*)(cmop, scrhdlp, node_list &, int *ended);

// A statement that starts with a parenthesised expression (IF, SWITCH, WHILE): its node with
// the expression; the parentheses are checked in FORMAL syntax, or always.
scriptnodep headed_statement(cmop deal, scrhdlp h, node_list &list, int32_t kind,
                             const char *message, bool always) {
  scriptnodep node = append(deal, list, kind);
  move_on(deal, h);
  // Only a peek: the "(" stays in place and is read as part of the expression.
  if ((always || !h->loose_syntax) && !pars_peek_char(deal, '('))
    cm_script_parserr(deal, h, message);
  node->expr = cm_pars_script_expr(deal, h);
  return node;
}

void pars_if(cmop deal, scrhdlp h, node_list &list, int *ended) {
  scriptnodep node =
      headed_statement(deal, h, list, CM_SNODE_IF, "IF-condition must start with '('", false);
  move_on(deal, h);
  *ended = cm_pars_script_node(deal, h, &node->child, 0, kModeOne);
  // A branch that finished its record leaves nothing to look at, so the next record is read to see
  // whether it starts with ELSE.
  if (*ended) cm_script_rdrec(deal, h);
  // The cursor may now stand on the statement after the IF. With ended left at 1, the loop in
  // cm_pars_script_node would report and skip that statement.
  move_on(deal, h);
  *ended = 0;
  pars_skip_blanks(deal);
  // A nested IF gets here before its outer IF does, so an ELSE belongs to the nearest one.
  if (pars_maybe_len(deal, "ELSE")) {
    move_on(deal, h);
    *ended = cm_pars_script_node(deal, h, &node->child2, 0, kModeOne);
  }
}

// pars_if takes the ELSE that follows its branch, so this one is reached only where a new
// statement would start.
void pars_else(cmop deal, scrhdlp h, node_list &, int *ended) {
  cm_script_parserr(deal, h, "ELSE statement not attached to an IF statement");
  cm_script_skip_record(deal);
  *ended = 1;
}

void pars_case(cmop deal, scrhdlp h, node_list &, int *ended) {
  cm_script_parserr(deal, h, "CASE statement not attached to a SWITCH statement");
  cm_script_skip_record(deal);
  *ended = 1;
}

// The labels of one CASE record onto the SWITCH's list; the last label made.
scriptnodep case_labels(cmop deal, scrhdlp h, node_list &cases, bool *has_else) {
  // Each label gets its own node, and only the last one is returned to receive the statements.
  // "CASE 1: 2:" makes two nodes with the body under the second; the first keeps an empty child.
  scriptnodep label = nullptr;
  while (!cm_script_record_done(deal)) {
    if (pars_maybe_len(deal, "ELSE")) {
      if (*has_else) cm_script_parserr(deal, h, "a SWITCH statement can have only one CASE ELSE");
      *has_else = true;
      // The node has no expression, which is how switch_returns recognises CASE ELSE.
      label = append(deal, cases, CM_SNODE_CASE);
    } else if (*has_else) {
      // has_else lives in the switch body, so this also catches a label in a later CASE group.
      cm_script_parserr(deal, h, "CASE ELSE must be the final CASE of a SWITCH statement");
      cm_script_skip_record(deal);
      break;
    } else {
      label = append(deal, cases, CM_SNODE_CASE);
      label->expr = cm_pars_script_expr(deal, h);
    }
    if (h->loose_syntax) {
      pars_maybe_char(deal, ':');
      pars_maybe_char(deal, ';');
    } else {
      pars_exact_script(deal, h, ":");
    }
  }
  return label;
}

int cm_pars_script_switch_body(cmop deal, scrhdlp h, scriptnodep node) {
  pars_exact_script(deal, h, "{");
  node_list cases = list_of(&node->child);
  bool has_else = false;
  for (;;) {
    move_on(deal, h);
    pars_exact_script(deal, h, "CASE");
    scriptnodep label = case_labels(deal, h, cases, &has_else);
    // The labels have used up their record, so the statements start on the next one.
    cm_script_rdrec(deal, h);
    scriptnodep *statements = label ? &label->child : nullptr;
    // When no label was made, the statements are still parsed to bring the cursor to the next CASE
    // or "}", and their nodes are then freed.
    scriptnodep ignored = nullptr;
    cm_pars_script_node(deal, h, statements ? statements : &ignored, 0, kModeCase);
    cm_free_script_nodes(deal, h, &ignored);
    if (statements && !*statements)
      cm_script_parserr(deal, h, "each CASE in SWITCH needs at least one statement");
    // In case mode one_statement leaves the "}" unread, so it is consumed here. Without one, the
    // list stopped at another CASE and the loop goes round again.
    if (pars_maybe_char(deal, '}')) break;
  }
  // 1 when nothing follows the "}" on its record; 0 lets the next statement start there.
  return cm_script_record_done(deal) ? 1 : 0;
}

void pars_switch(cmop deal, scrhdlp h, node_list &list, int *ended) {
  scriptnodep node = headed_statement(deal, h, list, CM_SNODE_SWITCH,
                                      "SWITCH-condition must start with '('", false);
  move_on(deal, h);
  *ended = cm_pars_script_switch_body(deal, h, node);
}

void pars_return(cmop deal, scrhdlp h, node_list &list, int *ended) {
  scriptnodep node = append(deal, list, CM_SNODE_RETURN);
  move_on(deal, h);
  *ended = 0;
  if (pars_maybe_char(deal, ';')) {
    node->number = CM_RETURN_NOTHING;
    // A script with an undeclared return type passes both this test and the one below, so it may
    // return with or without a value.
    if (cm_script_must_return(h)) cm_script_parserr(deal, h, "return value expected");
    return;
  }
  if (pars_maybe_len(deal, "NULL")) {
    node->number = CM_RETURN_NULL;
  } else {
    node->number = CM_RETURN_VALUE;
    node->expr = cm_pars_script_expr(deal, h);
  }
  // Applies to NULL as well as to an expression.
  if (h->ret_type == CM_DATAVAL_NONE) cm_script_parserr(deal, h, "return value not allowed");
  if (h->loose_syntax) {
    *ended = pars_maybe_char(deal, ';') ? 0 : 1;
    return;
  }
  move_on(deal, h);
  pars_exact_script(deal, h, ";");
}

// A loop body with the loop depth raised while it is parsed.
int loop_body(cmop deal, scrhdlp h, scriptnodep node) {
  // A depth and not a flag: leaving an inner loop goes from 2 to 1, so BREAK remains allowed in
  // the outer loop.
  ++h->loop_depth;
  move_on(deal, h);
  const int ended = cm_pars_script_node(deal, h, &node->child, 0, kModeOne);
  --h->loop_depth;
  return ended;
}

// One part of a FOR head: unless `end` comes next, an assignment (no semicolon rule) into the
// list or the condition; then the part's closing token.
void for_part(cmop deal, scrhdlp h, scriptnodep *assignment, exprp *condition, char end) {
  // The caller passes either an assignment slot or a condition slot, the other being null. An
  // omitted part leaves its slot untouched.
  move_on(deal, h);
  if (!pars_peek_char(deal, end)) {
    if (condition) {
      *condition = cm_pars_script_expr(deal, h);
    } else {
      // The part ends at its own token, so the ended result has no use here.
      int unused = 0;
      node_list list = list_of(assignment);
      cm_pars_assigment_statement(deal, h, list, &unused, false);
    }
  }
  const char token[] = {end, '\0'};
  pars_exact_script(deal, h, token);
}

void pars_for(cmop deal, scrhdlp h, node_list &list, int *ended) {
  scriptnodep node = append(deal, list, CM_SNODE_FOR);
  move_on(deal, h);
  pars_exact_script(deal, h, "(");
  for_part(deal, h, &node->for_init, nullptr, ';');
  for_part(deal, h, nullptr, &node->expr, ';');
  for_part(deal, h, &node->for_step, nullptr, ')');
  *ended = loop_body(deal, h, node);
}

void pars_while(cmop deal, scrhdlp h, node_list &list, int *ended) {
  scriptnodep node =
      headed_statement(deal, h, list, CM_SNODE_WHILE, "WHILE-condition must start with '('", true);
  *ended = loop_body(deal, h, node);
}

void pars_function(cmop deal, scrhdlp h, node_list &list, int *ended) {
  // Any node counts as executable, even that of a lone ";". FUNCTION and VAR add no node to this
  // list, so several can stand in a row.
  if (*list.head)
    cm_script_parserr(deal, h, "function must be defined before any executable statement");
  cm_pars_script_function(deal, h);
  *ended = 1;
}

void pars_var(cmop deal, scrhdlp h, node_list &list, int *ended) {
  if (*list.head)
    cm_script_parserr(deal, h, "variable must be defined before any executable statement");
  cm_pars_script_define_var(deal, h);
  *ended = 0;
}

void pars_print(cmop deal, scrhdlp h, node_list &list, int *ended) {
  scriptnodep node = append(deal, list, CM_SNODE_PRINT);
  move_on(deal, h);
  node->expr = cm_pars_script_expr(deal, h);
  move_on(deal, h);
  // PRINT needs its ";" in loose syntax too.
  pars_exact_script(deal, h, ";");
  *ended = 0;
}

void pars_break(cmop deal, scrhdlp h, node_list &list, int *ended) {
  append(deal, list, CM_SNODE_BREAK);
  if (h->loop_depth == 0)
    cm_script_parserr(deal, h, "BREAK can only be used within FOR/WHILE loop");
  *ended = 0;
}

struct statement_keyword {
  const char *word;
  keyword_parser parse;
};
// pars_maybe_token consumes the word it matches, so each parser starts just after its keyword.
constexpr statement_keyword kKeywords[] = {
    {"IF", pars_if},       {"ELSE", pars_else},         {"SWITCH", pars_switch},
    {"CASE", pars_case},   {"RETURN", pars_return},     {"FOR", pars_for},
    {"WHILE", pars_while}, {"FUNCTION", pars_function}, {"VAR", pars_var},
    {"PRINT", pars_print}, {"BREAK", pars_break},
};

// Assignments and calls come before keywords, so a script variable named PRINT would be assigned
// by "PRINT = 3;" instead of starting a PRINT statement.
bool cm_pars_possible_basic_statement(cmop deal, scrhdlp h, node_list &list, int *ended) {
  if (cm_pars_possible_assigment_statement(deal, h, list, ended)) return true;
  if (cm_pars_possible_fcncall_statement(deal, h, list)) return true;
  for (const statement_keyword &k : kKeywords) {
    if (!pars_maybe_token(deal, k.word)) continue;
    k.parse(deal, h, list, ended);
    return true;
  }
  return false;
}

bool cm_pars_possible_extend_statement(cmop deal, scrhdlp h, node_list &list, int *ended) {
  // The hook receives both ends of the list so that it can append nodes itself, as
  // cm_script_append_kind_node does.
  if (!h->pars_hook) return false;
  return h->pars_hook(deal, h, list.head, &list.last, ended, 0) != 0;
}

// One statement at the cursor; true when the list ends here ("}" of a block, or the next CASE
// group).
bool one_statement(cmop deal, scrhdlp h, node_list &list, int mode, int *ended) {
  move_on(deal, h);
  *ended = 0;
  switch (*deal->rec_cursor) {
  case '#': cm_pars_assigment_statement(deal, h, list, ended, true); return false;
  case ';':
    ++deal->rec_cursor;
    append(deal, list, CM_SNODE_EMPTY);
    return false;
  case '{': {
    ++deal->rec_cursor;
    scriptnodep block = append(deal, list, CM_SNODE_BLOCK);
    move_on(deal, h);
    *ended = cm_pars_script_node(deal, h, &block->child, 0, kModeBlock);
    return false;
  }
  case '}':
    // The end node is added in every mode. Case mode leaves the "}" for the switch body, block
    // mode consumes it and stops, and single-statement mode reports it but still steps over it so
    // that parsing moves on.
    append(deal, list, CM_SNODE_BLOCK_END);
    if (mode == kModeCase) return true;
    if (mode == kModeOne) cm_script_parserr(deal, h, "'}' without matching '{'");
    ++deal->rec_cursor;
    return mode == kModeBlock;
  default: break;
  }
  // Must come before the keyword table, where pars_case would report this CASE as unattached.
  if (mode == kModeCase && pars_peek_len(deal, "CASE")) return true;
  if (cm_pars_possible_basic_statement(deal, h, list, ended)) return false;
  if (cm_pars_possible_extend_statement(deal, h, list, ended)) return false;
  cm_script_parserr(deal, h, "unknown statement");
  cm_script_skip_record(deal);
  return false;
}

// Whether a CASE list returns: a CASE ELSE, and every CASE with statements returns.
bool switch_returns(cmop deal, scrhdlp h, scriptnodep cases) {
  bool has_else = false;
  for (scriptnodep c = cases; c; c = c->next) {
    if (c->kind == CM_SNODE_CASE && !c->expr) has_else = true;
    // A label without statements is passed over, since labels sharing a record leave all but the
    // last one empty.
    if (c->child && !cm_script_properly_returned(deal, h, c->child)) return false;
  }
  return has_else;
}

bool statement_returns(cmop deal, scrhdlp h, scriptnodep s) {
  switch (s->kind) {
  case CM_SNODE_RETURN: return true;
  case CM_SNODE_BLOCK:
  case CM_SNODE_FOR:
  case CM_SNODE_WHILE: return cm_script_properly_returned(deal, h, s->child);
  case CM_SNODE_IF:
    // Without an ELSE branch the IF can be passed without returning, so child2 is required.
    return s->child2 && cm_script_properly_returned(deal, h, s->child) &&
           cm_script_properly_returned(deal, h, s->child2);
  case CM_SNODE_SWITCH: return switch_returns(deal, h, s->child);
  default: return false;
  }
}

} // namespace

int cm_pars_script_node(cmop deal, scrhdlp h, scriptnodep *head, int read_first, int mode) {
  node_list list = list_of(head);
  if (read_first) cm_script_rdrec(deal, h);
  int ended = 0;
  for (;;) {
    bool stop = false;
    const bool recovered =
        cm_script_recovered(deal, [&] { stop = one_statement(deal, h, list, mode, &ended); });
    // The last node is found again from the head, because an abandoned statement or the hook may
    // have changed the list.
    list = list_of(head);
    // The bad record is dropped and parsing goes on. In single-statement mode too, the loop
    // continues until a statement parses.
    if (recovered) {
      cm_script_skip_record(deal);
      ended = 0;
      continue;
    }
    if (stop) return ended;
    // A finished statement may leave nothing behind it on the record; leftover text is reported,
    // then skipped.
    if (ended) {
      if (!cm_script_record_done(deal))
        cm_script_parserr(deal, h, "unexpected info after a statement");
      cm_script_skip_record(deal);
    }
    if (mode == kModeOne) return ended;
  }
}

// The code is the position in the null-terminated table. The first match wins and its word is
// consumed; -1 means none matched.
int32_t cm_script_keyword_code(cmop deal, const char *const *table) {
  for (int32_t code = 0; table[code]; ++code)
    if (pars_maybe_token(deal, table[code])) return code;
  return -1;
}

scriptnodep cm_script_append_kind_node(cmop deal, scriptnodep *head, scriptnodep *last,
                                       int32_t code) {
  // append updates only this local copy, so the new last node must be written back to the caller.
  node_list list{head, *last};
  scriptnodep node = append(deal, list, CM_SNODE_KIND);
  node->number = code;
  *last = node;
  return node;
}

// One returning statement anywhere in the list is enough, whatever follows it; an empty list gives
// 0.
int cm_script_properly_returned(cmop deal, scrhdlp h, scriptnodep list) {
  for (scriptnodep s = list; s; s = s->next)
    if (statement_returns(deal, h, s)) return 1;
  return 0;
}

bool cm_script_must_return(const scrhdl *h) {
  return h->ret_type != CM_RET_TYPE_UNDECLARED && h->ret_type != CM_DATAVAL_NONE;
}
