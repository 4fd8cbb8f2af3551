// Macro expansion of the record reader.
#include "deal/macros.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "deal/errdie.h"
#include "deal/graded_errors.h"
#include "deal/record_reader.h"
#include "deal/temp_buffers.h"
#include "parser/expr_wrappers.h"
#include "parser/parse_cursor.h"
#include "symbols/thread_strings.h"
#include "util/text.h"

// Replaces {#NAME} references in a record, in place, by the text of the macro they name.
// cm_macro_expand drives the work: it finds the macro on the deal's list, reads the arguments
// after the reference into parameter macros named like #1.#NAME, lets a system macro choose its
// content, and then either substitutes one line and scans again from there, or pushes several
// lines on the block stack for the reader. Block bodies are collected through that same reader, so
// reading and expanding can nest.
const char *const CMO_LIBRARY_VERSION = "3.4e_p2";

namespace {

constexpr char kParamNotDefinedFmt[] = "parameter macro {%s} not defined";
constexpr char kBlockParamInRecordFmt[] =
    "macro {%s} with BLOCK parameter can't be used inside a record";
constexpr char kBlockMacroInRecordFmt[] = "BLOCK macro {%s} can't be used inside a record";
constexpr char kExpandTooLongFmt[] = "%s record %d is too long. Exceeds max allowed, %d";
constexpr char kBraceExpectedFmt[] = "\"{\" expected for macro parameter %d";
constexpr char kBraceMissingFmt[] = "missing \"}\" for macro parameter %d";
constexpr char kAlreadyDeclaredFmt[] = "Macro %s already declared";
constexpr char kUnexpectedAfterFmt[] = "%s: unexpected info after %s";
constexpr char kMissingClosingFmt[] = "%s: missing closing %s";
constexpr char kExpectingFmt[] = "Expecting: \"%s\"";
constexpr char kBlockParamCaller[] = "CM_PARS_MACRO_PARA";
// The record length from which a further expansion at the same position is refused (less the
// number of expansions already made there), and the capacity the message shows.
constexpr int32_t kExpandLimit = 16380;
constexpr int32_t kExpandCapacity = 16384;
// The numbers that stand for string values of the expression language.
constexpr double kQwordLow = 4.496e-23;
constexpr double kQwordHigh = 4.49699999e-23;
// Longest macro name looked up; a longer reference stays as written.
constexpr int32_t kMaxNameLen = 255;

// In these two cases cm_pars_macro_para answers an argument list broken off by "_" with 1 instead
// of an error.
bool closing_case_joins(cmop deal) {
  return deal->closing_sched_case == 6 || deal->closing_sched_case == 7;
}

// The source needs no terminator at n, so a slice of a record can be copied.
char *copy_text(cmop deal, const char *text, size_t n) {
  char *copy = static_cast<char *>(orvexsys_sizemalloc_raw(static_cast<int32_t>(n) + 1,
                                                           &deal->ctx, nullptr));
  std::memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

// Names compare without their leading "#".
const char *without_hash(const char *name) { return name[0] == '#' ? name + 1 : name; }

void free_macro(cmop deal, cmo_macro *m) {
  cm_free_cmo_content(deal, &m->content);
  orvexsys_free(m->name, 0, &deal->ctx);
  // Just the vector goes: the parameter macros it points at stand on the deal's macro list
  // themselves and are freed from there.
  orvexsys_free(m->args, 0, &deal->ctx);
  orvexsys_free(m->full_name, 0, &deal->ctx);
  orvexsys_free(m->description, 0, &deal->ctx);
  orvexsys_free(m, sizeof(cmo_macro), &deal->ctx);
}

// The content becomes the single line text[0..n).
void set_single_line(cmop deal, cmo_content *content, const char *text, size_t n) {
  cm_free_cmo_content(deal, content);
  content->lines = static_cast<char **>(
      orvexsys_sizemalloc_exact(2 * sizeof(char *), &deal->ctx, nullptr));
  content->lines[0] = copy_text(deal, text, n);
  content->nlines = 1;
}

bool has_nonblank_before(const char *text, const char *p) {
  for (const char *q = text; q < p; ++q)
    if (!std::isspace(static_cast<unsigned char>(*q))) return true;
  return false;
}

void push_block_macro(cmop deal, cmo_macro *m) {
  auto *entry = static_cast<cmo_block_macro *>(
      orvexsys_sizemalloc_exact(sizeof(cmo_block_macro), &deal->ctx, nullptr));
  // The entry gets its own copy, so the stacked lines survive when the macro's content is replaced
  // later, as a further use of a system macro does.
  cm_cpy_content(deal, &entry->content, &m->content);
  entry->mac = m;
  entry->line_idx = 0;
  // A saved 3 means this block was started from within another one; the line-number trail relies
  // on that.
  entry->saved_source = deal->rec_source;
  entry->seq = deal->block_macro_seq++;
  entry->next = deal->block_macro_stack;
  deal->block_macro_stack = entry;
  deal->rec_source = 3;
}

} // namespace

// Finds a macro by name or, with create set, makes one. Without a name the word at the record
// cursor is used, cut to 255 characters. New names are stored in upper case and compared exactly,
// so callers pass upper case.
cmo_macro *cm_get_macro_by_name(cmop deal, const char *name, int create) {
  char word[kMaxNameLen + 1];
  if (!name) {
    const int32_t n = cm_scan_word(deal);
    const int32_t k = n < kMaxNameLen ? n : kMaxNameLen;
    std::memcpy(word, deal->rec_cursor, static_cast<size_t>(k));
    word[k] = '\0';
    name = word;
  }
  // #RATE and RATE therefore find the same macro.
  const char *key = without_hash(name);
  cmo_macro *free_record = nullptr;
  for (cmo_macro *m = deal->macro_list; m; m = m->next) {
    // A record without a name is free; the first one seen is reused before a new one is allocated.
    if (!m->name || !m->name[0]) {
      if (!free_record) free_record = m;
      continue;
    }
    if (std::strcmp(without_hash(m->name), key) != 0) continue;
    // The message does not stop the look-up: the existing macro is returned and the caller fills
    // it anew.
    if (create && m->kind < CMO_MACRO_SYSTEM && deal->rec_file_kind == CMO_PARSE_DEAL_FILE)
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kAlreadyDeclaredFmt, m->name);
    return m;
  }
  if (!create) return nullptr;
  cmo_macro *m = free_record;
  if (!m) {
    m = static_cast<cmo_macro *>(
        orvexsys_sizemalloc_exact(sizeof(cmo_macro), &deal->ctx, nullptr));
    m->next = deal->macro_list;
    deal->macro_list = m;
  }
  orvexsys_free(m->name, 0, &deal->ctx);
  const size_t n = std::strlen(name);
  const bool hashed = name[0] == '#';
  // Two extra bytes hold an added "#" and the terminator: RATE takes 4 + 2 = 6. The copy below
  // brings no terminator, so the code counts on zeroed memory here.
  m->name = static_cast<char *>(
      orvexsys_sizemalloc_exact(static_cast<int32_t>(n) + 2, &deal->ctx, nullptr));
  if (!hashed) m->name[0] = '#';
  std::memcpy(m->name + (hashed ? 0 : 1), name, n);
  upcasestr(m->name);
  m->name_len = static_cast<int32_t>(std::strlen(m->name));
  return m;
}

void cmo_setup_macro(cmop deal, cmo_macro *mac, int32_t nargs, int32_t kind, int32_t, int32_t) {
  orvexsys_free(mac->args, 0, &deal->ctx);
  // Arguments are numbered from 1, so slot 0 stays unused. The slots are filled when an argument
  // is first parsed or looked up.
  mac->args = nargs > 0 ? static_cast<cmo_macro **>(orvexsys_sizemalloc_exact(
                              (nargs + 1) * static_cast<int32_t>(sizeof(cmo_macro *)),
                              &deal->ctx, nullptr))
                        : nullptr;
  mac->nargs = nargs;
  mac->kind = kind;
}

// The text starts just behind an opening brace, hence the depth of 1. In "a{b}c}" the inner pair
// cancels out and the last brace is returned; unbalanced text gives NULL.
char *cm_macro_param_end(cmop, char *text) {
  int32_t depth = 1;
  for (char *p = text; *p; ++p) {
    if (*p == '{') ++depth;
    if (*p == '}' && --depth == 0) return p;
  }
  return nullptr;
}

// Tells whether the name, such as #2 or #2.#LOOP, is a parameter of a macro in reach: of mac when
// given, else of the stacked block macros from the innermost outwards. A return of 1 with a NULL
// result means the number fits but no such parameter macro exists.
int cm_is_associated_para_macro_name(cmop deal, const char *name, cmo_macro *mac,
                                     cmo_macro **result) {
  *result = nullptr;
  if (name[0] != '#' || !std::isdigit(static_cast<unsigned char>(name[1]))) return 0;
  char *after = nullptr;
  const long number = std::strtol(name + 1, &after, 10);
  // #2 has no suffix and #2.#LOOP has #LOOP; anything else behind the digits, as in #2X, is no
  // parameter name.
  const char *suffix = *after == '.' ? after + 1 : nullptr;
  if (*after != '\0' && !suffix) return 0;
  cmo_block_macro *entry = deal->block_macro_stack;
  for (cmo_macro *m = mac ? mac : (entry ? entry->mac : nullptr); m;
       m = mac ? nullptr : ((entry = entry->next) ? entry->mac : nullptr)) {
    // A number beyond the inner macro's count falls through to the enclosing one: #3 inside a
    // block of two parameters can mean the outer block's third.
    if (m->kind >= CMO_MACRO_SYSTEM || number < 1 || number > m->nargs) continue;
    if (suffix && std::strcmp(suffix, m->name) != 0) continue;
    cmo_macro *arg = m->args ? m->args[number] : nullptr;
    if (!arg) {
      char full[2 * kMaxNameLen + 4];
      if (suffix)
        std::snprintf(full, sizeof full, "%s", name);
      else
        std::snprintf(full, sizeof full, "%s.%s", name, m->name);
      arg = cm_get_macro_by_name(deal, full, 0);
      // Caching the match spares the name look-up next time.
      if (arg && m->args) m->args[number] = arg;
    }
    *result = arg;
    return 1;
  }
  return 0;
}

// Reads argument i into its parameter macro. On entry *end is the last character used, the brace
// closing the name or the previous argument; on return it is this argument's closing brace, or
// NULL once arguments come from following records. A return of 1 means the argument is not
// complete in this text.
int cm_pars_macro_para(cmop deal, cmo_macro *mac, int32_t i, char **end) {
  cmo_macro *arg = mac->args && i <= mac->nargs ? mac->args[i] : nullptr;
  if (!arg) {
    char name[2 * kMaxNameLen + 16];
    std::snprintf(name, sizeof name, "#%d.%s", i, mac->name);
    arg = cm_get_macro_by_name(deal, name, 1);
    if (mac->args && i <= mac->nargs) mac->args[i] = arg;
  }
  // The parameter macro is shared by all uses of its macro, so the previous use's value has to go
  // first.
  cm_free_cmo_content(deal, &arg->content);
  arg->content.nlines = 0;
  char *start = *end ? *end + 1 : nullptr;
  if (!start || !*start) {
    // With the text used up, an ordinary macro's argument stays empty and *end is left in place,
    // so the remaining ones come out empty too. A system macro reads it as a braced block from the
    // next records instead.
    if (mac->kind < CMO_MACRO_SYSTEM) return 0;
    cm_pars_block_macro_contents(deal, &arg->content, 0, kBlockParamCaller);
    *end = nullptr;
    return 0;
  }
  if (*start != '{') {
    if (closing_case_joins(deal) && std::strcmp(start, "_") == 0) return 1;
    cm_errdief(deal, CMO_ERRCHK_FATAL, kBraceExpectedFmt, i);
    return 0;
  }
  char *close = cm_macro_param_end(deal, start + 1);
  if (!close) {
    const size_t n = std::strlen(start);
    if (closing_case_joins(deal) && start[n - 1] == '_') return 1;
    cm_errdief(deal, CMO_ERRCHK_FATAL, kBraceMissingFmt, i);
    return 0;
  }
  // For {#M}{a}{b} and i = 1, start is at "{a}", the content becomes "a", and *end moves to the
  // brace behind it, from where argument 2 is read.
  set_single_line(deal, &arg->content, start + 1, static_cast<size_t>(close - start - 1));
  *end = close;
  return 0;
}

// For a version comparison, parameter 1 is the version tested: a result of 0 or more selects
// parameter 2, otherwise parameter 3. Other kinds keep their content.
int cm_expand_system_macro_contents(cmop deal, cmo_macro *mac) {
  if (mac->kind != CMO_MACRO_VERCOMP || !mac->args || mac->nargs < 3) return 1;
  cmo_macro *test = mac->args[1];
  const char *version = test && test->content.nlines > 0 && test->content.lines[0]
                            ? test->content.lines[0]
                            : "";
  cmo_macro *chosen =
      orvexsys_version_cmp(CMO_LIBRARY_VERSION, version) >= 0 ? mac->args[2] : mac->args[3];
  cm_free_cmo_content(deal, &mac->content);
  mac->content = cmo_content{};
  if (chosen) {
    // The lines are handed over rather than copied, and the parameter is emptied so that they are
    // freed once.
    mac->content = chosen->content;
    chosen->content = cmo_content{};
  }
  return 1;
}

// The result is either the stored line itself or a temporary buffer the caller has to give back;
// cm_macro_expand tells them apart by comparing with the stored pointer. A line number out of
// range gives NULL.
const char *cm_get_macro_content(cmop deal, cmo_macro *mac, int32_t line) {
  if (line < 0 || line >= mac->content.nlines || !mac->content.lines[line]) return nullptr;
  if (mac->kind == CMO_MACRO_DYNAMIC) return cm_eval_dynamic_macro_content(deal, mac, line);
  if (mac->nargs == 0) return mac->content.lines[line];
  char *tmp = cm_alloc_tmpbuff(deal);
  std::snprintf(tmp, CMO_TMPBUFF_SIZE, "%s", mac->content.lines[line]);
  cm_expand_para_macro_only(deal, tmp, mac);
  return tmp;
}

const char *cm_eval_dynamic_macro_content(cmop deal, cmo_macro *mac, int32_t line) {
  char *tmp = cm_alloc_tmpbuff(deal);
  std::snprintf(tmp, CMO_TMPBUFF_SIZE, "%s", mac->content.lines[line]);
  if (mac->nargs > 0) cm_expand_para_macro_only(deal, tmp, mac);
  upcasestr(tmp);
  // The formula is read at a cursor of its own; the record's cursor comes back on every path.
  struct CursorBack {
    cmop deal;
    char *saved;
    ~CursorBack() { deal->rec_cursor = saved; }
  } back{deal, deal->rec_cursor};
  deal->rec_cursor = tmp;
  // The result is written over the formula in the same buffer, so it has to be fully evaluated
  // before the text is formed.
  const double value = cm_pars_eval_free_expr(deal);
  // A value in the string range is turned back into its text; any other is rounded to a whole
  // number, so 2.7 is written as 3.
  const char *text = value >= kQwordLow && value <= kQwordHigh ? cm_thread_val2str(deal, value)
                                                                : nullptr;
  if (text)
    std::snprintf(tmp, CMO_TMPBUFF_SIZE, "%s", text);
  else
    std::snprintf(tmp, CMO_TMPBUFF_SIZE, "%.0f", value);
  return tmp;
}

int cm_expand_para_macro_only(cmop deal, char *text, cmo_macro *mac) {
  return cm_macro_expand(deal, text, mac, 0);
}

// Returns 0 when the text is finished, and 1 when the reader has to go on: a block was pushed,
// nothing was left of the text, or an argument was broken off. With arg_ctx just that macro's
// parameters are replaced and named macros stay as written.
int cm_macro_expand(cmop deal, char *text, cmo_macro *arg_ctx, int skip_multi_line) {
  const bool args_honoured = deal->rec_source == 3 || arg_ctx;
  const bool names_honoured = !arg_ctx;
  char *repeat_at = nullptr; // position of the last substitution, and how many were made there
  int32_t repeats = 0;
  char *p = text;
  // After a substitution p stays where it is, so references inside the inserted text are expanded
  // as well.
  while ((p = std::strchr(p, '{')) != nullptr) {
    if (p[1] != '#') {
      ++p;
      continue;
    }
    char *close = std::strchr(p + 1, '}');
    if (!close) return 0;
    const int32_t name_len = static_cast<int32_t>(close - p - 1);
    if (name_len > kMaxNameLen) {
      ++p;
      continue;
    }
    char name[kMaxNameLen + 1];
    std::memcpy(name, p + 1, static_cast<size_t>(name_len));
    name[name_len] = '\0';
    // Names are stored in upper case, so a reference in any case matches.
    upcasestr(name);
    cmo_macro *m = nullptr;
    if (std::isdigit(static_cast<unsigned char>(name[1]))) {
      cmo_macro *arg = nullptr;
      if (args_honoured && cm_is_associated_para_macro_name(deal, name, arg_ctx, &arg)) {
        if (!arg) cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kParamNotDefinedFmt, name);
        m = arg;
      }
    } else if (names_honoured) {
      m = cm_get_macro_by_name(deal, name, 0);
    }
    // An unknown reference stays in the text as written, and the scan goes on behind its brace.
    if (!m) {
      ++p;
      continue;
    }
    // Has to be settled before the arguments are parsed, since reading them from following records
    // can change the text that p points into.
    const bool in_record = has_nonblank_before(text, p);
    char *span_end = close;
    if (m->nargs > 0) {
      char *end = close;
      for (int32_t i = 1; i <= m->nargs; ++i) {
        if (cm_pars_macro_para(deal, m, i, &end) == 1) return 1;
      }
      if (!end) {
        if (in_record) cm_errdief(deal, CMO_ERRCHK_FATAL, kBlockParamInRecordFmt, m->name);
        // Reading block arguments moved the reader on, so p and close may no longer mark the
        // reference. The text is reset to three characters that the substitution below replaces as
        // a whole.
        std::strcpy(text, "{#}");
        p = text;
        span_end = text + 2;
      } else {
        span_end = end;
      }
    }
    // Needs the arguments just parsed, and comes before the line count is tested because the
    // choice may bring in a block.
    if (m->kind >= CMO_MACRO_SYSTEM) cm_expand_system_macro_contents(deal, m);
    if (m->content.nlines >= 2) {
      if (skip_multi_line) {
        p = span_end + 1;
        continue;
      }
      // A block has to be the whole record: blanks may stand before the reference, but not even a
      // blank may follow its last argument.
      if (in_record || span_end[1] != '\0')
        cm_errdief(deal, CMO_ERRCHK_FATAL, kBlockMacroInRecordFmt, m->name);
      push_block_macro(deal, m);
      // The record itself is reduced to "_", and the lines now on the stack take its place.
      p[0] = '_';
      p[1] = '\0';
      deal->rec_contin = -1;
      deal->rec_flags |= 1;
      return 1;
    }
    const char *sub = m->content.nlines > 0 ? cm_get_macro_content(deal, m, 0) : nullptr;
    const bool sub_is_tmp = sub && sub != m->content.lines[0];
    const size_t sub_len = sub ? std::strlen(sub) : 0;
    const size_t span_len = static_cast<size_t>(span_end - p) + 1;
    // Counts substitutions in a row at one position, which is what ends a macro that expands to
    // itself. If {#A} holds "{#A}" the length stays 4, and the limit of 16380 less the count is
    // met after 16376 repeats.
    repeats = p == repeat_at ? repeats + 1 : 0;
    repeat_at = p;
    const size_t rest_len = std::strlen(span_end + 1);
    // A replacement at least two characters shorter than its reference skips the length check.
    if (sub_len + 2 > span_len) {
      const size_t new_len = static_cast<size_t>(p - text) + sub_len + rest_len;
      if (new_len >= static_cast<size_t>(kExpandLimit - repeats)) {
        char *tmp = const_cast<char *>(sub);
        // Given back before the error is raised, so the buffer is not lost if the error does not
        // return here.
        if (sub_is_tmp) cm_free_tmpbuff(deal, &tmp);
        cm_errdief(deal, CMO_ERRCHK_FATAL, kExpandTooLongFmt,
                   deal->rec_fname ? deal->rec_fname : "", deal->rec_no, kExpandCapacity);
        return 0;
      }
    }
    // The ranges can overlap, hence memmove; the extra byte carries the terminator. Putting "xyz"
    // for {#A} in "a{#A}b" moves "b" from offset 5 to 4 and gives "axyzb".
    std::memmove(p + sub_len, span_end + 1, rest_len + 1);
    if (sub_len) std::memcpy(p, sub, sub_len);
    if (sub_is_tmp) {
      char *tmp = const_cast<char *>(sub);
      cm_free_tmpbuff(deal, &tmp);
    }
    deal->rec_flags |= 1;
    // An empty record is handed back like a pushed block, as "_" with a return of 1, so that the
    // reader goes on.
    if (text[0] == '\0') {
      std::strcpy(text, "_");
      deal->rec_contin = -1;
      return 1;
    }
  }
  return 0;
}

void cm_cpy_content(cmop deal, cmo_content *dst, const cmo_content *src) {
  // The target is emptied first, so it must not be the source. Line numbers and trails are not
  // copied; cm_append_linenum_buff_msp takes them from the macro instead.
  cm_free_cmo_content(deal, dst);
  *dst = cmo_content{};
  dst->nlines = src->nlines;
  dst->extra = src->extra;
  dst->lines = static_cast<char **>(orvexsys_sizemalloc_exact(
      (src->nlines + 1) * static_cast<int32_t>(sizeof(char *)), &deal->ctx, nullptr));
  for (int32_t i = 0; i < src->nlines; ++i)
    if (src->lines[i]) dst->lines[i] = copy_text(deal, src->lines[i], std::strlen(src->lines[i]));
}

// The line count is left alone, so a caller that keeps the record has to reset or set it before
// the lines are read again.
void cm_free_cmo_content(cmop deal, cmo_content *content) {
  if (content->lines) {
    for (int32_t i = 0; i < content->nlines; ++i) orvexsys_free(content->lines[i], 0, &deal->ctx);
  }
  if (content->positions) {
    for (int32_t i = 0; i < content->nlines; ++i)
      orvexsys_free(content->positions[i], 0, &deal->ctx);
  }
  orvexsys_free(content->lines, 0, &deal->ctx);
  orvexsys_free(content->positions, 0, &deal->ctx);
  orvexsys_free(content->line_nos, 0, &deal->ctx);
  content->lines = nullptr;
  content->positions = nullptr;
  content->line_nos = nullptr;
}

void cm_free_macro_list(cmop deal) {
  // Parameter macros were put on this list when created, so this one walk releases them too.
  while (cmo_macro *m = deal->macro_list) {
    deal->macro_list = m->next;
    free_macro(deal, m);
  }
}

void cm_free_cmo_pars_block_macro_stack(cmop deal) {
  while (cmo_block_macro *entry = deal->block_macro_stack) {
    deal->block_macro_stack = entry->next;
    // The copied lines belong to the entry, but its macro belongs to the macro list and is left
    // there.
    cm_free_cmo_content(deal, &entry->content);
    orvexsys_free(entry, sizeof(cmo_block_macro), &deal->ctx);
  }
}

void cm_set_macro_contents(cmop deal, cmo_macro *mac, int32_t n, const char *const *lines) {
  // The old lines go before the new ones are copied, so the given lines must not point into this
  // macro's content.
  cm_free_cmo_content(deal, &mac->content);
  mac->content = cmo_content{};
  mac->content.lines = static_cast<char **>(orvexsys_sizemalloc_exact(
      (n + 1) * static_cast<int32_t>(sizeof(char *)), &deal->ctx, nullptr));
  for (int32_t i = 0; i < n; ++i)
    mac->content.lines[i] = copy_text(deal, lines[i], std::strlen(lines[i]));
  mac->content.nlines = n;
}

namespace {

// The brace delimiters of a block body, longest first; a body's level is its index here.
const char *const macro_delim_start_list[] = {"{{{{{", "{{{{", "{{{", "{{", "{", nullptr};
const char *const macro_delim_end_list[] = {"}}}}}", "}}}}", "}}}", "}}", "}", nullptr};
constexpr int32_t kOneBraceLevel = 4;
// Vectors of a content block grow from this capacity, doubling.
constexpr int32_t kContentStartSize = 32;
// A line-number trail is not extended once it would reach this length.
constexpr size_t kTrailLimit = 32758;

// The level of the opener the text begins with, or -1.
int32_t opener_level(const char *text) {
  // Longest first matters: "{{{x" has to give level 2, though it also begins with "{{" and "{".
  // More than five braces give level 0.
  for (int32_t i = 0; macro_delim_start_list[i]; ++i)
    if (std::strncmp(text, macro_delim_start_list[i], std::strlen(macro_delim_start_list[i])) == 0)
      return i;
  return -1;
}

// Grows the vector of a content block to hold `count` entries; new entries are zero.
template <class T>
T *grown(cmop deal, T *vect, int32_t old_count, int32_t count) {
  return static_cast<T *>(orvexsys_extend_vect(vect, old_count, count,
                                               static_cast<int32_t>(sizeof(T)),
                                               kContentStartSize, &deal->ctx, nullptr));
}

// Appends the text to the trail, unless the trail would then reach the limit.
void append_trail(char *buffer, const char *text) {
  const size_t have = std::strlen(buffer);
  // A piece that does not fit is dropped whole, not cut; the strict comparison leaves room for the
  // terminator.
  if (have + std::strlen(text) < kTrailLimit) std::strcat(buffer, text);
}

} // namespace

void cm_append_linenum_buff_msp(cmop deal, const cmo_block_macro *entry, char *buffer) {
  if (entry && entry->saved_source == 3 && entry->next) {
    cm_append_linenum_buff_msp(deal, entry->next, buffer);
  } else {
    std::snprintf(buffer, kTrailLimit, "%d", deal->rec_no);
  }
  if (!entry || !entry->mac) return;
  const cmo_content &c = entry->mac->content;
  const int32_t line = entry->line_idx; // 1-based number of the line being read
  if (line < 1 || line > c.nlines) return;
  char part[64];
  // A stored trail is preferred because it names every level the line passed through when it was
  // collected; the plain line number is the fallback.
  if (c.positions && c.positions[line - 1]) {
    const std::string trail = std::string("->") + c.positions[line - 1];
    append_trail(buffer, trail.c_str());
  } else if (c.line_nos && c.line_nos[line - 1] > 0) {
    std::snprintf(part, sizeof part, "->%d", c.line_nos[line - 1]);
    append_trail(buffer, part);
  }
}

void cm_add_pars_tknp_to_ccp(cmop deal, cmo_content *block, const char *text) {
  const int32_t n = block->nlines;
  // This vector is one entry longer than the line numbers, for the NULL that ends it.
  block->lines = grown(deal, block->lines, n + 1, n + 2);
  block->lines[n] = copy_text(deal, text, std::strlen(text));
  block->lines[n + 1] = nullptr;
  block->line_nos = grown(deal, block->line_nos, n, n + 1);
  block->line_nos[n] = deal->rec_no;
  const bool from_macro = deal->rec_source == 3 && deal->block_macro_stack;
  // Trails start with the first line that comes from a macro. Lines collected before it get empty
  // entries, so that both vectors keep the same index and those lines fall back to their number.
  if (block->positions || from_macro) {
    block->positions = block->positions ? grown(deal, block->positions, n, n + 1)
                                        : grown<char *>(deal, nullptr, 0, n + 1);
    block->positions[n] = nullptr;
  }
  if (from_macro) {
    char *trail = cm_alloc_tmpbuff(deal);
    cm_append_linenum_buff_msp(deal, deal->block_macro_stack, trail);
    block->positions[n] = copy_text(deal, trail, std::strlen(trail));
    cm_free_tmpbuff(deal, &trail);
  }
  block->nlines = n + 1;
}

// Reads a braced body from the next records into the content. The expand argument applies to the
// body: without it the references are stored as written and can be replaced when the macro is
// used. The opening line is expanded either way.
void cm_pars_block_macro_contents(cmop deal, cmo_content *content, int32_t expand,
                                  const char *caller) {
  constexpr int kExpandAll = 3;
  if (cm_rdrec_v3(deal, 1, kExpandAll, nullptr) == 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kExpectingFmt, "{");
    return;
  }
  int32_t level = opener_level(deal->rec_cursor);
  if (level < 0) {
    pars_exact_char(deal, '{');
    level = kOneBraceLevel;
  } else {
    deal->rec_cursor += std::strlen(macro_delim_start_list[level]);
  }
  if (pars_data_remains(deal))
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kUnexpectedAfterFmt, caller,
                      macro_delim_start_list[level]);
  cm_free_cmo_content(deal, content);
  *content = cmo_content{};
  const char *closer = macro_delim_end_list[level];
  const size_t closer_len = std::strlen(closer);
  for (;;) {
    if (cm_rdrec_v3(deal, 0, expand ? kExpandAll : 0, nullptr) == 1) {
      // Input that ends inside the body leaves the content empty rather than half filled.
      cm_free_cmo_content(deal, content);
      *content = cmo_content{};
      cm_errdief(deal, CMO_ERRCHK_FATAL, kMissingClosingFmt, caller, closer);
      return;
    }
    char *first = deal->rec_buf;
    while (*first && std::isspace(static_cast<unsigned char>(*first))) ++first;
    // The closer counts just at the start of a line, after blanks, and has to match the opener's
    // length: a body opened with "{{" may hold lines that begin with a single "}".
    if (std::strncmp(first, closer, closer_len) == 0) {
      // The cursor is left behind the closer, so the caller can parse what follows on that line.
      deal->rec_cursor = first + closer_len;
      break;
    }
    // The text as read is taken when there is one, which keeps the line in the form it had in the
    // input.
    const char *whole = deal->rec_asread ? deal->rec_asread : deal->rec_buf;
    cm_add_pars_tknp_to_ccp(deal, content, whole);
  }
  // The brace level stays with the content, and cm_cpy_content carries it along.
  content->extra = level;
}
