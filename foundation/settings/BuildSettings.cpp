// The build settings of one executable, from the generated header of its own values.
#include "foundation/BuildSettings.h"

#include <string>

#include "BuildSettingsValues.h"
#include "foundation/EndpointAddress.h"

const char* BuildServerHost() { return VELKAR_SERVER_HOST; }

const char* BuildGameSite() { return VELKAR_GAME_SITE; }

const char* BuildPublisherKeyPem() { return VELKAR_PUBLISHER_KEY_PEM; }

std::string EndpointAddress(const std::string& endpoint) { return endpoint; }
