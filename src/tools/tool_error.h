#pragma once

// Tools report errors with the one user-facing error type; this name stays for code
// written before the two were folded together.
#include "data/data_error.h"

using ToolError = DataError;
