/*
 * Finds, tests and removes the ampersand markings in captions. AcceleratorOf scans for the first
 * single ampersand. IsAccel compares that character with a typed key without regard to case.
 * StripAccelerators rebuilds the caption without the marking ampersands.
 */
#include <platform/text/Accelerators.h>

namespace qvx {

char16_t AcceleratorOf(StringView caption) {
    // Stopping one short of the end means a trailing ampersand marks nothing, so "Save&" gives 0.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            ++i; // a literal ampersand
            continue;
        }
        return caption[i + 1];
    }
    return 0;
}

bool IsAccel(char16_t key, StringView caption) {
    const char16_t accelerator = AcceleratorOf(caption);
    // A caption with no marked character never matches, not even a key of 0.
    if (accelerator == 0 || key == 0)
        return false;
    return SameText(StringView(&key, 1), StringView(&accelerator, 1));
}

String StripAccelerators(StringView caption) {
    String shown;
    shown.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // A lone ampersand is skipped. In "&&" the first one is dropped and the second is copied,
        // so "A&&B" shows as "A&B".
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                ++i;
            else
                continue;
        }
        shown += caption[i];
    }
    return shown;
}

} // namespace qvx
