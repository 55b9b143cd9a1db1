#include "widgets/Kinds.h"

#include <cstdio>

namespace PlvWidgets {

void PaintCalculator(Live& live, const RECT& body, PaintContext& context)
{
    // The calculator's body is registered as one row so the pane gives it the keyboard focus; its drawing
    // comes with the calculator's own painter.
    (void)live;
    context.AddRow(body, RowCalculator, 0, 0);
}

bool EvaluateExpression(const std::wstring& expression, double& value, std::wstring* errorText)
{
    // The expression evaluator is not part of the program yet: nothing evaluates.
    (void)expression;
    value = 0;
    if (errorText)
        errorText->clear();
    return false;
}

std::wstring NumberText(double value)
{
    wchar_t text[64];
    swprintf(text, 64, L"%.10g", value);
    return text;
}

} // namespace PlvWidgets
