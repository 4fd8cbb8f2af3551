// Tests of the LZ4-compressed input layer: recognition of compressed files (with and without the
// '$' text line), reads through the layer in any request size, damaged and cut-short frames, and
// the state's allocation through the context. Fixtures are made in a temporary directory with the
// lz4 command-line tool, or with the library's own frame writer where block sizes matter.
#include "util/lz4_input.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/error_sink.h"

namespace {

// A file that cannot be opened gives an empty string rather than a failure, so callers have to
// check separately that it was produced.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Text of deal-file-like lines: compressible, but not trivially.
std::string sample_text(size_t bytes, unsigned seed) {
  // The generator's raw output is used without a distribution, so a seed gives the same text with
  // every standard library.
  std::mt19937 gen(seed);
  std::string s;
  while (s.size() < bytes) {
    s += "TRANCHE " + std::to_string(gen() % 1000) + " BALANCE " + std::to_string(gen()) + "\n";
  }
  // The loop overshoots by part of a line; cutting to the exact size usually leaves the last line
  // without its line feed.
  s.resize(bytes);
  return s;
}

// Gives each test an empty directory of its own and removes it afterwards, so fixture names can be
// reused between tests.
class Lz4Input : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("lz4_input_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // The messages outlive a single test, and several tests check their exact number, so each
    // starts from none.
    plain_messages.clear();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string &name) const { return (dir_ / name).string(); }

  // The temporary stream is destroyed at the end of its statement, which flushes and closes the
  // file before the path is handed out. Writing a name again replaces its content.
  std::string write(const std::string &name, const std::string &content) const {
    std::ofstream(path(name), std::ios::binary) << content;
    return path(name);
  }

  // The file's content compressed by the lz4 tool with extra options; returns the frame.
  std::string lz4_cli(const std::string &content, const std::string &options = "") const {
    // Every call reuses the same two file names, hence the tool's -f to overwrite. The frame is
    // returned as a string, so earlier results survive the next call.
    const std::string in = write("cli.in", content), out = path("cli.lz4");
    // The paths are quoted for the shell but the options are not, so that "-B4 --no-frame-crc"
    // arrives as two arguments.
    const std::string cmd = "lz4 -q -f " + options + " '" + in + "' '" + out + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return read_file(out);
  }

  std::filesystem::path dir_;
};

// Everything the layer delivers for a file, asking for `chunk` bytes a read.
struct ReadResult {
  // Stays -1 when the file could not be opened, which no test expects from recognition.
  int compressed = -1;
  // Kept as a flag because the state itself is released before the result is returned.
  bool have_state = false;
  std::string data;
};

// Takes one file through the whole sequence: open, recognise, read until a read delivers nothing,
// release the state, close. The state has to be released with the same context that it was set up
// with.
ReadResult read_through_layer(const std::string &file, size_t chunk, orvexsysp ctx) {
  ReadResult r;
  FILE *fp = std::fopen(file.c_str(), "rb");
  if (!fp) return r;
  orvexsys_lz4_state *state = nullptr;
  r.compressed = orvexsys_lz4_init(fp, &state, ctx);
  r.have_state = state != nullptr;
  if (state) {
    std::vector<char> buf(chunk);
    size_t got;
    // The return value counts bytes, not elements; with an element size of 1 the two are the same.
    while ((got = orvexsys_lz4_fread(buf.data(), 1, chunk, fp, state, ctx, plain)) > 0)
      r.data.append(buf.data(), got);
    // Reading on after the end must stay at 0. For damaged files this extra read also shows,
    // together with the message count, that a fault is not reported twice.
    EXPECT_EQ(orvexsys_lz4_fread(buf.data(), 1, chunk, fp, state, ctx, plain), 0u);
    orvexsys_lz4_free(&state, ctx);
  }
  std::fclose(fp);
  return r;
}

TEST_F(Lz4Input, ReadsFramesWithAndWithoutTheTextLine) {
  const std::string text = sample_text(300000, 1);
  const std::string small = "one line\n";
  const std::string frame = lz4_cli(text);
  const std::string frame_64k_blocks = lz4_cli(text, "-B4 --no-frame-crc");
  const std::string small_frame = lz4_cli(small);
  const std::string empty_frame = lz4_cli("");
  struct Case {
    std::string file;
    std::string expected;
    const char *reason;
  };
  const Case cases[] = {
      {frame, text, "plain frame"},
      {"$CDI 2005-03\n" + frame, "CDI 2005-03\n" + text, "text line delivered without its '$'"},
      {"$\n" + small_frame, "\n" + small, "a text line of the '$' alone"},
      {frame_64k_blocks, text, "64 KB blocks, no content checksum"},
      {frame + small_frame, text + small, "two frames one after the other"},
      {empty_frame, "", "a frame of no data"},
  };
  for (const Case &c : cases) {
    const std::string file = write("case.lz4", c.file);
    // The sizes put read boundaries in different places. With 7, the second read of the "CDI
    // 2005-03\n" case takes the last 5 of the line's 12 bytes and 2 bytes of data; with 1 << 20,
    // one request exceeds the whole content.
    for (size_t chunk : {size_t{65536}, size_t{1}, size_t{7}, size_t{100000}, size_t{1 << 20}}) {
      const ReadResult r = read_through_layer(file, chunk, nullptr);
      EXPECT_EQ(r.compressed, 1) << c.reason;
      ASSERT_TRUE(r.have_state) << c.reason;
      // Compared inside EXPECT_TRUE so that a failure prints the sizes and not hundreds of
      // thousands of characters.
      EXPECT_TRUE(r.data == c.expected) << c.reason << ", reads of " << chunk << " bytes: got "
                                        << r.data.size() << " bytes";
    }
  }
  EXPECT_TRUE(plain_messages.empty());
}

TEST_F(Lz4Input, FirstReadDeliversTheLineThenData) {
  const std::string text = sample_text(1000, 2);
  const std::string file = write("p.lz4", "$HEADER\n" + lz4_cli(text));
  FILE *fp = std::fopen(file.c_str(), "rb");
  orvexsys_lz4_state *state = nullptr;
  ASSERT_EQ(orvexsys_lz4_init(fp, &state, nullptr), 1);
  // The length counts the '$' and the line feed: "$HEADER\n" is 8 bytes, of which 7 are delivered.
  EXPECT_EQ(state->prefix_len, 8);
  EXPECT_EQ(ftello(fp), 0); // position left where it was

  // A short read stays inside the line; the next one finishes it and goes on into the data.
  char buf[2000];
  ASSERT_EQ(orvexsys_lz4_fread(buf, 1, 3, fp, state, nullptr, plain), 3u);
  EXPECT_EQ(std::string(buf, 3), "HEA");
  // Ten elements of 2 bytes ask for 20 bytes: the 4 left of the line, "DER\n", and then the first
  // 16 of the decompressed text.
  ASSERT_EQ(orvexsys_lz4_fread(buf, 2, 10, fp, state, nullptr, plain), 20u);
  EXPECT_EQ(std::string(buf, 20), "DER\n" + text.substr(0, 16));
  orvexsys_lz4_free(&state, nullptr);
  std::fclose(fp);
}

TEST_F(Lz4Input, RecognitionOfUncompressedFiles) {
  const std::string frame = lz4_cli("data\n");
  struct Case {
    std::string content;
    int compressed;
    const char *reason;
  };
  // The two long lines lie on either side of the limit: 1 + 16,381 + 1 = 16,383 characters are
  // still accepted as a prefix, and one 'x' more, 16,384, is not.
  const Case cases[] = {
      {"$HEADER\nTRANCHE A\n", 0, "'$' line with no frame after it"},
      {"TRANCHE A\n" + frame, 0, "a frame behind a line not starting with '$'"},
      {"\x04\x22\x4D", 0, "shorter than the magic number"},
      {"", 0, "empty file"},
      {"$" + std::string(16381, 'x') + "\n" + frame, 1, "a '$' line of 16,383 characters"},
      {"$" + std::string(16382, 'x') + "\n" + frame, 0, "a '$' line too long to be a prefix"},
      {"$NO LINE FEED", 0, "a '$' line that never ends"},
  };
  for (const Case &c : cases) {
    const std::string file = write("u.txt", c.content);
    FILE *fp = std::fopen(file.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    // Starting at offset 2 shows that recognition looks at the beginning of the file wherever the
    // position is, and that it puts back the caller's position instead of just rewinding. The
    // empty file can only start at 0.
    const long start = c.content.size() >= 2 ? 2 : 0;
    fseeko(fp, start, SEEK_SET);
    // The state pointer is cleared first, whatever it held.
    int sentinel = 0;
    // A non-null address that is not a state; if it were left in place for an uncompressed file,
    // the null check below would fail.
    orvexsys_lz4_state *state = reinterpret_cast<orvexsys_lz4_state *>(&sentinel);
    const int compressed = orvexsys_lz4_init(fp, &state, nullptr);
    EXPECT_EQ(compressed, c.compressed) << c.reason;
    EXPECT_EQ(ftello(fp), start) << c.reason;
    EXPECT_EQ(state != nullptr, c.compressed == 1) << c.reason;
    // Only a recognised file has a state to release.
    if (compressed == 1) orvexsys_lz4_free(&state, nullptr);
    std::fclose(fp);
  }
}

// Blocks of 40,000 and 60,000 decompressed bytes: a read of 65,536 takes the first block and
// 25,536 bytes of the second; the next read gets the other 34,464.
TEST_F(Lz4Input, ReadsAcrossBlockBoundaries) {
  const std::string text = sample_text(100000, 3);
  LZ4F_preferences_t prefs{};
  prefs.frameInfo.blockSizeID = LZ4F_max64KB;
  // Makes each update call write out its input as a block at once. Without it the library would
  // collect input up to the 64 KB block size, and the blocks would hold 65,536 and 34,464 bytes
  // instead of 40,000 and 60,000.
  prefs.autoFlush = 1;
  // Room for the worst case of the data plus the frame header; each call below writes at the
  // running offset and is told what space remains.
  std::string frame(LZ4F_compressBound(100000, &prefs) + LZ4F_HEADER_SIZE_MAX + 64, '\0');
  LZ4F_cctx *cctx = nullptr;
  ASSERT_FALSE(LZ4F_isError(LZ4F_createCompressionContext(&cctx, LZ4F_VERSION)));
  size_t at = LZ4F_compressBegin(cctx, frame.data(), frame.size(), &prefs);
  at += LZ4F_compressUpdate(cctx, frame.data() + at, frame.size() - at, text.data(), 40000, nullptr);
  at += LZ4F_compressUpdate(cctx, frame.data() + at, frame.size() - at, text.data() + 40000, 60000,
                            nullptr);
  at += LZ4F_compressEnd(cctx, frame.data() + at, frame.size() - at, nullptr);
  LZ4F_freeCompressionContext(cctx);
  // Drops the unused end of the buffer, whose zero bytes would otherwise follow the frame in the
  // file as further input.
  frame.resize(at);

  FILE *fp = std::fopen(write("b.lz4", frame).c_str(), "rb");
  orvexsys_lz4_state *state = nullptr;
  ASSERT_EQ(orvexsys_lz4_init(fp, &state, nullptr), 1);
  std::vector<char> buf(65536);
  // One call has to fill the whole request although the first block holds only 40,000 bytes; a
  // short count at the block boundary fails here.
  ASSERT_EQ(orvexsys_lz4_fread(buf.data(), 1, 65536, fp, state, nullptr, plain), 65536u);
  EXPECT_TRUE(std::string(buf.data(), 65536) == text.substr(0, 65536));
  ASSERT_EQ(orvexsys_lz4_fread(buf.data(), 1, 65536, fp, state, nullptr, plain), 34464u);
  EXPECT_TRUE(std::string(buf.data(), 34464) == text.substr(65536));
  EXPECT_EQ(orvexsys_lz4_fread(buf.data(), 1, 65536, fp, state, nullptr, plain), 0u);
  orvexsys_lz4_free(&state, nullptr);
  std::fclose(fp);
  EXPECT_TRUE(plain_messages.empty());
}

TEST_F(Lz4Input, DamagedAndTruncatedFramesAreReported) {
  const std::string text = sample_text(300000, 4);
  const std::string frame = lz4_cli(text, "-B4");
  std::string damaged = frame;
  // An exclusive or with a value other than zero is certain to change the byte.
  damaged[frame.size() / 2] ^= 0x5A;
  // A complete frame followed by a second one whose magic number is right but whose header bytes
  // are not valid, so the first frame's text must all arrive before the error.
  std::string bad_magic_after = frame + "\x04\x22\x4D\x18" + std::string("\xFF\xFF\xFF", 3);
  const std::string cut = "Error decompressing LZ4 file - the file ends inside the LZ4 frame";
  // The library's error names begin with "ERROR_", which tells damage it found from the layer's
  // own message about a cut.
  const std::string damage = "Error decompressing LZ4 file - ERROR_";
  struct Case {
    std::string file;
    std::string message_start;
    std::string delivered_start; // what the data delivered before the fault begins with
    const char *reason;
  };
  // A cut in the content checksum loses no text, since the checksum is the frame's last 4 bytes,
  // yet it must still be reported.
  const Case cases[] = {
      // Damaged data may decode to wrong bytes before the checksum finds it: no check of them.
      {damaged, damage, "", "a damaged block"},
      {frame.substr(0, frame.size() / 2), cut, text.substr(0, 65536), "cut short in the middle"},
      {frame.substr(0, frame.size() - 2), cut, text, "cut short inside the content checksum"},
      {frame.substr(0, 4), cut, "", "the magic number alone"},
      {"$LINE\n" + frame.substr(0, 9), cut, "LINE\n", "cut short in the header, behind a line"},
      {bad_magic_after, damage, text, "a damaged second frame"},
  };
  for (const Case &c : cases) {
    ErrorSink sink;
    orvexsys ctx{ErrorSink::fcn, &sink, nullptr};
    // Cleared for each case, as exactly one message is expected from each.
    plain_messages.clear();
    const ReadResult r = read_through_layer(write("d.lz4", c.file), 65536, &ctx);
    ASSERT_TRUE(r.have_state) << c.reason;
    ASSERT_EQ(sink.messages.size(), 1u) << c.reason;
    EXPECT_EQ(sink.messages[0].rfind(c.message_start, 0), 0u)
        << c.reason << ": " << sink.messages[0];
    ASSERT_EQ(plain_messages.size(), 1u) << c.reason;
    // The same text must reach both the context's error function and the callback passed to the
    // read.
    EXPECT_EQ(plain_messages[0], sink.messages[0]);
    // Only the beginning is compared, so more data may follow it; delivering less than this fails.
    EXPECT_TRUE(r.data.compare(0, c.delivered_start.size(), c.delivered_start) == 0) << c.reason;
  }
}

// A reader that stops at the first read delivering 0 bytes must have been told of a cut: the
// report comes with that read, not only with a further one.
TEST_F(Lz4Input, CutShortIsReportedByTheReadThatEndsTheData) {
  const std::string text = sample_text(20000, 6);
  const std::string frame = lz4_cli(text);
  struct Case {
    std::string file;
    const char *reason;
  };
  const Case cases[] = {
      {frame.substr(0, 7), "inside the frame header"},
      {frame.substr(0, 12), "inside the first block's size"},
      {frame.substr(0, 40), "inside the first block"},
      {frame.substr(0, frame.size() / 2), "in the middle"},
      {frame.substr(0, frame.size() - 4), "before the content checksum"},
      {"$LINE\n" + frame.substr(0, 9), "in the header, behind a text line"},
  };
  for (const Case &c : cases) {
    ErrorSink sink;
    FILE *fp = std::fopen(write("c.lz4", c.file).c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    orvexsys_lz4_state *state = nullptr;
    ASSERT_EQ(orvexsys_lz4_init(fp, &state, &sink.ctx), 1) << c.reason;
    std::vector<char> buf(65536);
    // Deliberately stops at the first empty read, unlike read_through_layer, which makes one more
    // that could hide a late report.
    while (orvexsys_lz4_fread(buf.data(), 1, buf.size(), fp, state, &sink.ctx, nullptr) > 0) {
    }
    // Checked before the state is released, so a message that came only from the release would not
    // count.
    EXPECT_EQ(sink.messages.size(), 1u) << c.reason;
    orvexsys_lz4_free(&state, &sink.ctx);
    std::fclose(fp);
  }
}

TEST_F(Lz4Input, StateComesFromTheContext) {
  struct Hook {
    int allocations = 0, releases = 0;
    // One function serves both directions: a new size of 0 releases the old block, anything else
    // is an allocation. Here the only allocation expected is one zero-filled block of exactly the
    // state's size.
    static void *fcn(void *arg, void *old_block, int32_t, int32_t new_size, int zero_fill, int) {
      auto *self = static_cast<Hook *>(arg);
      if (new_size == 0) {
        ++self->releases;
        std::free(old_block);
        return nullptr;
      }
      EXPECT_EQ(zero_fill, 1);
      EXPECT_EQ(new_size, static_cast<int32_t>(sizeof(orvexsys_lz4_state)));
      ++self->allocations;
      return std::calloc(1, static_cast<size_t>(new_size));
    }
  } hook;
  orvexsys_hooks hooks{Hook::fcn, &hook};
  orvexsys ctx{nullptr, nullptr, &hooks};
  const std::string text = sample_text(5000, 5);
  const ReadResult r = read_through_layer(write("h.lz4", lz4_cli(text)), 4096, &ctx);
  EXPECT_TRUE(r.data == text);
  // The state is a single block, so reading the file in several calls must not ask the context for
  // more.
  EXPECT_EQ(hook.allocations, 1);
  EXPECT_EQ(hook.releases, 1);

  // Releasing a null state must not reach the hook, so the count stays at 1.
  orvexsys_lz4_state *none = nullptr;
  orvexsys_lz4_free(&none, &ctx);
  EXPECT_EQ(hook.releases, 1);
}

} // namespace
