// The CCF functions report their own checks by result and message, never through the error
// routine.
#pragma once

#include <string>

// Copies the message into the caller's buffer when one is given (the buffers hold the longest
// message the functions make); returns 2, the result of a failed check.
int ccf_fail(char *buffer, const std::string &message);
