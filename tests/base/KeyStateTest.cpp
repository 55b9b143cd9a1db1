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

// Under Wine a window taking the keyboard may take the X server's key state between two key messages
// of those the hook host hands on: a key the host handed on goes with Shift and Ctrl where the key
// messages the thread read since its activation left them. Each row: the messages read, the thread's
// state as Wine left it, and the state the next key goes with.
TEST(KeyState, AKeyHandedOnGoesWithShiftAndCtrlAsTheKeysReadLeftThem)
{
    struct Message {
        UINT message;
        WPARAM vk;
    };
    struct Case {
        const char* name;
        std::vector<Message> read;
        std::vector<Key> keys; // state: as Wine left it; expected: what the key goes with
        int changed;
    } cases[] = {
        {"Ctrl pressed again by the host, let go by Wine under the letter",
         {{WM_KEYDOWN, VK_CONTROL}},
         {{VK_CONTROL, 0x00, false, 0x80}, {VK_LCONTROL, 0x00, false, 0x80}},
         2},
        {"Shift let go by the host, held by Wine again",
         {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYUP, VK_SHIFT}},
         {{VK_SHIFT, 0x80, false, 0x00}, {VK_RSHIFT, 0x80, false, 0x00}},
         2},
        {"Shift pressed with Alt held, as a system key",
         {{WM_SYSKEYDOWN, VK_SHIFT}},
         {{VK_SHIFT, 0x00, false, 0x80}, {VK_LSHIFT, 0x00, false, 0x80}},
         2},
        {"as read: nothing changes",
         {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, VK_CONTROL}},
         {{VK_SHIFT, 0x80, false, 0x80}, {VK_RSHIFT, 0x80, false, 0x80}, {VK_CONTROL, 0x80, false, 0x80},
          {VK_LCONTROL, 0x80, false, 0x80}},
         0},
        {"neither read since the activation: as Wine left them",
         {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}},
         {{VK_SHIFT, 0x80, false, 0x80}, {VK_LSHIFT, 0x80, false, 0x80}},
         0},
        {"Alt, the Windows key and toggles are not the host's to put",
         {{WM_KEYUP, VK_CONTROL}},
         {{VK_MENU, 0x80, false, 0x80}, {VK_LWIN, 0x80, false, 0x80}, {VK_CAPITAL, 0x01, false, 0x01}},
         0},
        {"a character is no key", {{WM_CHAR, VK_SHIFT}}, {{VK_SHIFT, 0x00, false, 0x00}}, 0},
    };
    for (const Case& c : cases) {
        PlvKeyState::ReadModifiers read;
        for (const Message& m : c.read)
            PlvKeyState::NoteModifier(read, m.message, m.vk);
        BYTE state[256] = {};
        BYTE expected[256] = {};
        for (const Key& key : c.keys) {
            state[key.vk] = key.state;
            expected[key.vk] = key.expected;
        }
        EXPECT_EQ(PlvKeyState::PutReadModifiers(read, state), c.changed) << c.name;
        for (int vk = 0; vk < 256; vk++)
            EXPECT_EQ(state[vk], expected[vk]) << c.name << ", key " << vk;
    }
}

} // namespace
