#pragma once
// Settings of the recently used programs panel, under the LeftPanel key. Each getter reads the
// value now; each setter writes it at once and says whether the registry accepted it.

namespace PlvRecent {

bool IsShown();
[[nodiscard]] bool SetShown(bool on);
bool RightSide();
[[nodiscard]] bool SetRightSide(bool on);
bool IsIconView();
[[nodiscard]] bool SetIconView(bool on);

} // namespace PlvRecent
