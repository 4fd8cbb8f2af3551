// The public operations of the expression language: parsing into a new expression, evaluation,
// sharing and release, the host context and settings, the string table as hosts reach it, and
// simple questions about an expression. Each operation that can fail installs a trap, catches the
// language's own error (expr_error) and returns its failure value; exceptions raised by a host's
// callbacks are not caught and reach the host's own handler unchanged.
#include <cstring>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"
#include "util/hash_table.h"
#include "util/text.h"

namespace {

// The kept text of a successful parse: the part of the keep text up to where the expression
// ended, without trailing blanks.
void keep_text_into(char *kept, const char *text, const char *keep_text, int32_t position) {
  kept[0] = '\0';
  if (!keep_text) return;
  const auto keep_len = static_cast<int64_t>(std::strlen(keep_text));
  int64_t n = 0;
  if (position == -1)
    n = text[0] ? keep_len : 0;
  else if (position > 1)
    n = keep_len - static_cast<int64_t>(std::strlen(text)) + position - 1;
  if (n < 0) n = 0;
  if (n > keep_len) n = keep_len;
  std::memcpy(kept, keep_text, static_cast<size_t>(n));
  kept[n] = '\0';
  truncstr(kept);
}

// Owns an expression while it is being parsed: unless the parse succeeded, the header and all it
// holds (partial tree, strings, messages) are released on the way out, whether the parse failed
// with the language's own error or an exception from the caller's allocator hooks passes through.
class parse_guard {
public:
  parse_guard(expr_header *hdr, expr_reader *rd) : hdr_(hdr), rd_(rd) {}
  ~parse_guard() {
    if (!hdr_) return;
    orvexsys_errmsg_free(&rd_->errmsg, &hdr_->sys);
    free_exprp(hdr_);
  }
  parse_guard(const parse_guard &) = delete;
  parse_guard &operator=(const parse_guard &) = delete;
  // The parse succeeded (so the reader holds no message): the expression is the caller's now.
  void release() { hdr_ = nullptr; }

private:
  expr_header *hdr_;
  expr_reader *rd_;
};

} // namespace

// ---- Parsing ----

exprp pars_expr_full(const char *text, const char *const *symnames, const char *const *fcnnames,
                     char *errmsg, int32_t *errpos, const char *keep_text,
                     orvexsys_plain_errfcn pars_errfcn, orvexsysp caller_sys) {
  int32_t dummy_pos = 0;
  if (!errpos) errpos = &dummy_pos;
  if (!text) {
    expr_copy_msg(errmsg, MSG_NULL_IN_STRING);
    *errpos = 0;
    return nullptr;
  }
  const size_t keep_len = keep_text ? std::strlen(keep_text) : 0;
  // Asked for without an error function: a failure here is reported by the result.
  orvexsys quiet{nullptr, nullptr, caller_sys ? caller_sys->hooks : nullptr};
  auto *hdr = static_cast<expr_header *>(orvexsys_sizemalloc_exact(
      static_cast<int32_t>(sizeof(expr_header) + keep_len + 1), &quiet, nullptr));
  if (!hdr) {
    expr_copy_msg(errmsg, ORVEX_OUT_OF_MEMORY_MSG);
    *errpos = 0;
    return nullptr;
  }
  hdr->links = 1;
  hdr->tol = EXPR_DEFAULT_TOL;
  hdr->pars_errfcn = pars_errfcn;
  hdr->sys = orvexsys{expr_orvexsys_errdie, hdr, quiet.hooks};

  expr_reader rd{};
  rd.hdr = hdr;
  parse_guard guard(hdr, &rd);
  nxtcharinit(&rd, text);
  rd.symnames = symnames;
  rd.fcnnames = fcnnames;
  try {
    expr_trap trap(hdr);
    parsnext(&rd);
    hdr->root = parsexpr(&rd);
  } catch (const expr_error &) {
    expr_copy_msg(errmsg, rd.errmsg ? rd.errmsg : MSG_PARSING_ERROR);
    *errpos = rd.cur_pos;
    return nullptr;
  }
  guard.release();
  *errpos = rd.read_index == -1 ? -1 : static_cast<int32_t>(rd.token.pos) + 1;
  keep_text_into(expr_handle_of(hdr), text, keep_text, *errpos);
  hdr->n_qwords_kept = hdr->n_qwords;
  return expr_handle_of(hdr);
}

exprp expr_dummy_parser(const char *keep_text) {
  char msg[EXPR_MSG_MAX + 1];
  int32_t pos = 0;
  return pars_expr_full("1", nullptr, nullptr, msg, &pos, keep_text, nullptr, nullptr);
}

// ---- Evaluating ----

double expr_eval_trapped(void *sysp, exprp handle, expr_sym_callback sym_callback,
                         expr_fcn_callback fcn_callback, int32_t pass_handle,
                         expr_err_callback err_callback, char *errmsg, double default_value,
                         void (*start)(expr_header *, void *),
                         double (*node)(expr_evalctx *, tkn *)) {
  if (!handle) {
    expr_copy_msg(errmsg, MSG_NULL_EXPR);
    if (err_callback) err_callback(sysp, MSG_NULL_EXPR);
    return default_value;
  }
  expr_header *hdr = expr_header_of(handle);
  expr_evalctx ctx{pass_handle ? static_cast<void *>(handle) : sysp,
                   hdr,
                   sym_callback,
                   fcn_callback,
                   nullptr,
                   nullptr,
                   nullptr};
  if (err_callback) hdr->err_callback = err_callback;
  try {
    expr_trap trap(hdr);
    start(hdr, sysp);
    return node(&ctx, hdr->root);
  } catch (const expr_error &) {
    expr_copy_msg(errmsg, hdr->errmsg);
    expr_err_handler(handle, hdr);
    return default_value;
  }
}

double eval_expr_full(void *sysp, exprp handle, expr_sym_callback sym_callback,
                      expr_fcn_callback fcn_callback, int32_t pass_handle,
                      expr_err_callback err_callback, char *errmsg, double default_value) {
  return expr_eval_trapped(sysp, handle, sym_callback, fcn_callback, pass_handle, err_callback,
                           errmsg, default_value, expr_eval_start, eval_node);
}

// ---- Releasing ----

void freeexpr(expr_header *hdr, tkn **slot) {
  tkn *node = *slot;
  if (!node) return;
  freeexpr(hdr, &node->left);
  freeexpr(hdr, &node->right);
  freeexpr(hdr, &node->cond);
  freeexpr(hdr, &node->then_part);
  freeexpr(hdr, &node->else_part);
  if (node->args) {
    for (int32_t i = 0; i < node->nargs; ++i) freeexpr(hdr, &node->args[i]);
    orvexsys_free(node->args, static_cast<int32_t>(sizeof(tkn *) * node->nargs), &hdr->sys);
  }
  orvexsys_free(node, static_cast<int32_t>(sizeof(tkn)), &hdr->sys);
  *slot = nullptr;
}

void free_exprp(expr_header *hdr) {
  freeexpr(hdr, &hdr->root);
  qword_free_all(hdr);
  orvexsys_errmsg_free(&hdr->errmsg, &hdr->sys);
  // The block holds the context that releases it. Its size is not known any more (the kept text
  // may have been shortened), so it is released as of unknown size.
  orvexsys sys = hdr->sys;
  orvexsys_free(hdr, 0, &sys);
}

void free_expr_unlink(exprp handle) {
  if (!handle) return;
  expr_header *hdr = expr_header_of(handle);
  if (--hdr->links >= 1) return;
  if (hdr->origexpr && hdr->origexpr != handle) free_expr_unlink(hdr->origexpr);
  free_exprp(hdr);
}

exprp expr_add_link(exprp handle) {
  if (!handle) return nullptr;
  expr_header *hdr = expr_header_of(handle);
  if (hdr->links == 0) hdr->links = 1;
  ++hdr->links;
  return handle;
}

void expr_set_origexpr(exprp handle, exprp source) {
  if (handle) expr_header_of(handle)->origexpr = source;
}

exprp expr_get_origexpr(exprp handle) {
  return handle ? expr_header_of(handle)->origexpr : nullptr;
}

// ---- Host context and settings ----

void *parseval_ufcn_sysp(exprp handle) { return handle ? expr_header_of(handle)->sysp : nullptr; }

void parseval_set_sysp(exprp handle, void *sysp, orvexsysp caller_sys) {
  if (!handle) return;
  expr_header *hdr = expr_header_of(handle);
  hdr->sysp = sysp;
  if (caller_sys) hdr->sys.hooks = caller_sys->hooks;
}

void expr_set_info(exprp handle, double tolerance, expr_noise_fcn noise_fcn,
                   expr_err_callback err_callback) {
  if (!handle) return;
  expr_header *hdr = expr_header_of(handle);
  hdr->tol = tolerance < 0 ? EXPR_DEFAULT_TOL : tolerance;
  hdr->noise_fcn = noise_fcn;
  hdr->err_callback = err_callback;
}

int32_t parseval_flags(exprp handle) { return handle ? expr_header_of(handle)->flags : 0; }

void parseval_set_warn_fcnno(exprp handle, int32_t fcnno) {
  if (handle) expr_header_of(handle)->warn_fcnno = fcnno;
}

// ---- String table ----

double parseval_qword2num(exprp handle, const char *text, int32_t mode) {
  if (!handle || !text) return 0.0;
  expr_header *hdr = expr_header_of(handle);
  try {
    expr_trap trap(hdr);
    return qword2num(hdr, text, mode);
  } catch (const expr_error &) {
    expr_err_handler(handle, hdr);
    return 0.0;
  }
}

int32_t parseval_qword2int_extended(exprp handle, const char *text, int32_t add,
                                    int32_t blank_insensitive) {
  if (!handle || !text) return -1;
  expr_header *hdr = expr_header_of(handle);
  try {
    expr_trap trap(hdr);
    return qword2int(hdr, text, add, blank_insensitive);
  } catch (const expr_error &) {
    expr_err_handler(handle, hdr);
    return 0;
  }
}

char *parseval_num2qword(exprp handle, double value) {
  return handle ? num2qword(expr_header_of(handle), value) : nullptr;
}

void expr_set_qword_options(exprp handle, int32_t on) {
  if (!handle) return;
  expr_header *hdr = expr_header_of(handle);
  if (on && !hdr->qword_hash) {
    try {
      expr_trap trap(hdr);
      qword_hash_build(hdr);
    } catch (const expr_error &) {
      qword_hash_free(hdr);
      expr_err_handler(handle, hdr);
    }
  } else if (!on && hdr->qword_hash) {
    qword_hash_free(hdr);
  }
}

int32_t parseval_get_n_qwords(exprp handle) {
  return handle ? expr_header_of(handle)->n_qwords : 0;
}

// Strings from index n on leave the table. The count of strings that survive evaluations is
// lowered with it, so that the next evaluation cannot bring the removed ones back.
void parseval_set_n_qwords(exprp handle, int32_t n) {
  if (!handle) return;
  expr_header *hdr = expr_header_of(handle);
  if (n < 0 || n > hdr->n_qwords) return;
  qword_truncate(hdr, n);
  if (hdr->n_qwords_kept > n) hdr->n_qwords_kept = n;
}

// The shared entries count as kept in the target: they belong to the source, so the target's
// evaluations must neither drop nor reuse them.
void parseval_copy_qwords(exprp target, exprp source) {
  if (!target) return;
  expr_header *tgt = expr_header_of(target);
  const expr_header *src = source ? expr_header_of(source) : nullptr;
  const int32_t s = src ? src->n_qwords : 0;
  const int32_t t = tgt->n_qwords;
  if (s == t) return;
  try {
    expr_trap trap(tgt);
    if (s > t) {
      if (tgt->qword_slots < s) {
        tgt->qwords = static_cast<char **>(
            orvexsys_extend_vect(tgt->qwords, tgt->qword_slots, s,
                                 static_cast<int32_t>(sizeof(char *)), 2, &tgt->sys, nullptr));
        for (int32_t j = tgt->qword_slots; j < s; ++j) tgt->qwords[j] = nullptr;
        tgt->qword_slots = s;
      }
      for (int32_t j = t; j < s; ++j) {
        if (tgt->qwords[j])
          orvexsys_free(
              tgt->qwords[j],
              static_cast<int32_t>(sizeof(uint32_t) + qword_block_capacity(tgt->qwords[j]) + 5),
              &tgt->sys);
        tgt->qwords[j] = src->qwords[j];
        tgt->n_qwords = j + 1;
        if (tgt->qword_hash)
          orvexsys_add_to_hash_table(tgt->qword_hash, qword_block_text(tgt->qwords[j]), j,
                                     &tgt->sys);
      }
      tgt->n_qwords_kept = s;
    } else {
      for (int32_t j = s; j < t; ++j) tgt->qwords[j] = nullptr;
      tgt->n_qwords = s;
      if (tgt->n_qwords_kept > s) tgt->n_qwords_kept = s;
      if (tgt->qword_hash) {
        qword_hash_free(tgt);
        qword_hash_build(tgt);
      }
    }
  } catch (const expr_error &) {
    expr_err_handler(target, tgt);
  }
}

// ---- Questions ----

int32_t parseval_assign_val(exprp handle, double *value, void **sysp) {
  double v = 0;
  int32_t assigning = 0;
  void *context = nullptr;
  if (handle) {
    expr_header *hdr = expr_header_of(handle);
    context = hdr->sysp;
    if (hdr->flags & EXPR_FLAG_ASSIGN) {
      v = hdr->assign_value;
      assigning = 1;
    }
  }
  if (value) *value = v;
  if (sysp) *sysp = context;
  return assigning;
}

int32_t expr_is_constant(exprp handle) {
  const tkn *root = handle ? expr_header_of(handle)->root : nullptr;
  return root && root->tkn_id == 'N';
}

int32_t expr_is_fcn(exprp handle) {
  const tkn *root = handle ? expr_header_of(handle)->root : nullptr;
  return root && root->tkn_id == 'F';
}

int32_t expr_is_userfunc(exprp handle, int32_t *fcnno, int32_t *nargs, tkn ***args) {
  tkn *root = handle ? expr_header_of(handle)->root : nullptr;
  if (!root || root->tkn_id != 'F' || root->fcnno >= 0) return 0;
  if (fcnno) *fcnno = ~root->fcnno;
  if (nargs) *nargs = root->nargs;
  if (args) *args = root->args;
  return 1;
}
