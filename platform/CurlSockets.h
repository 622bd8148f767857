// libcurl opens its connections' sockets without close-on-exec; a transfer set up with
// this opens them close-on-exec, as every descriptor of the launcher.
#pragma once

typedef void CURL;

namespace platform {

void OpenSocketsCloseOnExec(CURL* easy);

}  // namespace platform
