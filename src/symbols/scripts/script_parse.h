// The shared machinery of the script parser: stepping through the records of a script, parse
// messages with their line and near-text, required tokens, and the error trap that turns every
// error raised while a script is parsed into a recorded message.
//
// While a script (or one of its functions) is parsed, the deal's error trap records each message
// in the handle being parsed. A non-fatal error returns to its raiser; a fatal one jumps with
// CM_SCRIPT_JUMP_RECORDED to the innermost place that recovers (a statement, an expression, a
// header line, a constant: each costs the rest of its record); a read failure, an incomplete
// script and the entry's own failures jump with CM_SCRIPT_JUMP_ABORT, which ends the parse.
#pragma once

#include <cstdint>

#include "api/ocmo_script.h"
#include "deal/errors/error_frame.h"
#include "deal/record/deal.h"
#include "symbols/scripts/script_handle.h"

constexpr int CM_SCRIPT_JUMP_ABORT = 4;
constexpr int CM_SCRIPT_JUMP_RECORDED = 5;

// The private block of a script parameter record: word 1 is non-zero when the current record of
// the input is already loaded; word 2 points back at the record.
struct cm_script_private {
  intptr_t record_loaded;
  OCMO_SCRIPT *self;
};

// Records a parse message "(line %d) %s", with " near \"%s\"" when text remains at the cursor.
void cm_script_parserr(cmop deal, scrhdlp h, const char *message);
// The deal's error trap while a script is parsed (cmo_errtrap_fcn; the argument is the handle).
int cm_script_errdie_trap(cmop deal, void *arg, int32_t code, const char *message, int32_t,
                          int32_t);
// Records the message and ends the parse (CM_SCRIPT_JUMP_ABORT).
[[noreturn]] void cm_script_abort(cmop deal, scrhdlp h, const char *message);

// Reads the next record; the end of the input is "incomplete script: ..." and ends the parse.
void cm_script_rdrec(cmop deal, scrhdlp h);
// Skips blanks; 1 (consuming a "!") when the record has nothing more or a comment comes next.
int cm_script_maybe_continue_on_next_record(cmop deal);
// Reads records until one has content at the cursor; returns 0.
int cm_script_maybe_rdrec(cmop deal, scrhdlp h);
// Requires the token (leading text); a missing one is recorded and parsing goes on.
void pars_exact_script(cmop deal, scrhdlp h, const char *token);
// Moves the cursor to the end of the record.
void cm_script_skip_record(cmop deal);
// True when nothing but blanks or a comment remains on the record.
bool cm_script_record_done(cmop deal);

// Runs the body; true when an error raised in it was recorded and recovered here
// (CM_SCRIPT_JUMP_RECORDED); any other jump passes on.
template <class Body> bool cm_script_recovered(cmop deal, Body &&body) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  const int value = cm_run_in_frame(e, std::forward<Body>(body));
  if (value == 0) return false;
  if (value == CM_SCRIPT_JUMP_RECORDED) return true;
  throw cmo_jump{value, e->jmpbuf};
}

// Makes `h` the handle that the parse trap records into, until the scope ends.
class cm_script_trap_scope {
public:
  cm_script_trap_scope(cmop deal, scrhdlp h)
      : deal_(deal), fcn_(deal->errtrap), arg_(deal->errtrap_arg) {
    deal->errtrap = &cm_script_errdie_trap;
    deal->errtrap_arg = h;
  }
  ~cm_script_trap_scope() {
    deal_->errtrap = fcn_;
    deal_->errtrap_arg = arg_;
  }
  cm_script_trap_scope(const cm_script_trap_scope &) = delete;
  cm_script_trap_scope &operator=(const cm_script_trap_scope &) = delete;

private:
  cmop deal_;
  cmo_errtrap_fcn fcn_;
  void *arg_;
};

// ---- The statement grammar (script_statements.cpp) ----

// Parses statements onto the list: mode 0 one statement, 1 a block's statements up to and
// including its "}", 2 a CASE group's up to CASE or "}" (not consumed). Returns the ended flag of
// the last statement.
int cm_pars_script_node(cmop deal, scrhdlp h, scriptnodep *head, int read_first, int mode);
// The code of the whole word at the cursor in a NULL-terminated keyword table (consumed), or -1
// (cursor untouched).
int32_t cm_script_keyword_code(cmop deal, const char *const *table);
// Appends a kind statement (kind 13) with the keyword code to the list that `head` and `last`
// track, at the reader's current line; the new node becomes `last`.
scriptnodep cm_script_append_kind_node(cmop deal, scriptnodep *head, scriptnodep *last,
                                       int32_t code);
// 1 when every path through the list ends in a RETURN.
int cm_script_properly_returned(cmop deal, scrhdlp h, scriptnodep list);
// True when the return type asks that every path return (declared and not NONE).
bool cm_script_must_return(const scrhdl *h);

// ---- Declarations, expressions and SERIES (script_declarations.cpp) ----

void cm_pars_script_define_var(cmop deal, scrhdlp h);
void cm_pars_script_function(cmop deal, scrhdlp h);
// The type code of the next whole word among the value types, or -1.
int32_t cm_pars_dataval_type(cmop deal);
// The expression at the cursor against the handle's names; NULL after a recorded error (the rest
// of the record is then skipped).
exprp cm_pars_script_expr(cmop deal, scrhdlp h);
// The SERIES value after the word SERIES.
void cm_pars_script_series(cmop deal, scrhdlp h, scriptnodep node);
