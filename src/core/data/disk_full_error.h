#pragma once

#include "data/data_error.h"

// A write that found no room on its disk. Code that writes a copy of the data file
// catches it to say which folder is full and that the data file is unchanged.
class DiskFullError : public DataError {
public:
    using DataError::DataError;
};
