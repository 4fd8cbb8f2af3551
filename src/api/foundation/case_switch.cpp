// The public switch that keeps directory names as given when files are opened by name.
#include "api/ocmo.h"
#include "util/case_files.h"

void ocmo_use_case_sensitive_dir(void) { ocmo_use_case_sensitive_path = 1; }
