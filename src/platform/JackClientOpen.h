#pragma once
// Internal: opening a client of the JACK server the environment names (JACK_DEFAULT_SERVER),
// never starting one, and quietly: without a server, libjack would print its connection errors
// for a system the user may not use.

#include <jack/jack.h>

#include <string>

namespace platform::internal {

// The client, or nullptr when no server runs or it refused the client.
//
// libjack names a client's notification socket after the client and the user alone
// (/dev/shm/jack_<client>_<uid>_0, whatever the server), so a client of the same name that
// another process of the user opens at the same moment, even on another server, takes the socket
// over: both opens can fail, and a server can be left with a client it cannot reach. Our
// processes therefore open their clients one at a time, under a lock file of the user's; and a
// server that was reached but whose handshake failed is asked again (another program's client
// of the same name is gone from the socket after one handshake). Any one thread at a time.
jack_client_t* openJackClient(const std::string& name) noexcept;

} // namespace platform::internal
