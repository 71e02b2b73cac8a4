#pragma once
// What stopped a table transfer: the core's Failure (base/failure.h), with the table and row
// of the instrument, the line of the backup file, and one text.

#include "base/failure.h"

namespace vantrel {

using TransferFailure = Failure;

}  // namespace vantrel
