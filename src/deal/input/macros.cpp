// Macro expansion of the record reader, the macro look-up and the macro records' contents.
// The scan for references runs on every record that holds a brace, so it works over the
// record's known length in sixteen-byte steps and compares names in place, without copies.
#include "deal/input/macros.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/record_reader.h"
#include "deal/input/temp_buffers.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/parse_cursor.h"
#include "deal/threads/thread_strings.h"
#include "util/text.h"
#include "util/restore_on_exit.h"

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

bool closing_case_joins(cmop deal) {
  return deal->closing_sched_case == 6 || deal->closing_sched_case == 7;
}

char *copy_text(cmop deal, const char *text, size_t n) {
  char *copy = static_cast<char *>(orvexsys_sizemalloc_raw(static_cast<int32_t>(n) + 1,
                                                           &deal->ctx, nullptr));
  std::memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

// Names compare without their leading "#".
const char *without_hash(const char *name) { return name[0] == '#' ? name + 1 : name; }

// Upper case as upcasestr makes it: "a" to "z" only.
char to_upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void free_macro(cmop deal, cmo_macro *m) {
  cm_free_cmo_content(deal, &m->content);
  orvexsys_free(m->name, 0, &deal->ctx);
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

// The first "{" in [from, end), or NULL. The record was just stored by the line reader sixteen
// bytes at a time from its start; loading it in the same sixteen-byte steps lets each load take
// its bytes from one store, where a library scan's wider loads would wait for several stores to
// reach the cache. The bytes left under sixteen are tested one by one.
char *find_open_brace(char *from, char *end) {
  char *p = from;
#ifdef __SSE2__
  const __m128i brace = _mm_set1_epi8('{');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, brace)));
    if (hit) return p + __builtin_ctz(hit);
  }
#endif
  for (; p < end; ++p)
    if (*p == '{') return p;
  return nullptr;
}

// The next reference opener "{#" in [from, end), or NULL; text[end] is the terminator, so the
// byte after a "{" can always be read.
char *next_reference(char *from, char *end) {
  for (char *p = from; (p = find_open_brace(p, end)) != nullptr; ++p)
    if (p[1] == '#') return p;
  return nullptr;
}

// The "}" that ends a reference's name, or NULL: names are short, so a byte loop is quickest.
char *find_name_end(char *from, char *end) {
  for (char *p = from; p < end; ++p)
    if (*p == '}') return p;
  return nullptr;
}

// The macro named by the reference ref[0..n) (its "#" first), as cm_get_macro_by_name finds it
// for the upper-cased name, without making the upper-cased copy: comparing each stored byte
// with the reference's byte upper-cased is the test strcmp makes on that copy. A stored name
// shorter than the reference fails on its terminator, which no byte of the reference equals;
// one longer fails on the terminator test after the loop.
cmo_macro *find_named_macro(cmop deal, const char *ref, size_t n) {
  const char *key = ref + 1;
  const size_t key_len = n - 1;
  for (cmo_macro *m = deal->macro_list; m; m = m->next) {
    if (!m->name || !m->name[0]) continue;
    const char *stored = without_hash(m->name);
    size_t i = 0;
    while (i < key_len && stored[i] == to_upper_ascii(key[i])) ++i;
    if (i == key_len && stored[i] == '\0') return m;
  }
  return nullptr;
}

bool has_nonblank_before(const char *text, const char *p) {
  for (const char *q = text; q < p; ++q)
    if (!std::isspace(static_cast<unsigned char>(*q))) return true;
  return false;
}

void push_block_macro(cmop deal, cmo_macro *m) {
  auto *entry = static_cast<cmo_block_macro *>(
      orvexsys_sizemalloc_exact(sizeof(cmo_block_macro), &deal->ctx, nullptr));
  cm_cpy_content(deal, &entry->content, &m->content);
  entry->mac = m;
  entry->line_idx = 0;
  entry->saved_source = deal->rec_source;
  entry->seq = deal->block_macro_seq++;
  entry->next = deal->block_macro_stack;
  deal->block_macro_stack = entry;
  deal->rec_source = 3;
}

} // namespace

cmo_macro *cm_get_macro_by_name(cmop deal, const char *name, int create) {
  char word[kMaxNameLen + 1];
  if (!name) {
    const int32_t n = cm_scan_word(deal);
    const int32_t k = n < kMaxNameLen ? n : kMaxNameLen;
    std::memcpy(word, deal->rec_cursor, static_cast<size_t>(k));
    word[k] = '\0';
    name = word;
  }
  const char *key = without_hash(name);
  cmo_macro *free_record = nullptr;
  for (cmo_macro *m = deal->macro_list; m; m = m->next) {
    if (!m->name || !m->name[0]) {
      if (!free_record) free_record = m;
      continue;
    }
    if (std::strcmp(without_hash(m->name), key) != 0) continue;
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
  m->name = static_cast<char *>(
      orvexsys_sizemalloc_exact(static_cast<int32_t>(n) + 2, &deal->ctx, nullptr));
  if (!hashed) m->name[0] = '#';
  std::memcpy(m->name + (hashed ? 0 : 1), name, n);
  upcasestr(m->name);
  m->name_len = static_cast<int32_t>(std::strlen(m->name));
  return m;
}

void cmo_setup_macro(cmop deal, cmo_macro *mac, int32_t nargs, int32_t kind, char *full_name,
                     char *description) {
  if (full_name) {
    orvexsys_free(mac->full_name, 0, &deal->ctx);
    mac->full_name = full_name;
  }
  if (description) {
    orvexsys_free(mac->description, 0, &deal->ctx);
    mac->description = description;
  }
  orvexsys_free(mac->args, 0, &deal->ctx);
  mac->args = nargs > 0 ? static_cast<cmo_macro **>(orvexsys_sizemalloc_exact(
                              (nargs + 1) * static_cast<int32_t>(sizeof(cmo_macro *)),
                              &deal->ctx, nullptr))
                        : nullptr;
  mac->nargs = nargs;
  mac->kind = kind;
}

char *cm_macro_param_end(cmop, char *text) {
  int32_t depth = 1;
  for (char *p = text; *p; ++p) {
    if (*p == '{') ++depth;
    if (*p == '}' && --depth == 0) return p;
  }
  return nullptr;
}

int cm_is_associated_para_macro_name(cmop deal, const char *name, cmo_macro *mac,
                                     cmo_macro **result) {
  *result = nullptr;
  if (name[0] != '#' || !std::isdigit(static_cast<unsigned char>(name[1]))) return 0;
  char *after = nullptr;
  const long number = std::strtol(name + 1, &after, 10);
  const char *suffix = *after == '.' ? after + 1 : nullptr;
  if (*after != '\0' && !suffix) return 0;
  cmo_block_macro *entry = deal->block_macro_stack;
  for (cmo_macro *m = mac ? mac : (entry ? entry->mac : nullptr); m;
       m = mac ? nullptr : ((entry = entry->next) ? entry->mac : nullptr)) {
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
      if (arg && m->args) m->args[number] = arg;
    }
    *result = arg;
    return 1;
  }
  return 0;
}

int cm_pars_macro_para(cmop deal, cmo_macro *mac, int32_t i, char **end) {
  cmo_macro *arg = mac->args && i <= mac->nargs ? mac->args[i] : nullptr;
  if (!arg) {
    char name[2 * kMaxNameLen + 16];
    std::snprintf(name, sizeof name, "#%d.%s", i, mac->name);
    arg = cm_get_macro_by_name(deal, name, 1);
    if (mac->args && i <= mac->nargs) mac->args[i] = arg;
  }
  cm_free_cmo_content(deal, &arg->content);
  arg->content.nlines = 0;
  char *start = *end ? *end + 1 : nullptr;
  if (!start || !*start) {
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
  set_single_line(deal, &arg->content, start + 1, static_cast<size_t>(close - start - 1));
  *end = close;
  return 0;
}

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
    mac->content = chosen->content;
    chosen->content = cmo_content{};
  }
  return 1;
}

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
  const cm_restore_on_exit<char *> back(deal->rec_cursor, tmp);
  const double value = cm_pars_eval_free_expr(deal);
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

namespace {

// The scan keeps the text's end as it goes (each substitution knows the new length), and
// measures it again wherever other code may have written the text: after reading arguments
// (a block argument reads records into the record buffer) and after a content line that came
// from a temporary buffer (argument expansion or a dynamic macro's evaluation), so that every
// length used is the one the terminator gives, as a scan by strchr and strlen would find it.
// len is the text's length on entry; *out_len (when given) receives it after expansion.
int expand_references(cmop deal, char *text, int32_t len, cmo_macro *arg_ctx,
                      int skip_multi_line, int32_t *out_len) {
  const bool args_honoured = deal->rec_source == 3 || arg_ctx;
  const bool names_honoured = !arg_ctx;
  char *repeat_at = nullptr; // position of the last substitution, and how many were made there
  int32_t repeats = 0;
  char *end = text + len;
  // Set once a content line came from a temporary buffer: the length is then measured again
  // at the end rather than trusted to the scan's end.
  bool measure = false;
  // Every way out reports the text's length after expansion in *out_len.
  auto leave = [&](int result) {
    if (out_len)
      *out_len = result == 1 || measure ? static_cast<int32_t>(std::strlen(text))
                                        : static_cast<int32_t>(end - text);
    return result;
  };
  char *p = text;
  while ((p = next_reference(p, end)) != nullptr) {
    char *close = find_name_end(p + 2, end);
    if (!close) return leave(0);
    const int32_t name_len = static_cast<int32_t>(close - p - 1);
    if (name_len > kMaxNameLen) {
      ++p;
      continue;
    }
    cmo_macro *m = nullptr;
    if (std::isdigit(static_cast<unsigned char>(p[2]))) {
      char name[kMaxNameLen + 1];
      std::memcpy(name, p + 1, static_cast<size_t>(name_len));
      name[name_len] = '\0';
      upcasestr(name);
      cmo_macro *arg = nullptr;
      if (args_honoured && cm_is_associated_para_macro_name(deal, name, arg_ctx, &arg)) {
        if (!arg) cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kParamNotDefinedFmt, name);
        m = arg;
      }
    } else if (names_honoured) {
      m = find_named_macro(deal, p + 1, static_cast<size_t>(name_len));
    }
    if (!m) {
      ++p;
      continue;
    }
    // Whether the reference stands inside a record is decided on the text as it is now: reading
    // a block argument replaces the record.
    bool in_record = m->nargs > 0 && has_nonblank_before(text, p);
    char *span_end = close;
    if (m->nargs > 0) {
      char *arg_end = close;
      for (int32_t i = 1; i <= m->nargs; ++i) {
        if (cm_pars_macro_para(deal, m, i, &arg_end) == 1) return leave(1);
      }
      if (!arg_end) {
        if (in_record) cm_errdief(deal, CMO_ERRCHK_FATAL, kBlockParamInRecordFmt, m->name);
        std::strcpy(text, "{#}");
        p = text;
        span_end = text + 2;
      } else {
        span_end = arg_end;
      }
      end = text + std::strlen(text);
    }
    if (m->kind >= CMO_MACRO_SYSTEM) cm_expand_system_macro_contents(deal, m);
    if (m->content.nlines >= 2) {
      if (skip_multi_line) {
        p = span_end + 1;
        continue;
      }
      if (m->nargs == 0) in_record = has_nonblank_before(text, p);
      if (in_record || span_end[1] != '\0')
        cm_errdief(deal, CMO_ERRCHK_FATAL, kBlockMacroInRecordFmt, m->name);
      push_block_macro(deal, m);
      p[0] = '_';
      p[1] = '\0';
      deal->rec_contin = -1;
      deal->rec_flags |= 1;
      return leave(1);
    }
    const char *sub = m->content.nlines > 0 ? cm_get_macro_content(deal, m, 0) : nullptr;
    const bool sub_is_tmp = sub && sub != m->content.lines[0];
    if (sub_is_tmp) {
      end = span_end + 1 + std::strlen(span_end + 1);
      measure = true;
    }
    const size_t sub_len = sub ? std::strlen(sub) : 0;
    const size_t span_len = static_cast<size_t>(span_end - p) + 1;
    repeats = p == repeat_at ? repeats + 1 : 0;
    repeat_at = p;
    const size_t rest_len = static_cast<size_t>(end - span_end - 1);
    if (sub_len + 2 > span_len) {
      const size_t new_len = static_cast<size_t>(p - text) + sub_len + rest_len;
      if (new_len >= static_cast<size_t>(kExpandLimit - repeats)) {
        char *tmp = const_cast<char *>(sub);
        if (sub_is_tmp) cm_free_tmpbuff(deal, &tmp);
        cm_errdief(deal, CMO_ERRCHK_FATAL, kExpandTooLongFmt,
                   deal->rec_fname ? deal->rec_fname : "", deal->rec_no, kExpandCapacity);
        return leave(0);
      }
    }
    std::memmove(p + sub_len, span_end + 1, rest_len + 1);
    if (sub_len) std::memcpy(p, sub, sub_len);
    end = p + sub_len + rest_len;
    if (sub_is_tmp) {
      char *tmp = const_cast<char *>(sub);
      cm_free_tmpbuff(deal, &tmp);
    }
    deal->rec_flags |= 1;
    if (text[0] == '\0') {
      std::strcpy(text, "_");
      deal->rec_contin = -1;
      return leave(1);
    }
  }
  return leave(0);
}

} // namespace

int cm_macro_expand(cmop deal, char *text, cmo_macro *arg_ctx, int skip_multi_line) {
  return expand_references(deal, text, static_cast<int32_t>(std::strlen(text)), arg_ctx,
                           skip_multi_line, nullptr);
}

int cm_macro_expand_record(cmop deal, char *text, int32_t *len, int skip_multi_line) {
  return expand_references(deal, text, *len, nullptr, skip_multi_line, len);
}
void cm_cpy_content(cmop deal, cmo_content *dst, const cmo_content *src) {
  cm_free_cmo_content(deal, dst);
  *dst = cmo_content{};
  dst->nlines = src->nlines;
  dst->extra = src->extra;
  dst->lines = static_cast<char **>(orvexsys_sizemalloc_exact(
      (src->nlines + 1) * static_cast<int32_t>(sizeof(char *)), &deal->ctx, nullptr));
  for (int32_t i = 0; i < src->nlines; ++i)
    if (src->lines[i]) dst->lines[i] = copy_text(deal, src->lines[i], std::strlen(src->lines[i]));
}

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
  while (cmo_macro *m = deal->macro_list) {
    deal->macro_list = m->next;
    free_macro(deal, m);
  }
}

void cm_free_cmo_pars_block_macro_stack(cmop deal) {
  while (cmo_block_macro *entry = deal->block_macro_stack) {
    deal->block_macro_stack = entry->next;
    cm_free_cmo_content(deal, &entry->content);
    orvexsys_free(entry, sizeof(cmo_block_macro), &deal->ctx);
  }
}

void cm_set_macro_contents(cmop deal, cmo_macro *mac, int32_t n, const char *const *lines) {
  cm_free_cmo_content(deal, &mac->content);
  mac->content = cmo_content{};
  mac->content.lines = static_cast<char **>(orvexsys_sizemalloc_exact(
      (n + 1) * static_cast<int32_t>(sizeof(char *)), &deal->ctx, nullptr));
  for (int32_t i = 0; i < n; ++i)
    mac->content.lines[i] = copy_text(deal, lines[i], std::strlen(lines[i]));
  mac->content.nlines = n;
}

void cm_set_macro_contents_from_ccp(cmop deal, cmo_macro *mac, cmo_content *block) {
  cm_free_cmo_content(deal, &mac->content);
  mac->content = *block;
  *block = cmo_content{};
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
  block->lines = grown(deal, block->lines, n + 1, n + 2);
  block->lines[n] = copy_text(deal, text, std::strlen(text));
  block->lines[n + 1] = nullptr;
  block->line_nos = grown(deal, block->line_nos, n, n + 1);
  block->line_nos[n] = deal->rec_no;
  const bool from_macro = deal->rec_source == 3 && deal->block_macro_stack;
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
      cm_free_cmo_content(deal, content);
      *content = cmo_content{};
      cm_errdief(deal, CMO_ERRCHK_FATAL, kMissingClosingFmt, caller, closer);
      return;
    }
    char *first = deal->rec_buf;
    while (*first && std::isspace(static_cast<unsigned char>(*first))) ++first;
    if (std::strncmp(first, closer, closer_len) == 0) {
      deal->rec_cursor = first + closer_len;
      break;
    }
    const char *whole = deal->rec_asread ? deal->rec_asread : deal->rec_buf;
    cm_add_pars_tknp_to_ccp(deal, content, whole);
  }
  content->extra = level;
}
