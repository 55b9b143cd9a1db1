#pragma once
// Settings values written in one line each, and described in one line each for comparing lists.
#include "appearance/file/SettingsFile.h"

#include "Support.h"

#include <string>
#include <vector>

namespace PlvSettingsTest {

using PlvSettingsFile::SettingValue;
using Values = std::vector<SettingValue>;
using Texts = std::vector<std::wstring>;

inline SettingValue Dword(const wchar_t* key, const wchar_t* name, uint32_t number)
{
    SettingValue v;
    v.key = key;
    v.name = name;
    v.type = REG_DWORD;
    v.dword = number;
    return v;
}
inline SettingValue Sz(const wchar_t* key, const wchar_t* name, const std::wstring& text)
{
    SettingValue v;
    v.key = key;
    v.name = name;
    v.type = REG_SZ;
    v.text = text;
    return v;
}
inline SettingValue Multi(const wchar_t* key, const wchar_t* name, const Texts& list)
{
    SettingValue v;
    v.key = key;
    v.name = name;
    v.type = REG_MULTI_SZ;
    v.list = list;
    return v;
}

// key, name and data, for comparing lists of values in one line each.
inline std::string Describe(const SettingValue& v)
{
    std::wstring text = v.key + L"|" + v.name + L"|" + std::to_wstring(v.type) + L"|" + std::to_wstring(v.dword) + L"|" +
                        v.text;
    for (const std::wstring& item : v.list)
        text += L"|<" + item + L">";
    return PlvTestSupport::Printable(text);
}
inline std::vector<std::string> Describe(const Values& values)
{
    std::vector<std::string> out;
    for (const SettingValue& v : values)
        out.push_back(Describe(v));
    return out;
}

} // namespace PlvSettingsTest
