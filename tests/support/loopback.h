#pragma once

namespace zolb::test {

// A port on 127.0.0.1 that nobody listens on right now, for a server a test starts; 0 when none is found.
int freeLoopbackPort();

} // namespace zolb::test
