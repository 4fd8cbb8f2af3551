// Tests of the allocation context: the hook protocol, the capacity rule of vector extension,
// the copy functions and their size errors, and the out-of-memory message.
#include "util/alloc.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/error_sink.h"

namespace {

// A hook that records every call and serves nothing unless told to.
struct HookCall {
  // Kept only to compare addresses: in the release test the block is already freed when this is
  // checked.
  void *old_block;
  int32_t old_size, new_size;
  int zero_fill;
};

struct RecordingHook {
  std::vector<HookCall> calls;
  bool serve = false;
  // Static, so that it fits the plain function pointer in orvexsys_hooks; the object comes back
  // through arg, the second member of that struct.
  static void *fcn(void *arg, void *old_block, int32_t old_size, int32_t new_size, int zero_fill,
                   int) {
    auto *self = static_cast<RecordingHook *>(arg);
    self->calls.push_back({old_block, old_size, new_size, zero_fill});
    // A new size of 0 is a release request, and it is honoured even when the hook declines
    // allocations: with a hook present the library does not free the block itself, so ignoring the
    // call would leak it.
    if (new_size == 0) {
      std::free(old_block);
      return nullptr;
    }
    // Declining returns NULL and leaves old_block untouched, so the library can still hand that
    // same block to the C heap. The call has been recorded by then, which lets a test see the
    // sizes asked for while the heap does the work.
    if (!self->serve) return nullptr;
    void *block = std::realloc(old_block, static_cast<size_t>(new_size));
    if (zero_fill && new_size > old_size)
      std::memset(static_cast<char *>(block) + old_size, 0, new_size - old_size);
    return block;
  }
};

// The capacity is not stored anywhere but derived from a count: the start size is doubled until
// the count fits. With start size 4, 3 elements give 4, 5 give 8 and 9 give 16; times 4 bytes
// these are the 16, 32 and 64 of the table.
TEST(Alloc, ExtendVectFollowsTheCapacityRule) {
  RecordingHook hook;
  orvexsys_hooks hooks{RecordingHook::fcn, &hook};
  orvexsys ctx{nullptr, nullptr, &hooks};
  struct Step {
    int32_t old_count, new_count;
    int32_t old_bytes, new_bytes; // what the hook is asked for (4-byte elements, start size 4)
  };
  const Step steps[] = {
      {0, 1, 0, 16},   // NULL vector: zero-filled allocation of 4 elements
      {4, 5, 16, 32},  // 4 -> 8 elements
      {5, 6, 32, 32},  // same capacity: the resize is still requested
      {9, 3, 64, 16},  // shrinks 16 -> 4 elements
  };
  void *vect = nullptr;
  // The vector is carried from step to step, but the old size reported follows from the old count
  // passed in. The last step claims 9 elements, hence 64 bytes, although the step before asked for
  // only 32; this does no harm because the step shrinks to 16.
  for (const Step &s : steps) {
    hook.calls.clear();
    vect = orvexsys_extend_vect(vect, s.old_count, s.new_count, 4, 4, &ctx, nullptr);
    ASSERT_NE(vect, nullptr);
    ASSERT_EQ(hook.calls.size(), 1u);
    EXPECT_EQ(hook.calls[0].old_size, s.old_bytes) << s.old_count << "->" << s.new_count;
    EXPECT_EQ(hook.calls[0].new_size, s.new_bytes);
    EXPECT_EQ(hook.calls[0].zero_fill, 1);
  }
  // A new count of -1 releases the vector: the hook gets new size 0, and old size 16 because 3
  // elements have a capacity of 4. The result is NULL, so the pointer can be overwritten with it.
  hook.calls.clear();
  EXPECT_EQ(orvexsys_extend_vect(vect, 3, -1, 4, 4, &ctx, nullptr), nullptr);
  ASSERT_EQ(hook.calls.size(), 1u);
  EXPECT_EQ(hook.calls[0].new_size, 0);
  EXPECT_EQ(hook.calls[0].old_size, 16);
}

// Start size 2 gives a capacity of 2 for two elements and of 4 for three. Both new slots must read
// 0, including v[3], which lies inside the capacity but beyond the count of 3; v[0] shows that the
// old contents survive the move.
TEST(Alloc, ExtendVectGrowthIsZeroFilledOnTheHeap) {
  auto *v = static_cast<int32_t *>(orvexsys_extend_vect(nullptr, 0, 2, 4, 2, nullptr, nullptr));
  v[0] = v[1] = 7;
  v = static_cast<int32_t *>(orvexsys_extend_vect(v, 2, 3, 4, 2, nullptr, nullptr));
  EXPECT_EQ(v[0], 7);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[3], 0);
  EXPECT_EQ(orvexsys_extend_vect(v, 3, -1, 4, 2, nullptr, nullptr), nullptr);
}

// Doubling a start size of 0 would never reach the wanted count, so it is refused with NULL. The
// same text must arrive by both routes, the error function of the context and the one passed as
// the last argument.
TEST(Alloc, ExtendVectRefusesStartSizeBelowOne) {
  ErrorSink sink;
  orvexsys ctx{ErrorSink::fcn, &sink, nullptr};
  // This list lives outside the test, so messages left by an earlier test would spoil the count
  // below.
  plain_messages.clear();
  EXPECT_EQ(orvexsys_extend_vect(nullptr, 0, 1, 4, 0, &ctx, plain), nullptr);
  const std::string want = "\n\norvexsys_extend_vect:  start_size must be greater than 0\n\n";
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], want);
  ASSERT_EQ(plain_messages.size(), 1u);
  EXPECT_EQ(plain_messages[0], want);
}

// The hook declines all three allocations, so the blocks come from the C heap, yet their release
// still goes through the hook. That works here only because RecordingHook frees with std::free.
TEST(Alloc, HookIsAskedFirstAndReleaseBelongsToIt) {
  RecordingHook hook;
  orvexsys_hooks hooks{RecordingHook::fcn, &hook};
  orvexsys ctx{nullptr, nullptr, &hooks};

  void *raw = orvexsys_sizemalloc_raw(10, &ctx, nullptr); // hook declines: C heap
  ASSERT_NE(raw, nullptr);
  void *zeroed = orvexsys_sizemalloc_exact(10, &ctx, nullptr);
  void *grown = orvexsys_realloc(nullptr, 99, 8, &ctx, nullptr); // NULL block: old size 0
  ASSERT_EQ(hook.calls.size(), 3u);
  EXPECT_EQ(hook.calls[0].zero_fill, 0);
  EXPECT_EQ(hook.calls[1].zero_fill, 1);
  EXPECT_EQ(hook.calls[2].old_size, 0);
  EXPECT_EQ(hook.calls[2].zero_fill, 1);

  // To a hook, new size 0 means release, so a resize to 0 must not be passed on as one. Whatever
  // comes back, NULL or a block, may be given to std::free.
  hook.calls.clear();
  void *shrunk = orvexsys_realloc(grown, 8, 0, &ctx, nullptr); // new size 0: hook not asked
  EXPECT_TRUE(hook.calls.empty());
  std::free(shrunk);

  // With a hook present the C heap never frees: the (recording) hook does.
  orvexsys_free(raw, 10, &ctx);
  // The size passed along does not decide whether the hook is called: 0 is given here for a block
  // of 10 bytes, and the release is still recorded as the second call.
  orvexsys_free(zeroed, 0, &ctx);
  ASSERT_EQ(hook.calls.size(), 2u);
  EXPECT_EQ(hook.calls[0].old_block, raw);
  EXPECT_EQ(hook.calls[0].new_size, 0);
}

// A negative size gives NULL. For size 0 the result is not compared, since NULL and a real block
// are both acceptable to std::free; the test only requires that the request and its release work
// without a context.
TEST(Alloc, SizeEdgeCases) {
  EXPECT_EQ(orvexsys_sizemalloc_raw(-1, nullptr, nullptr), nullptr);
  std::free(orvexsys_sizemalloc_raw(0, nullptr, nullptr));
}

// Runs `request` in a child process whose address space is capped just above its current size,
// so that the C heap refuses a request of about a megabyte; returns the message reported.
std::string out_of_memory_message(void *(*request)(int32_t size, orvexsysp ctx), int32_t size) {
  // The pipe carries the message out of the child, whose memory the parent cannot see. The fork
  // also keeps the address-space limit away from the other tests in this process.
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The first number in statm is the total size of the address space in pages, the same quantity
    // RLIMIT_AS limits.
    long pages = 0, page = sysconf(_SC_PAGESIZE);
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%ld", &pages) != 1) _exit(2);
    std::fclose(statm);
    // The 256 KB of slack leave room for small allocations, while a request of about 1 MB no
    // longer fits.
    const rlim_t cap = static_cast<rlim_t>(pages * page + 256 * 1024);
    rlimit limit{cap, cap};
    setrlimit(RLIMIT_AS, &limit);
    struct Sink {
      static void fcn(void *arg, const char *msg) {
        const int fd = *static_cast<int *>(arg);
        if (write(fd, msg, std::strlen(msg)) < 0) _exit(3);
      }
    };
    // The sink gets the address of the write end as its argument and writes straight to it, with
    // no buffer that would need memory or flushing.
    orvexsys ctx{Sink::fcn, &fds[1], nullptr};
    request(size, &ctx);
    // _exit skips the exit handlers and the stdio buffers copied from the parent, so test output
    // waiting there is not printed twice.
    _exit(0);
  }
  // The parent must close its own write end, or the read loop would never see the end of the pipe
  // and would hang.
  close(fds[1]);
  std::string msg;
  char buf[256];
  // Reading until the end comes before waitpid, so a child blocked on a full pipe could not
  // deadlock with its parent.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) msg.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // The status is collected only to reap the child. A child that stopped before reporting leaves
  // an empty message, which fails the comparison in the caller.
  waitpid(pid, &status, 0);
  return msg;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapCanBeCapped = false; // the sanitizer's allocator ignores the address limit
#else
constexpr bool kHeapCanBeCapped = true;
#endif

// The two sizes lie on either side of a half: 1048000 / 1024 = 1023.44 is reported as 1023, and
// 1048064 / 1024 = 1023.5 as 1024. One goes through plain allocation and the other through
// reallocation, so both paths must use the same text.
TEST(Alloc, OutOfMemoryReportsTheRequestRoundedToKbytes) {
  if (!kHeapCanBeCapped) GTEST_SKIP() << "the address-space cap does not reach this allocator";
  auto raw = [](int32_t size, orvexsysp ctx) { return orvexsys_sizemalloc_raw(size, ctx, nullptr); };
  auto grow = [](int32_t size, orvexsysp ctx) { return orvexsys_realloc(nullptr, 0, size, ctx, nullptr); };
  EXPECT_EQ(out_of_memory_message(raw, 1048000),
            "ERROR: Not enough memory to run.  Request = 1023 Kbytes");
  EXPECT_EQ(out_of_memory_message(grow, 1048064),
            "ERROR: Not enough memory to run.  Request = 1024 Kbytes");
}

// The length grows by what is missing plus 10: from 0, "abc" gives 3 - 0 + 10 = 13, which also
// covers the terminator. A NULL source empties the string but keeps the buffer, so the caller
// still has one block to free.
TEST(Alloc, CpyReallocGrowsByRemainderPlusTen) {
  int32_t len = 0;
  char *buf = orvexsys_cpy_realloc(nullptr, "abc", &len, nullptr, nullptr);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(len, 13);
  buf = orvexsys_cpy_realloc(buf, "short", &len, nullptr, nullptr); // fits: size unchanged
  EXPECT_STREQ(buf, "short");
  EXPECT_EQ(len, 13);
  buf = orvexsys_cpy_realloc(buf, nullptr, &len, nullptr, nullptr);
  EXPECT_STREQ(buf, "");
  std::free(buf);
}

// A NULL buffer with a length of 5 contradicts itself and is refused. The source has 21
// characters, one more than the message quotes, so the final "u" must be missing before the dots.
TEST(Alloc, CpyReallocRefusesNullBufferWithLength) {
  ErrorSink sink;
  orvexsys ctx{ErrorSink::fcn, &sink, nullptr};
  int32_t len = 5;
  EXPECT_EQ(orvexsys_cpy_realloc(nullptr, "abcdefghijklmnopqrstu", &len, &ctx, nullptr), nullptr);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0],
            "\n\nERROR:  Illegal buffer length (5) while copying string abcdefghijklmnopqrst....\n\n");
}

// The capacity counts elements, not bytes. Unlike the string copy, growth adds no spare room: two
// doubles into an empty buffer give a capacity of exactly 2.
TEST(Alloc, ArrayCopyFamily) {
  ErrorSink sink;
  orvexsys ctx{ErrorSink::fcn, &sink, nullptr};
  const int32_t src[] = {1, 2, 3, 4};
  int32_t cap = 10;
  int32_t *buf = static_cast<int32_t *>(std::calloc(10, sizeof(int32_t)));
  int32_t *same = orvexsys_int_array_cpy_realloc(buf, src, 4, &cap, &ctx, nullptr);
  EXPECT_EQ(same, buf);
  EXPECT_EQ(cap, 10);
  EXPECT_EQ(same[3], 4);
  std::free(same);

  cap = 0;
  double dsrc[] = {1.5, 2.5};
  double *d = orvexsys_double_array_cpy_realloc(nullptr, dsrc, 2, &cap, &ctx, nullptr);
  EXPECT_EQ(cap, 2);
  EXPECT_EQ(d[1], 2.5);
  std::free(d);

  // The capacity is still 2 from the copy of doubles while the buffer is NULL, a pair that is an
  // error when there is something to copy. With a count of 0 it passes silently.
  EXPECT_EQ(orvexsys_int_array_cpy_realloc(nullptr, nullptr, 0, &cap, &ctx, nullptr), nullptr);
  EXPECT_TRUE(sink.messages.empty());
  // The first message names the count of the missing source, 3; the second names the capacity
  // claimed for the NULL buffer, 4, and not the count of 3 being copied.
  orvexsys_int_array_cpy_realloc(nullptr, nullptr, 3, &cap, &ctx, nullptr);
  cap = 4;
  orvexsys_int_array_cpy_realloc(nullptr, src, 3, &cap, &ctx, nullptr);
  ASSERT_EQ(sink.messages.size(), 2u);
  EXPECT_EQ(sink.messages[0], "\n\nERROR:  Illegal source buffer length (3) while copying.\n\n");
  EXPECT_EQ(sink.messages[1], "\n\nERROR:  Illegal buffer length (4) while copying.\n\n");
}

// The character vector holds 2 * 3 = 6 bytes and is compared with memcmp, so no terminator is
// relied on. A NULL source or a zero dimension gives NULL, not an empty block.
TEST(Alloc, VectorCopies) {
  const int32_t ints[] = {5, 6};
  int32_t *iv = orvexsys_cpymalloc_intvect(2, ints, nullptr);
  EXPECT_EQ(iv[1], 6);
  std::free(iv);
  EXPECT_EQ(orvexsys_cpymalloc_dblvect(0, nullptr, nullptr), nullptr);
  char *cv = orvexsys_cpymalloc_charvect(2, 3, "abcdef", nullptr);
  EXPECT_EQ(std::memcmp(cv, "abcdef", 6), 0);
  std::free(cv);
  EXPECT_EQ(orvexsys_cpymalloc_charvect(2, 0, "ab", nullptr), nullptr);
  EXPECT_EQ(orvexsys_cpymalloc(nullptr, nullptr), nullptr);
}

// The helpers take the address of the pointer so that they can clear it after the release, which
// leaves the caller no dangling pointer. nonnull_free returns the address it was given and accepts
// NULL.
TEST(Alloc, ReleaseHelpers) {
  void *block = std::malloc(4);
  void **slot = &block;
  EXPECT_EQ(nonnull_free(slot), slot);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(nonnull_free(nullptr), nullptr);

  // The out-of-memory text is a constant that cannot be given to free, so orvexsys_errmsg_free has
  // to tell it from a message copied to the heap, as the second half of the test uses.
  char *shared = const_cast<char *>(ORVEX_OUT_OF_MEMORY_MSG);
  orvexsys_errmsg_free(&shared, nullptr); // never freed, only cleared
  EXPECT_EQ(shared, nullptr);
  char *owned = orvexsys_cpymalloc("x", nullptr);
  orvexsys_errmsg_free(&owned, nullptr);
  EXPECT_EQ(owned, nullptr);
}

// A failed open returns NULL and reports once. The purpose is free text used for the message,
// separate from the mode "r". Closing a NULL file must be harmless, so callers can close without
// checking.
TEST(Alloc, ChkfopenReportsFileAndPurpose) {
  ErrorSink sink;
  orvexsys ctx{ErrorSink::fcn, &sink, nullptr};
  EXPECT_EQ(orvexsys_chkfopen("/no/such/dir/x.cdi", "r", "reading", &ctx, nullptr), nullptr);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], "Unable to open file /no/such/dir/x.cdi for reading");
  FILE *fp = nullptr;
  chkfclose(&fp);
}

TEST(Alloc, TryMkdirsCreatesEveryDirectoryPrefix) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("ocmo_mkdirs_" + std::to_string(getpid()));
  fs::create_directories(root);
  const fs::path cwd = fs::current_path();
  // The paths under test are relative, so the current directory is moved to the scratch folder. It
  // is shared by the whole process and must be put back before the folder is removed; the checks
  // in between are EXPECTs, which do not return early and skip that.
  fs::current_path(root);
  orvexsys_try_mkdirs("out/Deals/x.cdu", nullptr);
  orvexsys_try_mkdirs("a/b/", nullptr);
  EXPECT_TRUE(fs::is_directory("out/deals")); // folded to lower case
  EXPECT_FALSE(fs::exists("out/deals/x.cdu"));
  EXPECT_FALSE(fs::exists("a")); // a one-character prefix is skipped
  fs::current_path(cwd);
  fs::remove_all(root);
}

// In the first call the count of 2 ends before argv[2]; in the second argv[2] exists but is "/x",
// which is taken for another option, so a parameter with a leading slash is refused too. The last
// call names argument 3, the NULL that ends argv, hence "not enough arguments" in its text.
TEST(Alloc, CommandLineChecks) {
  ErrorSink sink;
  orvexsys ctx{ErrorSink::fcn, &sink, nullptr};
  char a0[] = "prog", a1[] = "-cdi_path", a2[] = "/x";
  char *argv[] = {a0, a1, a2, nullptr};
  orvexsys_enuf_args(2, 2, argv, "-cdi_path", &ctx, nullptr); // option is the last argument
  orvexsys_enuf_args(2, 3, argv, "-cdi_path", &ctx, nullptr); // next begins with '/'
  ASSERT_EQ(sink.messages.size(), 2u);
  EXPECT_EQ(sink.messages[0], "\n\nERROR: -cdi_path not followed by required parameter\n\n");
  orvexsys_arg_errexit("bad option", argv, 3, &ctx, nullptr);
  EXPECT_EQ(sink.messages[2],
            "\n\nOAS ERROR:  bad option :\n         (not enough arguments)  (argument#3)\n\n");
}

} // namespace
