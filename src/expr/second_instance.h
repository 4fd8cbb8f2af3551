// The second instance of the expression language: the same parser, string table, optimiser and
// questions as the main instance, over the same expression objects, with two evaluation modes of
// its own. The writing mode turns a tree back into formula text (parseval_expr_write); the
// balance-order analysis (EVAL_BO_eval_expr_full) gives, instead of a formula's value, the power
// with which the value scales with the asset balance.
//
// The modes live in the expression header's `flags` word, which the host callbacks read:
// - exactly EXPR_FLAGS_WRITING: a callback writes its node's text into the header's `host_text`
//   (from its start, NUL-terminated): a symbol its name; a host function its name, "(", the texts
//   of the header's `arg_texts` separated by "," and ")". It then returns a value as usual.
// - bit EXPR_FLAG_BALANCE_ORDER: a symbol callback returns the symbol's balance order, a function
//   callback the call's order computed from the argument values it receives.
// - exactly EXPR_FLAGS_ARGUMENTS: a host call's arguments are evaluated for their plain values.
// Balance orders: 0 does not scale with the balance, 1 proportional, n the n-th power, negative
// values inverse powers, EXPR_ORDER_ZERO an exact zero.
#pragma once

#include <cstdint>

#include "expr/parseval.h"

// Bit values and whole values of expr_header::flags (bit value 1 is EXPR_FLAG_ASSIGN).
constexpr int16_t EXPR_FLAG_BALANCE_ORDER = 2;
constexpr int16_t EXPR_FLAG_ORDER_LOWER = 4;  // combining two orders keeps the lower one
constexpr int16_t EXPR_FLAG_ORDER_HIGHER = 8; // keeps the higher one (the lower wins when both)
constexpr int16_t EXPR_FLAGS_ARGUMENTS = 32;
constexpr int16_t EXPR_FLAGS_WRITING = 64;

// The balance order of an exact zero: it takes the order of what it is added to or selected
// with, and makes a product an exact zero.
constexpr double EXPR_ORDER_ZERO = -100;

// Sizes (with the NUL) of the writing mode's buffers. A host writes at most
// EXPR_HOST_TEXT_SIZE - 1 characters of its own into host_text; for a function call the buffer
// has room for the argument texts besides. An argument text holds at most EXPR_ARG_TEXT_SIZE - 1.
constexpr int32_t EXPR_HOST_TEXT_SIZE = 2001;
constexpr int32_t EXPR_ARG_TEXT_SIZE = 501;

// Writes the expression as formula text into `out_text`, a buffer of `out_size` bytes. Returns 0
// when written, 1 otherwise: no buffer (nothing written), no handle (the text is empty), an error
// of evaluation (reported through expr_err_handler; the text holds what was written before it),
// or a text that does not fit in its buffer (reported; the text is made empty, since a cut formula
// would read as another formula). `sysp` becomes the expression's host context; the callbacks
// receive the handle as cbarg.
int32_t parseval_expr_write(void *sysp, exprp handle, char *out_text, int32_t out_size,
                            expr_sym_callback sym_callback, expr_fcn_callback fcn_callback);

// The balance order of the expression, with the arguments, error reporting and error result of
// eval_expr_full. The caller selects the lower or higher combination of two different orders by
// setting EXPR_FLAG_ORDER_LOWER or EXPR_FLAG_ORDER_HIGHER in the header's flags before the call;
// with neither the lower one is used.
double EVAL_BO_eval_expr_full(void *sysp, exprp handle, expr_sym_callback sym_callback,
                              expr_fcn_callback fcn_callback, int32_t pass_handle,
                              expr_err_callback err_callback, char *errmsg, double default_value);

// The entry points below act exactly as the main instance's of the same name without the prefix.
int32_t EVAL_BO_is_other_symchr(int c);
exprp EVAL_BO_pars_expr_full(const char *text, const char *const *symnames,
                             const char *const *fcnnames, char *errmsg, int32_t *errpos,
                             const char *keep_text, orvexsys_plain_errfcn pars_errfcn,
                             orvexsysp caller_sys);
void *EVAL_BO_parseval_ufcn_sysp(exprp handle);
void EVAL_BO_parseval_set_sysp(exprp handle, void *sysp, orvexsysp caller_sys);
int32_t EVAL_BO_parseval_qword2int_extended(exprp handle, const char *text, int32_t add,
                                            int32_t blank_insensitive);
double EVAL_BO_parseval_qword2num(exprp handle, const char *text, int32_t mode);
char *EVAL_BO_parseval_num2qword(exprp handle, double value);
void EVAL_BO_expr_set_qword_options(exprp handle, int32_t on);
void EVAL_BO_parseval_copy_qwords(exprp target, exprp source);
int32_t EVAL_BO_parseval_get_n_qwords(exprp handle);
void EVAL_BO_parseval_set_n_qwords(exprp handle, int32_t n);
int32_t EVAL_BO_parseval_assign_val(exprp handle, double *value, void **sysp);
int32_t EVAL_BO_sym_in_expr(void *arg, exprp handle, int32_t symno, int32_t fcnno,
                            expr_dep_callback dep);
int32_t EVAL_BO_is_linear_axb_expr(exprp handle, int32_t *group, double *a, int32_t *x_symno,
                                   int32_t *x_is_call, int32_t *x_fcnno, int32_t *b_symno,
                                   int32_t *b_is_call, int32_t *b_fcnno, double *b);
void EVAL_BO_free_expr_unlink(exprp handle);
// Folds constant subtrees exactly as optimize_expr2: the analysis bits play no part in folding.
void EVAL_BO_optimize_expr2(void *sysp, exprp handle, const char *optimizable,
                            expr_fcn_callback optimizable_check, expr_fcn_callback fcn_callback);
int32_t EVAL_BO_expr_is_constant(exprp handle);
int32_t EVAL_BO_expr_is_fcn(exprp handle);
void EVAL_BO_expr_set_info(exprp handle, double tolerance, expr_noise_fcn noise_fcn,
                           expr_err_callback err_callback);
exprp EVAL_BO_expr_dummy_parser(const char *keep_text);
void EVAL_BO_expr_set_origexpr(exprp handle, exprp source);
exprp EVAL_BO_expr_get_origexpr(exprp handle);
int32_t EVAL_PO_expr_is_userfunc(exprp handle, int32_t *fcnno, int32_t *nargs, tkn ***args);
exprp EVAL_BO_expr_add_link(exprp handle);
