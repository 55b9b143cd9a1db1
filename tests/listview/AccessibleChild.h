#pragma once
// The VARIANT by which an accessible object names one of its children (CHILDID_SELF for itself).
#include <windows.h>

#include <oleauto.h>

namespace PlvAccessibleTest {

inline VARIANT Child(LONG id)
{
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

} // namespace PlvAccessibleTest
