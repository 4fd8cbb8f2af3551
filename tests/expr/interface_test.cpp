// Tests of the expression interface with the tests' own host: the life of an expression (links,
// derived expressions, release through the caller's allocator hooks), evaluation failures and
// the host's error callbacks, host exceptions passing through untouched, the string table as a
// host reaches it, and string tables shared between expressions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "expr/expr_handle.h"
#include "expr/parseval.h"
#include "expr/expr_test_host.h"

namespace {

using expr_test::host;
using expr_test::host_error;
using expr_test::parse;

// The 1 after the callbacks makes them receive the expression handle as their first argument
// rather than the host. The unusual default of -999 makes a failed evaluation stand out from a
// real result.
double eval(host &h, exprp e, char *msg = nullptr, double dflt = -999) {
  return eval_expr_full(&h, e, expr_test::sym_cb, expr_test::fcn_cb, 1, expr_test::err_cb, msg,
                        dflt);
}

// An allocator hook that serves every request from the C heap and counts the live blocks, so a
// test sees that everything an expression allocates goes through the caller's hooks and comes
// back at release.
struct counting_pool {
  // Maps each block to the size last requested for it. The hook relies on this record and ignores
  // the old size passed to it.
  std::map<void *, int32_t> live;
  // Counts allocations and resizes together; releases do not count.
  int32_t served = 0;
};

// One function covers the whole protocol: a new size of 0 releases, a null old block allocates,
// and anything else resizes. The zero_fill flag matters only for a fresh block, because the growth
// of a resized one is cleared in every case.
void *counting_hook(void *arg, void *old_block, int32_t, int32_t new_size, int zero_fill, int) {
  auto *pool = static_cast<counting_pool *>(arg);
  if (new_size == 0) {
    pool->live.erase(old_block);
    std::free(old_block);
    return nullptr;
  }
  void *block = old_block ? std::realloc(old_block, static_cast<size_t>(new_size))
                          : (zero_fill ? std::calloc(1, static_cast<size_t>(new_size))
                                       : std::malloc(static_cast<size_t>(new_size)));
  if (old_block) {
    // The size must be read before the entry is erased, since the block may have moved and is
    // entered again under its new address.
    const int32_t old_size = pool->live[old_block];
    pool->live.erase(old_block);
    // Growing from 16 to 40 bytes clears bytes 16 to 39, because realloc leaves the added part
    // undefined. Shrinking clears nothing.
    if (new_size > old_size)
      std::memset(static_cast<char *>(block) + old_size, 0,
                  static_cast<size_t>(new_size - old_size));
  }
  pool->live[block] = new_size;
  ++pool->served;
  return block;
}

TEST(Interface, EverythingGoesThroughTheCallersHooksAndComesBack) {
  counting_pool pool;
  orvexsys_hooks hooks{counting_hook, &pool};
  orvexsys caller{nullptr, nullptr, &hooks};
  char msg[EXPR_MSG_MAX + 1];
  int32_t pos;
  // The formula mixes a comparison, a built-in, string joining, a host symbol and a host function,
  // so that many kinds of allocation pass through the hook.
  const char *text = "IF X > 5 THEN SUBSTR(1, 2, \"ABC\") + S ELSE F(1, 2)";
  exprp e = pars_expr_full(text, expr_test::symnames, expr_test::fcnnames, msg, &pos, text, nullptr,
                           &caller);
  ASSERT_NE(e, nullptr) << msg;
  expr_set_qword_options(e, 1);
  host h;
  // Repeated evaluation makes the string table drop and rebuild its temporary strings, so blocks
  // lost between evaluations would show up in the pool.
  for (int i = 0; i < 3; ++i) eval(h, e);
  optimize_expr2(&h, e, nullptr, nullptr, expr_test::fcn_cb);
  EXPECT_GT(pool.served, 5);
  // Without this check the final one could pass simply because nothing had ever been drawn from
  // the pool.
  EXPECT_FALSE(pool.live.empty());
  free_expr_unlink(e);
  EXPECT_TRUE(pool.live.empty()) << pool.live.size() << " blocks not released";
}

TEST(Interface, AFailedParseLeavesNothingAllocated) {
  counting_pool pool;
  orvexsys_hooks hooks{counting_hook, &pool};
  orvexsys caller{nullptr, nullptr, &hooks};
  char msg[EXPR_MSG_MAX + 1];
  int32_t pos;
  // The texts stop the parser at different stages: inside nested calls with a string and an IF
  // already read, at an argument count, at a missing operand and within a number. The pool is
  // checked after each one, so a leftover block is reported with the text that caused it.
  for (const char *text : {"A + (B * F(1, \"x\", IF A THEN", "MIN(1)", "A +", "1.2.3"}) {
    EXPECT_EQ(pars_expr_full(text, expr_test::symnames, expr_test::fcnnames, msg, &pos, text,
                             nullptr, &caller),
              nullptr);
    EXPECT_TRUE(pool.live.empty()) << text;
  }
}

TEST(Interface, LinksAndDerivedExpressions) {
  counting_pool pool;
  orvexsys_hooks hooks{counting_hook, &pool};
  orvexsys caller{nullptr, nullptr, &hooks};
  char msg[EXPR_MSG_MAX + 1];
  int32_t pos;
  exprp source =
      pars_expr_full("A", expr_test::symnames, nullptr, msg, &pos, "A", nullptr, &caller);
  exprp derived =
      pars_expr_full("B", expr_test::symnames, nullptr, msg, &pos, "B", nullptr, &caller);
  // From here on the derived expression carries the test's hold on the source, which is why the
  // source is not released separately below.
  expr_set_origexpr(derived, source);
  EXPECT_EQ(expr_get_origexpr(derived), source);
  // Adding a link returns the same handle and counts one more holder, so two releases are now
  // needed.
  EXPECT_EQ(expr_add_link(derived), derived);
  free_expr_unlink(derived);
  EXPECT_FALSE(pool.live.empty()) << "one holder is left";
  free_expr_unlink(derived);
  EXPECT_TRUE(pool.live.empty()) << "the last release frees it and the one it came from";
  free_expr_unlink(nullptr);
}

TEST(Interface, FailedEvaluationReturnsTheDefaultAndTellsTheHost) {
  host h;
  // The host's starting X is below 20, so the root gets a negative argument.
  exprp e = parse("SQRT(X - 20)");
  char msg[EXPR_MSG_MAX + 1] = "";
  EXPECT_EQ(eval(h, e, msg, -999), -999);
  EXPECT_STREQ(msg, "SQRT of negative val");
  EXPECT_EQ(h.errors, std::vector<std::string>{"SQRT of negative val"});
  // Symbol 2 is X: 36 - 20 = 16, whose root is the 4 expected next.
  h.values[2] = 36;
  EXPECT_EQ(eval(h, e, msg), 4) << "the expression stays usable after an error";
  free_expr_unlink(e);
}

TEST(Interface, WithoutAnErrorCallbackTheParseTimeErrorFunctionHears) {
  // The lambda has to convert to a plain function pointer and so cannot capture; a static local is
  // reachable without a capture.
  static std::string heard;
  // The static outlives the test body, so a repeated run in the same process would otherwise start
  // with the old message.
  heard.clear();
  char msg[EXPR_MSG_MAX + 1];
  int32_t pos;
  exprp e = pars_expr_full(
      "LOG(-1)", nullptr, nullptr, msg, &pos, "", [](const char *m, int) { heard = m; }, nullptr);
  // With neither a host nor an error callback given here, the message goes to the function passed
  // to the parser, and the default of 3 comes back.
  EXPECT_EQ(eval_expr_full(nullptr, e, nullptr, nullptr, 0, nullptr, nullptr, 3), 3);
  EXPECT_EQ(heard, "LOG of negative val");
  free_expr_unlink(e);
}

TEST(Interface, NoExpressionToEvaluate) {
  static void *seen_where = nullptr;
  static std::string seen_msg;
  int context = 0;
  char msg[EXPR_MSG_MAX + 1] = "";
  // There is no expression to supply a parse-time error function, so the report depends on the
  // arguments of this call alone: the callback gets the context pointer, the buffer gets the
  // message and the default is returned.
  EXPECT_EQ(eval_expr_full(
                &context, nullptr, nullptr, nullptr, 0,
                [](void *where, const char *m) {
                  seen_where = where;
                  seen_msg = m;
                },
                msg, 42),
            42);
  EXPECT_STREQ(msg, "NULL expr");
  EXPECT_EQ(seen_where, &context);
  EXPECT_EQ(seen_msg, "NULL expr");
}

TEST(Interface, LongMessagesAreCutAtTwoThousandCharacters) {
  host h;
  const std::string long_text(2500, 'x');
  exprp e = parse(("ERRDIE(\"" + long_text + "\")").c_str());
  ASSERT_NE(e, nullptr);
  char msg[EXPR_MSG_MAX + 1];
  eval(h, e, msg);
  // Comparing whole strings also proves that the terminator sits right after character 2000.
  EXPECT_EQ(std::string(msg), std::string(2000, 'x'));
  ASSERT_EQ(h.errors.size(), 1u);
  EXPECT_EQ(h.errors[0], long_text) << "the host's callback sees the whole message";
  free_expr_unlink(e);
}

TEST(Interface, AHostExceptionInsideACallbackPassesThroughUnchanged) {
  host h;
  exprp e = parse("A + THROWS(1)");
  EXPECT_THROW(eval(h, e), host_error);
  EXPECT_TRUE(h.errors.empty()) << "the language does not report the host's own error";
  EXPECT_EQ(expr_header_of(e)->trap_depth, 0) << "the trap was taken down on the way out";
  free_expr_unlink(e);

  // Thrown during an assignment: the assignment flag does not stay set.
  struct thrower {
    static double sym(void *cbarg, int32_t, int32_t) {
      // Bit 1 of the flags marks an assignment in progress. The cast is valid because the
      // evaluation below passes 1 for the handle option.
      if (parseval_flags(static_cast<exprp>(cbarg)) & 1) throw host_error("cannot assign");
      return 1;
    }
  };
  e = parse("A := 2");
  EXPECT_THROW(eval_expr_full(nullptr, e, thrower::sym, nullptr, 1, nullptr, nullptr, 0),
               host_error);
  EXPECT_EQ(parseval_flags(e), 0);
  double v = 1;
  // Outside an assignment the call returns 0 and clears the value; v starts at 1 so that the
  // clearing can be seen.
  EXPECT_EQ(parseval_assign_val(e, &v, nullptr), 0);
  EXPECT_EQ(v, 0);
  free_expr_unlink(e);

  // Thrown by the host's error callback itself, the way a deal's error routine leaves.
  e = parse("SQRT(-1)");
  EXPECT_THROW(eval_expr_full(
                   nullptr, e, nullptr, nullptr, 1,
                   [](void *, const char *m) { throw host_error(m); }, nullptr, 0),
               host_error);
  EXPECT_EQ(expr_header_of(e)->trap_depth, 0);
  free_expr_unlink(e);
}

TEST(Interface, ANestedOperationReportsToItsOwnCaller) {
  // The table is full, so the host's S callback fails to enter its string; that nested call
  // reports and returns 0.0, and the outer evaluation goes on.
  host h;
  exprp e = parse("STRLEN(\"abc\") + A + S");
  parseval_set_sysp(e, &h, nullptr);
  // Mode 2 entries survive the start of an evaluation, so the table is still full when the S
  // callback runs. The numbered texts are all different, so each takes an entry of its own.
  for (int32_t i = parseval_get_n_qwords(e); i < 9999; ++i)
    parseval_qword2num(e, ("k" + std::to_string(i)).c_str(), 2);
  char msg[EXPR_MSG_MAX + 1] = "";
  // STRLEN gives 3, A gives 1 and the failed S gives 0.0, which makes 4.
  EXPECT_EQ(eval(h, e, msg), 4);
  EXPECT_STREQ(msg, "");
  EXPECT_EQ(h.errors, std::vector<std::string>{"Limit on # of strings exceeded - 9999"});
  free_expr_unlink(e);
}

TEST(Interface, StringResultsLastUntilTheNextEvaluation) {
  host h;
  exprp e = parse("IF X > 5 THEN \"AB\" + \"CD\" ELSE 1");
  const double v = eval(h, e);
  ASSERT_STREQ(parseval_num2qword(e, v), "ABCD");
  // The ELSE branch joins no strings, so no new entry can take the place of the old one and make v
  // readable again.
  h.values[2] = 0;
  EXPECT_EQ(eval(h, e), 1);
  EXPECT_EQ(parseval_num2qword(e, v), nullptr) << "the joined string was dropped";
  EXPECT_STREQ(parseval_num2qword(e, qword_of_index(0)), "AB") << "literals persist";
  free_expr_unlink(e);
}

TEST(Interface, StringTableCountsAndModes) {
  exprp e = expr_dummy_parser("kept text");
  EXPECT_STREQ(e, "kept text");
  EXPECT_TRUE(expr_is_constant(e));
  const int32_t before = parseval_get_n_qwords(e);
  parseval_qword2num(e, "temporary", 1);
  parseval_qword2num(e, "kept", 2);
  EXPECT_EQ(parseval_get_n_qwords(e), before + 2);
  // Cutting the count back removes both strings, whatever their mode.
  parseval_set_n_qwords(e, before);
  EXPECT_EQ(parseval_get_n_qwords(e), before);
  EXPECT_EQ(parseval_qword2int_extended(e, "kept", 0, 0), -1);
  EXPECT_EQ(eval_expr_full(nullptr, e, nullptr, nullptr, 0, nullptr, nullptr, 0), 1);
  EXPECT_EQ(parseval_get_n_qwords(e), before) << "removed strings do not come back";

  const double kept = parseval_qword2num(e, "kept", 2);
  parseval_qword2num(e, "temporary", 1);
  eval_expr_full(nullptr, e, nullptr, nullptr, 0, nullptr, nullptr, 0);
  EXPECT_STREQ(parseval_num2qword(e, kept), "kept") << "mode 2 survives evaluations";
  EXPECT_EQ(parseval_qword2int_extended(e, "temporary", 0, 0), -1) << "mode 1 does not";
  free_expr_unlink(e);
}

TEST(Interface, SettingsAndQuestions) {
  host h;
  exprp e = parse("1 + 1e-13 > 1");
  expr_set_info(e, 0, nullptr, nullptr);
  // The sum exceeds 1 by about 1e-13, which counts as greater when the tolerance is 0.
  EXPECT_EQ(eval(h, e), 1) << "no tolerance";
  // A tolerance of -1 selects the default of 1e-12. The difference of 1e-13 lies within it, so the
  // two sides compare as equal and the result is 0.
  expr_set_info(e, -1, nullptr, nullptr);
  EXPECT_EQ(expr_header_of(e)->tol, 1e-12);
  EXPECT_EQ(eval(h, e), 0);
  int other = 0;
  parseval_set_sysp(e, &other, nullptr);
  EXPECT_EQ(parseval_ufcn_sysp(e), &other);
  void *sysp = nullptr;
  double v = 5;
  EXPECT_EQ(parseval_assign_val(e, &v, &sysp), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(sysp, &other);
  EXPECT_FALSE(expr_is_constant(e));
  EXPECT_FALSE(expr_is_fcn(e));
  free_expr_unlink(e);
}

TEST(Interface, WithoutThePassHandleOptionCallbacksGetTheHostContext) {
  struct plain {
    static double sym(void *cbarg, int32_t symno, int32_t) {
      // This cast holds only while the option is 0; with 1 the argument would be the expression
      // handle, as in the thrower above.
      return static_cast<host *>(cbarg)->values[symno];
    }
  };
  host h;
  exprp e = parse("X * Y");
  EXPECT_EQ(eval_expr_full(&h, e, plain::sym, nullptr, 0, nullptr, nullptr, 0), 200);
  free_expr_unlink(e);
}

TEST(Interface, SharedStringTables) {
  exprp source = expr_dummy_parser("");
  for (const char *s : {"alpha", "beta", "gamma"}) parseval_qword2num(source, s, 2);
  exprp target = expr_dummy_parser("");
  expr_set_qword_options(target, 1);

  parseval_copy_qwords(target, source);
  ASSERT_EQ(parseval_get_n_qwords(target), 3);
  // The pointers are compared, not the texts: the entries are shared, so the source must outlive
  // the target's use of them.
  EXPECT_EQ(parseval_num2qword(target, qword_of_index(1)),
            parseval_num2qword(source, qword_of_index(1)))
      << "the target holds the source's own entries";
  EXPECT_EQ(parseval_qword2int_extended(target, "gamma", 0, 0), 2) << "entered in its hash table";
  eval_expr_full(nullptr, target, nullptr, nullptr, 0, nullptr, nullptr, 0);
  EXPECT_EQ(parseval_get_n_qwords(target), 3) << "an evaluation keeps the shared entries";
  // This temporary entry takes index 3 and brings the target's count to 4.
  const double own = parseval_qword2num(target, "target's own", 1);
  EXPECT_STREQ(parseval_num2qword(target, own), "target's own");
  EXPECT_STREQ(parseval_num2qword(source, qword_of_index(2)), "gamma") << "the source is untouched";

  parseval_qword2num(source, "delta", 2);
  // Copying acts only when the source holds more entries than the target. Both hold 4 here, so
  // "delta" is not taken over yet.
  parseval_copy_qwords(target, source);
  EXPECT_EQ(parseval_get_n_qwords(target), 4) << "4 > 4 is false: nothing to do";
  // The evaluation drops the target's temporary string and leaves 3 entries, so the next copy sees
  // 4 > 3 and brings "delta" in at index 3.
  eval_expr_full(nullptr, target, nullptr, nullptr, 0, nullptr, nullptr, 0);
  parseval_copy_qwords(target, source);
  EXPECT_STREQ(parseval_num2qword(target, qword_of_index(3)), "delta");

  parseval_copy_qwords(target, nullptr); // detach before freeing
  EXPECT_EQ(parseval_get_n_qwords(target), 0);
  EXPECT_EQ(parseval_qword2int_extended(target, "alpha", 0, 0), -1);
  free_expr_unlink(target);
  // Releasing the target must leave the entries it had shared intact in the source.
  EXPECT_STREQ(parseval_num2qword(source, qword_of_index(0)), "alpha");
  free_expr_unlink(source);
}

} // namespace
