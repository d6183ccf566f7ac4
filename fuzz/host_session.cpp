// A host Game under any sequence of datagrams from the guest's side of the link, with frames
// stepped in between; the invariants of the session harness hold after every frame, among them
// that the guest cannot fire faster than its ship could.
#include "fuzz/session_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    session_fuzz::Session(true).Run(data, size);
    return 0;
}
