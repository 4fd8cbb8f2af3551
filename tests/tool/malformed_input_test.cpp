// Random and mutated bad input for the vaultscan tool, with fixed seeds so that a failure
// repeats. It drives the command line (random argument vectors of known, unknown, repeated and
// mangled options with missing, empty, over-long, numeric and high-byte values), whole in-process
// runs over a scratch copy of the sample database with paths that are missing, files instead of
// directories or the reverse, mutated QA lists (truncated, lines lost or doubled, odd separators,
// huge numbers, NULs, over-long lines), mutated database files, and mutated version-information
// files. Each outcome must be a correct result or the documented error and exit code: a command
// line is accepted exactly when a plain model of the options accepts it, a run writes nothing but
// its report and status file, a check never claims success for a QA list without its closing
// line and counts exactly the lines it writes, a damaged database file is never passed as sound,
// and the version reader stays inside the caller's message buffer. Sanitizers catch the rest.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "api/ocmo_vscan.h"
#include "support/random_pick.h"
#include "tool/status_check.h"
#include "tool/vaultscan_cmdline.h"
#include "tool/version_check.h"
#include "tool/vscan_fixture.h"

namespace {

using namespace vscan_test;

const fs::path kSampleDb =
    fs::path(OCMO_TEST_DATA).parent_path().parent_path() / "examples" / "sample_db";

// A fixed "today" inside the sample's month folders, so the month cut-off does not drift.
constexpr int32_t kToday = 20261221;

std::string lower_ascii(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Standard output and standard error go nowhere while this lives (many calls print, and their
// text is not what the loop checks; a file-backed capture per call would cost more than the call).
class Silenced {
public:
  Silenced() {
    // Text still in the stdio buffers belongs to the time before; without this flush it would end
    // up in /dev/null.
    std::fflush(nullptr);
    // Copies of the two descriptors are kept, as the redirection below overwrites 1 and 2 and the
    // destructor needs the old targets.
    out_ = ::dup(1);
    err_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::close(null);
  }
  ~Silenced() {
    // Flushed while 1 and 2 still point at /dev/null; the other way round, the text held back
    // would appear on the restored output.
    std::fflush(nullptr);
    ::dup2(out_, 1);
    ::dup2(err_, 2);
    ::close(out_);
    ::close(err_);
  }
  Silenced(const Silenced &) = delete;
  Silenced &operator=(const Silenced &) = delete;

private:
  int out_, err_;
};

// ---- The command line against a plain model of its options ----

struct OptionModel {
  const char *name;
  // The terminator counts, so 32 allows 31 characters.
  size_t capacity; // 0 for a number
};
// The model, the random option words and the field checks all read this table, so an option or
// field size changed in the tool has to change here too.
const std::vector<OptionModel> kOptionModel = {
    {"cdi_path", 1024},         {"cdu_path", 1024},  {"qa_path", 1024}, {"qa_fn", 32},
    {"check_n_months_back", 0}, {"rpt_path", 1024},  {"rpt_fn", 32},    {"check_ver", 0},
    {"check_exact_time", 0},    {"check_size", 0},   {"keep_case", 0},  {"check_flash", 0},
    {"check_signature", 0},     {"stat_file", 1024},
};

// What the command line should give: accepted or not, and the last value of each option.
struct ModelResult {
  bool accepted = false;
  std::map<std::string, std::string> values;
};

// Walks the words in pairs and returns at the first fault. It works on plain strings and a map,
// apart from the tool's own parsing, so that a mistake in one is not repeated in the other.
ModelResult model_parse(const std::vector<std::string> &words) {
  ModelResult m;
  if (words.empty()) return m;
  // The value's place is skipped without a look for a dash: in -qa_fn -cdu_path the second word is
  // a value, not an option.
  for (size_t i = 0; i < words.size(); i += 2) {
    const std::string &w = words[i];
    if (w.empty() || w[0] != '-') return m;
    const std::string name = lower_ascii(w.substr(1));
    const auto option = std::find_if(kOptionModel.begin(), kOptionModel.end(),
                                     [&](const OptionModel &o) { return name == o.name; });
    if (option == kOptionModel.end() || i + 1 >= words.size()) return m;
    const std::string &value = words[i + 1];
    // With a capacity of 1024, a value of 1023 bytes passes and one of 1024 is refused; a number
    // has no length limit.
    if (option->capacity != 0 && value.size() >= option->capacity) return m;
    m.values[name] = value;
  }
  // Looking up a missing name adds it as empty text, so absent and empty are one case. After this
  // line both directories are known to be present, and the test relies on that when it reads
  // cdu_path with at().
  if (m.values["cdi_path"].empty() || m.values["cdu_path"].empty()) return m;
  m.accepted = true;
  return m;
}

std::string random_option_word(Rng &rng) {
  // Near misses: in an option's place each of these must be refused, among them a missing or
  // second dash, a cut or extended name and a trailing blank.
  static const std::vector<std::string> junk = {
      "",     "-",         "--cdi_path", "cdi_path",     "-bogus", "-cdi_path=",
      "-cdi", "-\xff\xfe", "-qa_fn ",    "-CHECK_SIZEX", "/tmp",   "-stat_file\t"};
  if (chance(rng, 12)) return pick_of(rng, junk);
  std::string name = kOptionModel[pick(rng, kOptionModel.size())].name;
  for (char &c : name)
    if (chance(rng, 20) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return "-" + name;
}

std::string random_value(Rng &rng) {
  // Some numbers sit at and beyond the 32-bit limits, and %s%n%d would read or write stray memory
  // if the echo ever took a value as its format.
  static const std::vector<std::string> fixed = {"",
                                                 "/a",
                                                 "0",
                                                 "1",
                                                 "2",
                                                 "-1",
                                                 "abc",
                                                 "99999999999",
                                                 "-2147483648",
                                                 "2147483647",
                                                 "-99999999999",
                                                 " 12",
                                                 "0x10",
                                                 "12abc",
                                                 "\xff\xfe\x80",
                                                 "-cdu_path",
                                                 "a b",
                                                 "%s%n%d"};
  // The lengths lie on both sides of the field sizes: 31 against 32 for file names, 1023 against
  // 1024 for paths.
  if (chance(rng, 10))
    return std::string(pick_of(rng, std::vector<size_t>{31, 32, 1023, 1024, 5000}),
                       static_cast<char>('a' + pick(rng, 26)));
  return pick_of(rng, fixed);
}

struct Parsed {
  int rc;
  vaultscan_args args;
};

// The program name is inserted before the pointers are taken, and words outlives the call, so argv
// stays valid throughout.
Parsed run_parse(std::vector<std::string> words) {
  words.insert(words.begin(), "vaultscan");
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  Parsed p{};
  p.rc = parse_args(&p.args, static_cast<int>(words.size()), argv.data());
  return p;
}

// Finds a field by its option name, so the test can loop over the model's values. A number option
// has no entry and at() would throw, so callers leave those out first.
const char *text_field(const vaultscan_args &a, const std::string &name) {
  static const std::map<std::string, size_t> offsets = {
      {"cdi_path", offsetof(vaultscan_args, cdi_path)},
      {"cdu_path", offsetof(vaultscan_args, cdu_path)},
      {"qa_path", offsetof(vaultscan_args, qa_path)},
      {"qa_fn", offsetof(vaultscan_args, qa_fn)},
      {"rpt_path", offsetof(vaultscan_args, rpt_path)},
      {"rpt_fn", offsetof(vaultscan_args, rpt_fn)},
      {"stat_file", offsetof(vaultscan_args, stat_file)}};
  return reinterpret_cast<const char *>(&a) + offsets.at(name);
}

TEST(MalformedCommandLine, RandomVectorsAreAcceptedExactlyAsTheModelSays) {
  Rng rng(20261221);
  for (int round = 0; round < 1500; ++round) {
    std::vector<std::string> words;
    // Zero to twelve words. An odd count leaves the last pair without its value, and zero words
    // covers the bare command.
    const size_t n = pick(rng, 13);
    for (size_t i = 0; i < n; ++i)
      words.push_back(i % 2 == 0 && !chance(rng, 5) ? random_option_word(rng) : random_value(rng));
    // Most vectors carry both directories so that they reach the later checks.
    if (chance(rng, 60)) {
      // Placed in front, four words keep the pairs aligned, and a random -cdi_path later in the
      // vector can still override the good one.
      words.insert(words.begin(), {"-cdi_path", "/d/cmo_cdi", "-cdu_path", "/d/cmo_cdu"});
    }
    const ModelResult m = model_parse(words);
    Parsed p;
    {
      // The silence ends with this block, so that a failed check below can still print.
      Silenced quiet;
      p = run_parse(words);
    }
    std::string shown;
    for (const std::string &w : words)
      shown += "[" + w.substr(0, 40) + "]";
    ASSERT_EQ(p.rc, m.accepted ? 0 : VAULTSCAN_EXIT_BAD_ARGUMENT) << shown;
    if (!m.accepted) continue;
    for (const auto &[name, value] : m.values) {
      if (name == "qa_path") continue; // its default is checked below
      const auto option = std::find_if(kOptionModel.begin(), kOptionModel.end(),
                                       [&](const OptionModel &o) { return name == o.name; });
      if (option->capacity == 0) continue;
      const char *field = text_field(p.args, name);
      // The terminator is looked for within the field before the next line builds a string from
      // it, which would otherwise read on past the end.
      ASSERT_LT(strnlen(field, option->capacity), option->capacity) << name << " " << shown;
      EXPECT_EQ(std::string(field), value) << name << " " << shown;
    }
    // An empty -qa_path counts as not given: with -cdu_path /d/cmo_cdu and -qa_path followed by an
    // empty word, the field must read /d/cmo_cdu.
    const std::string qa = m.values.count("qa_path") && !m.values.at("qa_path").empty()
                               ? m.values.at("qa_path")
                               : m.values.at("cdu_path");
    EXPECT_EQ(std::string(p.args.qa_path), qa) << shown;
  }
}

// ---- Scratch copies of the sample database ----

// <root>/db (a copy of the sample), <root>/cwd (the run's current directory), <root>/out.
class Scratch {
public:
  Scratch() {
    // The process number keeps test processes that run at the same time apart, the counter the
    // objects within one process.
    static int counter = 0;
    root_ = fs::path("/tmp") /
            ("vscan_bad_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // A process number can come round again, so a directory left by an earlier run is cleared
    // before the copy.
    fs::remove_all(root_);
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "out");
    fs::copy(kSampleDb, db(), fs::copy_options::recursive);
    // Kept in memory because the tests overwrite the list on disk; each round can then start from
    // the undamaged text.
    qa_text_ = read_file(qa());
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;

  fs::path root() const { return root_; }
  fs::path db() const { return root_ / "db"; }
  fs::path cdi() const { return db() / "cmo_cdi"; }
  fs::path cdu() const { return db() / "cmo_cdu"; }
  fs::path qa() const { return cdu() / "cmostat.qa"; }
  const std::string &sample_qa() const { return qa_text_; }

  // Every regular file below the root, by path.
  std::set<std::string> files() const {
    std::set<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(root_))
      if (!e.is_directory()) out.insert(e.path().string());
    return out;
  }

private:
  fs::path root_;
  std::string qa_text_;
};

// Runs the whole program's work in-process in `cwd`; returns its exit code and output.
int run_in_process(const std::vector<std::string> &args, const fs::path &cwd, std::string *out) {
  std::vector<std::string> words = args;
  words.insert(words.begin(), "vaultscan");
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  // The current directory belongs to the whole process; it is put back after the run, as a
  // relative -rpt_path has to land in cwd while later code expects the old place.
  const fs::path home = fs::current_path();
  fs::current_path(cwd);
  int rc = -1;
  ::testing::internal::CaptureStderr();
  *out = captured_stdout([&] { rc = vaultscan_run(static_cast<int>(words.size()), argv.data()); });
  ::testing::internal::GetCapturedStderr();
  fs::current_path(home);
  return rc;
}

TEST(MalformedRun, RandomRunsEndWithTheDocumentedCodesAndWriteOnlyTheirOutputs) {
  Scratch s;
  vaultscan_set_version("Dec 21 2026", "12:00:00");
  const std::string root = s.root().string();
  const std::string missing = root + "/nowhere";
  const std::string a_file = s.qa().string();
  // One name of 1000 bytes is beyond the 255 that Linux file systems usually allow, so this
  // directory cannot be created or opened.
  const std::string long_dir = root + "/" + std::string(1000, 'L');
  // The same list feeds the three directory options, so the two database directories also turn up
  // in each other's place, with trailing slashes, or replaced by a plain file.
  const std::vector<std::string> dirs = {s.cdi().string(),
                                         s.cdu().string(),
                                         s.cdi().string() + "/",
                                         s.cdu().string() + "//",
                                         missing,
                                         a_file,
                                         long_dir,
                                         root + "/\xff\xfe",
                                         "",
                                         s.cdu().string() + "/2611"};
  const std::vector<std::string> qa_fns = {
      "cmostat.qa",   "CMOSTAT.QA",         "2611",    "none.qa", "",
      "ocmocore.inf", std::string(31, 'q'), "mbspools"};
  const std::vector<std::string> rpt_paths = {".", root + "/out", a_file, missing, "", long_dir};
  const std::vector<std::string> rpt_fns = {"vaultscan.rpt", "x.rpt", "", "\xff.rpt",
                                            std::string(31, 'r')};
  const std::vector<std::string> stat_files = {root + "/out/stat.txt", root + "/out",
                                               missing + "/s", root + "/cwd/s.txt", ""};
  const std::vector<std::string> numbers = {
      "0", "1", "2", "3", "-1", "abc", "2147483647", "-2147483648", "99999999999", "-99999999999"};
  const std::vector<std::string> number_options = {
      "-check_n_months_back", "-check_ver",       "-check_exact_time", "-check_size",
      "-check_flash",         "-check_signature", "-keep_case"};
  const std::set<std::string> before = s.files();
  Rng rng(4242);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> args;
    // These start with the tool's defaults, so that the expected report place is known even when
    // neither option is drawn.
    std::string rpt_path = ".", rpt_fn = "vaultscan.rpt", stat_file;
    if (!chance(rng, 5)) args.insert(args.end(), {"-cdi_path", pick_of(rng, dirs)});
    if (!chance(rng, 5)) args.insert(args.end(), {"-cdu_path", pick_of(rng, dirs)});
    if (chance(rng, 30)) args.insert(args.end(), {"-qa_path", pick_of(rng, dirs)});
    if (chance(rng, 40)) args.insert(args.end(), {"-qa_fn", pick_of(rng, qa_fns)});
    // The assignment inside the list records the drawn value while it is added, which keeps the
    // expected path in step with the arguments.
    if (chance(rng, 40)) args.insert(args.end(), {"-rpt_path", rpt_path = pick_of(rng, rpt_paths)});
    if (chance(rng, 40)) args.insert(args.end(), {"-rpt_fn", rpt_fn = pick_of(rng, rpt_fns)});
    if (chance(rng, 40))
      args.insert(args.end(), {"-stat_file", stat_file = pick_of(rng, stat_files)});
    for (size_t k = pick(rng, 5); k > 0; --k)
      args.insert(args.end(), {pick_of(rng, number_options), pick_of(rng, numbers)});
    if (chance(rng, 5)) args.push_back(pick_of(rng, number_options)); // a value missing

    // A report that escaped to the root of the file system would not show below the scratch.
    const fs::path at_root = fs::path("/") / (rpt_fn.empty() ? "." : rpt_fn);
    // Compared before and after, because the name may exist already: an empty report name makes
    // this the root directory itself.
    const bool at_root_before = fs::exists(at_root);
    std::string out;
    const int rc = run_in_process(args, s.root() / "cwd", &out);
    std::string shown;
    for (const std::string &w : args)
      shown += "[" + w.substr(0, 40) + "]";
    // VAULTSCAN_EXIT_CHECKED means that the check was run, not that it went well; its own result
    // may still be negative and is read from the output below.
    ASSERT_TRUE(rc == VAULTSCAN_EXIT_BAD_ARGUMENT || rc == VAULTSCAN_EXIT_NO_STAT_FILE ||
                rc == VAULTSCAN_EXIT_CHECKED)
        << rc << " " << shown;
    if (rc == VAULTSCAN_EXIT_CHECKED) {
      const std::string said = ">>> Return code from running ocmo_vscan_check(): ";
      const size_t at = out.find(said);
      ASSERT_NE(at, std::string::npos) << shown;
      const int result = std::atoi(out.c_str() + at + said.size());
      EXPECT_TRUE(result >= 0 || result == OCMOVSCAN_NO_QAFILE || result == OCMOVSCAN_NO_INPDIR ||
                  result == OCMOVSCAN_NO_RPTFILE || result == OCMOVSCAN_BAD_QAFILE)
          << result << " " << shown;
      if (result < 0) {
        EXPECT_NE(out.find("ERROR: "), std::string::npos) << shown;
      } else {
        EXPECT_NE(out.find(">>> Program ended w/o any problems"), std::string::npos) << shown;
      }
      // An exit with VAULTSCAN_EXIT_CHECKED implies that the status file could be opened, so it
      // must be there and begin with the version set above.
      if (!stat_file.empty()) {
        const std::string stat = read_file(stat_file);
        EXPECT_TRUE(stat.starts_with(std::string(szVersion) + "\n")) << shown;
        EXPECT_TRUE(result < 0 ? stat.find("error_msg=") != std::string::npos
                               : stat.ends_with("return_code=99 (includes remove errors)\n"))
            << stat << shown;
      }
    }
    EXPECT_EQ(fs::exists(at_root), at_root_before) << shown;
    // Nothing is written but the report and the status file.
    const fs::path rpt_dir =
        rpt_path.empty() || rpt_path == "." ? s.root() / "cwd" : fs::path(rpt_path);
    // Both paths are normalised and put in lower case, so that doubled slashes or a report name
    // written in another case do not count as a stray file.
    const std::string allowed_rpt = lower_ascii((rpt_dir / rpt_fn).lexically_normal().string());
    for (const std::string &f : s.files()) {
      if (before.count(f)) continue;
      const std::string lf = lower_ascii(fs::path(f).lexically_normal().string());
      EXPECT_TRUE(lf == allowed_rpt || f == stat_file) << f << " written by " << shown;
      // Removed, so that the next round neither inherits the file nor is blamed for it.
      fs::remove(f);
    }
  }
}

// ---- Mutated QA lists ----

std::vector<std::string> split_lines(const std::string &text) {
  // Each piece keeps its newline and the last may lack one: a, newline, b gives two pieces, and
  // join puts back exactly the same bytes.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t nl = text.find('\n', start);
    const size_t end = nl == std::string::npos ? text.size() : nl + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::string join(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &l : lines)
    text += l;
  return text;
}

// One random damage to a text: a cut, lost, doubled or swapped lines, changed bytes, odd
// separators, huge numbers, an over-long line, or a lost closing line.
std::string mutate_text(Rng &rng, std::string text) {
  // Damages are stacked, and an earlier cut can leave nothing; the draws below need at least one
  // byte and one line.
  if (text.empty()) return "\n";
  std::vector<std::string> lines = split_lines(text);
  // Written as single characters, not as a string, so sizeof gives the 13 bytes listed, with the
  // leading NUL as one of them.
  const char bytes[] = {'\0', '|', '=', '\n', '\r', '\t', ' ', '"', '!', '\\', '/', '\xff', 'x'};
  switch (pick(rng, 10)) {
  case 0: return text.substr(0, pick(rng, text.size()));
  case 1: lines.erase(lines.begin() + static_cast<long>(pick(rng, lines.size()))); break;
  case 2: {
    const size_t i = pick(rng, lines.size());
    lines.insert(lines.begin() + static_cast<long>(i), lines[i]);
    break;
  }
  case 3: std::swap(lines[pick(rng, lines.size())], lines[pick(rng, lines.size())]); break;
  case 4:
    // One to three bytes are changed in the whole text and not in lines, so this case returns text
    // directly.
    for (size_t k = 1 + pick(rng, 3); k > 0; --k)
      text[pick(rng, text.size())] = bytes[pick(rng, sizeof bytes)];
    return text;
  case 5: {
    const char from = pick(rng, 2) ? '|' : '=';
    const char to = bytes[pick(rng, sizeof bytes)];
    // All bars or all equals signs change at once; when the draw gives the same character back,
    // nothing changes.
    std::replace(text.begin(), text.end(), from, to);
    return text;
  }
  case 6: {
    static const std::vector<std::string> huge = {"99999999999999999999999",
                                                  "-9223372036854775808",
                                                  "9223372036854775807",
                                                  "-1",
                                                  "",
                                                  "1e300",
                                                  "0x7fffffff",
                                                  "4294967296"};
    std::string &line = lines[pick(rng, lines.size())];
    const size_t eq = line.find('=');
    if (eq == std::string::npos) break;
    const size_t bar = line.find('|', eq);
    // Only the part between the first equals sign and the next bar is replaced: a=5|b=6| can
    // become a=-1|b=6|. Without a bar the rest of the line goes, so a new newline is added.
    line = line.substr(0, eq + 1) + pick_of(rng, huge) +
           (bar == std::string::npos ? "\n" : line.substr(bar));
    break;
  }
  case 7:
    // A file name of 300 to 3299 characters after the directory, placed before an existing line
    // and so never last.
    lines.insert(lines.begin() + static_cast<long>(pick(rng, lines.size())),
                 "file=cmo_cdi/" + std::string(300 + pick(rng, 3000), 'z') + "|size=1|utc=1|\n");
    break;
  case 8:
    // All closing lines go, including copies made by an earlier doubling.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string &l) { return l.starts_with("file=END"); }),
                lines.end());
    break;
  default: {
    // Entries with an empty name, a missing field, a directory in place of a file or a path that
    // climbs out of its directory. The last has no newline, so it runs into whatever line follows
    // it.
    static const std::vector<std::string> odd = {
        "file=cmo_cdu|size=1|utc=1|\n",
        "file=cmo_cdu/|size=1|utc=1|\n",
        "file=|size=1|utc=1|\n",
        "remove=|\n",
        "remove=cmo_cdi/demo01.cdi|size=|utc=|\n",
        "file=cmo_cdu/mbspools|size=1|utc=1|\n",
        "file=cmo_cdu/mbspools/9999/x|size=1|utc=1|\n",
        "file=cmo_cdu/0000/x|size=1|utc=1|\n",
        "file=cmo_cdi\\..\\..\\x|size=1|utc=1|\n",
        "file=cmo_xyz/a|size=1|utc=1|\n",
        "file=cmo_cdu/2612/demo01.cdu|size=1|utc=1|signature|\n",
        "=END\n",
        "|||||||\n",
        "file=cmo_cdi/demo01.cdi\n",
        "file=END"};
    // One more place than there are lines, so the entry can also land after the last one.
    lines.insert(lines.begin() + static_cast<long>(pick(rng, lines.size() + 1)), pick_of(rng, odd));
    break;
  }
  }
  return join(lines);
}

// Report lines written by the check, by their error-type column.
int32_t report_lines(const std::string &report) {
  // The bars and the padding belong to the search text, so the bare word MISSING elsewhere in the
  // report is not counted.
  int32_t n = 0;
  for (const char *column :
       {"|DATETIME |", "|SIZE     |", "|SIGNATURE|", "|MISSING  |", "|REMOVE   |"})
    for (size_t at = 0; (at = report.find(column, at)) != std::string::npos; ++at)
      ++n;
  return n;
}

// A settings record over the scratch database with random switches.
struct Settings {
  // The record is given pointers into these strings, so they must live as long as it does; they
  // are members for that reason, and copying is ruled out below.
  std::string cdi, cdu, rpt;
  OCMOVSCAN *s;
  Settings(const Scratch &scratch, Rng &rng)
      : cdi(scratch.cdi().string()), cdu(scratch.cdu().string()),
        rpt((scratch.root() / "out").string()) {
    s = ocmo_vscan_init(cdi.c_str(), cdu.c_str());
    s->vscan_rpt_path = rpt.c_str();
    s->vscan_keep_case = 1;
    s->vscan_check_signature = static_cast<int32_t>(pick_of(rng, std::vector<int>{0, 0, 0, 1, 2}));
    s->vscan_check_exact_time = static_cast<int32_t>(pick(rng, 3));
    s->vscan_check_size = static_cast<int32_t>(pick(rng, 2));
    s->vscan_check_flash = static_cast<int32_t>(pick(rng, 2));
    s->vscan_check_remove = static_cast<int32_t>(pick(rng, 2));
    s->vscan_check_ver = static_cast<int32_t>(pick(rng, 2));
    s->vscan_verbose = chance(rng, 20) ? 1 : 0;
    // The extremes are there because a month count subtracted from a date can overflow in 32-bit
    // arithmetic.
    s->vscan_check_n_months_back =
        pick_of(rng, std::vector<int32_t>{2, 0, 1, -1, 1000, 200000, INT32_MIN, INT32_MAX});
  }
  // The strings are destroyed only after this body, so the record is freed while its pointers are
  // still good.
  ~Settings() { ocmo_vscan_free(&s); }
  Settings(const Settings &) = delete;
  Settings &operator=(const Settings &) = delete;
};

int32_t check(OCMOVSCAN *s) {
  Silenced quiet;
  return ocmo_vscan_check_on(s, kToday);
}

TEST(MalformedQaList, ChecksNeverClaimSuccessWithoutTheClosingLineAndCountWhatTheyWrite) {
  Scratch scratch;
  use_time_zone("UTC");
  Rng rng(7);
  const fs::path report = scratch.root() / "out" / "vaultscan.rpt";
  for (int round = 0; round < 400; ++round) {
    std::string text = scratch.sample_qa();
    for (size_t k = 1 + pick(rng, 3); k > 0; --k)
      text = mutate_text(rng, text);
    write_file(scratch.qa(), text);
    Settings set(scratch, rng);
    // Without this, a round that writes no report would be judged by the one before.
    fs::remove(report);
    const int32_t result = check(set.s);
    const std::string shown = "round " + std::to_string(round) + ":\n" + text.substr(0, 2000);
    ASSERT_TRUE(result == 0 || result == OCMOVSCAN_NO_QAFILE || result == OCMOVSCAN_BAD_QAFILE)
        << result << " " << shown;
    EXPECT_GE(set.s->vscan_remove_file_cnt, 0) << shown;
    // Remove errors are counted within the error total as well, so they cannot exceed it.
    EXPECT_LE(set.s->vscan_remove_file_cnt, set.s->vscan_err_file_cnt) << shown;
    if (result == 0) {
      EXPECT_NE(text.find("\nfile=END"), std::string::npos)
          << "success without a last line: " << shown;
      EXPECT_EQ(report_lines(read_file(report)), set.s->vscan_err_file_cnt) << shown;
    }
  }
}

// The one-call check with directory texts and report places of every odd kind.
TEST(MalformedQaList, OneCallCheckTakesAnyDirectoryText) {
  Scratch scratch;
  const std::string cdi = scratch.cdi().string(), cdu = scratch.cdu().string();
  const std::string out = (scratch.root() / "out").string(), qa = scratch.qa().string();
  const std::vector<const char *> directories = {nullptr, "", "   ", "\t", "a b c", "\xff\xfe"};
  // One text carries both directories, parted by blanks, and extra blanks around and between them
  // must do no harm.
  const std::string both = cdi + " " + cdu, spaced = "  " + cdi + "   " + cdu + "  ";
  const std::string one = cdu, huge(5000, 'h');
  const std::vector<const char *> rpt_places = {nullptr, out.c_str(), "", qa.c_str(),
                                                "/nowhere/at/all"};
  Rng rng(5);
  for (int round = 0; round < 200; ++round) {
    std::vector<const char *> dirs = directories;
    dirs.insert(dirs.end(), {both.c_str(), spaced.c_str(), one.c_str(), huge.c_str()});
    const char *d = pick_of(rng, dirs);
    const char *rpt = pick_of(rng, rpt_places);
    // 0 to 7, or with 9 taken off -9 to -2, so negative flags are tried too.
    const int32_t flags = static_cast<int32_t>(pick(rng, 8)) - (chance(rng, 10) ? 9 : 0);
    const fs::path home = fs::current_path();
    // A null or empty report place may mean the current directory, so it is set to one inside the
    // scratch copy.
    fs::current_path(scratch.root() / "out");
    int32_t result = 0;
    {
      Silenced quiet;
      result = ocmo_vaultscan(d, rpt, flags, static_cast<int32_t>(pick(rng, 2)));
    }
    fs::current_path(home);
    EXPECT_TRUE(result >= 0 || result == OCMOVSCAN_NO_QAFILE || result == OCMOVSCAN_NO_INPDIR ||
                result == OCMOVSCAN_NO_RPTFILE || result == OCMOVSCAN_BAD_QAFILE)
        << result << " " << (d ? std::string(d).substr(0, 40) : "NULL");
  }
}

// A settings record whose texts are absent one at a time: absent texts count as empty.
TEST(MalformedQaList, SettingsWithAbsentTexts) {
  Scratch scratch;
  Rng rng(11);
  const size_t offsets[] = {
      offsetof(OCMOVSCAN, vscan_cdi_path), offsetof(OCMOVSCAN, vscan_cdu_path),
      offsetof(OCMOVSCAN, vscan_qa_path),  offsetof(OCMOVSCAN, vscan_qa_fn),
      offsetof(OCMOVSCAN, vscan_inf_fn),   offsetof(OCMOVSCAN, vscan_rpt_path),
      offsetof(OCMOVSCAN, vscan_rpt_fn)};
  const fs::path home = fs::current_path();
  fs::current_path(scratch.root() / "out");
  for (const size_t offset : offsets) {
    Settings set(scratch, rng);
    // The constructor draws this switch at random; it is fixed here so that each field is tried
    // with the version check on.
    set.s->vscan_check_ver = 1;
    *reinterpret_cast<const char **>(reinterpret_cast<char *>(set.s) + offset) = nullptr;
    const int32_t result = check(set.s);
    EXPECT_TRUE(result >= 0 || result == OCMOVSCAN_NO_QAFILE || result == OCMOVSCAN_NO_INPDIR ||
                result == OCMOVSCAN_NO_RPTFILE || result == OCMOVSCAN_BAD_QAFILE)
        << result << " field at " << offset;
  }
  fs::current_path(home);
  EXPECT_EQ(ocmo_vscan_check(nullptr), OCMOVSCAN_NO_QAFILE);
}

// ---- Mutated database files ----

// One damage to a database file, or none; true when its content (or kind) changed.
bool damage_file(Rng &rng, const fs::path &path) {
  std::string content = read_file(path);
  switch (pick(rng, 7)) {
  case 0: return false;
  case 1: {
    // A byte of the body changed; the control line is left alone.
    const size_t body = content.find('\n') + 1;
    // A file with nothing after its first line has no body byte to change, so it counts as
    // undamaged.
    if (body >= content.size()) return false;
    char &c = content[body + pick(rng, content.size() - body)];
    // The new byte always differs from the old, and the size stays the same, so a size check alone
    // would miss this damage.
    c = static_cast<char>(c == 'x' ? 'y' : 'x');
    write_file(path, content);
    return true;
  }
  case 2: write_file(path, content.substr(0, pick(rng, content.size()))); return true;
  case 3: write_file(path, content + std::string(1 + pick(rng, 50), '\0')); return true;
  case 4: write_file(path, ""); return true;
  case 5:
    // The name stays but now belongs to a directory, so a check that the path exists is not
    // enough.
    fs::remove(path);
    fs::create_directories(path);
    return true;
  default: {
    // The control line lost: the body alone, so the size changes too.
    write_file(path, content.substr(content.find('\n') + 1));
    return true;
  }
  }
}

TEST(MalformedDatabase, DamagedFilesAreAlwaysReported) {
  Rng rng(99);
  const std::vector<std::string> entries = {
      "cmo_cdi/demo01.cdi",      "cmo_cdi/demo02.cdi",      "cmo_cdu/2611/demo01.cdu",
      "cmo_cdu/2612/demo01.cdu", "cmo_cdu/2612/demo02.cdu", "cmo_cdu/mbspools/2026/fn2026.dat"};
  for (int round = 0; round < 30; ++round) {
    // A new copy for each round, as the damage stays on disk.
    Scratch scratch;
    std::set<std::string> damaged;
    for (const std::string &e : entries)
      if (damage_file(rng, scratch.db() / e)) damaged.insert(e);
    Settings set(scratch, rng);
    // The constructor draws the switches at random, so those that decide the result are set again:
    // size and signature checks must be on, or a changed byte could go unreported.
    set.s->vscan_check_size = 1;
    set.s->vscan_check_signature = chance(rng, 50) ? 1 : 2;
    set.s->vscan_check_exact_time = 2;
    set.s->vscan_check_flash = 0;
    set.s->vscan_check_remove = 0;
    set.s->vscan_check_n_months_back = 2;
    // Damaged files do not make the check fail: it returns 0, and the damage shows in the report
    // and the counter.
    ASSERT_EQ(check(set.s), 0) << "round " << round;
    const std::string report = read_file(scratch.root() / "out" / "vaultscan.rpt");
    for (const std::string &e : entries) {
      // The newline before and the blank after tie the match to a whole name at the start of a
      // line.
      const bool listed = report.find("\n" + e + " ") != std::string::npos;
      // Holds both ways: a damaged file must be listed, and an undamaged one must not.
      EXPECT_EQ(listed, damaged.count(e) == 1) << e << " round " << round << "\n" << report;
    }
    // A file counts once however many checks it fails; a shortened one, for example, can fail both
    // the size and the signature check.
    EXPECT_EQ(set.s->vscan_err_file_cnt, static_cast<int32_t>(damaged.size()));
  }
}

// ---- Mutated version-information files ----

TEST(MalformedVersionInfo, ReadersStayInsideTheirBuffersAndGiveAKnownStatus) {
  Scratch scratch;
  Rng rng(31337);
  const fs::path inf = scratch.root() / "out" / "ocmocore.inf";
  const std::string sample = read_file(scratch.cdu() / "ocmocore.inf");
  constexpr size_t kGuard = 64;
  for (int round = 0; round < 500; ++round) {
    std::string text = sample;
    for (size_t k = 1 + pick(rng, 3); k > 0; --k)
      text = mutate_text(rng, text);
    if (chance(rng, 10))
      text.insert(pick(rng, text.size()), std::string(200 + pick(rng, 600), 'v'));
    if (chance(rng, 10)) text.insert(pick(rng, text.size()), "3.4e_p2 - released 99999999999999\n");
    write_file(inf, text);

    // The message buffer is the documented size, with a guard after it that must stay intact;
    // it may come in holding text already.
    std::vector<char> buffer(OCMO_VERSION_MSG_SIZE + kGuard, '#');
    buffer[0] = '\0';
    if (chance(rng, 30)) {
      // The terminator goes in the last byte of the documented size, so this text fills the buffer
      // and leaves no room for anything to be added.
      std::memset(buffer.data(), 'm', OCMO_VERSION_MSG_SIZE - 1 - pick(rng, 10));
      buffer[OCMO_VERSION_MSG_SIZE - 1] = '\0';
    }
    // A value outside the known statuses: if it is still there afterwards, the reader set none.
    int32_t status = -7;
    Silenced quiet;
    cm_pars_version_info_file_on(inf.c_str(), CM_VERINFO_STATUS, 1, &status, buffer.data(), nullptr,
                                 kToday);
    const std::string shown = "round " + std::to_string(round) + ":\n" + text.substr(0, 600);
    EXPECT_TRUE(status == -7 || (status >= CM_VERINFO_CURRENT && status <= CM_VERINFO_UNKNOWN))
        << status << " " << shown;
    EXPECT_LT(strnlen(buffer.data(), OCMO_VERSION_MSG_SIZE),
              static_cast<size_t>(OCMO_VERSION_MSG_SIZE))
        << shown;
    EXPECT_TRUE(std::all_of(buffer.end() - kGuard, buffer.end(), [](char c) { return c == '#'; }))
        << shown;

    // The same damaged file is read again in report mode, where status and message are null and
    // the text goes to a temporary file that disappears when closed.
    FILE *report = std::tmpfile();
    ASSERT_NE(report, nullptr);
    cm_pars_version_info_file_on(inf.c_str(), CM_VERINFO_REPORT, 1, nullptr, nullptr, report,
                                 kToday);
    std::fclose(report);
  }
}

TEST(MalformedVersionInfo, DirectoriesThatHoldNoFileGiveTheNotFoundStatus) {
  Scratch scratch;
  // The out directory exists but is empty in a new scratch copy, and the path of the QA list is a
  // file, not a directory.
  const std::vector<std::string> dirs = {"",
                                         "/",
                                         (scratch.root() / "nowhere").string(),
                                         std::string(5000, 'd'),
                                         scratch.qa().string(),
                                         "\xff\xfe",
                                         (scratch.root() / "out").string()};
  for (const std::string &dir : dirs) {
    int32_t status = -7;
    char message[OCMO_VERSION_MSG_SIZE];
    // The library's version is returned whatever the outcome; only status and message tell that no
    // file was found.
    EXPECT_STREQ(ocmo_version_validate(OCMO_VERSION, dir.c_str(), &status, message), OCMO_VERSION);
    EXPECT_EQ(status, CM_VERINFO_UNKNOWN) << dir.substr(0, 40);
    EXPECT_STREQ(message, CM_VERINFO_MSG_NOT_FOUND) << dir.substr(0, 40);
  }
  // A directory where the file should be opens but reads as empty: nothing can be judged.
  const fs::path odd = scratch.root() / "odd";
  fs::create_directories(odd / "ocmocore.inf");
  int32_t status = -7;
  char message[OCMO_VERSION_MSG_SIZE];
  EXPECT_STREQ(ocmo_version_validate(OCMO_VERSION, odd.c_str(), &status, message), OCMO_VERSION);
  EXPECT_EQ(status, CM_VERINFO_UNKNOWN);
  EXPECT_LT(std::strlen(message), static_cast<size_t>(OCMO_VERSION_MSG_SIZE));
}

// A header version of any text ends the process with the mismatch message, the caller's text
// shown as text (never taken as a format) and the library's version after it.
TEST(MalformedVersionInfoDeathTest, HeaderVersionsOfAnyTextEndTheProcess) {
  const std::string long_header(5000, 'v');
  for (const char *header : {"%s%n%d", "\xff\xfe", long_header.c_str()}) {
    EXPECT_EXIT(
        {
          ::dup2(2, 1);
          ocmo_version_chk(header);
        },
        ::testing::ExitedWithCode(1),
        std::string("quitting due to: Your version of ocmo\\.h \\(") +
            (header[0] == '%' ? "%s%n%d" : ".*") +
            "\\) doesn't match the version of the Orvex CMO "
            "Subroutines library \\(3\\.4e_p2\\)")
        << std::string(header).substr(0, 20);
  }
}

// ---- The built program ----

TEST(MalformedProgram, BadVectorsEndWithTheirExitCodes) {
  Scratch s;
  const std::string cdi = s.cdi().string(), cdu = s.cdu().string(), root = s.root().string();
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char *reason;
  };
  // An unusable status file has its own exit code, while a bad QA list or report place is a result
  // of the check and so ends with VAULTSCAN_EXIT_CHECKED.
  const Case cases[] = {
      {{"\xff\xfe", "x"}, VAULTSCAN_EXIT_BAD_ARGUMENT, "high bytes, no dash"},
      {{"-\xff", "x"}, VAULTSCAN_EXIT_BAD_ARGUMENT, "high bytes as an option"},
      {{"-cdi_path", cdi, "-cdu_path", cdu, "-stat_file", root + "/nowhere/s.txt"},
       VAULTSCAN_EXIT_NO_STAT_FILE,
       "status file in a missing directory"},
      {{"-cdi_path", cdi, "-cdu_path", cdu, "-stat_file", root},
       VAULTSCAN_EXIT_NO_STAT_FILE,
       "status file that is a directory"},
      {{"-cdi_path", cdi, "-cdu_path", cdu, "-qa_fn", "2611", "-rpt_path", root + "/out"},
       VAULTSCAN_EXIT_CHECKED,
       "QA list that is a directory"},
      {{"-cdi_path", cdi, "-cdu_path", cdu, "-rpt_path", s.qa().string()},
       VAULTSCAN_EXIT_CHECKED,
       "report directory that is a file"},
      {{"-cdi_path", cdi, "-cdu_path", cdu, "-rpt_path", root + "/out", "-check_n_months_back",
        "-2147483648", "-check_signature", "2"},
       VAULTSCAN_EXIT_CHECKED,
       "the most negative month count"},
      {{"-cdi_path", cdi, "-cdu_path", cdu, "-rpt_path", root + "/out", "-check_n_months_back",
        "99999999999"},
       VAULTSCAN_EXIT_CHECKED,
       "a month count beyond 32 bits"},
  };
  for (const Case &c : cases) {
    // This runs the program as a process of its own, so the exit code is the one a calling shell
    // would see.
    const RunResult r = run_vaultscan(c.args, s.root() / "cwd");
    EXPECT_EQ(r.exit_code, c.exit_code) << c.reason << "\n" << r.out << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << c.reason << "\n" << r.err;
    // The undefined-behaviour sanitizer prints this text and by default lets the program go on, so
    // the exit code alone would not show it.
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << c.reason << "\n" << r.err;
  }
}

} // namespace
