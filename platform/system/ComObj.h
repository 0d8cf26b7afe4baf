// COM objects in RAII owners (Windows only).
//
//   EOleSysError      a failed COM call: its HRESULT and the system's text
//   OleCheck          passes a successful HRESULT through, raises EOleSysError otherwise
//   TComApartment     CoInitializeEx / CoUninitialize for the calling thread; an apartment of
//                     another kind already set up on the thread is used as it is
//   TComPtr<T>        an interface pointer: copies AddRef, the owner Releases
//   TBStr             an owned BSTR (SysFreeString)
//   TVariantValue     an owned VARIANT (VariantClear)
//   TSafeArrayHandle  an owned SAFEARRAY (SafeArrayDestroy)
#pragma once

#include <platform/base/Exceptions.h>
#include <platform/base/Strings.h>
#include <platform/system/Handles.h>

#include <windows.h>

#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdint>
#include <utility>

namespace qvx {

class EOleSysError : public EOSError {
public:
    EOleSysError(HRESULT result, const String& context);
    HRESULT Result() const noexcept { return static_cast<HRESULT>(ErrorCode()); }
    const char* ClassName() const noexcept override { return "EOleSysError"; }
};

// context names the call in the message ("Cannot create the XML document").
inline HRESULT OleCheck(HRESULT result, const String& context) {
    if (FAILED(result))
        throw EOleSysError(result, context);
    return result;
}

// One per user of COM on a thread: the thread's apartment lives while any of them does. Must be
// destroyed on the thread that made it, after every interface pointer taken under it.
class TComApartment {
public:
    // Raises EOleSysError when COM cannot be set up on the thread.
    TComApartment();
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;
    ~TComApartment();

private:
    bool m_owned = false;
};

template <typename T> class TComPtr {
public:
    TComPtr() noexcept = default;
    TComPtr(std::nullptr_t) noexcept {}
    // Takes over a reference the caller holds (as a COM call hands one out).
    static TComPtr Attach(T* pointer) noexcept {
        TComPtr owner;
        owner.m_pointer = pointer;
        return owner;
    }
    // Adds a reference of its own.
    static TComPtr Share(T* pointer) noexcept {
        if (pointer)
            pointer->AddRef();
        return Attach(pointer);
    }
    TComPtr(const TComPtr& other) noexcept : m_pointer(other.m_pointer) {
        if (m_pointer)
            m_pointer->AddRef();
    }
    TComPtr(TComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    TComPtr& operator=(TComPtr other) noexcept {
        std::swap(m_pointer, other.m_pointer);
        return *this;
    }
    ~TComPtr() { Reset(); }

    void Reset() noexcept {
        if (T* old = std::exchange(m_pointer, nullptr))
            old->Release();
    }
    T* Get() const noexcept { return m_pointer; }
    T* operator->() const noexcept { return m_pointer; }
    explicit operator bool() const noexcept { return m_pointer != nullptr; }
    // Releases what is held and lends the slot to a call that returns an interface.
    T** Receive() noexcept {
        Reset();
        return &m_pointer;
    }
    // The interface iid of the same object; null when the object does not offer it.
    template <typename U> TComPtr<U> Query(const IID& iid) const noexcept {
        TComPtr<U> result;
        if (m_pointer)
            m_pointer->QueryInterface(iid, reinterpret_cast<void**>(result.Receive()));
        return result;
    }

private:
    T* m_pointer = nullptr;
};

struct TBStrTraits : TNullInvalid<BSTR> {
    static void Release(BSTR text) noexcept { ::SysFreeString(text); }
};
using TBStrHandle = TOwnedHandle<TBStrTraits>;

// A BSTR made from a String; raises EOleSysError (E_OUTOFMEMORY) when the system has no memory.
class TBStr {
public:
    TBStr() = default;
    explicit TBStr(const String& text);
    BSTR Get() const noexcept { return m_text.Get(); }
    BSTR* Receive() noexcept { return m_text.Receive(); }
    // The text held (a null BSTR is the empty text).
    String Text() const;

private:
    TBStrHandle m_text;
};

struct TSafeArrayTraits : TNullInvalid<SAFEARRAY*> {
    static void Release(SAFEARRAY* array) noexcept { ::SafeArrayDestroy(array); }
};
using TSafeArrayHandle = TOwnedHandle<TSafeArrayTraits>;

class TVariantValue {
public:
    TVariantValue() noexcept { ::VariantInit(&m_value); }
    TVariantValue(const TVariantValue&) = delete;
    TVariantValue& operator=(const TVariantValue&) = delete;
    ~TVariantValue() { ::VariantClear(&m_value); }

    VARIANT& Get() noexcept { return m_value; }
    const VARIANT& Get() const noexcept { return m_value; }
    // Clears what is held and lends the VARIANT to a call that fills it.
    VARIANT* Receive() noexcept {
        ::VariantClear(&m_value);
        return &m_value;
    }

private:
    VARIANT m_value;
};

} // namespace qvx
