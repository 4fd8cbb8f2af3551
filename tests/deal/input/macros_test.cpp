// Tests of macro expansion in the record reader: one-line macros (with rescanning, case-blind
// names, the self-reference limit, empty contents), multi-line macros fed line by line (with
// continuations and arguments), arguments and their references, dynamic macros, #VERCOMP and
// the "!!" records that are never expanded.
#include "deal/input/macros.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "expr/parseval.h"

namespace {

using ::testing::HasSubstr;
using Records = std::vector<std::string>;

// Defines a macro the way the DEFINE section does: name, kind, argument count, content lines.
cmo_macro *define(ReaderDeal &r, const char *name, std::vector<const char *> lines,
                  int32_t nargs = 0, int32_t kind = CMO_MACRO_NORMAL) {
  // The last argument 1 makes the macro when the name is not known yet, so the pointer can go
  // straight into the setup. Kind and argument count are set before the content lines, which may
  // hold references such as {#1}.
  cmo_macro *m = cm_get_macro_by_name(&r.deal, name, 1);
  cmo_setup_macro(&r.deal, m, nargs, kind, nullptr, nullptr);
  // The line count alone tells one-line macros from multi-line ones in these tests. An empty
  // vector gives a count of 0, as #VERCOMP uses, and its data pointer may then be null.
  cm_set_macro_contents(&r.deal, m, static_cast<int32_t>(lines.size()), lines.data());
  return m;
}

// Each call gets a fresh deal, so macros of one case cannot leak into the next. No landing place
// is set up here: a fatal error would leave as an uncaught jump, so cases that expect one call
// land() themselves. Records are taken from the cursor, hence without leading blanks.
Records read_with(const char *text, void (*setup)(ReaderDeal &)) {
  ReaderDeal r;
  setup(r);
  r.load(text);
  return all_records(r);
}

TEST(Macros, OneLineSubstitution) {
  struct Case {
    const char *text;
    void (*setup)(ReaderDeal &);
    Records records;
    const char *reason;
  } cases[] = {
      {"X {#M} Y\n", [](ReaderDeal &r) { define(r, "#M", {"A B"}); }, {"X A B Y"},
       "substituted in place"},
      {"X {#N} Y\n", [](ReaderDeal &r) { define(r, "#M", {"A B"}); }, {"X {#N} Y"},
       "an unknown name stays"},
      {"x {#m} y\n", [](ReaderDeal &r) { define(r, "#M", {"a b"}); }, {"X A B Y"},
       "lower-case reference, upper-cased after expansion"},
      {"{#M}\n",
       [](ReaderDeal &r) {
         // #M names #N before #N exists. That is fine because references are resolved when a
         // record is read, not when contents are set.
         define(r, "#M", {"{#N}"});
         define(r, "#N", {"Z"});
       },
       {"Z"}, "the substituted text is scanned again"},
      {"{#E}\nNEXT\n", [](ReaderDeal &r) { define(r, "#E", {""}); }, {"NEXT"},
       "an empty macro alone on a record joins the next line in its place"},
      {"!! {#M}\n! {#M}\n", [](ReaderDeal &r) { define(r, "#M", {"A"}); }, {"!! {#M}", "! A"},
       "a !! record is never expanded, a ! record is"},
      {"{#P}{1}{TWO}\n", [](ReaderDeal &r) { define(r, "#P", {"<{#2}|{#1}|{#3}>"}, 2); },
       {"<TWO|1|{#3}>"}, "arguments follow the reference; a third stays"},
      {"X {#T}\n", [](ReaderDeal &r) { define(r, "#T", {"A   "}); }, {"X A"},
       "blanks a substitution leaves at the end are trimmed"},
      {"{#P}{1}\n", [](ReaderDeal &r) { define(r, "#P", {"<{#1}>   "}, 1); }, {"<1>"},
       "also after a content line with arguments expanded"},
      {"X {#S} Y\n", [](ReaderDeal &r) { define(r, "#S", {""}); }, {"X  Y"},
       "an empty substitution inside a record"},
  };
  for (const Case &c : cases) EXPECT_EQ(read_with(c.text, c.setup), c.records) << c.reason;
}

// Names match whole and case-blind, among macros whose names share beginnings; the scan finds
// every reference of a record and passes over braces that open none.
TEST(Macros, NamesMatchWholeAmongSimilarNames) {
  // Every name is the beginning of the next, so a lookup that stopped at the shorter length would
  // give "SHORT" for {#IDX}. The lambda captures nothing, which lets it convert to the plain
  // function pointer read_with takes.
  auto similar = [](ReaderDeal &r) {
    define(r, "#ID", {"short"});
    define(r, "#IDX", {"long"});
    define(r, "#IDXX", {"longer"});
  };
  struct Case {
    const char *text;
    Records records;
    const char *reason;
  } cases[] = {
      {"{#id} {#Idx} {#IDXX}\n", {"SHORT LONG LONGER"}, "each name finds its own macro"},
      {"{#I} {#IDXXX} {#IDY}\n", {"{#I} {#IDXXX} {#IDY}"}, "a prefix or extension is no match"},
      {"{x} {#idx}{ #id} {#}\n", {"{X} LONG{ #ID} {#}"}, "only \"{#\" opens a reference"},
      {"a {#idx\n", {"A {#IDX"}, "no closing brace: the scan ends"},
      {"{#idx}{#idx}{#id}\n", {"LONGLONGSHORT"}, "references side by side"},
      {"{#id\xe9} {#ID}\n", {"{#ID\xe9} SHORT"}, "bytes above 127 are not case-folded"},
      // The scan for "{" takes sixteen bytes a step, then the rest one by one.
      {"0123456789abcdef{#id}\n", {"0123456789ABCDEFSHORT"}, "reference opening a second step"},
      {"0123456789abcd{x{#id}\n", {"0123456789ABCD{XSHORT"}, "a bare brace, then a reference"},
      {"0123456789a{#id}\n", {"0123456789ASHORT"}, "reference ending a text of sixteen"},
      {"0123456789abcdef0123456789abcdef0{#ID}\n", {"0123456789ABCDEF0123456789ABCDEF0SHORT"},
       "reference in the bytes after the last full step"},
  };
  for (const Case &c : cases) EXPECT_EQ(read_with(c.text, similar), c.records) << c.reason;
}

// Expansion comes before the as-read copy and the upper-casing. The copy therefore holds the
// macro's text in its own letter case, and both strings have the same length, so a position in one
// is valid in the other.
TEST(Macros, AsReadCopyKeepsTheExpansionPositions) {
  ReaderDeal r;
  define(r, "#M", {"Sub Text"});
  r.load("lower {#M} end\n");
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "LOWER SUB TEXT END");
  EXPECT_EQ(r.asread(), "lower Sub Text end");
}

TEST(Macros, SelfReferenceEndsTooLong) {
  ReaderDeal r;
  // Each substitution replaces 4 characters by 8, so the record grows 4, 8, 12 and so on.
  // Rescanning would never run out of references; only the length limit stops it, after some 4096
  // rounds.
  define(r, "#M", {"{#M}{#M}"});
  r.load("{#M}\n");
  EXPECT_EQ(r.land([&] { r.read(); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("record 1 is too long. Exceeds max allowed, 16384"));
}

TEST(Macros, MultiLineMacroFedLineByLine) {
  ReaderDeal r;
  // The continuation rule holds for macro lines too: "first_" joins "second" into one record, so
  // three lines give two records. The argument is filled in when the third line is fed, well after
  // the reference itself was read.
  define(r, "#B", {"first_", "second", "third {#1}"}, 1);
  r.load("before\n   {#B}{arg}\nafter\n");
  EXPECT_EQ(all_records(r), (Records{"BEFORE", "FIRSTSECOND", "THIRD ARG", "AFTER"}));
  // The used-up macro must be off the stack by the time the input goes on.
  EXPECT_EQ(r.deal.block_macro_stack, nullptr);
}

TEST(Macros, NestedMultiLineMacros) {
  ReaderDeal r;
  define(r, "#INNER", {"I1", "I2"});
  // The inner macro is fed to its end before the outer one continues, so O2 has to come after I2.
  define(r, "#OUTER", {"O1", "{#INNER}", "O2"});
  r.load("{#OUTER}\nEND\n");
  EXPECT_EQ(all_records(r), (Records{"O1", "I1", "I2", "O2", "END"}));
}

TEST(Macros, MultiLineMacroInsideARecordIsFatal) {
  ReaderDeal r;
  define(r, "#B", {"L1", "L2"});
  // The text before the reference is what makes this fatal. A multi-line macro replaces a whole
  // record, so it may have nothing but blanks in front of it.
  r.load("KEY {#B}\n");
  EXPECT_EQ(r.land([&] { r.read(); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("BLOCK macro {#B} can't be used inside a record"));
}

TEST(Macros, MultiLineMacrosSkippedWhenAsked) {
  ReaderDeal r;
  define(r, "#B", {"L1", "L2"});
  r.load("{#B}\n");
  // Macro flags 2 in place of the default 3 leave a multi-line macro unexpanded, and the reference
  // comes back as ordinary text.
  ASSERT_EQ(r.read(1, 2), 0);
  EXPECT_EQ(r.rec(), "{#B}");
}

// Arguments must follow the reference at once, each in its own braces. The first case has other
// text where "{" is due, the second reaches the end of the record before "}".
TEST(Macros, ArgumentErrors) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"{#P}X\n", "\"{\" expected for macro parameter 1"},
      {"{#P}{open\n", "missing \"}\" for macro parameter 1"},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    define(r, "#P", {"<{#1}>"}, 1);
    r.load(c.text);
    EXPECT_EQ(r.land([&] { r.read(); }), CMO_JUMP_PARSE) << c.text;
    EXPECT_THAT(r.msg(), HasSubstr(c.message));
  }
}

TEST(Macros, UndefinedArgumentMacroAtLevel10) {
  ReaderDeal r(10);
  cmo_macro *b = define(r, "#B", {"L1", "L2 {#1}"}, 1);
  r.load("{#B}{v}\n");
  // This read delivers L1 and leaves "L2 {#1}" waiting, so the argument macro can be removed
  // between the two lines. Slots in args count from 1, like the references.
  ASSERT_EQ(r.read(), 0);
  // The argument macro is dropped from the slot and the list, as if it had never been made.
  cmo_macro *arg = b->args[1];
  orvexsys_free(arg->name, 0, &r.deal.ctx);
  arg->name = nullptr;
  b->args[1] = nullptr;
  EXPECT_EQ(r.land([&] { r.read(); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("parameter macro {#1} not defined"));
}

// #VERCOMP has no content lines: its kind makes the reader pick one of the last two arguments by
// comparing the first with the program's version.
void define_vercomp(ReaderDeal &r) { define(r, "#VERCOMP", {}, 3, CMO_MACRO_VERCOMP); }

TEST(Macros, VersionComparison) {
  // The second argument is chosen when the program's version is at or above the one given, the
  // third when it is below.
  EXPECT_EQ(read_with("{#VERCOMP}{3.0}{NEW}{OLD}\n", define_vercomp), Records{"NEW"});
  EXPECT_EQ(read_with("{#VERCOMP}{3.4e_p2}{NEW}{OLD}\n", define_vercomp), Records{"NEW"})
      << "an equal version is not lower";
  EXPECT_EQ(read_with("{#VERCOMP}{9.1}{NEW}{OLD}\n", define_vercomp), Records{"OLD"});
}

TEST(Macros, VersionComparisonWithBlockArguments) {
  // Arguments may also be blocks with their braces on lines of their own. The chosen block is fed
  // as separate records, and the other is consumed too, so REST follows directly.
  EXPECT_EQ(read_with("{#VERCOMP}{3.0}\n{\nNEW 1\nNEW 2\n}\n{\nOLD\n}\nREST\n", define_vercomp),
            (Records{"NEW 1", "NEW 2", "REST"}));
}

TEST(Macros, DynamicMacroIsEvaluated) {
  ReaderDeal r;
  // The argument is put in as text before the evaluation: "({#1}*2)+1" becomes (20*2)+1, and its
  // value 41 replaces the reference.
  define(r, "#D", {"({#1}*2)+1"}, 1, CMO_MACRO_DYNAMIC);
  r.load("N {#D}{20}\n");
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "N 41");
}

TEST(Macros, DynamicMacroWithAStringValueGivesTheString) {
  ReaderDeal r;
  r.env.expr = expr_dummy_parser("1");
  define(r, "#S", {"IF {#1} > 1 THEN \"big\" ELSE \"small\""}, 1, CMO_MACRO_DYNAMIC);
  r.load("A {#S}{5}\nB {#S}{0}\n");
  // 5 > 1 picks "big" and 0 > 1 fails, giving "small". The strings arrive without quotes and are
  // upper-cased with the rest of the record.
  EXPECT_EQ(all_records(r), (Records{"A BIG", "B SMALL"}));
  // The test made this expression, so it frees it and clears the pointer before r is destroyed,
  // leaving no dangling pointer in the environment.
  free_expr_unlink(r.env.expr);
  r.env.expr = nullptr;
}

// The lines of a content block, as collected.
Records lines_of(const cmo_content &c) {
  // The copies are std::strings, so the result stays valid after the block is freed.
  Records out;
  for (int32_t i = 0; i < c.nlines; ++i) out.push_back(c.lines[i]);
  return out;
}

TEST(Macros, BlockBodiesEndAtTheCloserOfTheirOwnLevel) {
  struct Case {
    const char *text;
    Records lines;
    int32_t level;
    const char *after; // the next record once the body is read
    const char *reason;
  } cases[] = {
      {"{{{\nLine one\n}\n  }} two\n}}} \nREST\n", {"Line one", "}", "  }} two"}, 2, "REST",
       "shorter closers are body lines, kept as read with their blanks"},
      {"  {\n{\nX\n}\nNEXT\n", {"{", "X"}, 4, "NEXT", "one brace; an inner opener is a line"},
      {"{{{{{\n}}}}}\nEND\n", {}, 0, "END", "an empty body of five braces"},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    r.load(c.text);
    cmo_content block;
    EXPECT_EQ(r.land([&] { cm_pars_block_macro_contents(&r.deal, &block, 0, "TEST BODY"); }), 0)
        << c.reason << ": " << r.msg();
    EXPECT_EQ(lines_of(block), c.lines) << c.reason;
    // The level is five minus the number of opening braces: "{{{" gives 2, "{" gives 4 and "{{{{{"
    // gives 0.
    EXPECT_EQ(block.extra, c.level) << c.reason;
    // Reading on shows that the closer was consumed with the body and that nothing after it was.
    ASSERT_EQ(r.read(), 0) << c.reason;
    EXPECT_EQ(r.rec(), c.after) << c.reason;
    cm_free_cmo_content(&r.deal, &block);
  }
}

TEST(Macros, BlockBodyRecordsItsLineNumbers) {
  ReaderDeal r;
  // Records count from 1 with the opener included: "{" is 1, A is 2, the blank is 3 and B is 4.
  r.load("{\nA\n\nB\n}\n");
  cmo_content block;
  cm_pars_block_macro_contents(&r.deal, &block, 0, "TEST BODY");
  ASSERT_EQ(lines_of(block), (Records{"A", "B"}));
  EXPECT_EQ(block.line_nos[0], 2);
  EXPECT_EQ(block.line_nos[1], 4) << "the blank record between is no line";
  EXPECT_EQ(block.positions, nullptr) << "no line came from macro contents";
  cm_free_cmo_content(&r.deal, &block);
}

TEST(Macros, BlockBodyFromMacroContentsKeepsTheTrail) {
  ReaderDeal r;
  cmo_macro *m = define(r, "#B", {"{", "IN", "}"});
  // The macro's lines as the DEFINE section read them, at records 10 to 12 of the deal file.
  m->content.line_nos = static_cast<int32_t *>(
      orvexsys_sizemalloc_exact(3 * sizeof(int32_t), &r.deal.ctx, nullptr));
  // The lines get numbers 10, 11 and 12, so "IN", the second of them, carries 11. define() sets no
  // line numbers, hence the setting by hand.
  for (int32_t i = 0; i < 3; ++i) m->content.line_nos[i] = 10 + i;
  r.load("START\n{#B}\nEND\n");
  // START is read first so that {#B} stands at record 2, the left half of the trail "2->11".
  ASSERT_EQ(r.read(), 0);
  cmo_content block;
  cm_pars_block_macro_contents(&r.deal, &block, 0, "TEST BODY");
  ASSERT_EQ(lines_of(block), Records{"IN"});
  ASSERT_NE(block.positions, nullptr);
  EXPECT_STREQ(block.positions[0], "2->11") << "used at record 2, line read at record 11";
  cm_free_cmo_content(&r.deal, &block);
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "END");
}

TEST(Macros, BlockBodyErrors) {
  struct Case {
    const char *text;
    int32_t level;
    int jump;
    const char *message;
  } cases[] = {
      {"{{{{{{\n}}}}}\n", 1, CMO_JUMP_PARSE, "TEST BODY: unexpected info after {{{{{"},
      {"{{{{{{\n}}}}}\n", 0, 0, ""},
      {"{{\nA\n}\n", 0, CMO_JUMP_PARSE, "TEST BODY: missing closing }}"},
      {"BODY\n", 0, CMO_JUMP_PARSE, "Expecting: \"{\""},
  };
  for (const Case &c : cases) {
    // The check level decides the first two cases: the same six-brace opener is an error at level
    // 1, while at level 0 the sixth brace is passed over and five close the body.
    ReaderDeal r(c.level);
    r.load(c.text);
    cmo_content block;
    EXPECT_EQ(r.land([&] { cm_pars_block_macro_contents(&r.deal, &block, 0, "TEST BODY"); }),
              c.jump)
        << c.text;
    if (c.jump) {
      EXPECT_THAT(r.msg(), HasSubstr(c.message)) << c.text;
    }
    // The block is released after a failed parse as well, since lines such as "A" may have been
    // collected before the jump.
    cm_free_cmo_content(&r.deal, &block);
  }
}

} // namespace
