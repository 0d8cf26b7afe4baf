// The exception classes the library raises.
//
//   Exception          base: a UTF-16 message, what() gives it in UTF-8
//   EConvertError      failed conversion or assignment ("Cannot assign a X to a Y")
//   EListError         index or list misuse
//   EInvalidOperation  an operation the object's state does not allow
//   EComponentError    component naming and ownership errors
//   EStreamError       stream misuse or malformed stream data; EReadError, EWriteError,
//                      EFOpenError and EFCreateError refine it
//   EOSError           an operating-system failure: its error code and the system's message
//   EInvalidGraphic    picture data that cannot be read ("Bitmap image is not valid")
//   EInvalidGraphicOperation  a picture operation its state does not allow ("Invalid image size")
//   EResNotFound       a named resource the module does not hold
#pragma once

#include <platform/base/Strings.h>

#include <cstdint>
#include <exception>
#include <string>

namespace qvx {

class Exception : public std::exception {
public:
    explicit Exception(String message);
    const String& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    String m_message;
    std::string m_utf8;
};

#define QVX_DECLARE_EXCEPTION(Name, Base)                                                          \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        const char* ClassName() const noexcept override { return #Name; }                          \
    }

QVX_DECLARE_EXCEPTION(EConvertError, Exception);
QVX_DECLARE_EXCEPTION(EListError, Exception);
QVX_DECLARE_EXCEPTION(EInvalidOperation, Exception);
QVX_DECLARE_EXCEPTION(EComponentError, Exception);
QVX_DECLARE_EXCEPTION(EStreamError, Exception);
QVX_DECLARE_EXCEPTION(EReadError, EStreamError);
QVX_DECLARE_EXCEPTION(EWriteError, EStreamError);
QVX_DECLARE_EXCEPTION(EFOpenError, EStreamError);
QVX_DECLARE_EXCEPTION(EFCreateError, EStreamError);
QVX_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
QVX_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);
QVX_DECLARE_EXCEPTION(EResNotFound, Exception);

class EOSError : public Exception {
public:
    // code: a Win32 error or an HRESULT; systemMessage: the system's text for it.
    EOSError(std::uint32_t code, const String& systemMessage);
    std::uint32_t ErrorCode() const noexcept { return m_code; }
    const String& SystemMessage() const noexcept { return m_systemMessage; }
    const char* ClassName() const noexcept override { return "EOSError"; }

private:
    std::uint32_t m_code;
    String m_systemMessage;
};

} // namespace qvx
