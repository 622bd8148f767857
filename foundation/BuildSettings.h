// What this executable was built for. The layers only declare these: each executable
// links one build-settings library that defines them (foundation/settings/ for the
// launcher and the end-to-end launcher, each with its own values; tests/settings/ for
// the tests, whose loopback servers move the endpoints).
#pragma once

// Scheme, host and optional port of the launcher server, as the endpoint constants hold it.
const char* BuildServerHost();
// The game site's address, opened by the page buttons.
const char* BuildGameSite();
// The PEM public key the game executable must be signed with; empty: no start passes.
const char* BuildPublisherKeyPem();
