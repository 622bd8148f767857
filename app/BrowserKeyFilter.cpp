#include "app/BrowserKeyFilter.h"

namespace {

constexpr unsigned kKeyF5 = 0xffc2;

// Letters count alike in either case, as a key is the same whether Shift is down.
unsigned Normalize(unsigned keyval) {
    return keyval >= 'A' && keyval <= 'Z' ? keyval - 'A' + 'a' : keyval;
}

bool IsWatched(unsigned key) { return key == kKeyF5 || key == 'o' || key == 'p' || key == 'n'; }

}  // namespace

bool BrowserKeyFilter::OnKeyPress(unsigned keyval, bool ctrlDown) {
    const unsigned key = Normalize(keyval);
    if (IsWatched(key)) {
        m_held.insert(key);
    }
    if (m_held.contains(kKeyF5)) {
        return true;
    }
    return ctrlDown && (m_held.contains('o') || m_held.contains('p') || m_held.contains('n'));
}

void BrowserKeyFilter::OnKeyRelease(unsigned keyval) { m_held.erase(Normalize(keyval)); }

void BrowserKeyFilter::Reset() { m_held.clear(); }
