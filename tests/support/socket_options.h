#pragma once
// The test fakes' sockets: a client that hangs up early must fail its own test, not end the
// whole test program by SIGPIPE. Linux says so per send (MSG_NOSIGNAL); macOS has no such flag
// and says so once per socket (SO_NOSIGPIPE).
#include <sys/socket.h>

#if !defined(MSG_NOSIGNAL)
#define MSG_NOSIGNAL 0
#endif

namespace orvane::testing {

inline void no_sigpipe([[maybe_unused]] int fd) {
#if defined(SO_NOSIGPIPE)
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
}

}  // namespace orvane::testing
