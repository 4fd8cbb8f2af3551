// Quoted text and internal string parsing.
#include "parser/lexer/quoted_strings.h"

#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/macros.h"
#include "deal/input/record_reader.h"
#include "parser/lexer/parse_cursor.h"

namespace {

constexpr char kNoClosingFmt[] = "%s %s has no closing '\"' ";
constexpr char kSkipNoClosingFmt[] = "%.200s has no closing '\"' ";
constexpr char kRecursive[] = "Internal error: recursive call of cm_start_internal_string_parsing";
constexpr int32_t kString2Max = 500;
constexpr int32_t kVercompArgs = 3;

// The terminator is written here, so text need not end at n. The copy belongs to the caller and
// comes from the deal's allocation context.
char *copy_n(cmop deal, const char *text, size_t n) {
  char *copy =
      static_cast<char *>(orvexsys_sizemalloc_raw(static_cast<int32_t>(n) + 1, &deal->ctx, nullptr));
  std::memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

const char *as_read_at_cursor(cmop deal) { return cm_as_read_at(deal, deal->rec_cursor); }

} // namespace

// Maps a position in the record buffer to the same offset in the as-read copy: 12 characters into
// rec_buf gives 12 characters into rec_asread. The two must therefore stay aligned character by
// character. A pointer outside the record, or a deal without such a copy, gets the pointer itself
// back.
const char *cm_as_read_at(cmop deal, const char *at) {
  if (deal->rec_asread && deal->rec_buf && at >= deal->rec_buf &&
      at < deal->rec_buf + CMO_REC_MAXLEN)
    return deal->rec_asread + (at - deal->rec_buf);
  return at;
}

// Appends the quoted text to *out, which must be null or a string from the deal's allocation
// context, and returns the joined length. With *out "AB" and reset 0, reading "CD" in quotes gives
// "ABCD" and returns 4. The first quote after the opening one closes the text; there is no escape.
// If a trap takes the missing-quote error, 0 is returned, as for an empty text.
int32_t cm_pars_quoted_string(cmop deal, char **out, int reset, int asread, const char *label1,
                              const char *label2) {
  if (reset && *out) {
    orvexsys_free(*out, 0, &deal->ctx);
    *out = nullptr;
  }
  pars_exact_char(deal, '"');
  const char *src = asread ? as_read_at_cursor(deal) : deal->rec_cursor;
  const char *close = std::strchr(src, '"');
  if (!close) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kNoClosingFmt, label1 ? label1 : "",
               label2 ? label2 : "");
    return 0;
  }
  const size_t n = static_cast<size_t>(close - src);
  const size_t held = *out ? std::strlen(*out) : 0;
  char *joined = static_cast<char *>(
      orvexsys_sizemalloc_raw(static_cast<int32_t>(held + n) + 1, &deal->ctx, nullptr));
  if (held) std::memcpy(joined, *out, held);
  std::memcpy(joined + held, src, n);
  joined[held + n] = '\0';
  // The old string is released only after its characters have been copied into the joined one.
  orvexsys_free(*out, 0, &deal->ctx);
  *out = joined;
  // The closing quote may have been found in the as-read copy, but the cursor moves in the record
  // buffer. This works because both hold the text at the same offsets; the extra 1 passes the
  // quote.
  deal->rec_cursor += n + 1;
  return static_cast<int32_t>(held + n);
}

void cm_skip_past_end_of_quoted_string(cmop deal) {
  pars_exact_char(deal, '"');
  char *close = std::strchr(deal->rec_cursor, '"');
  if (!close) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kSkipNoClosingFmt, deal->rec_cursor);
    return;
  }
  deal->rec_cursor = close + 1;
}

// Blanks after the opening q are dropped, since pars_name_expand skips them, while those before
// the closing q are kept. The empty label is not null, so a text over 500 characters is fatal
// instead of being cut.
char *pars_string2(cmop deal, char q) {
  pars_exact_char(deal, q);
  char text[kString2Max + 1];
  const int32_t n = pars_name_expand(deal, text, q, 0, kString2Max, "");
  // The name ends at q or at the end of the record; in the latter case this call raises the error
  // for the missing q.
  pars_exact_char(deal, q);
  return copy_n(deal, text, static_cast<size_t>(n));
}

// Null means that no quote follows, while an empty quoted text gives an allocated empty string.
char *pars_maybe_string(cmop deal) {
  if (!pars_peek_char(deal, '"')) return nullptr;
  return pars_string2(deal, '"');
}

// Copies everything up to the record's NUL in its as-read form. The cursor stays at the start of
// the copied text, so a caller that is done with the record must move it.
char *pars_cpymalloc_str(cmop deal) {
  pars_maybe_char(deal, ':');
  pars_skip_blanks(deal);
  const char *src = as_read_at_cursor(deal);
  return copy_n(deal, src, std::strlen(src));
}

// Sets the current input aside in *handle and makes text the input, until
// cmo_finish_internal_string_parsing puts everything back. A null text gives an empty input. A
// field that is changed here for the string must be saved here and restored there.
void cm_start_internal_string_parsing(cmop deal, cmo_intstr_state **handle, const char *text) {
  // All internal strings share rec_string_buf, so reading from it already means that one is
  // active, and a second would overwrite it. The null test keeps two unset buffers from looking
  // like a nested call.
  if (deal->rec_buf && deal->rec_buf == deal->rec_string_buf) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kRecursive, "", "");
    return;
  }
  auto *s = static_cast<cmo_intstr_state *>(
      orvexsys_sizemalloc_exact(sizeof(cmo_intstr_state), &deal->ctx, nullptr));
  *handle = s;
  s->rec_buf = deal->rec_buf;
  s->rec_maxlen = deal->rec_maxlen;
  s->rec_cursor = deal->rec_cursor;
  s->rec_source = deal->rec_source;
  s->rec_flags = deal->rec_flags;
  s->rec_contin = deal->rec_contin;
  s->macro_list = deal->macro_list;
  // The caller's list is detached before #VERCOMP is set up, so the string starts with a list of
  // its own, which the finish frees before it puts the saved one back.
  deal->macro_list = nullptr;
  if (deal->closing_sched_case != 6 && deal->closing_sched_case != 7) {
    cmo_macro *vercomp = cm_get_macro_by_name(deal, "#VERCOMP", 1);
    cmo_setup_macro(deal, vercomp, kVercompArgs, CMO_MACRO_VERCOMP, nullptr, nullptr);
    cm_set_macro_contents(deal, vercomp, 0, nullptr);
  }
  s->rec_upcase = deal->rec_upcase;
  deal->rec_upcase = 1;
  s->rec_no = deal->rec_no;
  s->rec_init_fname = deal->rec_init_fname;
  deal->rec_init_fname = deal->rec_fname;
  s->prepayscript_buffsize = deal->prepayscript_buffsize;
  deal->prepayscript_buffsize = 0;
  s->rec_qbuff = deal->rec_qbuff;
  s->rec_data = deal->rec_data;
  s->rec_merge_text = deal->rec_merge_text;
  s->rec_saved = deal->rec_saved;
  s->rec_resume_pos = deal->rec_resume_pos;
  s->rec_merge_pos = deal->rec_merge_pos;
  s->rec_pos = deal->rec_pos;
  s->rec_resume_end = deal->rec_resume_end;
  s->rec_merge_end = deal->rec_merge_end;
  s->rec_end = deal->rec_end;
  s->rec_saved_no = deal->rec_saved_no;
  s->rec_saved_maxlen = deal->rec_saved_maxlen;
  s->rec_in_memory = deal->rec_in_memory;
  // An empty input of its own, held in memory, so that nothing reads the interrupted one.
  deal->rec_qbuff = nullptr;
  deal->rec_data = nullptr;
  deal->rec_merge_text = nullptr;
  deal->rec_saved = nullptr;
  deal->rec_resume_pos = deal->rec_merge_pos = deal->rec_pos = 0;
  deal->rec_resume_end = deal->rec_merge_end = deal->rec_end = 0;
  deal->rec_in_memory = 1;
  deal->rec_source = 0;
  deal->rec_no = 0;
  if (text) {
    // A copy, because the finish frees rec_merge_text; the caller keeps ownership of text.
    deal->rec_merge_text = copy_n(deal, text, std::strlen(text));
    cm_initialize_rdrec_from_merge(deal, 0);
  }
  // Allocated on first use and kept on the deal for later strings; the finish does not free it.
  if (!deal->rec_string_buf)
    deal->rec_string_buf = static_cast<char *>(
        orvexsys_sizemalloc_exact(CMO_REC_MAXLEN + 1, &deal->ctx, nullptr));
  deal->rec_string_buf[0] = '\0';
  deal->rec_buf = deal->rec_string_buf;
  deal->rec_cursor = deal->rec_buf;
  deal->rec_asread = nullptr;
  deal->cmo_pars_errkind = 0;
  deal->rec_contin = 0;
  deal->rec_flags = 0;
}

// Does nothing when *handle is null, and clears it at the end, so a second call has no effect.
void cmo_finish_internal_string_parsing(cmop deal, cmo_intstr_state **handle) {
  cmo_intstr_state *s = *handle;
  if (!s) return;
  // These releases must come before the restore: the fields still refer to the string's own macros
  // and input here, and afterwards they would refer to those of the interrupted input.
  cm_free_cmo_pars_block_macro_stack(deal);
  cm_free_macro_list(deal);
  orvexsys_free(deal->rec_merge_text, 0, &deal->ctx);
  orvexsys_free(deal->rec_saved, 0, &deal->ctx);
  deal->rec_qbuff = s->rec_qbuff;
  deal->rec_data = s->rec_data;
  deal->rec_merge_text = s->rec_merge_text;
  deal->rec_saved = s->rec_saved;
  deal->rec_resume_pos = s->rec_resume_pos;
  deal->rec_merge_pos = s->rec_merge_pos;
  deal->rec_pos = s->rec_pos;
  deal->rec_resume_end = s->rec_resume_end;
  deal->rec_merge_end = s->rec_merge_end;
  deal->rec_end = s->rec_end;
  deal->rec_saved_no = s->rec_saved_no;
  deal->rec_saved_maxlen = s->rec_saved_maxlen;
  deal->rec_in_memory = s->rec_in_memory;
  deal->macro_list = s->macro_list;
  deal->rec_source = s->rec_source;
  deal->rec_upcase = s->rec_upcase;
  deal->rec_no = s->rec_no;
  deal->rec_init_fname = s->rec_init_fname;
  deal->prepayscript_buffsize = s->prepayscript_buffsize;
  // Moving rec_buf off rec_string_buf also lets cm_start_internal_string_parsing accept the next
  // string.
  deal->rec_buf = s->rec_buf;
  deal->rec_maxlen = s->rec_maxlen;
  deal->rec_cursor = s->rec_cursor;
  deal->rec_flags = s->rec_flags;
  deal->rec_contin = s->rec_contin;
  orvexsys_free(s, sizeof(cmo_intstr_state), &deal->ctx);
  *handle = nullptr;
}
