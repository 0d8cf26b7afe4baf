/*
 * Builds exception messages. Each Exception keeps its UTF-16 text and a UTF-8 copy made once for
 * what(), and EOSError puts a formatted error code ahead of the system's message.
 */
#include <platform/base/Exceptions.h>

#include <cstdio>

namespace qvx {

// m_message is declared first, so it is filled before ToUtf8 reads it.
Exception::Exception(String message) : m_message(std::move(message)), m_utf8(ToUtf8(m_message)) {}

namespace {
String OSErrorText(std::uint32_t code, const String& systemMessage) {
    // Code 5 reads as Code: 5., while a code with the top bit set is printed as eight hex digits.
    char head[64];
    // Win32 errors read best in decimal, HRESULTs in hexadecimal.
    if (code & 0x80000000u)
        std::snprintf(head, sizeof head, "System Error.  Code: 0x%08X.",
                      static_cast<unsigned>(code));
    else
        std::snprintf(head, sizeof head, "System Error.  Code: %u.", static_cast<unsigned>(code));
    String text = FromUtf8(head);
    if (!systemMessage.empty())
        text += u"\n" + systemMessage;
    return text;
}
} // namespace

EOSError::EOSError(std::uint32_t code, const String& systemMessage)
    : Exception(OSErrorText(code, systemMessage)), m_code(code), m_systemMessage(systemMessage) {}

} // namespace qvx
