// ShowWindow's commands, as Win32 numbers them: the worker's progress reports carry them
// for the main window's controls, and the web page layer gives them to its window.
#pragma once

constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
