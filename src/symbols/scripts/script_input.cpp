// Records, parse messages, required tokens and the parse trap of the script parser.
#include <cstdio>
#include <cstring>
#include <string>

#include "deal/input/record_reader.h"
#include "parser/lexer/parse_cursor.h"
#include "symbols/scripts/script_parse.h"

namespace {

// Moves the deal's record cursor through a script's input and turns parse failures into text in
// the handle's errmsgs. A failure is recorded first; then control either returns to the parser or
// leaves by a thrown jump. Blank records and comments are passed over by pairing the end-of-record
// test with a read, and that read ends the parse when the input runs out.
constexpr size_t kNearChars = 10;

} // namespace

void cm_script_parserr(cmop deal, scrhdlp h, const char *message) {
  std::string text = "(line " + std::to_string(deal->rec_no) + ") " + (message ? message : "");
  const char *rest = deal->rec_cursor;
  while (rest && cm_is_blank(*rest)) ++rest;
  if (rest && *rest) {
    const std::string near =
        std::strlen(rest) > kNearChars ? std::string(rest, kNearChars) + "..." : std::string(rest);
    text += " near \"" + near + "\"";
  }
  h->errmsgs.push_back(std::move(text));
}

// Positive codes return 1 to the raiser, 0 jumps with CM_SCRIPT_JUMP_RECORDED and negative codes
// jump with CM_SCRIPT_JUMP_ABORT. The message is recorded before the choice, so it is kept on each
// path.
int cm_script_errdie_trap(cmop deal, void *arg, int32_t code, const char *message, int32_t,
                          int32_t) {
  cm_script_parserr(deal, static_cast<scrhdlp>(arg), message);
  if (code > 0) return 1;
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  if (!cmo_can_jump_to(e->jmpbuf)) cm_errdie(nullptr, 0, nullptr, message, nullptr, nullptr);
  throw cmo_jump{code == 0 ? CM_SCRIPT_JUMP_RECORDED : CM_SCRIPT_JUMP_ABORT, e->jmpbuf};
}

void cm_script_abort(cmop deal, scrhdlp h, const char *message) {
  cm_script_parserr(deal, h, message);
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  if (!cmo_can_jump_to(e->jmpbuf)) cm_errdie(nullptr, 0, nullptr, message, nullptr, nullptr);
  throw cmo_jump{CM_SCRIPT_JUMP_ABORT, e->jmpbuf};
}

void cm_script_rdrec(cmop deal, scrhdlp h) {
  if (cm_rdrec_v3(deal, 1, 1, nullptr) == 0) return;
  // Emptying the record first keeps stale text out of the message, since cm_script_parserr quotes
  // whatever remains at the cursor.
  if (deal->rec_buf) deal->rec_buf[0] = '\0';
  deal->rec_cursor = deal->rec_buf;
  cm_script_abort(deal, h,
                  cm_outermost_script(h)->text_input ? "incomplete script: end-of-script reached"
                                                     : "incomplete script: end-of-file reached");
}

int cm_script_maybe_continue_on_next_record(cmop deal) {
  pars_skip_blanks(deal);
  if (*deal->rec_cursor == '\0') return 1;
  if (*deal->rec_cursor != '!') return 0;
  // Only the mark is consumed; the comment's words go when cm_script_maybe_rdrec loads the next
  // record.
  ++deal->rec_cursor;
  return 1;
}

int cm_script_maybe_rdrec(cmop deal, scrhdlp h) {
  while (cm_script_maybe_continue_on_next_record(deal)) cm_script_rdrec(deal, h);
  return 0;
}

void pars_exact_script(cmop deal, scrhdlp h, const char *token) {
  pars_skip_blanks(deal);
  if (pars_maybe_len(deal, token) > 0) return;
  const std::string message = std::string("token \"") + token + "\" expected";
  cm_script_parserr(deal, h, message.c_str());
}

void cm_script_skip_record(cmop deal) { deal->rec_cursor += std::strlen(deal->rec_cursor); }

bool cm_script_record_done(cmop deal) {
  pars_skip_blanks(deal);
  return *deal->rec_cursor == '\0' || *deal->rec_cursor == '!';
}
