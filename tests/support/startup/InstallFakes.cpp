// Linked into every test executable: before main, and so before any test, the power and session
// actions are answered by the recording fake, so no test can lock, sign out or shut down.
#include "PowerFake.h"

namespace {

const bool installed = [] {
    PlvTestSupport::InstallPowerFake();
    return true;
}();

} // namespace
