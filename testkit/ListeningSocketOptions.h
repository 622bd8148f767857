// httplib's listening socket options for every server of the tests, benchmarks and demo:
// the address again at once (SO_REUSEADDR: httplib sets SO_REUSEPORT alone, so
// connections in TIME_WAIT keep a port from a new server, while a second live server
// could share it), and close-on-exec, so no process started from there keeps a port open.
#pragma once

void ListeningSocketOptions(int socket);
