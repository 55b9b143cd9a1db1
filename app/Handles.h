#pragma once
// Owners of COM references: what they hold is released when they go out of scope, so an early
// return cannot leak it. Whatever needs COM must go before the apartment is left.
#include <windows.h>

namespace PlvApp {

// One reference to a COM object; filled through its member, e.g. IID_PPV_ARGS(&link.p).
template <typename T>
struct ComPtr {
    T* p = nullptr;

    ComPtr() = default;
    ~ComPtr()
    {
        if (p)
            p->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace PlvApp
