// Tests of the list tools: membership positions, the fixed-capacity sets (presence before
// fullness, order kept on removal), the reordering of a list by a reference list with its key
// array on the stack or from the context, and the word split with its release.
#include "util/lists.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/tracking_hook.h"

namespace {

// Positions count from 1, which leaves 0 free to mean not found, so the result can be used
// directly as a condition. To index the array, subtract 1.
TEST(Lists, MembershipPositions) {
  const int32_t five_five[] = {5, 5};
  const int32_t ints[] = {4, -1, 9, 9};
  struct Case {
    int32_t value, count;
    const int32_t *array;
    int32_t expected;
    const char *reason;
  };
  const Case cases[] = {
      {5, 2, five_five, 1, "the first of two equal elements"},
      {9, 4, ints, 3, "1-based position"},
      {4, 4, ints, 1, "first element"},
      {7, 4, ints, 0, "not present"},
      {9, 2, ints, 0, "only the first count elements are searched"},
      {4, 0, ints, 0, "count 0 holds nothing"},
      {4, -3, ints, 0, "negative count holds nothing"},
      {5, 2, nullptr, 0, "absent array"},
  };
  for (const Case &c : cases) {
    // Both functions take the same int32_t array and must agree on each row, so a change to one
    // has to be made in the other too.
    EXPECT_EQ(int_in_list(c.value, c.count, c.array), c.expected) << c.reason;
    EXPECT_EQ(long_in_list(c.value, c.count, c.array), c.expected) << c.reason;
  }
  const int16_t shorts[] = {3, -7, 3};
  EXPECT_EQ(short_in_list(-7, 3, shorts), 2);
  EXPECT_EQ(short_in_list(8, 3, shorts), 0);
  EXPECT_EQ(short_in_list(3, 3, nullptr), 0);
}

TEST(Lists, DoubleAndPointerMembershipAreExact) {
  // The subtraction gives about 0.09999999999999998, which prints as 0.1 at low precision but is a
  // different double.
  const double computed = 0.3 - 0.2; // not the double nearest 0.1
  const double values[] = {1.5, computed, 0.0};
  EXPECT_EQ(double_in_list(0.1, 3, values), 0) << "no tolerance";
  EXPECT_EQ(double_in_list(computed, 3, values), 2);
  EXPECT_EQ(double_in_list(-0.0, 3, values), 3) << "-0.0 equals 0.0";
  EXPECT_EQ(double_in_list(std::nan(""), 3, values), 0) << "NaN equals nothing";

  // The three variables hold equal values on purpose: a search that looked through the pointers
  // would find c, while one that compares addresses doesn't.
  int a = 1, b = 1, c = 1;
  void *ptrs[] = {&a, &b, &a};
  EXPECT_EQ(ptr_in_list(&b, 3, ptrs), 2);
  EXPECT_EQ(ptr_in_list(&a, 3, ptrs), 1);
  EXPECT_EQ(ptr_in_list(&c, 3, ptrs), 0) << "same value, other address";
  EXPECT_EQ(ptr_in_list(&a, 3, nullptr), 0);
}

// One step on an integer set: the operation, its argument, the result and the set afterwards.
struct SetStep {
  char op; // 'a' add, 'n' add_to_int_vect_if_new, 'r' remove
  int32_t value;
  // An add gives 1 when the value went in, 0 when it was there already and -1 when there was no
  // room. A removal gives 1 or 0.
  int32_t result;
  std::vector<int32_t> after; // the whole array, freed slots included
  const char *reason;
};

// The steps of a script share one array and one count, so each starts from the after state of the
// step before it. A step inserted or moved changes what the later rows must expect.
TEST(Lists, IntegerSets) {
  struct Script {
    int32_t capacity;
    std::vector<SetStep> steps;
  };
  const Script scripts[] = {
      {1,
       {{'a', 7, 1, {7}, "added"},
        {'a', 7, 0, {7}, "present, and the full set is not reported"},
        {'a', 8, -1, {7}, "full: nothing changes"},
        {'n', 8, -1, {7}, "the same for add_to_int_vect_if_new"},
        {'r', 7, 1, {0}, "removed: count 0, freed slot 0"},
        {'r', 7, 0, {0}, "not present"}}},
      {4,
       {{'a', 1, 1, {1, 0, 0, 0}, "added"},
        {'n', 2, 1, {1, 2, 0, 0}, "added"},
        {'a', 3, 1, {1, 2, 3, 0}, "added"},
        {'n', 2, 0, {1, 2, 3, 0}, "present"},
        {'r', 1, 1, {2, 3, 0, 0}, "later elements move down, order kept"},
        {'a', 4, 1, {2, 3, 4, 0}, "appended at the end"},
        {'r', 3, 1, {2, 4, 0, 0}, "removed from the middle"}}},
  };
  for (const Script &s : scripts) {
    // The array starts with zeros because the after rows compare the whole capacity, unused slots
    // included.
    std::vector<int32_t> set(s.capacity, 0);
    int32_t count = 0;
    for (const SetStep &st : s.steps) {
      int32_t r = 0;
      // The adds update count through its address and need the capacity to detect a full set. The
      // removal below needs just the count, as it can't grow the set.
      if (st.op == 'a') r = orvexsys_add_int_to_vector(set.data(), &count, s.capacity, st.value);
      if (st.op == 'n') r = add_to_int_vect_if_new(set.data(), &count, s.capacity, st.value);
      if (st.op == 'r') r = orvexsys_remove_int_from_vector(set.data(), &count, st.value);
      EXPECT_EQ(r, st.result) << st.op << st.value << ": " << st.reason;
      EXPECT_EQ(set, st.after) << st.op << st.value << ": " << st.reason;
      // The count is worked out from the after row by counting nonzero slots, so {2, 4, 0, 0}
      // gives 2. This holds as long as no script stores the value 0.
      int32_t expected_count = 0;
      for (int32_t v : st.after) expected_count += v != 0;
      EXPECT_EQ(count, expected_count) << st.op << st.value << ": " << st.reason;
    }
  }
}

TEST(Lists, PointerSets) {
  int x = 0, y = 0, z = 0;
  void *set[2] = {nullptr, nullptr};
  int32_t count = 0;
  EXPECT_EQ(orvexsys_add_pointer_to_vector(set, &count, 2, &x), 1);
  EXPECT_EQ(orvexsys_add_pointer_to_vector(set, &count, 2, &y), 1);
  // The set is full at this point, so a fullness test made before the search would give -1 instead
  // of 0.
  EXPECT_EQ(orvexsys_add_pointer_to_vector(set, &count, 2, &x), 0) << "present in a full set";
  EXPECT_EQ(orvexsys_add_pointer_to_vector(set, &count, 2, &z), -1) << "full";
  EXPECT_EQ(orvexsys_remove_pointer_from_vector(set, &count, &z), 0);
  // Removing x from slot 0 moves y down into it, so a caller must not hold on to slot numbers
  // across a removal.
  EXPECT_EQ(orvexsys_remove_pointer_from_vector(set, &count, &x), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(set[0], &y);
  EXPECT_EQ(set[1], nullptr) << "freed slot cleared";
}


// Elements are ordered by their place in the reference, not by value, and those it lacks go to the
// front. With the reference {10, 20}, the list {20, 98, 10, 20, 97} yields 98 and 97 first, then
// 10, then both 20s.
TEST(Lists, SortListByReferenceList) {
  struct Case {
    std::vector<int32_t> list, ref, expected;
    const char *reason;
  };
  // 21 elements 20..0 by the reference 5..20: 4..0 are absent and come first in their order.
  std::vector<int32_t> long_list, long_ref, long_expected = {4, 3, 2, 1, 0};
  for (int32_t i = 20; i >= 0; --i) long_list.push_back(i);
  for (int32_t i = 5; i <= 20; ++i) {
    long_ref.push_back(i);
    long_expected.push_back(i);
  }
  const Case cases[] = {
      {{30, 99, 10, 20}, {10, 20, 30}, {99, 10, 20, 30}, "absent element first"},
      {{20, 98, 10, 20, 97},
       {10, 20},
       {98, 97, 10, 20, 20},
       "absent ones and equal ones keep order"},
      {{3, 2, 1}, {}, {3, 2, 1}, "empty reference: every element absent, order kept"},
      {{5}, {9, 5}, {5}, "one element is left alone"},
      {long_list, long_ref, long_expected, "21 elements: keys from the context"},
  };
  for (const Case &c : cases) {
    // A new hook for each case starts the counts at zero, so the allocation check below concerns
    // one call.
    TrackingHook hook;
    orvexsys_hooks hooks{TrackingHook::fcn, &hook};
    orvexsys ctx{nullptr, nullptr, &hooks};
    // The call reorders the array in place, so it works on a copy and leaves the case's input as
    // it was.
    std::vector<int32_t> list = c.list;
    // For the empty reference, data() may be a null pointer; it is passed with count 0.
    orvexsys_sort_list1_by_list2(static_cast<int32_t>(list.size()), list.data(),
                                 static_cast<int32_t>(c.ref.size()), c.ref.data(), &ctx);
    EXPECT_EQ(list, c.expected) << c.reason;
    // Lists of up to 20 elements are expected to make no request to the context. The 21-element
    // case is the shortest length that does, with one block that is given back before the return.
    EXPECT_EQ(hook.allocations, list.size() > 20 ? 1 : 0) << c.reason;
    EXPECT_EQ(hook.releases, hook.allocations) << c.reason;
  }
}

// Copies the words so that they can be compared as a vector. Entries below count must not be null,
// since a std::string can't be built from a null pointer.
std::vector<std::string> words_of(char **vector, int32_t count) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < count; ++i) out.emplace_back(vector[i]);
  return out;
}

// Two kinds of separation meet here: delimiters end words, and blanks at a word's ends are
// trimmed. With a comma as the sole delimiter, " a b " becomes "a b" with its inner space kept,
// and the control character after c is trimmed like a blank.
TEST(Lists, SplitIntoWords) {
  struct Case {
    const char *delimiters, *text;
    int32_t max;
    std::vector<std::string> expected;
    const char *reason;
  };
  const Case cases[] = {
      {" ,", "A, B,,C", 10, {"A", "B", "C"}, "runs of delimiters give no empty word"},
      {" ,", "A, B,,C", 2, {"A", "B"}, "reading stops after max words"},
      {",", " a b ,\tc\x01,", 10, {"a b", "c"}, "leading white space and trailing blanks go"},
      {",", "a,   ,b", 10, {"a", "", "b"}, "a word of blanks that are not delimiters is empty"},
      {" ,", " ,, ", 10, {}, "delimiters only"},
      {" ,", "", 10, {}, "empty text"},
      {" ,", "A B", 0, {}, "max 0: no word"},
      {" ,", "A B", -4, {}, "a negative max counts as 0"},
  };
  for (const Case &c : cases) {
    TrackingHook hook;
    orvexsys_hooks hooks{TrackingHook::fcn, &hook};
    orvexsys ctx{nullptr, nullptr, &hooks};
    // The start value -1 is no valid count, so the cases without words pass only if the call
    // itself writes 0.
    int32_t count = -1;
    char **vector = orvexsys_split_string2(c.delimiters, c.text, c.max, &count, &ctx);
    // A split without words still returns a vector, holding just the closing null entry, and it
    // must be released like the others.
    ASSERT_NE(vector, nullptr) << c.reason;
    EXPECT_EQ(words_of(vector, count), c.expected) << c.reason;
    EXPECT_EQ(vector[count], nullptr) << c.reason << ": entry after the last word";
    Orvexsys_free_vector_of_strings(&vector, count, &ctx);
    EXPECT_EQ(vector, nullptr) << c.reason;
    // The totals cover the vector and its words together, so a word left behind by the release
    // would make them differ.
    EXPECT_EQ(hook.releases, hook.allocations) << c.reason;
  }
}

// Absent text gives no vector at all, unlike empty text, and the old count of 5 is replaced by 0
// so that a loop over the result does nothing.
TEST(Lists, SplitOfAbsentTextAndReleaseOfNothing) {
  int32_t count = 5;
  EXPECT_EQ(orvexsys_split_string2(" ", nullptr, 3, &count, nullptr), nullptr);
  EXPECT_EQ(count, 0);
  char **none = nullptr;
  // The count of 3 must not be acted on here, as there is no vector to read entries from.
  Orvexsys_free_vector_of_strings(&none, 3, nullptr);
  Orvexsys_free_vector_of_strings(nullptr, 3, nullptr);
  EXPECT_EQ(none, nullptr);
}

// A max whose vector the 32-bit allocation cannot hold is refused through the context; when the
// context's error function returns, nothing is left allocated.
TEST(Lists, SplitRefusesAVectorTooLargeAndLeavesNothing) {
  TrackingHook hook;
  orvexsys_hooks hooks{TrackingHook::fcn, &hook};
  std::vector<std::string> messages;
  // The lambda captures nothing, so it converts to a plain function pointer; the list it fills
  // reaches it through arg, which is the second member of ctx.
  auto collect = [](void *arg, const char *msg) {
    static_cast<std::vector<std::string> *>(arg)->emplace_back(msg);
  };
  orvexsys ctx{collect, &messages, &hooks};
  int32_t count = -1;
  // With 8-byte pointers, INT32_MAX entries and a closing one need 2^31 * 8 = 2^34 bytes, far
  // beyond a 32-bit size, although the text has just two words.
  EXPECT_EQ(orvexsys_split_string2(" ", "A B", INT32_MAX, &count, &ctx), nullptr);
  EXPECT_EQ(count, 0);
  // This stops the test when there is no message, since messages[0] would then read past the end.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], ORVEX_OUT_OF_MEMORY_MSG);
  EXPECT_TRUE(hook.live.empty());
}

TEST(Lists, ReleaseFreesOnlyTheCountedWordsAndClearsThem) {
  int32_t count = 0;
  char **vector = orvexsys_split_string2(" ", "x y z", 5, &count, nullptr);
  ASSERT_EQ(count, 3);
  // A caller may take a word over: it clears the entry and the release passes it by.
  char *taken = vector[1];
  vector[1] = nullptr;
  // The count stays 3 although one word was taken: it is the range of entries to visit, and with 2
  // the word z in the last entry would be missed.
  Orvexsys_free_vector_of_strings(&vector, count, nullptr);
  EXPECT_EQ(vector, nullptr);
  EXPECT_STREQ(taken, "y");
  // The split ran without a context, and the word taken from it is given back with std::free by
  // its new owner, after the vector itself is gone.
  std::free(taken);
}

} // namespace
