#pragma once

namespace PlvSetup {

// The installer's -setup actions: argument count and arguments after "-setup"; the exit code.
int Run(int count, wchar_t** arguments);

} // namespace PlvSetup
