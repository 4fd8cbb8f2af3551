// The expression language as its hosts see it: parse a formula against the host's symbol and
// function names, evaluate it with the host's callbacks, share and free it, reach its string
// table, simplify it once, and ask what it depends on.
//
// An expression is known by its handle `exprp`, a pointer to its kept text (printable, never to be
// changed by the caller). Every operation that can fail catches the language's own errors,
// reports them through the host's error callback and returns its failure value; an exception that
// a host raises inside one of its callbacks passes through unchanged to the host's own handler.
//
// The callback protocol, the same for every host:
// - sym_callback(cbarg, symbol number, periods back) gives a symbol's value (a number or a qword);
//   periods back is 0 except for MOVAVG.
// - fcn_callback(cbarg, function number, argument values, argument count, 0, 0) gives a host
//   function's value. Numbers are 0-based indices into the name lists given at parse time.
// - cbarg is the handle when evaluation is started with the pass-handle option, else sysp.
// - While an assignment (:=) is passed to a callback, parseval_assign_val returns 1 and the value.
// - A string result is returned as parseval_qword2num(handle, text, 1) (2 to keep it); a string
//   argument is read with parseval_num2qword.
// - err_callback(handle, message) is told of every failed operation but parsing; without it the
//   parse-time pars_errfcn(message, 0) is.
#pragma once

#include <cstdint>

#include "util/alloc.h"

// The handle of a parsed expression: its kept text, with the expression header in front of it.
using exprp = char *;

using expr_sym_callback = double (*)(void *cbarg, int32_t symno, int32_t periods_back);
using expr_fcn_callback = double (*)(void *cbarg, int32_t fcnno, double *args, int32_t nargs,
                                     int32_t zero1, int32_t zero2);
// (handle, message), or (sysp, "NULL expr") when an evaluation was asked for no expression.
using expr_err_callback = void (*)(void *where, const char *message);
// Kept for the host; the language never calls it.
using expr_noise_fcn = void (*)();
// Dependency question of sym_in_expr: (arg, 1, symbol number, 0, NULL, 0) for a symbol,
// (arg, 0, host function number, argument count, constant arguments, 0) for a host call; a
// non-zero answer means the expression depends on what the caller asked about.
using expr_dep_callback = int32_t (*)(void *arg, int32_t is_symbol, int32_t number, int32_t nargs,
                                      const double *args, int32_t zero);

// ---- Parsing ----

// Parses `text`; see the file notes for the name lists. `errmsg` (EXPR_MSG_MAX + 1 bytes) and
// `errpos` must be given. On success errpos is -1 when the whole text was used, else the 1-based
// position of the first token not used; the kept text is the part of `keep_text` up to there.
// On failure: NULL, the message, and the 0-based position of the offending token.
exprp pars_expr_full(const char *text, const char *const *symnames, const char *const *fcnnames,
                     char *errmsg, int32_t *errpos, const char *keep_text,
                     orvexsys_plain_errfcn pars_errfcn, orvexsysp caller_sys);
// An expression whose tree is the number 1 and whose kept text is the given one.
exprp expr_dummy_parser(const char *keep_text);

// ---- Evaluating ----

// Evaluates the expression; on failure copies the message into `errmsg` (when given, cut at
// EXPR_MSG_MAX characters), reports it and returns `default_value`.
double eval_expr_full(void *sysp, exprp handle, expr_sym_callback sym_callback,
                      expr_fcn_callback fcn_callback, int32_t pass_handle,
                      expr_err_callback err_callback, char *errmsg, double default_value);

// ---- Sharing and releasing ----

exprp expr_add_link(exprp handle);
void free_expr_unlink(exprp handle);
// Drops the slot's link (NULL is fine) and clears the slot.
inline void free_expr_slot(exprp &slot) {
  free_expr_unlink(slot);
  slot = nullptr;
}
void expr_set_origexpr(exprp handle, exprp source);
exprp expr_get_origexpr(exprp handle);

// ---- Host context and settings ----

void *parseval_ufcn_sysp(exprp handle);
void parseval_set_sysp(exprp handle, void *sysp, orvexsysp caller_sys);
void expr_set_info(exprp handle, double tolerance, expr_noise_fcn noise_fcn,
                   expr_err_callback err_callback);
// The header word that tells a callback why it is called (bit value 1: an assignment).
int32_t parseval_flags(exprp handle);
// The host function that receives warnings (MINMAX); 0 switches warnings off.
void parseval_set_warn_fcnno(exprp handle, int32_t fcnno);

// ---- String table ----

double parseval_qword2num(exprp handle, const char *text, int32_t mode);
int32_t parseval_qword2int_extended(exprp handle, const char *text, int32_t add,
                                    int32_t blank_insensitive);
char *parseval_num2qword(exprp handle, double value);
void expr_set_qword_options(exprp handle, int32_t on);
int32_t parseval_get_n_qwords(exprp handle);
void parseval_set_n_qwords(exprp handle, int32_t n);
// Makes `target` share the string entries of `source` (NULL detaches it). Callers serialise it
// with the source's other users; a target must be detached before it is freed.
void parseval_copy_qwords(exprp target, exprp source);

// ---- Questions ----

int32_t parseval_assign_val(exprp handle, double *value, void **sysp);
int32_t expr_is_constant(exprp handle);
int32_t expr_is_fcn(exprp handle);
struct tkn;
int32_t expr_is_userfunc(exprp handle, int32_t *fcnno, int32_t *nargs, tkn ***args);

// ---- Optimiser and analyses ----

// Folds constant sub-expressions once; host functions fold only where `optimizable` (a byte per
// host function number) or `optimizable_check` allows it.
void optimize_expr2(void *sysp, exprp handle, const char *optimizable,
                    expr_fcn_callback optimizable_check, expr_fcn_callback fcn_callback);
// 1 when the symbol or host function (-1 for none) occurs in the expression, or when the
// dependency callback says an element of it depends on them.
int32_t sym_in_expr(void *arg, exprp handle, int32_t symno, int32_t fcnno, expr_dep_callback dep);
// 1 when the expression has the form a * X + b * Y (see analysis.cpp for the outputs).
int32_t is_linear_axb_expr(exprp handle, int32_t *group, double *a, int32_t *x_symno,
                           int32_t *x_is_call, int32_t *x_fcnno, int32_t *b_symno,
                           int32_t *b_is_call, int32_t *b_fcnno, double *b);

// Name syntax shared with other layers: 1 for '#', '$', '%', '@' and '_'.
int32_t is_other_symchr(int c);
