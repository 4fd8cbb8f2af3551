// The parse entry of scripts and their header lines.
#include "symbols/scripts/script_entry.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "symbols/functions/deal_callbacks.h"
#include "symbols/scripts/payrule_script.h"
#include "symbols/scripts/script_lister.h"
#include "symbols/scripts/script_prepay.h"
#include "symbols/scripts/script_parse.h"

namespace {

// Builds a script handle from a caller's string, a file or the deal file's current records.
// cm_pars_script picks the input and runs parse_script inside an error frame. That function copies
// the caller's lists, builds the name tables, reads the header lines, sets the kind's arguments
// and hooks and finally parses the body, and the later steps rely on what the earlier ones left in
// the handle. Messages are collected in the handle and move to the parameter record when the parse
// fails. cm_pars_cdi_script takes the same path for a script inside the deal file and raises the
// messages on the deal.
constexpr int32_t kHeaderNameMax = 20;
// One byte of the 24 in the name field stays free for the closing NUL, so at most 23 characters
// are copied.
constexpr size_t kRecordNameMax = CM_SCRIPT_NAME_SIZE - 1;

void need_equals(cmop deal) { pars_exact_char(deal, '='); }

void header_name(cmop deal, scrhdlp h) {
  need_equals(deal);
  pars_exact_char(deal, '"');
  pars_name_expand(deal, h->name, '"', 0, kHeaderNameMax, "SCRIPT_NAME");
  pars_exact_char(deal, '"');
}

void header_type(cmop deal, scrhdlp h) {
  need_equals(deal);
  pars_skip_blanks(deal);
  // Only these two words are accepted here. A PAYRULE script gets its type from the parameter
  // record, and parse_script refuses a header type that differs from it.
  if (pars_maybe_len(deal, "PREPAYMENT"))
    h->script_type = OCMO_SCRIPT_PREPAYMENT;
  else if (pars_maybe_len(deal, "ASSET_QUERY"))
    h->script_type = OCMO_SCRIPT_ASSET_QUERY;
  else
    cm_errdie(deal, 0, nullptr, "Unknown script type", nullptr, nullptr);
}

void header_return_type(cmop deal, scrhdlp h) {
  need_equals(deal);
  const int32_t type = cm_pars_dataval_type(deal);
  if (type < 0) cm_errdie(deal, 0, nullptr, "Unknown script return type", nullptr, nullptr);
  h->ret_type = type;
}

void header_return_values(cmop deal, scrhdlp h) {
  if (h->has_retvals)
    cm_errdie(deal, 0, nullptr, "SCRIPT_RETURN_VALUES statement appears more than once in script",
              nullptr, nullptr);
  // The flag is separate from the list because an empty {} still counts as a declaration: the list
  // then has no members and every string result is refused at run time.
  h->has_retvals = true;
  need_equals(deal);
  pars_exact_char(deal, '{');
  while (!pars_maybe_char(deal, '}')) {
    // Commas are merely skipped, so doubled or trailing ones are accepted: {"A",,"B",} gives two
    // values.
    if (pars_maybe_char(deal, ',')) continue;
    char *text = nullptr;
    cm_pars_quoted_string(deal, &text, 1, 1, "SCRIPT_RETURN_VALUES", "value");
    h->retvals.emplace_back(text ? text : "");
    orvexsys_free(text, 0, &deal->ctx);
  }
}

void header_syntax(cmop deal, scrhdlp h) {
  need_equals(deal);
  pars_skip_blanks(deal);
  if (pars_maybe_len(deal, "LOOSE"))
    h->loose_syntax = 1;
  else if (pars_maybe_len(deal, "FORMAL"))
    h->loose_syntax = 0;
  else
    cm_errdie(deal, 0, nullptr, "Unknown script syntax check type", nullptr, nullptr);
}

void cm_pars_script_header_one_line(cmop deal, scrhdlp h) {
  if (pars_maybe_token(deal, "SCRIPT_NAME"))
    header_name(deal, h);
  else if (pars_maybe_token(deal, "SCRIPT_TYPE"))
    header_type(deal, h);
  else if (pars_maybe_token(deal, "SCRIPT_RETURN_TYPE"))
    header_return_type(deal, h);
  else if (pars_maybe_token(deal, "SCRIPT_RETURN_VALUES"))
    header_return_values(deal, h);
  else if (pars_maybe_token(deal, "SCRIPT_SYNTAX_CHECK"))
    header_syntax(deal, h);
  else {
    cm_script_parserr(deal, h, "unknown string in script header");
    cm_script_skip_record(deal);
  }
}

void cm_pars_script_headers(cmop deal, scrhdlp h) {
  for (;;) {
    cm_script_maybe_rdrec(deal, h);
    if (pars_peek_char(deal, '{')) return;
    const bool recovered =
        cm_script_recovered(deal, [&] { cm_pars_script_header_one_line(deal, h); });
    // Leftover text is reported only after a line that parsed without error; after a recovered
    // error it would add a second message for the same line.
    if (!recovered && !cm_script_record_done(deal))
      cm_script_parserr(deal, h, "Illegal string at end of script header");
    cm_script_skip_record(deal);
  }
}

void fail(cmop deal, const char *message) {
  cm_errdie(deal, 0, nullptr, message, nullptr, nullptr);
}

// The names of one caller list in its messages.
struct caller_list_names {
  const char *list, *count, *handler;
};
constexpr caller_list_names kSymbolList{"script_symlist", "script_nsymlist", "symbol"};
constexpr caller_list_names kFunctionList{"script_funclist", "script_nfunclist", "function"};

// Copies a caller's list after its checks (list, count, handler in this order of questions).
void copy_caller_list(cmop deal, const char **list, int32_t n, bool has_handler,
                      const caller_list_names &names, std::vector<const char *> *out,
                      int32_t *count) {
  const std::string list_name = names.list, count_name = names.count;
  // A list and its count must agree before n serves as the copy length. No list with a count of 0
  // is valid and leaves both outputs as they were.
  if (list && n < 1) fail(deal, (list_name + " is non-NULL, but " + count_name + " == 0").c_str());
  if (list && !has_handler)
    fail(deal,
         (list_name + " is non-NULL, but external " + names.handler + " handler is not provided")
             .c_str());
  if (!list && n > 0) fail(deal, (list_name + " is NULL, but " + count_name + " > 0").c_str());
  if (!list) return;
  out->assign(list, list + n);
  // The terminator is not counted: two names give three entries and a count of 2.
  out->push_back(nullptr);
  *count = n;
}

// Symbol and function numbers depend on this order of names, so the caller's lists must already be
// in the handle. With 100 deal symbols and 2 caller symbols, n_inherited_syms is 102 and the
// script's first variable gets number 102.
void build_name_tables(cmop deal, scrhdlp h, scrhdlp parent) {
  const cmo_deal_names &names = cm_deal_names(deal);
  h->deal_nsyms = names.n_sym_names;
  h->deal_nfcns = names.n_fcn_names;
  h->symnames.assign(names.sym_names, names.sym_names + names.n_sym_names);
  for (int32_t i = 0; i < h->script_nsymlist; ++i) h->symnames.emplace_back(h->script_symlist[i]);
  h->n_inherited_syms = static_cast<int32_t>(h->symnames.size());
  h->fcnnames.assign(names.fcn_names, names.fcn_names + names.n_fcn_names);
  for (int32_t i = 0; i < h->script_nfunclist; ++i) h->fcnnames.emplace_back(h->script_funclist[i]);
  if (parent) {
    // The parent's table begins with its own deal and caller functions, which this handle has just
    // filled in for itself, so only the names behind them are taken. If the parent has 40 deal
    // functions, 2 caller functions and 45 names, copying starts at index 42 and adds 3.
    const size_t first = static_cast<size_t>(parent->deal_nfcns + parent->script_nfunclist);
    h->fcnnames.insert(h->fcnnames.end(), parent->fcnnames.begin() + first, parent->fcnnames.end());
    // These handles are borrowed. They are owned through the first_fcn chains of the scripts that
    // declared them, which must outlive their use here.
    h->fcns = parent->fcns;
  }
  h->n_inherited_fcns = static_cast<int32_t>(h->fcnnames.size());
  h->parent = parent;
  h->ret_type = CM_RET_TYPE_UNDECLARED;
}

std::string read_script_file(cmop deal, const char *path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const std::string message = std::string("Can't open include file \"") + path + "\"";
    fail(deal, message.c_str());
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The order of the slots is a contract with the executor: cm_eval_script_series reads the pool
// from args[0] and the loan block from args[1] of the outermost script. An ASSET_QUERY script has
// only the first and a PAYRULE script has neither, so SERIES raises an error there. The values
// stay empty until a run supplies them.
void set_kind_arguments(scrhdlp h) {
  if (h->script_type == OCMO_SCRIPT_PREPAYMENT) {
    h->args.push_back(cm_dataval{CM_DATAVAL_PIP, {}, 0});
    h->args.push_back(cm_dataval{CM_DATAVAL_PTR, {}, 0});
    h->pars_hook = cm_pars_script_PREPAY;
    h->exec_hook = cm_exec_script_PREPAY;
    h->list_hook = cm_list_script_PREPAY;
  } else if (h->script_type == OCMO_SCRIPT_ASSET_QUERY) {
    h->args.push_back(cm_dataval{CM_DATAVAL_PIP, {}, 0});
  } else if (h->script_type == OCMO_SCRIPT_PAYRULE) {
    h->pars_hook = cm_pars_script_PAYRULE;
    h->exec_hook = cm_exec_script_PAYRULE;
    h->list_hook = cm_list_script_PAYRULE;
  }
}

// The steps of the parse after the input is chosen, up to the whole body.
void parse_script(cmop deal, OCMO_SCRIPT *record, scrhdlp h, scrhdlp parent) {
  h->symhandler = record->script_symhandler;
  h->funchandler = record->script_funchandler;
  copy_caller_list(deal, record->script_symlist, record->script_nsymlist,
                   record->script_symhandler != nullptr, kSymbolList, &h->script_symlist,
                   &h->script_nsymlist);
  copy_caller_list(deal, record->script_funclist, record->script_nfunclist,
                   record->script_funchandler != nullptr, kFunctionList, &h->script_funclist,
                   &h->script_nfunclist);
  // The record's type and syntax mode are starting values; a header line read further down can
  // replace either.
  h->script_type = record->script_type;
  h->loose_syntax = record->script_loose;
  build_name_tables(deal, h, parent);

  const auto *priv = static_cast<const cm_script_private *>(record->script_private);
  // With record_loaded set, the script's first record is already under the cursor, and reading
  // another would lose it.
  if (!priv || !priv->record_loaded) cm_script_rdrec(deal, h);
  cm_pars_script_headers(deal, h);
  if (!h->errmsgs.empty()) fail(deal, "bad script header");
  if (record->script_name[0]) {
    // A name in the record wins over SCRIPT_NAME. The field is cleared first because "AB" copied
    // over a header name "LONGNAME" would otherwise read "ABNGNAME".
    std::memset(h->name, 0, sizeof h->name);
    std::memcpy(h->name, record->script_name, strnlen(record->script_name, kRecordNameMax));
  }
  if (h->script_type == 0) fail(deal, "SCRIPT_TYPE not specified");
  if (record->script_type != 0 && record->script_type != h->script_type)
    fail(deal, "script type mismatch");
  set_kind_arguments(h);
  if (!pars_peek_char(deal, '{')) fail(deal, "script must start with \"{\"");
  cm_pars_script_node(deal, h, &h->top_node, 0, 0);
  if (cm_script_must_return(h) && !cm_script_properly_returned(deal, h, h->top_node))
    fail(deal, "all paths of script must contain return statement");
}

// What the parse borrows of the deal, put back on every way out.
class parse_state_keeper {
public:
  explicit parse_state_keeper(cmop deal)
      : deal_(deal), parse_status_(deal->parse_status),
        return_if_error_(deal->ocmop ? deal->ocmop->ocmo_return_if_error : 0) {
    if (deal->ocmop) deal->ocmop->ocmo_return_if_error = 1;
  }
  ~parse_state_keeper() {
    // Set only once read_text has opened a text. A script read from the deal file leaves it NULL,
    // and there is no text input to finish.
    if (text_state_) cmo_finish_internal_string_parsing(deal_, &text_state_);
    deal_->parse_status = parse_status_;
    if (deal_->ocmop) deal_->ocmop->ocmo_return_if_error = return_if_error_;
  }
  parse_state_keeper(const parse_state_keeper &) = delete;
  parse_state_keeper &operator=(const parse_state_keeper &) = delete;

  // Reads the text as the script's records; its end is the end of the script.
  void read_text(const char *text) {
    deal_->parse_status = CMO_PARSE_SCRIPT;
    cm_start_internal_string_parsing(deal_, &text_state_, text);
  }

private:
  cmop deal_;
  uint8_t parse_status_;
  int32_t return_if_error_;
  cmo_intstr_state *text_state_ = nullptr;
};

// Hands the messages to the record as a new NULL-terminated list of C-heap texts.
void hand_over_messages(OCMO_SCRIPT *record, scrhdlp h) {
  // The extra zeroed slot is the terminator: 2 messages take 3 slots, and a failure without
  // messages still gives a list, whose first entry is NULL. The C heap is required because
  // cm_free_script_errmsgs releases everything with free.
  auto **list = static_cast<char **>(std::calloc(h->errmsgs.size() + 1, sizeof(char *)));
  for (size_t i = 0; i < h->errmsgs.size(); ++i) list[i] = strdup(h->errmsgs[i].c_str());
  record->script_errmsgs = list;
  h->errmsgs.clear();
}

} // namespace

scrhdlp cm_pars_script(cmop deal, OCMO_SCRIPT *record, scrhdlp parent) {
  auto *h = new scrhdl;
  h->deal = deal;
  h->ocmop = deal->ocmop;
  // Created outside the error frame, so the deal's state is put back only after the frame has
  // ended and its outcome has been handled.
  parse_state_keeper kept(deal);
  cm_free_script_errmsgs(record);
  const int value = cm_run_in_frame(cm_thread_get_cmoerrp(deal), [&] {
    const cm_script_trap_scope trap(deal, h);
    if (record->script_string) {
      h->text_input = 1;
      kept.read_text(record->script_string);
    } else if (record->script_filename) {
      const std::string text = read_script_file(deal, record->script_filename);
      kept.read_text(text.c_str());
    }
    parse_script(deal, record, h, parent);
  });
  // A parse can reach its end with messages from recovered errors, so a frame value of 0 alone
  // does not prove success. The messages must leave the handle before it is freed.
  if (value != 0 || !h->errmsgs.empty()) {
    hand_over_messages(record, h);
    cm_free_script_handle(deal, &h);
  }
  return h;
}

scrhdlp cm_pars_cdi_script(cmop deal, int32_t kind, scrhdlp parent) {
  struct record_keeper {
    OCMO_SCRIPT *record = cm_make_script_record(nullptr);
    ~record_keeper() { cm_free_script_record(&record); }
  } kept;
  OCMO_SCRIPT *record = kept.record;
  if (!record) cm_errdie(deal, 0, nullptr, "CM_PARS_CDI_SCRIPT: can't allocate scriptp", nullptr, nullptr);
  static_cast<cm_script_private *>(record->script_private)->record_loaded = 1;
  record->script_type = kind;
  // Only a default: a SCRIPT_SYNTAX_CHECK = FORMAL header line is read later and overrides it.
  if (kind == OCMO_SCRIPT_PREPAYMENT) record->script_loose = 1;
  scrhdlp h = cm_pars_script(deal, record, parent);
  if (h || !record->script_errmsgs || !record->script_errmsgs[0]) return h;
  // The messages carry their own lines: the report names no record of the deal file.
  struct line_keeper {
    cmop deal;
    int32_t line;
    ~line_keeper() { deal->rec_no = line; }
  } line{deal, deal->rec_no};
  deal->rec_no = 0;
  // When the script check does not apply, only the first message is raised, with code 0; otherwise
  // each one is raised under CMO_ERRCHK_SCRIPT.
  if (!cm_errchk_applies(deal, CMO_ERRCHK_SCRIPT)) {
    cm_errdie(deal, 0, nullptr, record->script_errmsgs[0], nullptr, nullptr);
    return nullptr;
  }
  const cmo_error_checking_scope nested(deal);
  for (char **m = record->script_errmsgs; *m; ++m)
    cm_errdie(deal, CMO_ERRCHK_SCRIPT, nullptr, *m, nullptr, nullptr);
  return nullptr;
}

OCMO_SCRIPT *cm_make_script_record(const char *name) {
  auto *record = static_cast<OCMO_SCRIPT *>(std::calloc(1, sizeof(OCMO_SCRIPT)));
  auto *priv = static_cast<cm_script_private *>(std::calloc(1, sizeof(cm_script_private)));
  if (!record || !priv) {
    std::free(priv);
    std::free(record);
    return nullptr;
  }
  // The back pointer ties the block to this one record. A struct copy of the record would share
  // the block, but self still names the original, so cm_free_script_record refuses the copy and
  // returns 1.
  priv->self = record;
  record->script_private = priv;
  if (name) std::memcpy(record->script_name, name, strnlen(name, kRecordNameMax));
  return record;
}

void cm_free_script_errmsgs(OCMO_SCRIPT *record) {
  if (!record->script_errmsgs) return;
  for (char **m = record->script_errmsgs; *m; ++m) std::free(*m);
  std::free(static_cast<void *>(record->script_errmsgs));
  record->script_errmsgs = nullptr;
}

int cm_free_script_record(OCMO_SCRIPT **record) {
  if (!record || !*record) return 0;
  auto *priv = static_cast<cm_script_private *>((*record)->script_private);
  if (!priv || priv->self != *record) return 1;
  cm_free_script_errmsgs(*record);
  std::free(priv);
  std::free(*record);
  *record = nullptr;
  return 0;
}
