#include "listview/ResultsHead.h"

#include "app/lang/Lang.h"

namespace PlvList {

std::wstring ResultsHeadText(const std::wstring& searchText)
{
    return PlvLang::Format(L"Results for \"%1\"", searchText);
}

} // namespace PlvList
