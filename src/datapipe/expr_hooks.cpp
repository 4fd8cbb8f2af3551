// The host side of format expressions for one datapipe: parsing and evaluating calculation,
// check, skip and environment expressions with the expression language, the symbols and
// functions that give them the current record, named values and the host program, the NA rule
// that makes a whole expression NA, the dependencies of computed fields, and the named
// environment values of =ENV lines and SETENV.
//
// Callbacks run inside the expression language's evaluation; a datapipe error or an NA value
// leaves them as the datapipe's own jump object, which passes through the language unchanged.
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "datapipe/dp_internal.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"
#include "util/calendar.h"
#include "util/case_files.h"

namespace {

const char *const datapipe_symname_list[] = {
    "DATAPIPE_VERSION", // 0 the text "1.2"
    "NA",               // 1 the missing value
    "TRUE",             // 2
    "FALSE",            // 3
    "DATAFN",           // 4 the data file name (a database password masked)
    "REC_SEQNUM",       // 5 sequence number of the current record
    "N_FLDS",           // 6 number of fields
    nullptr,
};

enum : int32_t { FCN_FLDVAL, FCN_FLDEXIST, FCN_LOOKUP, FCN_DATE, FCN_USEREXIST, FCN_USER,
                 FCN_FLDNAME, FCN_FLDNAME_EXIST, FCN_SETENV, FCN_GETENV, FCN_FILEEXIST };

const char *const datapipe_fcnname_list[] = {
    "FLDVAL", "FLDEXIST", "LOOKUP", "DATE", "USEREXIST", "USER", "FLDNAME", "FLDNAME_EXIST",
    "SETENV", "GETENV", "FILEEXIST", nullptr,
};

// Argument bounds, by function index.
const int32_t kMinArgs[] = {1, 1, 4, 2, 1, 1, 1, 1, 2, 1, 1};
const int32_t kMaxArgs[] = {1, 1, 5, 2, 999, 999, 1, 1, 2, 1, 1};

// Layout names of DATE; the position is the layout code of the calendar conversion.
const char *const kDateLayouts[] = {"N/A", "MMYYDD", "YYYYMMDD", "MMYY", "MMDDYY", "YYMM",
                                    "MMDDYYYY", "YYYY", "YY", "YYYYMM", "YYMMDD", "MMYYYY",
                                    nullptr};

constexpr const char *kVersion = "1.2";

dpp host_of(void *handle) { return static_cast<dpp>(parseval_ufcn_sysp(static_cast<exprp>(handle))); }

// The NA rule: a result equal to the missing value makes the whole expression NA.
double checked(double v) {
  if (v == DP_NA_DBL) throw dp_jump{2};
  return v;
}

// A field argument: a field name as a string value, or a field number counted from 1.
int32_t field_arg(dpp dp, exprp h, double arg) {
  if (const char *name = parseval_num2qword(h, arg)) {
    const int32_t n = dp_fldname_to_fldno(dp, name);
    if (n < 0) dp_errdie_fmt(dp, "ERROR: unknown fldname - %s", name);
    return n;
  }
  const auto n = static_cast<int32_t>(std::trunc(arg));
  if (n < 1 || n > dp->nflds) dp_errdie_fmt(dp, "ERROR: bad fldno - %d", n);
  return n - 1;
}

double dp_symname_fcn(void *cbarg, int32_t symno, int32_t periods_back) {
  auto h = static_cast<exprp>(cbarg);
  dpp dp = host_of(h);
  switch (symno) {
  case 0: return parseval_qword2num(h, kVersion, 1);
  case 1: return checked(DP_NA_DBL);
  case 2: return 1;
  case 3: return 0;
  case 4: return parseval_qword2num(h, dp_masked_datafn(dp), 1);
  case 5: return dp->rec_seqnum;
  case 6: return dp->nflds;
  default: dp_errdie_fmt(dp, "ERROR: unknown symname in expr - %d", symno);
  }
}

double call_user(dpp dp, exprp h, double *args, int32_t nargs) {
  if (!dp->userfcn) return DP_NA_DBL;
  return dp->userfcn(dp->msgarg, h, args, nargs);
}

double dp_fcnname_fcn(void *cbarg, int32_t fcnno, double *args, int32_t nargs, int32_t, int32_t) {
  auto h = static_cast<exprp>(cbarg);
  dpp dp = host_of(h);
  if (fcnno < 0 || fcnno > FCN_FILEEXIST)
    dp_errdie_fmt(dp, "ERROR: unknown fcnname in expr - %d", fcnno);
  const char *name = datapipe_fcnname_list[fcnno];
  if (nargs < kMinArgs[fcnno]) dp_errdie_fmt(dp, "ERROR: %s need at least %d arg", name, kMinArgs[fcnno]);
  if (nargs > kMaxArgs[fcnno])
    dp_errdie_fmt(dp, "ERROR: %s can have no more than %d arg", name, kMaxArgs[fcnno]);
  switch (fcnno) {
  case FCN_FLDVAL: return checked(dp_dataval_to_dblval(dp, &dp->vals[field_arg(dp, h, args[0])], h));
  case FCN_FLDEXIST:
    return dp_dataval_to_dblval(dp, &dp->vals[field_arg(dp, h, args[0])], nullptr) != DP_NA_DBL;
  case FCN_LOOKUP:
    return checked(dp_fcn_lookup(dp, h, parseval_num2qword(h, args[0]), parseval_num2qword(h, args[1]),
                                 parseval_num2qword(h, args[2]), parseval_num2qword(h, args[3]),
                                 nargs > 4 ? parseval_num2qword(h, args[4]) : nullptr));
  case FCN_DATE: {
    const int32_t code = dp_list_index(kDateLayouts, parseval_num2qword(h, args[1]));
    if (code <= 0) return 0;
    return checked(orvexsys_date_convert(static_cast<int32_t>(std::trunc(args[0])), code, DATE_YYYYMMDD));
  }
  case FCN_USEREXIST: return dp->userfcn && call_user(dp, h, args, nargs) != DP_NA_DBL;
  case FCN_USER: return checked(call_user(dp, h, args, nargs));
  case FCN_FLDNAME: return parseval_qword2num(h, dp->fmts[field_arg(dp, h, args[0])].name, 1);
  case FCN_FLDNAME_EXIST: {
    const char *text = parseval_num2qword(h, args[0]);
    if (!text) dp_errdie_fmt(dp, "ERROR: fldname expected - %f", args[0]);
    return dp_fldname_to_fldno(dp, text) >= 0;
  }
  case FCN_SETENV:
  case FCN_GETENV: {
    const char *text = parseval_num2qword(h, args[0]);
    if (!text) return checked(DP_NA_DBL);
    return checked(dp_access_envvals(dp, h, fcnno == FCN_SETENV ? 1 : 0, text,
                                     fcnno == FCN_SETENV ? args[1] : 0));
  }
  case FCN_FILEEXIST: {
    const char *file = parseval_num2qword(h, args[0]);
    return file && locase_access(file, F_OK) == 0;
  }
  default: return 0;
  }
}

// The language's messages become errors of the handle.
// The expression language names the failed expression, except when an evaluation is asked for
// no expression at all: then it passes its host argument (the datapipe) with the NULL-expression
// message, and reading it as an expression would read in front of the datapipe record.
void dp_expr_errdie_fcn(void *where, const char *message) {
  const bool no_expression = message && std::strcmp(message, MSG_NULL_EXPR) == 0;
  dpp dp = no_expression ? static_cast<dpp>(where) : host_of(where);
  dp_errdie_fmt(dp, "ERROR: %s", message ? message : "");
}

// Records, while the optimiser walks a calculation expression, the field that each FLDVAL or
// FLDEXIST with a constant argument reads. Never lets a datapipe function be folded.
double dp_setup_datafldfmt_vdepflds_optimizable_check_userfuncs(void *cbarg, int32_t fcnno,
                                                                  double *args, int32_t nargs,
                                                                  int32_t, int32_t) {
  if ((fcnno != FCN_FLDVAL && fcnno != FCN_FLDEXIST) || nargs < 1) return 0;
  auto h = static_cast<exprp>(cbarg);
  dpp dp = host_of(h);
  const int32_t n = field_arg(dp, h, args[0]);
  datafldfmt &f = dp->fmts[dp->dep_fldno];
  if (!f.depflds)
    f.depflds = static_cast<int32_t *>(dp_malloc(dp, dp->fmts_cap * static_cast<int32_t>(sizeof(int32_t))));
  f.depflds[n] = 1;
  return 0;
}

} // namespace

dp_expr_t dp_pars_expr(dpp dp, const char *text, char *msg_out, int32_t msg_size) {
  char msg[EXPR_MSG_MAX + 1] = "";
  int32_t pos = 0;
  exprp e = pars_expr_full(text, datapipe_symname_list, datapipe_fcnname_list, msg, &pos, text,
                           nullptr, &dp->ctx);
  if (!e && msg_out && msg_size > 0) std::snprintf(msg_out, static_cast<size_t>(msg_size), "%s", msg);
  return e;
}

double dp_eval_expr(dpp dp, dp_expr_t expr) {
  try {
    return eval_expr_full(dp, expr, dp_symname_fcn, dp_fcnname_fcn, 1, dp_expr_errdie_fcn, nullptr,
                          DP_NA_DBL);
  } catch (const dp_jump &j) {
    if (j.code == 2) return DP_NA_DBL;
    throw;
  }
}

void dp_free_expr(dpp dp, dp_expr_t *slot) {
  if (!slot || !*slot) return;
  free_expr_unlink(*slot);
  *slot = nullptr;
}

void dp_setup_expr_dependencies(dpp dp, int32_t fldno) {
  dp->dep_fldno = fldno;
  optimize_expr2(dp, dp->fmts[fldno].calcexpr, nullptr,
                 dp_setup_datafldfmt_vdepflds_optimizable_check_userfuncs, dp_fcnname_fcn);
}

const char *dp_expr_num2str(dp_expr_t expr, double value) {
  return expr ? parseval_num2qword(expr, value) : nullptr;
}

double dp_expr_str2num(dp_expr_t expr, const char *text) {
  return expr ? parseval_qword2num(expr, text, 1) : 0.0;
}

dataenvp dp_envp_from_envname(dpp dp, const char *name) {
  for (dataenvp e = dp->envs; e; e = e->next)
    if (std::strcmp(e->name, name) == 0) return e;
  return nullptr;
}

namespace {

dataenvp dp_new_envp(dpp dp, const char *name) {
  auto *e = static_cast<dataenvp>(dp_malloc(dp, sizeof(dataenv)));
  e->name = dp_strdup(dp, name);
  dataenvp *tail = &dp->envs;
  while (*tail) tail = &(*tail)->next;
  *tail = e;
  return e;
}

} // namespace

// Mode 0 gets, 1 sets, 2 sets and keeps the expression's text as the defining text.
double dp_access_envvals(dpp dp, dp_expr_t expr, int32_t mode, const char *name, double value) {
  dataenvp e = dp_envp_from_envname(dp, name);
  if (!e) {
    if (mode == 0) return DP_NA_DBL;
    e = dp_new_envp(dp, name);
  }
  if (mode == 0) return dp_dataval_to_dblval(dp, &e->val, expr);
  if (mode == 2) {
    dp_strfree(dp, &e->text);
    e->text = dp_strdup_trimmed(dp, expr ? expr : "");
  }
  dp_clear_dataval_fld(dp, &e->val);
  e->val.kind = DPV_NONE;
  dp_dblval_to_dataval(dp, &e->val, value, expr);
  return value;
}

void dp_free_dataenvp(dpp dp, dataenvp *slot) {
  dataenvp e = *slot;
  if (!e) return;
  dp_clear_dataval_fld(dp, &e->val);
  dp_strfree(dp, &e->name);
  dp_strfree(dp, &e->text);
  dp_free(dp, e, sizeof(dataenv));
  *slot = nullptr;
}

void dp_free_dataenv_list(dpp dp, int32_t all) {
  dataenvp *link = &dp->envs;
  while (*link) {
    dataenvp e = *link;
    if (all || !e->text) {
      *link = e->next;
      dp_free_dataenvp(dp, &e);
    } else {
      link = &e->next;
    }
  }
}
