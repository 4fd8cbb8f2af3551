// The symbol and function callbacks of script expressions.
#include "symbols/scripts/script_callbacks.h"

#include <cstdlib>
#include <vector>

#include "deal/errors/errdie.h"
#include "deal/errors/user_callback.h"
#include "deal/threads/thread_access.h"
#include "symbols/functions/deal_callbacks.h"
#include "symbols/scripts/script_exec.h"
#include "symbols/scripts/script_handle.h"
#include "symbols/scripts/script_values.h"

namespace {

// Answers an expression's request for a symbol or function by splitting its number into three
// ranges: the deal's own entries first, then the names served by the caller's handlers, then the
// script's variables or functions. Both entry points fetch the script handle from the expression's
// system pointer, which must therefore hold that handle when they are called. A handler leaves its
// answer in the handle's retval, while a deal entry is evaluated with the system pointer and loan
// context switched for the length of the call.
constexpr int32_t kNotHandled = -999;

void fatal(cmop deal, const char *message) {
  cm_errdie(deal, 0, nullptr, message, nullptr, nullptr);
}

scrhdlp script_of(exprp e) {
  auto *h = static_cast<scrhdlp>(parseval_ufcn_sysp(e));
  if (!h)
    cm_errdie(nullptr, 0, nullptr, "Script handle is NULL in cmo_eval_script_names", nullptr,
              nullptr);
  return h;
}

// The deal that answers: the calling thread's copy of a top deal.
cmop deal_of(scrhdlp h) {
  cmop deal = h->deal;
  return deal->parent ? deal : cm_thread_get_thread_top_cmop(deal);
}

// The handler's answer in `retval` as a number of the expression.
double handler_value(cmop deal, scrhdlp h, exprp e, int32_t result, const char *null_message) {
  if (result == kNotHandled) fatal(deal, "User function not handled");
  if (h->retval.type == CM_DATAVAL_DOUBLE) return h->retval.v.d;
  if (h->retval.type == CM_DATAVAL_STRING) {
    if (!h->retval.v.s) fatal(deal, null_message);
    // Expressions carry strings as coded numbers, so the text is turned into such a code before it
    // can be returned as a double.
    return parseval_qword2num(e, h->retval.v.s, 1);
  }
  fatal(deal, "External function handler did not specify retval_type");
  return 0.0;
}

// Runs the evaluation with the script's pool as the deal's loan context and the deal as the
// expression's host context, both put back on every way out.
template <class Eval> double in_deal_context(cmop deal, scrhdlp h, exprp e, Eval &&eval) {
  scrhdlp top = cm_outermost_script(h);
  pool *pip = nullptr;
  mb *block = nullptr;
  // These two script types must have a pool in args[0]. The others run with pool and block both
  // null, whatever loan context the deal had before.
  if (top->script_type == OCMO_SCRIPT_PREPAYMENT || top->script_type == OCMO_SCRIPT_ASSET_QUERY) {
    if (!top->args.empty() && top->args[0].type == CM_DATAVAL_PIP)
      pip = static_cast<pool *>(top->args[0].v.p);
    if (top->script_type == OCMO_SCRIPT_PREPAYMENT && top->args.size() > 1 &&
        top->args[1].type == CM_DATAVAL_PTR)
      block = static_cast<mb *>(top->args[1].v.p);
    if (!pip) fatal(deal, "Cannot evaluate function because target pool is null.");
  }
  struct keep {
    cmop deal;
    scrhdlp h;
    exprp e;
    pool *pip;
    mb *block;
    // As a destructor this also covers an exception thrown out of eval. The system pointer must
    // return to h, since the next script callback on this expression casts it to a script handle.
    ~keep() {
      deal->front.cur_pip = pip;
      deal->front.cur_loan_mbp = block;
      parseval_set_sysp(e, h, &deal->ctx);
    }
  } kept{deal, h, e, deal->front.cur_pip, deal->front.cur_loan_mbp};
  deal->front.cur_pip = pip;
  deal->front.cur_loan_mbp = block;
  parseval_set_sysp(e, deal, &deal->ctx);
  return eval();
}

} // namespace

double cmo_eval_script_symnames(void *cbarg, int32_t symno, int32_t lag) {
  auto e = static_cast<exprp>(cbarg);
  scrhdlp h = script_of(e);
  cmop deal = deal_of(h);
  const int32_t callers = h->deal_nsyms;
  // With deal_nsyms 100 and script_nsymlist 5, symbol 99 is the deal's, 103 is the handler's
  // number 3 and 107 is script variable 2.
  if (symno >= callers + h->script_nsymlist)
    return cm_get_script_var(deal, h, symno - callers - h->script_nsymlist, e);
  if (symno >= callers) {
    int32_t result = 0;
    // The symbol and function handlers of a script share the one retval, so the previous answer is
    // cleaned out before each call.
    cm_clean_dataval(deal, &h->retval);
    cm_call_user_callback(deal,
                          [&] { result = h->symhandler(h->ocmop, h, symno - callers, lag, 0, 0); });
    return handler_value(deal, h, e, result, "External symbol handler returned NULL string");
  }
  return in_deal_context(deal, h, e, [&] { return cmo_eval_symnames(e, symno, lag); });
}

double cmo_eval_script_funcs(void *cbarg, int32_t fcnno, double *args, int32_t nargs, int32_t zero1,
                             int32_t zero2) {
  auto e = static_cast<exprp>(cbarg);
  scrhdlp h = script_of(e);
  cmop deal = deal_of(h);
  const int32_t callers = h->deal_nfcns;
  if (fcnno >= callers + h->script_nfunclist)
    return cm_call_script_function(deal, h, fcnno - callers - h->script_nfunclist, e, args, nargs);
  if (fcnno >= callers) {
    std::vector<cm_dataval> values(static_cast<size_t>(nargs));
    for (int32_t i = 0; i < nargs; ++i) {
      // An argument goes over as a string only if it is a string code and its text can be found;
      // otherwise the handler gets the raw double.
      const char *text = cm_is_string_code(args[i]) ? parseval_num2qword(e, args[i]) : nullptr;
      if (text)
        values[i] = cm_dataval{CM_DATAVAL_STRING, {}, 0}, values[i].v.s = const_cast<char *>(text);
      else
        values[i] = cm_dataval{CM_DATAVAL_DOUBLE, {}, 0}, values[i].v.d = args[i];
    }
    int32_t result = 0;
    cm_clean_dataval(deal, &h->retval);
    cm_call_user_callback(deal, [&] {
      result = h->funchandler(h->ocmop, h, fcnno - callers, values.data(), nargs, 0);
    });
    return handler_value(deal, h, e, result, "External function handler returned NULL string");
  }
  return in_deal_context(deal, h, e,
                         [&] { return cmo_eval_userfuncs(e, fcnno, args, nargs, zero1, zero2); });
}

// Installed on script expressions by cm_pars_script_expr; where is the expression, from which the
// handle and then the deal are found.
void cm_script_expr_errdie(void *where, const char *message) {
  auto *h = static_cast<scrhdlp>(parseval_ufcn_sysp(static_cast<exprp>(where)));
  if (!h)
    cm_errdie(nullptr, 0, nullptr, "Script handle is NULL in cm_script_expr_errdie", nullptr,
              nullptr);
  cm_errdie(deal_of(h), 0, nullptr, message, nullptr, nullptr);
}
