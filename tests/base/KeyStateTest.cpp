#include "base/KeyState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Key {
    int vk;
    BYTE state;      // in the thread's key state
    bool systemDown; // in the system's
    BYTE expected;
};

struct LetGoCase {
    const char* name;
    std::vector<Key> keys; // every other key is up in both
    int letGo;
};

TEST(KeyState, KeysTheSystemHasUpAreLetGoAndNothingElseChanges)
{
    const LetGoCase cases[] = {
        {"Ctrl let go over another window", {{VK_CONTROL, 0x80, false, 0}, {VK_LCONTROL, 0x80, false, 0}}, 2},
        {"Ctrl still held", {{VK_CONTROL, 0x80, true, 0x80}, {VK_LCONTROL, 0x80, true, 0x80}}, 0},
        {"a press not read yet stays the thread's to read", {{'W', 0x00, true, 0x00}}, 0},
        {"Caps Lock keeps its toggle", {{VK_CAPITAL, 0x81, false, 0x01}}, 1},
        {"a toggle alone is no key down", {{VK_NUMLOCK, 0x01, false, 0x01}}, 0},
        {"held Shift beside a stale Escape and Windows key",
         {{VK_LSHIFT, 0x80, true, 0x80}, {VK_ESCAPE, 0x80, false, 0}, {VK_LWIN, 0x80, false, 0}},
         2},
        {"the last key code", {{0xFF, 0x80, false, 0}}, 1},
    };
    for (const LetGoCase& c : cases) {
        BYTE state[256] = {};
        bool systemDown[256] = {};
        BYTE expected[256] = {};
        for (const Key& key : c.keys) {
            state[key.vk] = key.state;
            systemDown[key.vk] = key.systemDown;
            expected[key.vk] = key.expected;
        }
        EXPECT_EQ(PlvKeyState::LetGoKeysUpInSystem(state, systemDown), c.letGo) << c.name;
        for (int vk = 0; vk < 256; vk++)
            EXPECT_EQ(state[vk], expected[vk]) << c.name << ", key " << vk;
    }
}

} // namespace
