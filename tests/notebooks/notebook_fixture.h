#pragma once

// Moved to the test support library.
#include "support/window_fixture.h"
