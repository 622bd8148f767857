/*
 * Prints each progress request as its name followed by its fields, separated by bars, so test
 * failures show recorded sequences readably. Requests without fields print as their name alone.
 */
#include "support/ProgressRequestPrinter.h"

std::ostream& operator<<(std::ostream& out, const UpdateProgressRequest& request) {
    return out << "UpdateProgress(" << request.m_strText1 << '|' << request.m_strText2 << '|'
               << request.m_nPercent << '|' << request.m_bDownloading << ')';
}

std::ostream& operator<<(std::ostream& out, const ShowControlsRequest& request) {
    return out << "ShowControls(" << request.m_nShowBar << '|' << request.m_nShowText << '|'
               << request.m_nShowStatus << '|' << request.m_nShowPercent << ')';
}

std::ostream& operator<<(std::ostream& out, const InitWebBrowerRequest&) { return out << "InitWebBrower"; }

std::ostream& operator<<(std::ostream& out, const SetReadyRequest&) { return out << "SetReady"; }
