// The deal record reader.
#include "deal/input/record_reader.h"

#include <cctype>
#include <cstring>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/input_files.h"
#include "deal/input/macros.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "util/text.h"

namespace {

constexpr char kReadError[] = "Read error";
constexpr char kUnexpectedEof[] = "Unexpected end-of-file";
constexpr char kEchoFmt[] = "#%4d: %s\n";

// Length of a text, 0 for NULL.
int32_t text_len(const char *text) {
  return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

// An owned copy of n bytes of text with a terminator, through the deal's context.
char *copy_n(cmop deal, const char *text, int32_t n) {
  char *copy = static_cast<char *>(orvexsys_sizemalloc_raw(n + 1, &deal->ctx, nullptr));
  std::memcpy(copy, text, static_cast<size_t>(n));
  copy[n] = '\0';
  return copy;
}

void free_text(cmop deal, char **slot) {
  orvexsys_free(*slot, 0, &deal->ctx);
  *slot = nullptr;
}

// Makes sure the record buffer exists with its capacity.
void ensure_rec_buf(cmop deal) {
  if (deal->rec_maxlen < 1) {
    deal->rec_maxlen = CMO_REC_MAXLEN;
    free_text(deal, &deal->rec_buf);
  }
  if (!deal->rec_buf)
    deal->rec_buf =
        static_cast<char *>(orvexsys_sizemalloc_exact(deal->rec_maxlen + 1, &deal->ctx, nullptr));
}

// Copies a piece of text to buf + offset, bounded by the record capacity (the "too long" error
// of the line reader when it does not fit); returns the new length of the text. When an error
// trap takes that error the piece is cut at the capacity.
int32_t put_piece(cmop deal, char *buf, int32_t offset, const char *piece) {
  int32_t n = text_len(piece);
  const int32_t room = deal->rec_maxlen - 1 - offset;
  if (n > room) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s record %d is too long.  Exceeds max allowed, %d",
               deal->rec_fname ? deal->rec_fname : "", deal->rec_no, deal->rec_maxlen - offset);
    n = room > 0 ? room : 0;
  }
  std::memcpy(buf + offset, piece, static_cast<size_t>(n));
  buf[offset + n] = '\0';
  return offset + n;
}

int32_t top_seq(cmop deal) { return deal->block_macro_stack ? deal->block_macro_stack->seq : -1; }

// The next line of the macro contents on top of the stack, or "_" with the entry popped.
int32_t feed_macro_line(cmop deal, char *buf, int32_t offset) {
  deal->rec_flags |= 1;
  cmo_block_macro *top = deal->block_macro_stack;
  if (top->line_idx < top->content.nlines) {
    const char *line = top->content.lines[top->line_idx++];
    return put_piece(deal, buf, offset, line ? line : "");
  }
  const int32_t len = put_piece(deal, buf, offset, "_");
  deal->rec_contin = -1;
  deal->block_macro_stack = top->next;
  deal->rec_source = top->saved_source;
  cm_free_cmo_content(deal, &top->content);
  orvexsys_free(top, sizeof(cmo_block_macro), &deal->ctx);
  return len;
}

void place_cursor(cmop deal, bool skip) {
  char *c = deal->rec_buf;
  if (skip)
    while (cm_is_blank(*c)) ++c;
  deal->rec_cursor = c;
}

typedef signed char Lanes __attribute__((vector_size(16)));

// Sixteen bytes upper-cased: "a" to "z" lose their 0x20 bit; every other byte, those of 128 and
// above included (negative as signed lanes), is unchanged.
Lanes upcase_lanes(Lanes v) {
  const Lanes before_a = Lanes{} + ('a' - 1), after_z = Lanes{} + ('z' + 1), bit = Lanes{} + 0x20;
  return v - ((v > before_a) & (after_z > v) & bit);
}

char upcase_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Upper-cases n bytes of text in place, sixteen per step; a text of sixteen or more ends with a
// step over its last sixteen bytes, which may overlap the step before (upper-casing twice
// changes nothing).
void upcase_in_place(char *text, size_t n) {
  if (n < 16) {
    for (size_t i = 0; i < n; ++i) text[i] = upcase_char(text[i]);
    return;
  }
  Lanes v;
  for (size_t i = 0; i + 16 <= n; i += 16) {
    std::memcpy(&v, text + i, 16);
    v = upcase_lanes(v);
    std::memcpy(text + i, &v, 16);
  }
  std::memcpy(&v, text + n - 16, 16);
  v = upcase_lanes(v);
  std::memcpy(text + n - 16, &v, 16);
}

// Copies the record of n characters with its NUL to asread and upper-cases the record, in one
// pass of sixteen bytes per step. The last sixteen bytes are loaded before any step stores, so
// that the last step, which may overlap the one before, still sees them as read.
void copy_and_upcase(char *record, char *asread, size_t n) {
  if (n < 16) {
    for (size_t i = 0; i < n; ++i) {
      asread[i] = record[i];
      record[i] = upcase_char(record[i]);
    }
  } else {
    Lanes last, v;
    std::memcpy(&last, record + n - 16, 16);
    for (size_t i = 0; i + 16 <= n; i += 16) {
      std::memcpy(&v, record + i, 16);
      std::memcpy(asread + i, &v, 16);
      v = upcase_lanes(v);
      std::memcpy(record + i, &v, 16);
    }
    std::memcpy(asread + n - 16, &last, 16);
    last = upcase_lanes(last);
    std::memcpy(record + n - 16, &last, 16);
  }
  asread[n] = '\0';
}

// Finishes the record of len characters: as-read copy and upper-casing, cursor, script
// capture, echo. Inline in its one caller, once per record.
[[gnu::always_inline]] inline void finish_record(cmop deal, int skip_blanks, int32_t len) {
  char *buf = deal->rec_buf;
  if ((deal->rec_flags & 1) && deal->rec_upcase) {
    const int32_t need = deal->rec_maxlen + 1;
    if (deal->rec_asread_size < need) {
      deal->rec_asread_buf = static_cast<char *>(orvexsys_realloc(
          deal->rec_asread_buf, deal->rec_asread_size, need, &deal->ctx, nullptr));
      deal->rec_asread_size = need;
    }
    copy_and_upcase(buf, deal->rec_asread_buf, static_cast<size_t>(len));
    deal->rec_asread = deal->rec_asread_buf;
  } else {
    deal->rec_asread = nullptr;
  }
  place_cursor(deal, skip_blanks != 0);
  if (deal->prepayscript_buffsize > 0) cm_save_prepayscript_buff(deal);
  if (deal->instruct_out_fp && (deal->rec_source != 0 || deal->rec_in_memory)) {
    std::fprintf(deal->instruct_out_fp, kEchoFmt, deal->rec_no, buf);
    std::fflush(deal->instruct_out_fp);
  }
}

bool record_continues(cmop deal, const char *buf, int32_t last) {
  if (last < 0 || buf[last] != '_') return false;
  const bool final_underscore_is_data =
      deal->closing_sched_case == 6 || deal->closing_sched_case == 7;
  return last == 0 || !final_underscore_is_data;
}

} // namespace

void cm_initialize_rdrec_from_body(cmop deal) {
  deal->rec_source = 0;
  deal->rec_init_fname = deal->rec_fname;
  if (deal->rec_in_memory != 1) {
    deal->rec_resume_pos = deal->rec_resume_end = CMO_REC_MAXLEN;
    if (!deal->rec_qbuff) deal->rec_qbuff = cm_alloc_qbuff(deal);
  } else {
    deal->rec_resume_pos = 0;
    deal->rec_resume_end = deal->rec_qbuff ? text_len(deal->rec_qbuff->data) : 0;
  }
  deal->rec_data = deal->rec_qbuff ? deal->rec_qbuff->data : nullptr;
  ensure_rec_buf(deal);
  deal->rec_pos = deal->rec_resume_pos;
  deal->rec_end = deal->rec_resume_end;
}

void cm_initialize_rdrec_from_merge(cmop deal, int mode) {
  char *text = deal->rec_merge_text;
  const int32_t len = text_len(text);
  // Merge text being read (the caller has put the new text over its pointer): rec_data still
  // holds it.
  char *active = deal->rec_source == 1 && deal->rec_data && deal->rec_data != text
                     ? deal->rec_data
                     : nullptr;
  deal->rec_merge_pos = 0;
  if (len == 0) {
    free_text(deal, &deal->rec_merge_text);
    deal->rec_merge_text = active;
    return;
  }
  const char *record = nullptr;
  if (mode == 1) record = deal->rec_buf ? deal->rec_buf : "";
  if (mode == 2) record = deal->rec_cursor ? deal->rec_cursor : "";
  const bool saved_pending = deal->rec_source == 2 && deal->rec_saved;
  if (!active && !saved_pending) {
    deal->rec_source = 1;
    if (record) {
      free_text(deal, &deal->rec_saved);
      deal->rec_saved = copy_n(deal, record, text_len(record));
      deal->rec_saved_maxlen = deal->rec_maxlen;
      deal->rec_saved_no = deal->rec_no;
      deal->rec_no = 0;
    }
    deal->rec_merge_end = len;
    deal->rec_data = text;
    deal->rec_resume_pos = deal->rec_pos;
    deal->rec_resume_end = deal->rec_end;
    deal->rec_pos = 0;
    deal->rec_end = len;
    return;
  }
  // An interrupted reading has text of its own still to come: the new text, then the record to
  // read again, then the unread rest of the interrupted merge text. The saved record of the
  // interrupted reading stays saved for after all of it.
  std::string joined(text, static_cast<size_t>(len));
  auto append_line = [&joined](const char *piece, size_t n) {
    if (!joined.empty() && joined.back() != '\n') joined += '\n';
    joined.append(piece, n);
  };
  if (record) append_line(record, std::strlen(record));
  if (active && deal->rec_pos < deal->rec_end)
    append_line(active + deal->rec_pos, static_cast<size_t>(deal->rec_end - deal->rec_pos));
  free_text(deal, &deal->rec_merge_text);
  if (active) free_text(deal, &active);
  char *merged = copy_n(deal, joined.data(), static_cast<int32_t>(joined.size()));
  if (!active && saved_pending) {
    deal->rec_resume_pos = deal->rec_pos;
    deal->rec_resume_end = deal->rec_end;
  }
  deal->rec_source = 1;
  deal->rec_merge_text = merged;
  deal->rec_merge_end = static_cast<int32_t>(joined.size());
  deal->rec_data = merged;
  deal->rec_pos = 0;
  deal->rec_end = deal->rec_merge_end;
  if (record) deal->rec_no = 0;
}

namespace {

// The body of cm_rdrec_from_file, inline in the record reader's loop as well: the call would
// cost as much as the bookkeeping of a line.
[[gnu::always_inline]] inline int32_t read_input_line(cmop deal, char *buf, int32_t offset) {
  if (++deal->rec_no == 1 && deal->rec_fname != deal->rec_init_fname)
    cm_initialize_rdrec_from_body(deal);
  const int32_t n = cmo_fgets(deal, buf + offset, deal->rec_maxlen - offset);
  if (n < 0) {
    buf[offset] = '\0';
    if (deal->rec_in_memory != 1 && deal->rec_file && cmo_orvexfile_ferror(deal, deal->rec_file))
      cm_graded_errdief(deal, CMO_ERR_READ_FAILURE, "%s", kReadError);
    return -1;
  }
  const int32_t len = offset + n;
  // A text that ends in a non-blank is what trimming would return; the common line skips the
  // call.
  if (buf[0] != '\0' && !orvex_is_blank(buf[len - 1])) return len;
  return truncstr_len(buf, len);
}

} // namespace

int32_t cm_rdrec_from_file(cmop deal, char *buf, int32_t offset) {
  return read_input_line(deal, buf, offset);
}

int cm_rdrec_v3(cmop deal, int skip_blanks, int macro_flags, rdrec_capture *capture) {
  ensure_rec_buf(deal);
  const int8_t source_at_start = deal->rec_source;
  const int32_t seq_at_start = top_seq(deal);
  deal->rec_contin = 0;
  deal->rec_flags = 0;
  char *buf = deal->rec_buf;
  int32_t offset = 0;
  int32_t len = 0; // length of the text gathered: every piece returns it
  while (offset >= 0) {
    if (deal->rec_source == 2 && deal->rec_saved) {
      deal->rec_source = 0;
      len = put_piece(deal, buf, offset, deal->rec_saved);
      deal->rec_maxlen = deal->rec_saved_maxlen;
      deal->rec_saved_maxlen = 0;
      free_text(deal, &deal->rec_saved);
      deal->rec_no = deal->rec_saved_no;
    } else if (deal->rec_source == 3) {
      len = feed_macro_line(deal, buf, offset);
    } else {
      if (deal->rec_source == 2) deal->rec_source = 0;
      len = read_input_line(deal, buf, offset);
      if (len < 0) {
        deal->rec_asread = nullptr;
        place_cursor(deal, true);
        return 1;
      }
    }
    const int32_t last = len - 1;
    if (record_continues(deal, buf, last)) {
      deal->rec_contin = deal->rec_contin == -1 ? 0 : 1;
      offset = last;
      continue;
    }
    offset = -1;
    if (capture) {
      const int32_t seq = top_seq(deal);
      if (deal->rec_source != 3 || (source_at_start == 3 && seq <= seq_at_start))
        std::strcpy(capture->copy, buf);
      if (deal->rec_source != 3 || seq <= capture->start_seq) capture->inside = 0;
    }
    if (((deal->rec_flags & 2) || deal->rec_source == 3) && deal->macro_list) {
      if (buf[0] == '!' && buf[1] == '!') {
        len = truncstr_len(buf, len);
      } else if (macro_flags != 0 &&
                 cm_macro_expand_record(deal, buf, &len, (macro_flags & 1) == 0) == 1) {
        offset = len - 1; // the synthetic "_": the next piece goes over it
      } else {
        len = truncstr_len(buf, len);
      }
    }
  }
  finish_record(deal, skip_blanks, len);
  return 0;
}

namespace {

// The next record read as the single-value readers read it, then `parse` applied at its start.
template <class Parse> auto value_record(cmop deal, Parse parse) {
  cm_rdrec_v3(deal, 1, 3, nullptr);
  return parse(deal);
}

} // namespace

int32_t cm_int_rdrec(cmop deal) {
  return value_record(deal, [](cmop d) { return pars_longint(d); });
}
double cm_dbl_rdrec(cmop deal) {
  return value_record(deal, [](cmop d) { return pars_dbl(d); });
}
int32_t cm_date_rdrec(cmop deal) {
  return value_record(deal, [](cmop d) { return pars_date_chk_errlevel(d, 0); });
}
int32_t cm_true_false_rdrec(cmop deal) {
  return value_record(deal, [](cmop d) { return pars_true_false(d); });
}
int32_t cm_imethod_rdrec(cmop deal) {
  return value_record(deal, [](cmop d) { return pars_imethod(d); });
}
int32_t cm_freq_rdrec(cmop deal) {
  return value_record(deal, [](cmop d) { return pars_freq_mos(d, 0); });
}

void skip_comment_recs(cmop deal) {
  for (;;) {
    const int end = cm_rdrec_v3(deal, 1, 3, nullptr);
    const char *c = deal->rec_cursor;
    while (std::isspace(static_cast<unsigned char>(*c))) ++c;
    if (*c != '!') return;
    if (end == 1) {
      cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kUnexpectedEof, "", "");
      return;
    }
  }
}

void cm_save_prepayscript_buff(cmop deal) {
  const int32_t reclen = text_len(deal->rec_buf);
  const int32_t have = text_len(deal->prepayscript_buff);
  if (have + reclen + 2 >= deal->prepayscript_buffsize || !deal->prepayscript_buff) {
    const int32_t old_size = deal->prepayscript_buffsize;
    char *grown = static_cast<char *>(
        orvexsys_sizemalloc_exact(old_size + reclen + 1003, &deal->ctx, nullptr));
    if (deal->prepayscript_buff) std::memcpy(grown, deal->prepayscript_buff, have + 1);
    free_text(deal, &deal->prepayscript_buff);
    deal->prepayscript_buff = grown;
    deal->prepayscript_buffsize = old_size + reclen + 1000;
  }
  char *end = deal->prepayscript_buff + have;
  std::memcpy(end, deal->rec_buf, static_cast<size_t>(reclen));
  end[reclen] = '\n';
  end[reclen + 1] = '\0';
}

void fastupcasestr(char *text) { upcase_in_place(text, std::strlen(text)); }
