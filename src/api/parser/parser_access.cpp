// The public parser access: opening a deal-language file (or none) as a numbered parser in one
// of the deal's ten reader slots, closing it, moving its file, ocmo_parser, which installs the
// slot's reader state in the deal, runs one keyword at a cursor and parks the state again, and
// the release of what a keyword handed over.
#include <climits>
#include <cstdio>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_parser.h"
#include "api/ocmo_parser_release.h"
#include "api/parser/parser_keywords.h"
#include "deal/errors/parse_errors.h"
#include "deal/errors/user_callback.h"
#include "deal/input/input_files.h"
#include "deal/input/parser_state.h"
#include "parser/lexer/parse_cursor.h"

namespace {

constexpr char kSeekFailedFmt[] = "ocmo_parser_fseek: cannot seek to offset %ld";
// The command word fills the work area with its terminator at most.
constexpr int32_t kCommandWordMax = static_cast<int32_t>(sizeof(pfile::name)) - 1;
constexpr char kCommandWordLabel[] = "Impossible";
// The interface-parse mark while ocmo_parser runs.
constexpr uint8_t kParsingForInterface = 1;

static_assert(offsetof(pfile, name) % alignof(double) == 0,
              "results read through the work area need its 8-byte alignment");

// The slot of a parser in use, or NULL when the deal has no table, the number names no slot or
// the slot is free.
pfile *slot_in_use(cmop deal, int32_t number) {
  if (!deal->pfiles || number < 0 || number >= CMO_MAX_PFILE_NUMBER) return nullptr;
  pfile *slot = &deal->pfiles[number];
  return slot->kind == CMO_PFILE_FREE ? nullptr : slot;
}

// What a call puts back on every way out: the interface-parse mark and the quiet switch of the
// error record, which the installed slot set for the length of the call only.
struct interface_mark {
  cmop deal;
  uint8_t mark;
  int32_t hide_errmsgs;
  explicit interface_mark(cmop d)
      : deal(d), mark(d->symtab.parser_access_mode),
        hide_errmsgs(cm_thread_get_cmoerrp(d)->hide_errmsgs) {}
  ~interface_mark() {
    deal->symtab.parser_access_mode = mark;
    cm_thread_get_cmoerrp(deal)->hide_errmsgs = hide_errmsgs;
  }
  interface_mark(const interface_mark &) = delete;
  interface_mark &operator=(const interface_mark &) = delete;
};

// Parks the deal's reader state back in the slot and leaves the reader with no input of its own.
void park(cmop deal, pfile *slot) {
  cm_save_pars_status(deal, slot);
  deal->rec_fname = nullptr;
  deal->rec_init_fname = nullptr;
  deal->rec_file = nullptr;
}

// Reads the command word into the work area and returns the argument after it; then places the
// reader's cursor where the keyword parses. A parser that has no cursor yet parses its empty
// record buffer, so that a keyword finds the end of the text instead of no text at all.
char *start_request(cmop deal, pfile *slot, char **cursor, char *command, char *saved_cursor) {
  deal->rec_cursor = command;
  pars_name_expand(deal, slot->name, ' ', 0, kCommandWordMax, kCommandWordLabel);
  pars_skip_blanks(deal);
  char *argument = deal->rec_cursor;
  char *at = cursor && *cursor ? *cursor : saved_cursor;
  deal->rec_cursor = at ? at : deal->rec_buf;
  return argument;
}

// Reports a failed keyword to the slot's callback: a parse error with the three parts of its
// message, any other with the message and two empty texts.
void report_to_callback(cmop deal, const pfile &slot, int value, int32_t recno, int32_t column) {
  ocmo_parser_errfcn_t fcn = slot.errfcn;
  if (!fcn) return;
  char empty[1] = "";
  char *fname = const_cast<char *>(slot.rec_fname ? slot.rec_fname : "");
  const bool parse = value == CMO_JUMP_PARSE;
  char *t1 = parse ? deal->cmo_pars_errmsg1 : cm_thread_get_cmoerrp(deal)->msgbuf;
  char *t2 = parse ? deal->cmo_pars_errmsg2 : empty;
  char *t3 = parse ? deal->cmo_pars_errmsg3 : empty;
  cm_call_user_callback(
      deal,
      [&] {
        fcn(deal->ocmop, recno, column, fname, t1 ? t1 : empty, t2 ? t2 : empty,
            t3 ? t3 : empty);
      },
      CMO_ERROR_RECORDED);
}

void free_parse_texts(cmop deal) {
  orvexsys_errmsg_free(&deal->cmo_pars_errmsg1, nullptr);
  orvexsys_errmsg_free(&deal->cmo_pars_errmsg2, nullptr);
  orvexsys_errmsg_free(&deal->cmo_pars_errmsg3, nullptr);
}

// One keyword on the slot under a trap of its own. A failure gives the slot back its buffers
// with its cursor and record number as before the call, tells the slot's callback, and passes
// the error on to the entry shell.
void *run_on_slot(cmop deal, pfile *slot, char **cursor, char *command) {
  char *const saved_cursor = slot->rec_cursor;
  const int32_t saved_recno = slot->rec_no;
  const interface_mark mark(deal);
  cm_restore_pars_status(deal, slot, 0);
  deal->symtab.parser_access_mode = kParsingForInterface;
  void *result = nullptr;
  int32_t column = 0;
  int32_t recno = 0;
  const auto give_back = [&] {
    recno = deal->rec_no;
    park(deal, slot);
    slot->rec_cursor = saved_cursor;
    slot->rec_no = saved_recno;
  };
  int value = 0;
  try {
    value = cm_run_in_frame(cm_thread_get_cmoerrp(deal), [&] {
      try {
        cmo_parser_request r{deal, slot->name, command, nullptr};
        r.argument = start_request(deal, slot, cursor, command, saved_cursor);
        result = cm_parser_run_keyword(r);
      } catch (const cmo_jump &) {
        column = cm_get_pars_reccol(deal);
        throw;
      }
    });
  } catch (...) {
    // Anything else that leaves (no memory) must not leave the slot without its buffers.
    give_back();
    throw;
  }
  if (value == 0) {
    char *after = deal->rec_cursor;
    park(deal, slot);
    if (cursor) *cursor = after;
    return result;
  }
  give_back();
  report_to_callback(deal, *slot, value, recno, column);
  free_parse_texts(deal);
  cm_errdie_leave(deal, value);
}

// The reduced shell of close and seek: the run stage and the error state are left alone.
ocmo_entry_spec reduced_spec(const char *prefix) {
  ocmo_entry_spec spec{prefix};
  spec.reduced = true;
  return spec;
}

} // namespace

extern "C" OCMO_API int32_t ocmo_parser_open(OCMO *handle, const char *fname, int32_t maxreclen,
                                             ocmo_parser_errfcn_t errfcn) {
  int32_t number = -1;
  const int rc = ocmo_entry(handle, "OCMO_PARSER_OPEN", [&] {
    cmop deal = handle->ocmo_cmop;
    number = cm_pfile_open_input(deal, fname, maxreclen);
    if (number < 0) return;
    pfile &slot = deal->pfiles[number];
    slot.errfcn = errfcn;
    // With a callback the caller gets the parts of a parse error instead of the printed report.
    slot.hide_errmsgs = errfcn ? 1 : 0;
  });
  return rc == 0 ? number : -1;
}

extern "C" OCMO_API int32_t ocmo_parser_close(OCMO *handle, int32_t number) {
  const int rc = ocmo_entry(handle, reduced_spec("OCMO_PARSER_CLOSE"),
                            [&] { cm_pfile_close_input(handle->ocmo_cmop, number); },
                            [](ocmo_callback_fcn) {});
  return rc == 0 ? 0 : -1;
}

extern "C" OCMO_API int32_t ocmo_parser_fseek(OCMO *handle, int32_t number, long offset) {
  int32_t result = 0;
  const int rc = ocmo_entry(handle, reduced_spec("OCMO_PARSER_FSEEK"), [&] {
    cmop deal = handle->ocmo_cmop;
    if (!deal->pfiles) return;
    const pfile *slot = slot_in_use(deal, number);
    if (!slot || !slot->rec_file) {
      result = -2;
      return;
    }
    // The input layer seeks by a 32-bit offset; a wider one is refused rather than cut.
    if (offset < 0 || offset > INT32_MAX ||
        cmo_orvexfile_fseek(deal, slot->rec_file, static_cast<int32_t>(offset), SEEK_SET) != 0) {
      cmoerrp e = cm_thread_get_cmoerrp(deal);
      std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, kSeekFailedFmt, offset);
      cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, e->msgbuf, "", "");
      result = -1;
    }
  }, [](ocmo_callback_fcn) {});
  return rc == 0 ? result : -1;
}

extern "C" OCMO_API void *ocmo_parser(OCMO *handle, int32_t number, char **cursor, char *command,
                                      int32_t, int32_t) {
  void *result = nullptr;
  const int rc = ocmo_entry(handle, "OCMO_PARSER", [&] {
    cmop deal = handle->ocmo_cmop;
    if (pfile *slot = slot_in_use(deal, number)) result = run_on_slot(deal, slot, cursor, command);
  });
  return rc == 0 ? result : nullptr;
}

extern "C" OCMO_API int32_t ocmo_parser_free(OCMO *handle, const char *keyword, void **record) {
  const int rc = ocmo_entry(handle, "OCMO_PARSER_FREE", [&] {
    if (!record || !*record) return;
    cm_parser_release(handle->ocmo_cmop, keyword, *record);
    *record = nullptr;
  });
  return rc == 0 ? 0 : -1;
}
