// The entry points of the second expression instance: the formula writer, the balance-order
// analysis, and the rest of the public operations, which act on the same expression objects as
// the main instance's and are the main instance's own (parsing, the string table, the optimiser
// and the questions do not depend on the evaluation mode).

#include "expr/second_instance.h"
#include "expr/expr_handle.h"
#include "expr/expr_messages.h"
#include "expr/second_instance_eval.h"

namespace {

// The evaluation start of the second instance: as the main instance's, except that the flags
// are kept and the analysis bit added, with the lower combination when the caller chose none.
void eval_bo_start(expr_header *hdr, void *sysp) {
  hdr->sysp = sysp;
  // The cut comes before any node is evaluated, so the walk starts with a string table of
  // n_qwords_kept entries, whatever was added beyond that count earlier.
  qword_truncate(hdr, hdr->n_qwords_kept);
  // The bit is added to the word, not assigned, because the caller's choice of order combination
  // is in the same word. After a write the flags are 64; this makes them 66 and the default below
  // 70, which no longer equals EXPR_FLAGS_WRITING, so eval_node goes back to the order table.
  hdr->flags |= EXPR_FLAG_BALANCE_ORDER;
  // Flags of 2 become 6 here, while a caller's 8 has become 10 and stays so. Nothing here clears
  // the bit again: if the lower bit is still set when a caller later asks for the higher
  // combination, the lower one wins.
  if (!(hdr->flags & (EXPR_FLAG_ORDER_LOWER | EXPR_FLAG_ORDER_HIGHER)))
    hdr->flags |= EXPR_FLAG_ORDER_LOWER;
}

} // namespace

// The flags keep the writing mode after the write; the next evaluation start changes them.
int32_t parseval_expr_write(void *sysp, exprp handle, char *out_text, int32_t out_size,
                            expr_sym_callback sym_callback, expr_fcn_callback fcn_callback) {
  // This test comes first because the next line writes to the buffer. A size of 1 is accepted and
  // has room for the NUL alone.
  if (!out_text || out_size < 1) return 1;
  // The evaluators append to out_text, so it has to start as an empty string. This also gives the
  // empty text promised for a null handle.
  out_text[0] = '\0';
  if (!handle) return 1;
  expr_header *hdr = expr_header_of(handle);
  // The evaluation context must remain the first member, since expr_writectx_of casts a pointer to
  // it back to the whole write context. Its out_text must be set too: eval_node picks the writers
  // only when the flags and this pointer both say so.
  expr_writectx w{
      {handle, hdr, sym_callback, fcn_callback, nullptr, nullptr, out_text}, out_size, false};
  try {
    // The trap lives inside the try block, so it is already destroyed when the catch block runs
    // expr_err_handler.
    expr_trap trap(hdr);
    eval_bo_start(hdr, sysp);
    // This has to follow eval_bo_start, which adds the analysis bits: the writing mode is
    // recognised by the whole word being equal, not by a bit. The assignment also drops any order
    // combination the caller had set.
    hdr->flags = EXPR_FLAGS_WRITING;
    // The value of the root is ignored; the result of the walk is the text left in out_text.
    eval_bo::eval_node(&w.ctx, hdr->root);
    return 0;
  } catch (const expr_error &) {
    // Only an overflow empties the text. After another error the part already written stays for
    // the caller to see.
    if (w.overflowed) out_text[0] = '\0';
    expr_err_handler(handle, hdr);
    return 1;
  }
}

double EVAL_BO_eval_expr_full(void *sysp, exprp handle, expr_sym_callback sym_callback,
                              expr_fcn_callback fcn_callback, int32_t pass_handle,
                              expr_err_callback err_callback, char *errmsg, double default_value) {
  // The two modes share the tree walk but not the driver: the analysis hands its own start and
  // node functions to expr_eval_trapped, which takes care of the callbacks, the error message and
  // the default value.
  return expr_eval_trapped(sysp, handle, sym_callback, fcn_callback, pass_handle, err_callback,
                           errmsg, default_value, eval_bo_start, eval_bo::eval_node);
}

int32_t EVAL_BO_is_other_symchr(int c) { return is_other_symchr(c); }

exprp EVAL_BO_pars_expr_full(const char *text, const char *const *symnames,
                             const char *const *fcnnames, char *errmsg, int32_t *errpos,
                             const char *keep_text, orvexsys_plain_errfcn pars_errfcn,
                             orvexsysp caller_sys) {
  return pars_expr_full(text, symnames, fcnnames, errmsg, errpos, keep_text, pars_errfcn,
                        caller_sys);
}

void *EVAL_BO_parseval_ufcn_sysp(exprp handle) { return parseval_ufcn_sysp(handle); }

void EVAL_BO_parseval_set_sysp(exprp handle, void *sysp, orvexsysp caller_sys) {
  parseval_set_sysp(handle, sysp, caller_sys);
}

int32_t EVAL_BO_parseval_qword2int_extended(exprp handle, const char *text, int32_t add,
                                            int32_t blank_insensitive) {
  return parseval_qword2int_extended(handle, text, add, blank_insensitive);
}

double EVAL_BO_parseval_qword2num(exprp handle, const char *text, int32_t mode) {
  return parseval_qword2num(handle, text, mode);
}

char *EVAL_BO_parseval_num2qword(exprp handle, double value) {
  return parseval_num2qword(handle, value);
}

void EVAL_BO_expr_set_qword_options(exprp handle, int32_t on) {
  expr_set_qword_options(handle, on);
}

void EVAL_BO_parseval_copy_qwords(exprp target, exprp source) {
  parseval_copy_qwords(target, source);
}

int32_t EVAL_BO_parseval_get_n_qwords(exprp handle) { return parseval_get_n_qwords(handle); }

void EVAL_BO_parseval_set_n_qwords(exprp handle, int32_t n) { parseval_set_n_qwords(handle, n); }

int32_t EVAL_BO_parseval_assign_val(exprp handle, double *value, void **sysp) {
  return parseval_assign_val(handle, value, sysp);
}

int32_t EVAL_BO_sym_in_expr(void *arg, exprp handle, int32_t symno, int32_t fcnno,
                            expr_dep_callback dep) {
  return sym_in_expr(arg, handle, symno, fcnno, dep);
}

int32_t EVAL_BO_is_linear_axb_expr(exprp handle, int32_t *group, double *a, int32_t *x_symno,
                                   int32_t *x_is_call, int32_t *x_fcnno, int32_t *b_symno,
                                   int32_t *b_is_call, int32_t *b_fcnno, double *b) {
  return is_linear_axb_expr(handle, group, a, x_symno, x_is_call, x_fcnno, b_symno, b_is_call,
                            b_fcnno, b);
}

void EVAL_BO_free_expr_unlink(exprp handle) { free_expr_unlink(handle); }

void EVAL_BO_optimize_expr2(void *sysp, exprp handle, const char *optimizable,
                            expr_fcn_callback optimizable_check, expr_fcn_callback fcn_callback) {
  optimize_expr2(sysp, handle, optimizable, optimizable_check, fcn_callback);
}

int32_t EVAL_BO_expr_is_constant(exprp handle) { return expr_is_constant(handle); }

int32_t EVAL_BO_expr_is_fcn(exprp handle) { return expr_is_fcn(handle); }

void EVAL_BO_expr_set_info(exprp handle, double tolerance, expr_noise_fcn noise_fcn,
                           expr_err_callback err_callback) {
  expr_set_info(handle, tolerance, noise_fcn, err_callback);
}

exprp EVAL_BO_expr_dummy_parser(const char *keep_text) { return expr_dummy_parser(keep_text); }

void EVAL_BO_expr_set_origexpr(exprp handle, exprp source) { expr_set_origexpr(handle, source); }

exprp EVAL_BO_expr_get_origexpr(exprp handle) { return expr_get_origexpr(handle); }

int32_t EVAL_PO_expr_is_userfunc(exprp handle, int32_t *fcnno, int32_t *nargs, tkn ***args) {
  return expr_is_userfunc(handle, fcnno, nargs, args);
}

exprp EVAL_BO_expr_add_link(exprp handle) { return expr_add_link(handle); }
