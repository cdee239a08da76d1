#pragma once

// The descriptors moved to base/; this name stays for code written against the old place.
#include "base/notebook.h"
