// The error routines of the expression language. Each stores the message where the public
// operation that installed the current trap will find it, then throws expr_error to that trap;
// expr_err_handler then tells the host through its callbacks.
#include <cstring>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"

// Replaces the header's message by `copy` (or the shared out-of-memory text when there is none).
static void set_header_errmsg(expr_header *hdr, char *copy) {
  hdr->errmsg = copy ? copy : const_cast<char *>(ORVEX_OUT_OF_MEMORY_MSG);
}

void pars_expr_err(expr_reader *rd, const char *message) {
  orvexsys_errmsg_free(&rd->errmsg, &rd->hdr->sys);
  rd->errmsg = orvexsys_cpymalloc(message, &rd->hdr->sys);
  throw expr_error{};
}

void expr_header_err(expr_header *hdr, const char *message) {
  orvexsys_errmsg_free(&hdr->errmsg, &hdr->sys);
  set_header_errmsg(hdr, orvexsys_cpymalloc(message, &hdr->sys));
  throw expr_error{};
}

void eval_expr_err(expr_evalctx *ctx, const char *message) { expr_header_err(ctx->hdr, message); }

// Reached from inside the allocation family, so the copy comes from the plain heap: asking the
// failing context again could only fail again.
void expr_orvexsys_errdie(void *arg, const char *message) {
  auto *hdr = static_cast<expr_header *>(arg);
  orvexsys_errmsg_free(&hdr->errmsg, &hdr->sys);
  set_header_errmsg(hdr, orvexsys_cpymalloc(message, nullptr));
  throw expr_error{};
}

void expr_err_handler(exprp handle, expr_header *hdr) {
  const char *message = hdr->errmsg ? hdr->errmsg : "";
  if (hdr->err_callback)
    hdr->err_callback(handle, message);
  else if (hdr->pars_errfcn)
    hdr->pars_errfcn(message, 0);
}

void expr_copy_msg(char *buffer, const char *message) {
  if (!buffer) return;
  if (!message) message = "";
  const size_t n = strnlen(message, EXPR_MSG_MAX);
  std::memcpy(buffer, message, n);
  buffer[n] = '\0';
}
