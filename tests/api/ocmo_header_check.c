/* Compiles the public header as strict C: a C caller must be able to include it. */
#include "api/ocmo.h"

int main(void) { return 0; }
