/*
 * Turns a failed HRESULT into an exception whose text joins the caller's context, the system's
 * reason and the code in hex. It also gives the thread's apartment owner and the BSTR owner their
 * system calls.
 */
#include <platform/system/ComObj.h>

#include <platform/system/WinError.h>

namespace qvx {

namespace {
String ComErrorText(HRESULT result, const String& context) {
    String text = context;
    const String reason = SystemErrorMessage(static_cast<std::uint32_t>(result));
    wchar_t code[16];
    ::swprintf(code, 16, L"%08X", static_cast<unsigned>(result));
    text +=
        u" (" + (reason.empty() ? String() : reason + u", ") + u"HRESULT $" + FromWide(code) + u")";
    return text;
}
} // namespace

EOleSysError::EOleSysError(HRESULT result, const String& context)
    : EOSError(static_cast<std::uint32_t>(result), ComErrorText(result, context)) {}

TComApartment::TComApartment() {
    const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (result == RPC_E_CHANGED_MODE)
        return; // a multithreaded apartment serves as well; it is not ours to end
    OleCheck(result, u"Cannot set up COM on this thread");
    // Set only after CoInitializeEx succeeded here, so the destructor undoes only an
    // initialization this object made.
    m_owned = true;
}

TComApartment::~TComApartment() {
    if (m_owned)
        ::CoUninitialize();
}

TBStr::TBStr(const String& text) {
    m_text.Attach(::SysAllocStringLen(AsWide(text), static_cast<UINT>(text.size())));
    if (!m_text.Valid())
        throw EOleSysError(E_OUTOFMEMORY, u"Cannot allocate a text for COM");
}

String TBStr::Text() const {
    if (!m_text.Valid())
        return String();
    return FromWide(m_text.Get(), ::SysStringLen(m_text.Get()));
}

} // namespace qvx
