#pragma once
// The forecast service's symbol pictures and its credit.
#include <string>

namespace PlvWeather {

// The service's data page, opened from the weather widget's credit line.
std::wstring CreditLink();
// Frees the cached symbol pictures (the panes' teardown).
void FreeSymbols();

} // namespace PlvWeather
