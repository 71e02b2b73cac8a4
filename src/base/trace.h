#pragma once
// Diagnostic traces: written to stderr when VANTREL_TRACE is set (or tracing was enabled).

#include <cstdarg>

namespace vantrel {

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void EnableTrace(bool on);
bool TraceEnabled();

}  // namespace vantrel
