// The vaultscan command line: the argument record with its defaults, the option table, the
// usage text, the screen messages, the status-file lines and the exit codes, and the run itself.
// The program's main only formats the version line and calls main_func; everything else is here
// so that the tests reach it.
#pragma once

#include <cstddef>
#include <cstdint>

// The tool's own version.
extern const char *const VAULTSCAN_TOOL_VERSION;

// Exit codes of the program.
enum : int {
  VAULTSCAN_EXIT_ERRDIE = 1,       // the library reported a fatal error
  VAULTSCAN_EXIT_BAD_ARGUMENT = 2, // bad command line
  VAULTSCAN_EXIT_NO_STAT_FILE = 3, // the status file cannot be created
  VAULTSCAN_EXIT_CHECKED = 99,     // the check ran
};

// Capacities of the text fields of the argument record, terminator included.
constexpr int32_t VAULTSCAN_PATH_SIZE = 1024;
constexpr int32_t VAULTSCAN_FN_SIZE = 32;

// The parsed command line; zero-filled before parsing.
struct vaultscan_args {
  char cdi_path[VAULTSCAN_PATH_SIZE];
  char cdu_path[VAULTSCAN_PATH_SIZE];
  char qa_path[VAULTSCAN_PATH_SIZE];
  char qa_fn[VAULTSCAN_FN_SIZE];
  int32_t check_n_months_back;
  char rpt_path[VAULTSCAN_PATH_SIZE];
  char rpt_fn[VAULTSCAN_FN_SIZE];
  int32_t check_ver;
  int32_t check_exact_time;
  int32_t check_size;
  int32_t check_flash;
  int32_t check_signature;
  int32_t keep_case;
  char stat_file[VAULTSCAN_PATH_SIZE];
};

// The version line "version=%s, build date = %s %s", set once at start by vaultscan_set_version.
constexpr size_t VAULTSCAN_VERSION_SIZE = 128;
extern char szVersion[VAULTSCAN_VERSION_SIZE];

// Formats szVersion from the tool's version and the build date and time as the compiler gives
// them (__DATE__, __TIME__).
void vaultscan_set_version(const char *build_date, const char *build_time);

// Case-insensitive comparison of two texts, for option names.
int stricmp(const char *a, const char *b);

// Prints the usage text on standard output.
void Usage();

// Fills the argument record from the command line. Returns 0, or VAULTSCAN_EXIT_BAD_ARGUMENT
// after its messages (the caller ends the process with it).
int parse_args(vaultscan_args *args, int argc, char **argv);

// The whole run of the program; returns the exit code. Ends the process itself only where the
// library does (a fatal error, a header that does not match the library).
int vaultscan_run(int argc, char **argv);

// vaultscan_run, then the end of the process with its exit code.
[[noreturn]] void main_func(int argc, char **argv);

// What the program's ocmo_errdie does: "ERROR: ocmo_errdie error: msg=%s\n" on standard
// output, then exit code 1.
[[noreturn]] void vaultscan_errdie_exit(const char *message);
