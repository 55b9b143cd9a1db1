#include "widgets/Kinds.h"

namespace PlvWidgets {

void PaintFeeds(Live& live, const RECT& body, PaintContext& context)
{
    // The headlines come with the news feeds' own painter.
    (void)live;
    (void)body;
    (void)context;
}

void OpenLink(const std::wstring& link)
{
    // Links open once the news feeds widget is part of the program.
    (void)link;
}

} // namespace PlvWidgets
