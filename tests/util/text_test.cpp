// Tests of the text toolbox: trimming with every kind of blank, case conversion, the engine's
// comparison rules, keyword-table look-ups, wildcard matching, occurrence search and the
// tokenizer.
#include "util/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs an in-place text function over a copy of the input and returns the result.
template <typename F>
std::string edited(const std::string &input, F f) {
  std::vector<char> buf(input.begin(), input.end());
  buf.push_back('\0');
  f(buf.data());
  return buf.data();
}

TEST(Text, TruncstrRemovesEveryKindOfTrailingBlank) {
  struct Case {
    std::string in, out;
    const char *reason;
  } cases[] = {
      {"abc \t\n\r\v\f", "abc", "space and the white-space controls"},
      {"abc\x01\x1f\x7f", "abc", "codes 1, 31 and 127 are blanks too"},
      {"abc\x80", "abc\x80", "code 128 is not a blank"},
      {" a b ", " a b", "leading and inner blanks stay"},
      {" \t \x7f", "", "blanks only leave an empty text"},
      {"", "", "empty text is left alone"},
  };
  for (const Case &c : cases) EXPECT_EQ(edited(c.in, truncstr), c.out) << c.reason;
  truncstr(nullptr);
}

TEST(Text, TruncstrLenReturnsTheLengthLeft) {
  struct Case {
    std::string in;
    int32_t length;
    std::string out;
    int32_t left;
    const char *reason;
  } cases[] = {
      {"ab  ", 0, "ab", 2, "length below 1 means the whole text"},
      {"ab  ", 4, "ab", 2, "the given length is the text's"},
      {"ab  cd", 4, "ab", 2, "the trim starts from the given length"},
      {"abcd", 2, "abcd", 2, "nothing blank: the text is not cut"},
      {" \t ", -1, "", 0, "all blank gives 0"},
      {"", 0, "", 0, "empty text gives 0"},
  };
  for (const Case &c : cases) {
    int32_t left = -5;
    EXPECT_EQ(edited(c.in, [&](char *t) { left = truncstr_len(t, c.length); }), c.out) << c.reason;
    EXPECT_EQ(left, c.left) << c.reason;
  }
  EXPECT_EQ(truncstr_len(nullptr, 3), 0);
}

TEST(Text, LeftTrimAndCompaction) {
  char blanks[] = "\x01\t \x7f";
  EXPECT_EQ(*ltrncstr(blanks), '\0') << "all blank gives the terminator";
  const char *text = " \n x y";
  EXPECT_EQ(ltrncstr(text), text + 3);
  EXPECT_EQ(ltrncstr(static_cast<const char *>(nullptr)), nullptr);

  struct Case {
    std::string in, compressed, collapsed;
  } cases[] = {
      {"  a\t b  ", "a b", "ab"},
      {"a\x01\x7f\n b", "a b", "ab"},
      {" \t\n ", "", ""},
      {"ab", "ab", "ab"},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(edited(c.in, str_compress), c.compressed) << c.in;
    EXPECT_EQ(edited(c.in, str_collapse), c.collapsed) << c.in;
  }
}

TEST(Text, StripSetsAndSubstrings) {
  EXPECT_EQ(edited("a-b_c-d", [](char *t) { str_strip(t, "-_"); }), "abcd");
  EXPECT_EQ(edited("abc", [](char *t) { str_strip(t, ""); }), "abc");

  struct Case {
    std::string in;
    std::vector<const char *> list;
    std::string out;
    const char *reason;
  } cases[] = {
      {"aabb", {"ab", nullptr}, "", "an occurrence formed by a removal goes too"},
      {"x--y--z", {"--", nullptr}, "xyz", "every occurrence"},
      {"abcabc", {"b", "ac", nullptr}, "", "texts apply in order; 'ac' forms after 'b' goes"},
      {"abc", {"", "b", nullptr}, "ac", "an empty entry is passed over"},
      {"abc", {nullptr}, "abc", "empty list"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(edited(c.in, [&](char *t) { str_strip_substr(t, c.list.data()); }), c.out)
        << c.reason;
}

TEST(Text, BlankStringAndDirectoryCut) {
  char buf[8];
  EXPECT_EQ(blank_string(buf, 5), 5);
  EXPECT_STREQ(buf, "     ");
  EXPECT_EQ(blank_string(buf, 0), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(blank_string(nullptr, 5), 0);

  struct Case {
    std::string in, out;
  } cases[] = {
      {"db/cdu/DEAL.CDU", "db/cdu/"},
      {"c:DEAL.CDI", "c:"},
      {"c:db/x", "c:db/"},
      {"DEAL.CDI", ""},
      {"/", "/"},
  };
  for (const Case &c : cases) EXPECT_EQ(edited(c.in, truncstr_fn2path), c.out) << c.in;
}

TEST(Text, CaseConversionTouchesOnlyTheTwentySixLetters) {
  EXPECT_EQ(edited("abz AZ 09_\xe9\xc9", upcasestr), "ABZ AZ 09_\xe9\xc9");
  EXPECT_EQ(edited("ABZ az 09_\xe9\xc9", locasestr), "abz az 09_\xe9\xc9");
  char text[] = "mixed Case";
  EXPECT_EQ(upcasestr_len(text), 10);
  EXPECT_STREQ(text, "MIXED CASE");
  EXPECT_EQ(upcasestr_len(nullptr), 0);

  char target[16] = "untouched";
  upcasecpy(target, nullptr);
  EXPECT_STREQ(target, "untouched");
  upcasecpy(target, "ab1c");
  EXPECT_STREQ(target, "AB1C");

  struct Case {
    std::string in, out;
  } proper[] = {
      {"mary ANN (SMITH)-JONES", "Mary Ann (smith)-jones"},
      {"a\tb\nc", "A\tB\nC"},
      {"x\x01y", "X\x01y"},   // a control character does not start a word
      {"  lead", "  Lead"},
      {"9th ST", "9th St"},   // a non-letter first character is left alone
  };
  for (const Case &c : proper) EXPECT_EQ(edited(c.in, propcasestr), c.out) << c.in;
}

TEST(Text, UpcaseMaybeCopyAllocatesOnlyForLowerCase) {
  orvexsys ctx{nullptr, nullptr, nullptr};
  char upper[] = "ABC_1";
  EXPECT_EQ(orvexsys_upcase_maybe_cpymalloc(upper, &ctx), upper);
  char mixed[] = "AbC";
  char *copy = orvexsys_upcase_maybe_cpymalloc(mixed, &ctx);
  ASSERT_NE(copy, mixed);
  EXPECT_STREQ(copy, "ABC");
  EXPECT_STREQ(mixed, "AbC") << "the argument is not changed";
  orvexsys_free(copy, 4, &ctx);
  EXPECT_EQ(orvexsys_upcase_maybe_cpymalloc(nullptr, &ctx), nullptr);
}

TEST(Text, DigitTests) {
  struct Case {
    const char *text;
    int32_t isdigit, digit;
  } cases[] = {
      {"0123456789", 1, 1}, {"12a", 0, 0}, {"", 1, 0}, {nullptr, 1, 0}, {" 1", 0, 0}, {"-1", 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(isdigit_str(c.text), c.isdigit) << (c.text ? c.text : "(absent)");
    EXPECT_EQ(digitstr(c.text), c.digit) << (c.text ? c.text : "(absent)");
  }
}

TEST(Text, ComparisonRules) {
  struct Case {
    int32_t (*fcn)(const char *, const char *);
    const char *a, *b;
    int32_t expected;
    const char *reason;
  } cases[] = {
      {strcmp_upto_len2, "ABCD", "AB", 0, "prefix"},
      {strcmp_upto_len2, "AB", "AB", 0, "equal texts"},
      {strcmp_upto_len2, "AB", "", 0, "empty prefix"},
      {strcmp_upto_len2, "AB", "ABC", 1, "prefix longer than the text"},
      {strcmp_upto_len2, "AXCD", "AB", 1, "differs"},
      {strcmp_upto_first_space, "LBL1 rest", "LBL1", 0, "b ends where a's word ends"},
      {strcmp_upto_first_space, "LBL1 rest", "LBL1 other", 0, "b has a space there"},
      {strcmp_upto_first_space, "LBL1", "LBL12", 1, "b goes on past a's word"},
      {strcmp_upto_first_space, " X", " X", 0, "a leading space is an ordinary character"},
      {strcmp_upto_first_space, " X", " Y", 1, "so the word after it is compared"},
      {strcmp_upto_first_space, "ABC", "XBC", 1, "first characters differ"},
      {strcmp_mod_spaces, "AB  ", "AB", 0, "trailing spaces of a"},
      {strcmp_mod_spaces, "AB", "AB   ", 0, "trailing spaces of b"},
      {strcmp_mod_spaces, "A  B", "A B", 1, "two spaces differ from one"},
      {strcmp_mod_spaces, " A", "A", 1, "a leading space counts"},
      {strcmp_mod_spaces, "AB\t", "AB", 1, "only the space character is dropped"},
      {strcmp_mod_spaces, "AB", "AC", 1, "differs"},
      {strcmp_mod_spaces, "", "  ", 0, "empty against spaces"},
      {orvex_samestr_nocase, "Deal_1", "DEAL_1", 1, "case ignored"},
      {orvex_samestr_nocase, "DEAL", "DEALS", 0, "lengths differ"},
      {orvex_samestr_nocase, "\xe9", "\xc9", 0, "accented letters are not case pairs"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.fcn(c.a, c.b), c.expected) << c.a << " | " << c.b << ": " << c.reason;
}

TEST(Text, TimeCmpSortsDateTriples) {
  int32_t dates[][3] = {{12, 31, 2025}, {1, 2, 2026}, {1, 1, 2026}, {11, 30, 2025}, {1, 1, 2026}};
  std::qsort(dates, 5, sizeof dates[0], time_cmp);
  const int32_t sorted[][3] = {{11, 30, 2025}, {12, 31, 2025}, {1, 1, 2026}, {1, 1, 2026}, {1, 2, 2026}};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(dates[i][j], sorted[i][j]) << i;
  EXPECT_EQ(time_cmp(dates[2], dates[3]), 0);
  EXPECT_EQ(time_cmp(dates[0], dates[4]), -1);
  EXPECT_EQ(time_cmp(dates[4], dates[0]), 1);
}

int sign(int32_t v) { return (v > 0) - (v < 0); }

TEST(Text, VersionOrder) {
  struct Case {
    const char *first, *second;
    int expected_sign;
    const char *reason;
  } cases[] = {
      {"3.4E", "3.4e_p2", -1, "no suffix sorts before a suffix"},
      {"3.4e_p2", "3.4F", -1, "main parts decide first"},
      {"3.1F", "3.1f4", -1, "suffix '4' after the empty one"},
      {"3.4e_p2", "_3.4E_P2", 0, "leading '_' of the second skipped, case ignored"},
      {"_3.4E", "3.4E", 1, "a leading '_' of the first is kept"},
      {"3.0d", "3.0D", 0, "upper-cased"},
      {"3.4_x", "3.4_x", 0, "fourth '_' ends a three-character main part"},
      {"3.4_Z", "3.4A", -1, "main '3.4' sorts before '3.4A'"},
      {"12345678901234567890", "12345678901234567890XYZ", 0, "cut to 20 characters"},
      {nullptr, nullptr, 0, "both absent"},
      {nullptr, "3.0", -1, "first absent"},
      {"3.0", nullptr, 1, "second absent"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sign(orvexsys_version_cmp(c.first, c.second)), c.expected_sign) << c.reason;
}

TEST(Text, KeywordTableLookups) {
  const char *const table[] = {"PAY", "Accrue", "PAYDOWN", "", nullptr};
  const char *const empty[] = {nullptr};
  struct Case {
    int32_t (*fcn)(const char *, const char *const *);
    const char *text;
    const char *const *list;
    int32_t expected;
    const char *reason;
  } cases[] = {
      {cmpclist, "PAYDOWN", table, 2, "exact entry"},
      {cmpclist, "ACCRUE", table, -1, "case-sensitive"},
      {cmpclist, "", table, 3, "the empty entry"},
      {cmpclist, "PAY", empty, -1, "empty table"},
      {cmpclist_nocase, "ACCRUE", table, 1, "case ignored"},
      {cmpclist_nocase, "pay", table, 0, "first of the entries"},
      {cmpmemclist, "PAYDOWN", table, 0, "first entry that is a prefix"},
      {cmpmemclist, "Accrued", table, 1, "prefix of the text"},
      {cmpmemclist, "XYZ", table, -1, "the empty entry is never a prefix"},
      {cmpmemclist, "PA", table, -1, "entry longer than the text"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.fcn(c.text, c.list), c.expected) << c.text << ": " << c.reason;

  const char *const sorted[] = {"B", "D", nullptr};
  struct LeCase {
    const char *text;
    int32_t expected;
  } le[] = {{"A", -1}, {"B", 0}, {"C", 0}, {"D", 1}, {"E", 1}};
  for (const LeCase &c : le) EXPECT_EQ(cmplelist(c.text, sorted), c.expected) << c.text;
  EXPECT_EQ(cmplelist("A", empty), -1);
}

TEST(Text, BisectionLookups) {
  const char *const words[] = {"ALPHA", "BETA", "DELTA", "GAMMA", "OMEGA"};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(qcmpclist(words[i], words, 5), i) << words[i];
  EXPECT_EQ(qcmpclist("CHI", words, 5), -1);
  EXPECT_EQ(qcmpclist("ZETA", words, 5), -1);
  EXPECT_EQ(qcmpclist("ALPHA", words, 0), -1);

  const int32_t numbers[] = {-7, 0, 3, 3, 3, 40};
  EXPECT_EQ(qcmpintlist(-7, numbers, 6), 0);
  EXPECT_EQ(qcmpintlist(40, numbers, 6), 5);
  EXPECT_EQ(qcmpintlist(3, numbers, 6), 2) << "first midpoint that compares equal";
  EXPECT_EQ(qcmpintlist(4, numbers, 6), -1);
  EXPECT_EQ(qcmpintlist(1, nullptr, 6), -1);
}

// The remembered choice is process-wide, so the whole sequence runs in one test.
TEST(Text, FindChoiceRemembersTheLastMatch) {
  const char *const choices[] = {"A", "B", "C", "C"};
  EXPECT_EQ(find_choice("X", choices, 4), 0) << "no match before any: 0";
  EXPECT_EQ(find_choice("B", choices, 4), 1);
  EXPECT_EQ(find_choice("C", choices, 4), 3) << "the last equal choice";
  EXPECT_EQ(find_choice("C", choices, 3), 2) << "only the first count choices";
  EXPECT_EQ(find_choice("X", choices, 4), 2) << "the remembered choice";
}

TEST(Text, WildcardMatch) {
  struct Case {
    const char *pattern, *text;
    int32_t expected;
    const char *reason;
  } cases[] = {
      {"A*B?", "AxyzBc", 1, "star then one character"},
      {"A*", "A", 1, "star matches the empty run"},
      {"?", "", 0, "'?' needs a character"},
      {"*.cdu", "x.CDU", 0, "case-sensitive"},
      {"*.CDU", "DEAL.CDU", 1, "suffix"},
      {"*", "", 1, "lone star matches empty text"},
      {"**", "abc", 1, "stars only"},
      {"", "", 1, "empty against empty"},
      {"", "a", 0, "empty pattern against text"},
      {"a*b*c", "aXbYbZc", 1, "backtracking over several stars"},
      {"a*b*c", "aXbYbZ", 0, "no final c"},
      {"*ab", "aab", 1, "the star retries after a partial match"},
      {"a?c", "abcd", 0, "the whole text must match"},
      {"DEAL[1]", "DEAL[1]", 1, "no other special characters"},
  };
  for (const Case &c : cases) EXPECT_EQ(str_match(c.pattern, c.text), c.expected) << c.pattern << " / " << c.text << ": " << c.reason;
  const char *same = "a*";
  EXPECT_EQ(str_match(same, same), 1);
  EXPECT_EQ(str_match(nullptr, "a"), 0);
  EXPECT_EQ(str_match("a", nullptr), 0);
  // Many stars against a long text that does not match: must end quickly.
  std::string text(2000, 'a');
  EXPECT_EQ(str_match("*a*a*a*a*a*a*a*a*b", text.c_str()), 0);
}

TEST(Text, OccurrenceSearch) {
  const char *abc = "abcabcabc";
  EXPECT_EQ(strstr_last(abc, "abc"), abc + 6);
  const char *aaaa = "aaaaa";
  EXPECT_EQ(strstr_last(aaaa, "aa"), aaaa + 2) << "occurrences do not overlap";
  EXPECT_EQ(strstr_last(abc, "x"), nullptr);
  EXPECT_EQ(strstr_last(abc, ""), nullptr);

  struct Case {
    const char *text, *pattern;
    int32_t n, step;
    int32_t offset; // -1: absent
    const char *reason;
  } cases[] = {
      {"abcabcabc", "abc", 0, -1, 0, "first"},
      {"abcabcabc", "abc", 2, -1, 6, "n = 2 is the third"},
      {"abcabcabc", "abc", 3, -1, -1, "fewer than asked"},
      {"abcabcabc", "abc", -1, -1, 6, "last"},
      {"abcabcabc", "abc", -3, -1, 0, "third from the end"},
      {"abcabcabc", "abc", -4, -1, -1, "fewer than asked from the end"},
      {"aaaa", "aa", 1, 1, 1, "step 1 finds overlapping occurrences"},
      {"aaaa", "aa", 1, -1, 2, "negative step: the pattern's length"},
      {"aaaa", "aa", -1, 1, 2, "last with step 1"},
      {"aaaa", "aa", 2, 0, 2, "step 0 is taken as 1"},
      {"abc", "x", 0, -1, -1, "no occurrence"},
      {"abc", "", 0, -1, -1, "empty pattern"},
  };
  for (const Case &c : cases) {
    const char *hit = orvexsys_strstr_offset(c.text, c.pattern, c.n, c.step, nullptr);
    EXPECT_EQ(hit ? hit - c.text : -1, c.offset) << c.reason;
  }
  int32_t counter = 0;
  orvexsys_strstr_offset(abc, "abc", -1, -1, &counter);
  EXPECT_EQ(counter, 3);
}

// Collects every token of a tokenization.
std::vector<std::string> tokens(const char *text, const char *delimiters, int32_t skip_runs) {
  std::vector<std::string> out;
  char token[64];
  const char *pos = text;
  while (orvex_strtok(&pos, delimiters, token, skip_runs)) out.emplace_back(token);
  EXPECT_STREQ(token, "") << "the buffer is emptied by the call that ends";
  return out;
}

TEST(Text, Tokenizer) {
  using V = std::vector<std::string>;
  struct Case {
    const char *text, *delimiters;
    int32_t skip_runs;
    V expected;
    const char *reason;
  } cases[] = {
      {"a,,b", ",", 0, {"a", "", "b"}, "adjacent delimiters give an empty token"},
      {"a,,b", ",", 1, {"a", "b"}, "runs skipped"},
      {",a", ",", 0, {"a"}, "a leading delimiter gives no empty token"},
      {"a,", ",", 0, {"a"}, "a trailing delimiter gives no further token"},
      {"a, b;c", ", ;", 1, {"a", "b", "c"}, "several delimiters"},
      {"", ",", 0, {}, "empty text"},
      {",,,", ",", 1, {}, "delimiters only"},
  };
  for (const Case &c : cases) EXPECT_EQ(tokens(c.text, c.delimiters, c.skip_runs), c.expected) << c.reason;

  char text[] = "x y";
  char *pos = text;
  char token[8];
  EXPECT_EQ(Strtok(&pos, " ", token), token);
  EXPECT_STREQ(token, "x");
  EXPECT_EQ(pos, text + 1) << "left at the delimiter that ended the token";
  Strtok(&pos, " ", token);
  EXPECT_EQ(pos, text + 3);
  const char *end = pos;
  EXPECT_EQ(Strtok(&pos, " ", token), nullptr);
  EXPECT_EQ(pos, end) << "position not moved at the end";
}

TEST(Text, CopyAndLength) {
  char buf[16] = "abcdef";
  EXPECT_EQ(orvex_strcpy(buf, buf + 2), buf) << "overlapping forward";
  EXPECT_STREQ(buf, "cdef");
  std::strcpy(buf, "abcdef");
  orvex_strcpy(buf + 2, buf);
  EXPECT_STREQ(buf, "ababcdef") << "overlapping backward";
  EXPECT_EQ(generic_strlen("abc"), 3);
  EXPECT_EQ(orvexsys_safe_strlen(nullptr), 0);
  EXPECT_EQ(orvexsys_safe_strlen(""), 0);
}

} // namespace
