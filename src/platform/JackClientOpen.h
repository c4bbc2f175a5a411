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

// Makes libjack quiet for the rest of the process, and loads the C library's message catalog
// now, on the caller's thread. When a server goes away, libjack cancels its own threads
// asynchronously, and one cancelled while it prints an error (stdio's lock) or while it loads
// the catalog for strerror (the C library's lock) leaves that lock held for ever: the next
// print or strerror of any thread hangs. A process that keeps clients across the loss of a
// server calls this before it opens one.
void keepJackQuiet() noexcept;

} // namespace platform::internal
