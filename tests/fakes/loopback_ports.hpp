#pragma once
// Loopback TCP ports for tests: one that refuses connections for as long as the test runs, and
// one free at the moment for a program the test starts to listen on.

namespace fakes {

// A 127.0.0.1 TCP port where nothing listens, and nothing will while this process runs: the
// port stays bound here without listening, so connections are refused and no other socket of
// any process (a parallel test's server, an outgoing connection) can take it.
int closed_loopback_port();

// A 127.0.0.1 TCP port free a moment ago (bound, then released) for a program the test starts
// to bind itself. Another socket may take it first: start the program again on another port
// when its listening socket does not show up (testsupport::start_listening does that).
int released_loopback_port();

}  // namespace fakes
