// A guest Game under any sequence of datagrams from the host's side of the link, with frames
// stepped in between; the invariants of the session harness hold after every frame.
#include "fuzz/session_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    session_fuzz::Session(false).Run(data, size);
    return 0;
}
