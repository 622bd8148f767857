// The framework's message box: the application name as caption, and the framework's
// icon when the style names none (a question for Yes/No, an exclamation otherwise).
#pragma once

#include <string>

int AfxMessageBox(const std::string& text, unsigned type);
