// Text primitives that work in place on NUL-terminated text: trimming and compaction, case
// conversion, character tests, the engine's comparison rules, keyword-table look-ups, wildcard
// matching, occurrence search and the re-entrant tokenizer. Numbers as text live in
// text_numbers.cpp and the output primitives in text_output.cpp; all are declared in text.h.
#include "util/text.h"

#include <atomic>
#include <cstring>

namespace {

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The white space of the C locale: what starts a word for proper case.
bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// True when c is one of the characters of the set (never for the terminator).
bool in_set(char c, const char *set) { return c && set && std::strchr(set, c); }

// Removes every character for which drop() holds, keeping the order of the rest.
template <typename Pred>
void remove_if(char *text, Pred drop) {
  if (!text) return;
  char *out = text;
  for (const char *p = text; *p; ++p)
    if (!drop(*p)) *out++ = *p;
  *out = '\0';
}

// Length of the text without its trailing blanks, looking only at its first `length` characters.
int32_t untrailed_length(const char *text, int32_t length) {
  while (length > 0 && orvex_is_blank(text[length - 1])) --length;
  return length;
}

} // namespace

// ---- Trimming and compaction ----

void truncstr(char *text) {
  if (!text || !*text) return;
  const auto len = static_cast<int32_t>(std::strlen(text));
  text[untrailed_length(text, len)] = '\0';
}

// Only a shortened text gets a new terminator, so a caller's length below the real one never
// cuts characters that were not blank.
int32_t truncstr_len(char *text, int32_t length) {
  if (!text || !*text) return 0;
  if (length < 1) length = static_cast<int32_t>(std::strlen(text));
  const int32_t left = untrailed_length(text, length);
  if (left < length) text[left] = '\0';
  return left;
}

char *ltrncstr(char *text) {
  if (!text) return nullptr;
  while (orvex_is_blank(*text)) ++text;
  return text;
}

const char *ltrncstr(const char *text) { return ltrncstr(const_cast<char *>(text)); }

// The flag "a space was written last" starts set, so leading blanks write nothing; a space left
// last at the end is taken back.
void str_compress(char *text) {
  if (!text) return;
  char *out = text;
  bool space_last = true;
  for (const char *p = text; *p; ++p) {
    if (orvex_is_blank(*p)) {
      if (!space_last) *out++ = ' ';
      space_last = true;
    } else {
      *out++ = *p;
      space_last = false;
    }
  }
  if (space_last && out > text) --out;
  *out = '\0';
}

void str_collapse(char *text) { remove_if(text, orvex_is_blank); }

void str_strip(char *text, const char *set) {
  if (!set) return;
  remove_if(text, [set](char c) { return in_set(c, set); });
}

// Empty list entries are passed over: removing an empty text would never end.
void str_strip_substr(char *text, const char *const *list) {
  if (!text || !list) return;
  for (; *list; ++list) {
    const size_t len = std::strlen(*list);
    if (len == 0) continue;
    while (char *hit = std::strstr(text, *list))
      std::memmove(hit, hit + len, std::strlen(hit + len) + 1);
  }
}

int32_t blank_string(char *buffer, int32_t n) {
  if (!buffer) return 0;
  if (n < 0) n = 0;
  std::memset(buffer, ' ', static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

void truncstr_fn2path(char *path) {
  if (!path) return;
  char *cut = std::strrchr(path, '/');
  if (!cut) cut = std::strrchr(path, ':');
  if (cut)
    cut[1] = '\0';
  else
    path[0] = '\0';
}

// ---- Case conversion ----

void locasestr(char *text) {
  if (!text) return;
  for (char *p = text; *p; ++p) *p = to_lower(*p);
}

void upcasestr(char *text) {
  if (!text) return;
  for (char *p = text; *p; ++p) *p = to_upper(*p);
}

int32_t upcasestr_len(char *text) {
  if (!text) return 0;
  upcasestr(text);
  return static_cast<int32_t>(std::strlen(text));
}

void upcasecpy(char *target, const char *source) {
  if (!source || !target) return;
  while ((*target++ = to_upper(*source++))) {
  }
}

char *orvexsys_upcase_maybe_cpymalloc(char *text, orvexsysp ctx) {
  if (!text) return nullptr;
  const char *p = text;
  while (*p && !is_lower(*p)) ++p;
  if (!*p) return text;
  char *copy = orvexsys_cpymalloc(text, ctx);
  upcasestr(copy);
  return copy;
}

void propcasestr(char *text) {
  if (!text) return;
  bool word_start = true;
  for (char *p = text; *p; ++p) {
    if (is_white(*p)) {
      word_start = true;
    } else if (word_start) {
      *p = to_upper(*p);
      word_start = false;
    } else {
      *p = to_lower(*p);
    }
  }
}

// ---- Character tests ----

int32_t isdigit_str(const char *text) {
  if (!text) return 1;
  for (; *text; ++text)
    if (!is_digit(*text)) return 0;
  return 1;
}

int32_t digitstr(const char *text) { return text && *text ? isdigit_str(text) : 0; }

// ---- Comparisons ----

int32_t strcmp_upto_len2(const char *text, const char *prefix) {
  if (!prefix || !*prefix) return 0;
  if (!text) return 1;
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0 ? 0 : 1;
}

// The first character is compared before the word scan starts, so a leading space in a is an
// ordinary character and not the end of its first word.
int32_t strcmp_upto_first_space(const char *a, const char *b) {
  if (!a || !b || a[0] != b[0]) return 1;
  if (!a[0]) return 0;
  size_t i = 1;
  for (; a[i] && a[i] != ' '; ++i)
    if (a[i] != b[i]) return 1;
  return b[i] == ' ' || b[i] == '\0' ? 0 : 1;
}

// Only the space character is dropped, not other blanks; absent text counts as empty.
int32_t strcmp_mod_spaces(const char *a, const char *b) {
  if (!a) a = "";
  if (!b) b = "";
  while (*a && *a == *b) ++a, ++b;
  if (*a && *b) return 1;
  const char *rest = *a ? a : b; // the text that goes on past the other's end, if either does
  while (*rest == ' ') ++rest;
  return *rest ? 1 : 0;
}

int32_t orvex_samestr_nocase(const char *a, const char *b) {
  if (a == b) return 1;
  if (!a || !b) return 0;
  for (; *a || *b; ++a, ++b)
    if (to_upper(*a) != to_upper(*b)) return 0;
  return 1;
}

int time_cmp(const void *a, const void *b) {
  const auto *x = static_cast<const int32_t *>(a);
  const auto *y = static_cast<const int32_t *>(b);
  static constexpr int kOrder[] = {2, 0, 1}; // year, month, day
  for (int i : kOrder) {
    if (x[i] < y[i]) return -1;
    if (x[i] > y[i]) return 1;
  }
  return 0;
}

namespace {

// A version text cut to 20 characters, upper-cased and split into main part and suffix.
struct VersionParts {
  char main[21];
  char suffix[21];
};

// Longer than four characters: the fourth character '_' ends a three-character main part and
// opens the suffix; otherwise the main part is the first four characters.
VersionParts split_version(const char *text) {
  VersionParts v{};
  char cut[21] = {};
  std::strncpy(cut, text, 20);
  upcasestr(cut);
  const size_t len = std::strlen(cut);
  size_t main_len = len;
  if (len > 4) main_len = cut[3] == '_' ? 3 : 4;
  std::memcpy(v.main, cut, main_len);
  std::memcpy(v.suffix, cut + main_len, len - main_len);
  return v;
}

} // namespace

int32_t orvexsys_version_cmp(const char *first, const char *second) {
  if (!first && !second) return 0;
  if (!first) return -1;
  if (!second) return 1;
  if (*second == '_') ++second;
  const VersionParts a = split_version(first);
  const VersionParts b = split_version(second);
  const int main_order = std::strcmp(a.main, b.main);
  return main_order != 0 ? main_order : std::strcmp(a.suffix, b.suffix);
}

// ---- Look-ups ----

namespace {

template <typename Equal>
int32_t first_matching(const char *text, const char *const *table, Equal equal) {
  if (!text || !table) return -1;
  for (int32_t i = 0; table[i]; ++i)
    if (equal(table[i])) return i;
  return -1;
}

// Bisection over a sorted array by a three-way comparison of the key with element i.
template <typename Compare>
int32_t bisect(int32_t count, Compare compare) {
  int32_t low = 0;
  int32_t high = count - 1;
  while (low <= high) {
    const int32_t mid = (low + high) / 2;
    const int order = compare(mid);
    if (order == 0) return mid;
    if (order < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return -1;
}

// The choice last matched by find_choice; -1 until the first call. Process-wide, as the callers
// expect; atomic only so that concurrent use is not undefined behaviour.
std::atomic<int32_t> remembered_choice{-1};

} // namespace

int32_t cmpclist(const char *text, const char *const *table) {
  return first_matching(text, table, [text](const char *e) { return std::strcmp(e, text) == 0; });
}

int32_t cmpclist_nocase(const char *text, const char *const *table) {
  return first_matching(text, table, [text](const char *e) { return orvex_samestr_nocase(e, text); });
}

int32_t cmpmemclist(const char *text, const char *const *table) {
  return first_matching(text, table, [text](const char *e) {
    return e[0] && e[0] == text[0] && strcmp_upto_len2(text + 1, e + 1) == 0;
  });
}

int32_t cmplelist(const char *text, const char *const *table) {
  if (!text || !table) return -1;
  int32_t i = 0;
  for (; table[i]; ++i) {
    const int order = std::strcmp(table[i], text);
    if (order == 0) return i;
    if (order > 0) return i - 1;
  }
  return i - 1;
}

int32_t qcmpclist(const char *text, const char *const *array, int32_t count) {
  if (!text || !array) return -1;
  return bisect(count, [&](int32_t i) { return std::strcmp(text, array[i]); });
}

int32_t qcmpintlist(int32_t value, const int32_t *array, int32_t count) {
  if (!array) return -1;
  return bisect(count, [&](int32_t i) { return value < array[i] ? -1 : value > array[i] ? 1 : 0; });
}

int32_t find_choice(const char *text, const char *const *choices, int32_t count) {
  int32_t found = -1;
  if (text && choices)
    for (int32_t i = 0; i < count; ++i)
      if (choices[i] && std::strcmp(choices[i], text) == 0) found = i;
  if (found >= 0) {
    remembered_choice = found;
    return found;
  }
  int32_t expected = -1;
  remembered_choice.compare_exchange_strong(expected, 0);
  return remembered_choice;
}

// ---- Searching and tokenizing ----

// Iterative form of the star rule: on a mismatch after a '*', the '*' takes one more character
// of the text (shortest skip first). Gives the same answers as trying every tail recursively,
// without its exponential cost on patterns with many stars.
int32_t str_match(const char *pattern, const char *text) {
  if (pattern == text) return 1;
  if (!pattern || !text) return 0;
  const char *star = nullptr; // pattern position just after the last '*' seen
  const char *resume = nullptr; // text position that star's run ends at so far
  while (*text) {
    if (*pattern == '*') {
      star = ++pattern;
      resume = text;
    } else if (*pattern && (*pattern == '?' || *pattern == *text)) {
      ++pattern;
      ++text;
    } else if (star) {
      pattern = star;
      text = ++resume;
    } else {
      return 0;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern ? 0 : 1;
}

char *strstr_last(char *text, const char *pattern) {
  return const_cast<char *>(strstr_last(static_cast<const char *>(text), pattern));
}

const char *strstr_last(const char *text, const char *pattern) {
  if (!text || !pattern || !*pattern) return nullptr;
  const size_t len = std::strlen(pattern);
  const char *last = nullptr;
  for (const char *hit = std::strstr(text, pattern); hit; hit = std::strstr(hit + len, pattern))
    last = hit;
  return last;
}

char *orvexsys_strstr_offset(char *text, const char *pattern, int32_t n, int32_t step,
                             int32_t *counter) {
  return const_cast<char *>(
      orvexsys_strstr_offset(static_cast<const char *>(text), pattern, n, step, counter));
}

// A step of 0 would find the same occurrence for ever; it is taken as 1, the smallest step that
// moves on. The search from the end walks forward once, counting, then walks again to the
// occurrence that many places from the end; the count is left in the counter when one is given.
const char *orvexsys_strstr_offset(const char *text, const char *pattern, int32_t n,
                                   int32_t step, int32_t *counter) {
  if (!text || !pattern || !*pattern) return nullptr;
  const size_t len = std::strlen(pattern);
  const size_t advance = step < 0 ? len : (step == 0 ? 1 : static_cast<size_t>(step));
  auto next = [&](const char *hit) {
    return std::strlen(hit) < advance ? nullptr : std::strstr(hit + advance, pattern);
  };
  if (n < 0) {
    int32_t total = 0;
    for (const char *hit = std::strstr(text, pattern); hit; hit = next(hit)) ++total;
    if (counter) *counter = total;
    if (-static_cast<int64_t>(n) > total) return nullptr;
    n = total + n;
  }
  const char *hit = std::strstr(text, pattern);
  for (; hit && n > 0; --n) hit = next(hit);
  return hit;
}

char *orvex_strtok(const char **position, const char *delimiters, char *token, int32_t skip_runs) {
  if (token) token[0] = '\0';
  if (!position || !*position || !token) return nullptr;
  const char *p = *position;
  if (skip_runs) {
    while (in_set(*p, delimiters)) ++p;
  } else if (in_set(*p, delimiters)) {
    ++p;
  }
  if (!*p) return nullptr;
  char *out = token;
  while (*p && !in_set(*p, delimiters)) *out++ = *p++;
  *out = '\0';
  *position = p;
  return token;
}

char *orvex_strtok(char **position, const char *delimiters, char *token, int32_t skip_runs) {
  return orvex_strtok(const_cast<const char **>(position), delimiters, token, skip_runs);
}

char *Strtok(const char **position, const char *delimiters, char *token) {
  return orvex_strtok(position, delimiters, token, 1);
}

char *Strtok(char **position, const char *delimiters, char *token) {
  return orvex_strtok(position, delimiters, token, 1);
}

// ---- Copy and length ----

char *orvex_strcpy(char *target, const char *source) {
  std::memmove(target, source, std::strlen(source) + 1);
  return target;
}

int32_t generic_strlen(const char *text) { return static_cast<int32_t>(std::strlen(text)); }

int32_t orvexsys_safe_strlen(const char *text) { return text ? generic_strlen(text) : 0; }
