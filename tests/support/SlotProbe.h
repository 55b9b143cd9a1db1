#pragma once
// Checks interfaces declared by hand against reference data read from the platform's published
// interface definitions: each IID, and the vtable slot that each declared method reaches. The
// slot is found by calling the method, through the declaration as the compiler lays it out, on
// an object whose every slot records its own number; nothing of the declaration is restated.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace PlvSlotProbe {

inline int lastSlot = -1;

// The callee ignores the arguments: a method's caller passes them and cleans up after it.
template <int N>
HRESULT STDMETHODCALLTYPE Record(void*)
{
    lastSlot = N;
    return S_OK;
}

template <size_t... N>
std::array<void*, sizeof...(N)> MakeTable(std::index_sequence<N...>)
{
    return {reinterpret_cast<void*>(&Record<static_cast<int>(N)>)...};
}

// An object with 64 recording slots, seen through any interface declaration.
struct Object {
    void* const* vtable;
    Object()
    {
        static const std::array<void*, 64> table = MakeTable(std::make_index_sequence<64>());
        vtable = table.data();
    }
    template <typename Interface>
    Interface* As()
    {
        return reinterpret_cast<Interface*>(this);
    }
};

// A declared method: the name the reference gives it and a call of it through the declaration.
struct Call {
    const char* name;
    std::function<void(Object&)> call;
};

// One interface of the reference: its name, its IID as published ("" for an instance of a
// parameterized interface, whose IID is derived from its arguments and never declared), the
// first slot of its own methods (6 after IInspectable, 3 after IUnknown) and its own methods in
// slot order (property accessors as get_ and put_, events as add_ and remove_).
struct Reference {
    const char* name;
    const char* iid;
    int firstSlot;
    std::vector<const char*> methods;
};

inline std::string IidText(const GUID& iid)
{
    wchar_t text[40] = {};
    StringFromGUID2(iid, text, 40);
    std::string narrow;
    for (const wchar_t* p = text; *p; p++)
        narrow += static_cast<char>(*p);
    return narrow;
}

// Checks the declared IID (null: the declaration has none) and each declared method's slot, and
// lists the interface checked.
inline void Check(const Reference& reference, const GUID* declaredIid, const std::vector<Call>& calls)
{
    SCOPED_TRACE(reference.name);
    if (declaredIid) {
        EXPECT_EQ(IidText(*declaredIid), std::string("{") + reference.iid + "}");
    }
    for (const Call& call : calls) {
        int expected = -1;
        for (size_t i = 0; i < reference.methods.size(); i++) {
            if (std::string(reference.methods[i]) == call.name)
                expected = reference.firstSlot + static_cast<int>(i);
        }
        EXPECT_GE(expected, 0) << call.name << " is no method of the interface";
        Object object;
        lastSlot = -1;
        call.call(object);
        EXPECT_EQ(lastSlot, expected) << call.name;
    }
    std::printf("checked %s %s: iid %s, %d slots\n", reference.name,
                *reference.iid ? (std::string("{") + reference.iid + "}").c_str() : "(parameterized)",
                declaredIid ? "compared" : "not declared", static_cast<int>(calls.size()));
    std::fflush(stdout);
}

} // namespace PlvSlotProbe
