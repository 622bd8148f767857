/*
 * Builds a crash dump's name into the caller's buffer without allocating. Append and AppendNumber
 * each move the shared out pointer forward, and each refuses, writing nothing, when its text would
 * pass end.
 */
#include "foundation/DumpFileName.h"

#include <cstring>

namespace {
// Appends `value` with at least `width` digits; false when `out` is full.
bool AppendNumber(char*& out, const char* end, int value, int width) {
    char digits[16];
    int count = 0;
    // A negative value is written as 0.
    unsigned int rest = value < 0 ? 0u : static_cast<unsigned int>(value);
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    // Digits gather lowest first, so the zeros added here land on the high side: 7 at width 2
    // gives 07, while 12345 at width 4 stays whole.
    while (count < width) {
        digits[count++] = '0';
    }
    if (end - out < count) {
        return false;
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return true;
}

bool Append(char*& out, const char* end, std::string_view text) {
    if (static_cast<std::size_t>(end - out) < text.size()) {
        return false;
    }
    std::memcpy(out, text.data(), text.size());
    out += text.size();
    return true;
}
}  // namespace

bool FormatDumpFileName(char* out, std::size_t capacity, std::string_view prefix, const platform::LocalTime& time) {
    if (capacity == 0) {
        return false;
    }
    // end holds one byte back, so the terminator below fits even when a part did not.
    const char* end = out + capacity - 1;  // room for the terminator
    const int parts[] = {time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
    bool fits = Append(out, end, prefix) && Append(out, end, "_") && AppendNumber(out, end, time.wYear, 4);
    for (const int part : parts) {
        fits = fits && Append(out, end, "_") && AppendNumber(out, end, part, 2);
    }
    fits = fits && Append(out, end, ".dmp");
    *out = '\0';
    return fits;
}
